// The viewers' rules without a window: what each filter list offers, which rows pass the
// filters, the header-click sorts and the final sort, the column widths with the stretch rule,
// the widths that fill a grid too narrow for every text, and the six descriptors' titles,
// widths, lists and boxes.

#include "console/viewers/viewerspecs.h"

#include <QTest>

using namespace tavrel::console;

namespace {

// Turns literal rows into the table type the viewers read. Cells are assigned by index without
// growing the entry, so a row may hold no more cells than an Entry has; a shorter row leaves the
// remaining cells as they were constructed. The order of the rows matters, because an entry's
// number is its position in the table counted from 1.
EntryTable table(const QList<QStringList> &rows)
{
    EntryTable t(AlarmLogCapacity);
    for (const QStringList &r : rows) {
        Entry e;
        for (int k = 0; k < r.size(); ++k)
            e[std::size_t(k)] = r[k];
        t.entries.push_back(e);
    }
    return t;
}

// An SNMP alarm log: Date, Time, trap id, trap type, test, device, trap info.
EntryTable snmpLog()
{
    // The values are picked so that each filter can go wrong visibly: "CpuLoad" begins "CpuLoad2",
    // one alarm is cleared while three are new, and the two devices have two entries each.
    // Changing a row means changing the entry numbers expected in filters_data().
    return table(
        {{"2024-01-02", "03:04:05", "7", "alarmNew", "CpuLoad", "core-sw-1", "CPU 95%"},
         {"2024-01-02", "03:09:05", "7", "alarmCleared", "CpuLoad", "core-sw-1", "CPU 20%"},
         {"2024-01-02", "04:00:00", "8", "alarmNew", "IfStatus", "edge", "if 3 down"},
         {"2024-01-03", "05:00:00", "10", "alarmNew", "CpuLoad2", "edge", "CPU 99%"}});
}

// Looks a descriptor up by its grid form name and returns the shared object, not a copy. An
// unknown name ends the run through qFatal, which does not return, so no value is needed after the
// loop and a mistyped form name cannot pass as a test result.
const ViewerSpec &viewer(const QString &form)
{
    for (const ViewerSpec *v : viewerSpecs()) {
        if (v->gridForm == form)
            return *v;
    }
    qFatal("no viewer %s", qPrintable(form));
}

// Takes one cell from each row, in row order, so that a test can compare the order of rows through
// a single telling column. `at` asserts on an index outside the row in debug builds.
QStringList column(const std::vector<GridRow> &rows, int c)
{
    QStringList out;
    for (const GridRow &r : rows)
        out << r.at(c);
    return out;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds,
// so the two must keep matching names, and each QFETCH must name an added column with exactly its
// type.
class TestViewerSpecs : public QObject {
    Q_OBJECT

private slots:
    void filterLists_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<QStringList>>("lists");
        using L = QList<QStringList>;

        // "CpuLoad" occurs twice and is listed once; "Cpu" comes last and is still listed although
        // "CpuLoad" contains it, so entries are compared as whole texts. The empty device of the
        // third row adds no entry, which leaves "core" and "edge" after the all-entry.
        QTest::newRow("snmp log: fixed kinds, distinct tests and devices in first-seen order")
            << "frmLogFilesSnmp"
            << L{{"d", "t", "7", "alarmNew", "CpuLoad", "core", ""},
                 {"d", "t", "7", "alarmCleared", "CpuLoad", "core", ""},
                 {"d", "t", "8", "alarmNew", "CpuLoad2", "", ""},
                 {"d", "t", "9", "alarmNew", "Cpu", "edge", ""}}
            << L{{"Both", "alarmNew", "alarmCleared"},
                 {"All Tests", "CpuLoad", "CpuLoad2", "Cpu"},
                 {"All Devices", "core", "edge"}};
        // The first and third lists are fixed: one log entry of type "alarmNew" and "File Size"
        // still gives every kind. The test names are the part gathered from the log, here just
        // "Size".
        QTest::newRow("file-system log offers every kind, even with none in the log")
            << "frmLogFilesFileSys" << L{{"d", "t", "1", "alarmNew", "Size", "File Size", ""}}
            << L{{"All Types", "alarmNew", "alarmCleared", "alarmSingle", "infoSingle"},
                 {"All Tests", "Size"},
                 {"All Types", "File Modified", "File Accessed", "File Size", "File Content",
                  "File Exist", "Folder Modified", "Folder Size", "Folder Files"}};
        // This is the opposite order to the first case: the shorter "Disk" is already listed when
        // "DiskMon" arrives, and both must stay. The shared computer "H1" appears once.
        QTest::newRow("event log: sources where one begins the other")
            << "frmLogFilesWinEvent"
            << L{{"d", "t", "Error", "Disk", "H1", "x"}, {"d", "t", "Error", "DiskMon", "H1", "y"}}
            << L{{"All Types", "Error", "Warning", "Information", "Success Audit", "Failure Audit"},
                 {"All Sources", "Disk", "DiskMon"},
                 {"All Computers", "H1"}};
        // The device text "All Devices" is treated as data here, so the list holds it twice: once
        // as the leading all-entry and once from the first row. The empty device in the second row
        // is left out.
        QTest::newRow("poll list: a device named like the all-entry is offered again")
            << "frmPollList"
            << L{{"T1", "Single", "All Devices", "10.0.0.1"},
                 {"T1", "Single", "", "10.0.0.2"},
                 {"T2", "Table", "edge", "10.0.0.3"}}
            << L{{"All Tests", "T1", "T2"}, {"All Devices", "All Devices", "edge"}};
        // Here the leading all-entry counts when duplicates are looked for, so a test called "All
        // Tests" adds nothing and the list is just "All Tests" and "Loc". The poll list above
        // behaves differently, so the two rules must not be merged.
        QTest::newRow("poll errors: a test named like the all-entry is not")
            << "frmPollErrors"
            << L{{"d", "t", "dev", "All Tests", "1"},
                 {"d", "t", "dev", "Loc", "2"},
                 {"d", "t", "dev", "", "2"}}
            << L{{"All Tests", "Loc"}};
        // Without entries a gathered list shrinks to its all-entry, while a fixed list keeps its
        // full length. No list is ever without a first entry in this case, even though the table
        // has no rows.
        QTest::newRow("empty table: the all-entries and fixed values only")
            << "frmPollFileSysErrors" << L{}
            << L{{"All Tests"},
                 {"All Types", "File Modified", "File Accessed", "File Size", "File Content",
                  "File Exist", "Folder Modified", "Folder Size", "Folder Files"}};
    }

    void filterLists()
    {
        QFETCH(QString, form);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<QStringList>, lists);
        // The lists come back in the order of the viewer's filters, the same order in which
        // filteredRows() takes its choices.
        const std::vector<QStringList> got = filterListEntries(viewer(form), table(rows));
        // The vector is copied into a QList because that is the type of the data column, and
        // QCOMPARE needs the same type on both sides.
        QCOMPARE(QList<QStringList>(got.begin(), got.end()), lists);
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("choices");
        // Entry numbers are given as text, since that is how the grid row carries them, and count
        // from 1 in the order of snmpLog().
        QTest::addColumn<QStringList>("entryNumbers");
        // Each list stands on its all-entry, so no filter applies. The first list's all-entry is
        // "Both", not "All ...", so the choice must match the viewer's own text.
        QTest::newRow("all") << QStringList{"Both", "All Tests", "All Devices"}
                             << QStringList{"1", "2", "3", "4"};
        // Entry 2 is the single "alarmCleared" row and drops out; the numbers of the others stay
        // 1, 3 and 4 and are not counted anew after filtering.
        QTest::newRow("alarmNew") << QStringList{"alarmNew", "All Tests", "All Devices"}
                                  << QStringList{"1", "3", "4"};
        // Entry 4 has the test "CpuLoad2". A comparison by prefix would let it through with
        // entries 1 and 2.
        QTest::newRow("exact test name, not its prefix")
            << QStringList{"Both", "CpuLoad", "All Devices"} << QStringList{"1", "2"};
        // The choices are combined with "and": entries 1, 3 and 4 are new alarms, and of these 3
        // and 4 come from "edge".
        QTest::newRow("two lists")
            << QStringList{"alarmNew", "All Tests", "edge"} << QStringList{"3", "4"};
        QTest::newRow("three lists")
            << QStringList{"alarmCleared", "CpuLoad", "core-sw-1"} << QStringList{"2"};
        // Both values occur in the log but never in the same entry, so the result is an empty row
        // list and not an error.
        QTest::newRow("none passes")
            << QStringList{"alarmCleared", "All Tests", "edge"} << QStringList{};
    }

    void filters()
    {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, entryNumbers);
        const ViewerSpec &v = snmpAlarmLogViewer();
        const std::vector<GridRow> rows = filteredRows(v, snmpLog(), choices);
        QCOMPARE(column(rows, v.entryNumberColumn()), entryNumbers);
        // Cells in column order: Date, Time, Field1 to Field5, entry number.
        const EntryTable log = snmpLog();
        // Checks the whole row, not just which entries passed. With no passing rows the loop has
        // nothing to do, and the comparison above has already settled the case.
        for (const GridRow &row : rows) {
            // The last cell leads back to the source entry: the number counts from 1, the vector
            // from 0, hence n - 1 below. Entry number "3" must therefore carry the cells of
            // log.entries[2].
            const int n = row.at(7).toInt();
            QStringList expected;
            for (const QString &cell : log.entries[std::size_t(n - 1)])
                expected << cell;
            QCOMPARE(row, expected << QString::number(n));
        }
    }

    void pollListRows()
    {
        // No entry numbers: the hidden last column is empty; the cells follow the titles.
        const ViewerSpec &v = pollListViewer();
        // The second row has no device, so it tells apart "no filter" from "a device chosen". Both
        // rows fill seven cells; the eighth grid cell is added by filteredRows() and stays empty
        // for this viewer.
        const EntryTable t = table({{"CpuLoad", "Single", "core-sw-1", "10.0.0.1", "60", "3", "2"},
                                    {"IfStatus", "Table", "", "10.0.0.2", "300", "5", "1"}});
        const std::vector<GridRow> all = filteredRows(v, t, {"All Tests", "All Devices"});
        QCOMPARE(all.size(), std::size_t(2));
        QCOMPARE(all[0],
                 (QStringList{"CpuLoad", "Single", "core-sw-1", "10.0.0.1", "60", "3", "2", ""}));
        // An empty device passes only the all-entry.
        QCOMPARE(filteredRows(v, t, {"All Tests", "core-sw-1"}).size(), std::size_t(1));
        // -1 says that this viewer has no entry-number column. Code that uses the result as an
        // index has to check for it first.
        QCOMPARE(v.entryNumberColumn(), -1);
    }

    void sorts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("sorts");
        QTest::addColumn<QStringList>("order"); // the first cells after the sort
        using L = QList<QStringList>;

        // These are finished grid rows with the entry number in the last cell, not table entries.
        // The rows have different dates, so the first cell tells which row went where.
        const L log = {{"01/15/2024", "t", "9", "alarmNew", "b", "x", "", "1"},
                       {"12/31/2023", "t", "10", "alarmNew", "A", "x", "", "2"},
                       {"02/01/2024", "t", "8", "alarmNew", "c", "x", "", "3"}};
        QTest::newRow("test name as text, ignoring case")
            << "frmLogFilesSnmp" << log << 4 << true
            << QStringList{"12/31/2023", "01/15/2024", "02/01/2024"};
        // Text compares character by character: "10" begins with "1" and so comes before "8" and
        // "9". A numeric sort would give 8, 9, 10.
        QTest::newRow("trap id as text: 10 before 8 and 9")
            << "frmLogFilesSnmp" << log << 2 << true
            << QStringList{"12/31/2023", "02/01/2024", "01/15/2024"};
        // The month is compared first, as text: "01/15/2024" and "02/01/2024" start with "0" and
        // come before "12/31/2023", although that day is the earliest.
        QTest::newRow("date as text: December after the next January")
            << "frmLogFilesSnmp" << log << 0 << true
            << QStringList{"01/15/2024", "02/01/2024", "12/31/2023"};
        // The time cells are all "t", so sorting by their text would leave the rows as they were.
        // The expected order follows the entry numbers 3, 2, 1 instead.
        QTest::newRow("time: by entry number, newest first")
            << "frmLogFilesSnmp" << log << 1 << true
            << QStringList{"02/01/2024", "12/31/2023", "01/15/2024"};
        // sortRows() answers false for this column and must leave the rows exactly in the order
        // they had.
        QTest::newRow("entry-number column sorts nothing")
            << "frmLogFilesSnmp" << log << 7 << false
            << QStringList{"01/15/2024", "12/31/2023", "02/01/2024"};

        // Poll intervals are 60, 300 and 5, timeouts 3, 5 and "x", retries 2, 1 and 1. The names
        // A, B and C in the first cell show the resulting order.
        const L list = {{"A", "Single", "d1", "10.0.0.1", "60", "3", "2", ""},
                        {"B", "Table", "d2", "10.0.0.2", "300", "5", "1", ""},
                        {"C", "Single", "d3", "10.0.0.3", "5", "x", "1", ""}};
        // The order is numeric and descending: 300, 60, 5. As descending text it would be "60",
        // "5", "300".
        QTest::newRow("poll interval, largest first")
            << "frmPollList" << list << 4 << true << QStringList{"B", "A", "C"};
        // "x" is no number and counts as 0, so the descending order is 5, 3, 0 and row C goes
        // last.
        QTest::newRow("timeout: a text counts as 0")
            << "frmPollList" << list << 5 << true << QStringList{"B", "A", "C"};
        // B and C both have 1 retry. They must stay in the order they had, so the sort has to be a
        // stable one.
        QTest::newRow("equal retries keep their order")
            << "frmPollList" << list << 6 << true << QStringList{"A", "B", "C"};
        QTest::newRow("hidden empty column sorts nothing")
            << "frmPollList" << list << 7 << false << QStringList{"A", "B", "C"};
        // Two digits against one make the difference between numbers and text visible: descending
        // text would put "2" before "11". Both rows name the same device, so the sorted order
        // shows in the index column, which sorts() compares separately.
        const L errors = {{"d", "t", "dev", "T", "2", "1"}, {"d", "t", "dev", "T", "11", "2"}};
        QTest::newRow("error index, highest first")
            << "frmPollErrors" << errors << 4 << true << QStringList{"dev", "dev"};
    }

    void sorts()
    {
        QFETCH(QString, form);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, column);
        QFETCH(bool, sorts);
        QFETCH(QStringList, order);
        const ViewerSpec &v = viewer(form);
        // sortRows() rearranges the vector it is given, so each data row works on its own copy.
        std::vector<GridRow> r(rows.begin(), rows.end());
        // The result tells whether a click on this column sorts at all; it does not tell whether a
        // row moved.
        QCOMPARE(sortRows(v, r, column), sorts);
        // The local `column` hides the helper of that name, so the helper needs the leading `::`.
        // For the poll errors the third cell is read instead of the first.
        QCOMPARE(::column(r, form == QLatin1String("frmPollErrors") ? 2 : 0), order);
        if (form == QLatin1String("frmPollErrors"))
            QCOMPARE(::column(r, 4), (QStringList{"11", "2"}));
        // A second click sorts the same way again.
        std::vector<GridRow> again = r;
        // Sorting the sorted rows must change nothing: a repeated click does not turn the
        // direction round, and equal rows must not move.
        sortRows(v, again, column);
        QCOMPARE(again, r);
    }

    void finalSort()
    {
        const ViewerSpec &v = fileSysErrorsViewer();
        // Apart from the entry number in the last cell the rows are identical, so nothing else can
        // decide the order. Descending text would give 9, 2, 10; the numeric order is 10, 9, 2.
        std::vector<GridRow> rows = {{"d", "t", "a", "k", "p", "m", "2"},
                                     {"d", "t", "a", "k", "p", "m", "10"},
                                     {"d", "t", "a", "k", "p", "m", "9"}};
        sortByEntryNumber(v, rows);
        QCOMPARE(column(rows, 6), (QStringList{"10", "9", "2"}));
    }

    void widths_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QList<int>>("widths");
        // The six columns after the first need 6150 together. At a grid width of 6800 the first
        // keeps 1750, so the visible columns add up to 7900 and are wider than the grid.
        QTest::newRow("poll list at 6800")
            << "frmPollList" << 6800 << QList<int>{1750, 900, 1400, 1400, 800, 800, 850, 0};
        // One unit more and the stretch rule applies: the first column becomes 6801 - 6100 = 701,
        // while the others keep their widths. The pair of rows pins the limit, so a change from
        // "greater" to "at least" would show here.
        QTest::newRow("poll list at 6801")
            << "frmPollList" << 6801 << QList<int>{701, 900, 1400, 1400, 800, 800, 850, 0};
        // The visible widths add up to exactly 9000, the width of the grid. The entry-number
        // column has width 0: hidden, but still present in the rows.
        QTest::newRow("poll errors at 9000")
            << "frmPollErrors" << 9000 << QList<int>{1000, 1000, 3500, 2350, 1150, 0};
        // The visible widths make 9850, 50 less than the grid. The last two columns, trap info and
        // entry number, are hidden with width 0 and still serve the detail box and the sort.
        QTest::newRow("snmp log at 9900")
            << "frmLogFilesSnmp" << 9900 << QList<int>{1000, 950, 700, 1050, 3925, 2225, 0, 0};
        // The visible widths make 9800, 100 less than the grid, so the margin left over is not the
        // same for each viewer.
        QTest::newRow("event log at 9900")
            << "frmLogFilesWinEvent" << 9900 << QList<int>{1000, 950, 1000, 1700, 1225, 3925, 0};
        QTest::newRow("file-system errors at 9000")
            << "frmPollFileSysErrors" << 9000 << QList<int>{1000, 950, 1200, 1200, 4650, 0, 0};
        // The visible widths add up to 7850 although the grid has just 5000: these widths do not
        // shrink to the grid. Fitting a narrow grid is the task of fitColumns().
        QTest::newRow("file-system log at 5000")
            << "frmLogFilesFileSys" << 5000 << QList<int>{1000, 950, 700, 1050, 1925, 2225, 0, 0};
    }

    void widths()
    {
        QFETCH(QString, form);
        QFETCH(int, gridWidth);
        QFETCH(QList<int>, widths);
        const std::vector<int> got = columnWidths(viewer(form), gridWidth);
        QCOMPARE(QList<int>(got.begin(), got.end()), widths);
    }

    void fittedColumns_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("want");
        // The width a column may not go below, even when the sum then exceeds the rows. A 0 here
        // together with a 0 in `want` marks a hidden column.
        QTest::addColumn<QList<int>>("least");
        // Indexes of the columns with short texts, which keep their wanted width for as long as
        // the other columns can give way.
        QTest::addColumn<QList<int>>("shortTexts");
        // Index of the column that takes the room left over. It is also the key column, which may
        // stay whole while other long columns shrink.
        QTest::addColumn<int>("stretch");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("widths");
        // Room for all: the stretch column takes the rest; a hidden column stays hidden.
        QTest::newRow("room for all")     << QList<int>{70, 60, 100, 0} << QList<int>{30, 30, 40, 0} << QList<int>{0, 1} << 2 << 300 << QList<int>{70, 60, 170, 0};
        // The wanted widths add up to 70 + 60 + 100 = 230, just what is available, so nothing is
        // narrowed and the stretch column gains nothing.
        QTest::newRow("exactly")          << QList<int>{70, 60, 100}    << QList<int>{30, 30, 40}    << QList<int>{0, 1} << 2 << 230 << QList<int>{70, 60, 100};
        // Too narrow: the short columns keep their texts, the long ones are narrowed to one
        // width (not below their least), the stretch column to twice that, and the columns fill
        // the rows exactly, the pixels left over going to the stretch column.
        QTest::newRow("narrowed")         << QList<int>{76, 62, 75, 165, 118, 600} << QList<int>{40, 40, 40, 55, 70, 80} << QList<int>{0, 1, 2} << 5 << 486
                                          << QList<int>{76, 62, 75, 67, 70, 136};
        // The key column whole, when the other long ones at their least leave room for it.
        QTest::newRow("key column whole") << QList<int>{77, 63, 53, 88, 148, 185} << QList<int>{36, 37, 53, 69, 70, 55} << QList<int>{0, 1, 2, 3} << 4 << 489
                                          << QList<int>{77, 63, 53, 88, 148, 60};
        // The short columns take 210 of 350 and leave 140. The key column wants 300, which does
        // not fit beside the other's least 40, so the 140 is shared one to two: 140 / 3 gives 46,
        // twice that is 92, and the 2 left over make it 94.
        QTest::newRow("key column short") << QList<int>{70, 60, 80, 110, 300} << QList<int>{30, 30, 40, 40, 40} << QList<int>{0, 1, 2} << 4 << 350 << QList<int>{70, 60, 80, 46, 94};
        // The long ones at their least: the short ones are narrowed too.
        QTest::newRow("short ones too")   << QList<int>{90, 60, 300}    << QList<int>{40, 40, 100}   << QList<int>{0, 1} << 2 << 200 << QList<int>{50, 50, 100};
        // Never below the least widths, even when the rows are narrower still.
        QTest::newRow("least widths")     << QList<int>{70, 60, 100}    << QList<int>{50, 50, 60}    << QList<int>{0, 1} << 2 << 100 << QList<int>{50, 50, 60};
        // clang-format on
    }
    // In the row "narrowed" the short columns take 213 of 486 and leave 273. A quarter of that is
    // 68, below the 70 that the fifth column needs at least, so it gets 70. The other 203 is
    // shared in thirds: 67 for the fourth column and 134 + 2 = 136 for the stretch column.
    void fittedColumns()
    {
        QFETCH(QList<int>, want);
        QFETCH(QList<int>, least);
        QFETCH(QList<int>, shortTexts);
        QFETCH(int, stretch);
        QFETCH(int, available);
        QFETCH(QList<int>, widths);
        std::vector<ColumnNeed> needs;
        for (int c = 0; c < want.size(); ++c)
            needs.push_back({want[c], least[c], shortTexts.contains(c)});
        // In the row "short ones too" the stretch column at its least takes 100 of 200. The short
        // columns want 90 and 60 but share the other 100 as 50 each, still above their least 40.
        const std::vector<int> got = fitColumns(needs, stretch, available);
        QCOMPARE(QList<int>(got.begin(), got.end()), widths);
    }

    void descriptors_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("filterForm");
        QTest::addColumn<QString>("header");
        // Column titles joined with "|". Each hidden column has an empty title, so one "|" at the
        // end stands for one such column and "||" for two.
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reader");
        // One part per filter, made of the control, its label and its all-entry, in the order of
        // the filters.
        QTest::addColumn<QString>("lists");
        // The count box with its label and, where the viewer has one, the detail box with its
        // label and the number of the column it shows.
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<int>("clear");

        QTest::newRow("poll list")
            << "frmPollList"
            << "frmPollList2"
            << "  SNMP Test - Poll List"
            << "Test Name|Type|Device|IP Address|Poll Int|Timeout|Retries|"
            << "PollList.txt"
            << "ReadPollList"
            << "cboTestName Test Name: All Tests|cboDevice Device: All Devices"
            << "txtRecords Records:" << int(ClearLog::None);
        QTest::newRow("poll errors") << "frmPollErrors"
                                     << "frmPollErrors2"
                                     << "  SNMP Test - Poll Errors"
                                     << "Date|Time|Device|Test Name|Err Index|"
                                     << "SnmpErr.txt"
                                     << "ReadPollListErr"
                                     << "cboTestName Test Name: All Tests"
                                     << "txtObjects Errors:" << int(ClearLog::WithoutQuestion);
        // Column 5, the message, has an empty title and width 0, so the detail box is the place
        // where its text can be read.
        QTest::newRow("file-system errors")
            << "frmPollFileSysErrors"
            << "frmPollFileSysErrors2"
            << "  File System Test - Poll Errors"
            << "Date|Time|Test Name|Test Type|Test Path||"
            << "FileSysErr.txt"
            << "ReadPollFileSysErrors"
            << "cboTestName Test Name: All Tests|cboTestType Test Type: All Types"
            << "txtErrors Errors:|txtMessage Message: 5" << int(ClearLog::WithQuestion);
        QTest::newRow("snmp log")
            << "frmLogFilesSnmp"
            << "frmLogFilesSnmp2"
            << "  Log Files - SNMP Test"
            << "Date|Time|Trap ID|Trap Type|Test Name|Device||"
            << "LogFiles-Snmp.txt"
            << "ReadTrapLog_Snmp"
            << "cboTrapType Trap Type: Both|cboTestName Test Name: All Tests|cboDevice Device: All Devices"
            << "txtRecords Records:|txtTrapInfo Trap Info: 6" << int(ClearLog::WithQuestion);
        QTest::newRow("file-system log")
            << "frmLogFilesFileSys"
            << "frmLogFilesFileSys2"
            << "  Log Files - File System Test"
            << "Date|Time|Trap ID|Trap Type|Test Name|Test Type||"
            << "LogFiles-FileSys.txt"
            << "ReadTrapLog_FileSys"
            << "cboTrapType Trap Type: All Types|cboTestName Test Name: All Tests|cboTestType Test Type: All Types"
            << "txtRecords Records:|txtTrapInfo Trap Info: 6" << int(ClearLog::WithQuestion);
        // The detail column 5 is the visible Description here, whereas in the two trap logs the
        // detail comes from the hidden column 6.
        QTest::newRow("event log")
            << "frmLogFilesWinEvent"
            << "frmLogFilesWinEvent2"
            << "  Log Files - Windows Event"
            << "Date|Time|Type|Source|Computer|Description|"
            << "LogFiles-WinEvent.txt"
            << "ReadTrapLog_WinEvent"
            << "cboType Type: All Types|cboSource Source: All Sources|cboComputer Computer: All Computers"
            << "txtRecords Records:|txtDescription Description: 5" << int(ClearLog::WithQuestion);
    }

    void descriptors()
    {
        QFETCH(QString, form);
        QFETCH(QString, filterForm);
        QFETCH(QString, header);
        QFETCH(QString, titles);
        QFETCH(QString, file);
        QFETCH(QString, reader);
        QFETCH(QString, lists);
        QFETCH(QString, boxes);
        QFETCH(int, clear);
        const ViewerSpec &v = viewer(form);
        QCOMPARE(v.filterForm, filterForm);
        QCOMPARE(v.header, header);
        QStringList t;
        for (const GridColumn &c : v.columns)
            t << c.title;
        QCOMPARE(t.join(u'|'), titles);
        QCOMPARE(v.fileName, file);
        QCOMPARE(v.readerName, reader);
        // The error texts of the loader and of the rebuild routine.
        static const QHash<QString, QString> rebuild = {
            {"frmPollList", "frmPollList2_ShowPollList"},
            {"frmPollErrors", "frmPollErrors2_cboTestName_Click"},
            {"frmPollFileSysErrors", "frmPollFileSysErrors2_ShowErrLog"},
            {"frmLogFilesSnmp", "frmLogFilesSnmp2_ShowTrapLog"},
            {"frmLogFilesFileSys", "frmLogFilesFileSys2_ShowTrapLog"},
            {"frmLogFilesWinEvent", "frmLogFilesWinEvent2_ShowTrapLog"}};
        // value() gives an empty text for a form that is not in the hash, so a further viewer
        // needs its own entry there or this comparison fails.
        QCOMPARE(v.rebuildModule, rebuild.value(form));
        // The name is the fixed prefix plus the form, except for the poll errors, whose module
        // ends in "frmPollListErr" and not in the name of its grid form.
        QCOMPARE(v.loaderModule,
                 QStringLiteral("modGeneral_FormStartUp_")
                     + (form == QLatin1String("frmPollErrors") ? QStringLiteral("frmPollListErr")
                                                               : form));
        QStringList l;
        for (const FilterSpec &f : v.filters)
            l << f.control + u' ' + f.label + u' ' + f.allEntry;
        QCOMPARE(l.join(u'|'), lists);
        QString b = v.countBox + u' ' + v.countLabel;
        // A viewer without a detail box adds no second part, which is why the poll list and the
        // poll errors expect the count box alone.
        if (!v.detailBox.isEmpty())
            b += u'|' + v.detailBox + u' ' + v.detailLabel + u' ' + QString::number(v.detailColumn);
        QCOMPARE(b, boxes);
        // The enumeration is compared as an int, because the data column holds it as one.
        QCOMPARE(int(v.clearLog), clear);
        // Every viewer but the poll list ends newest first.
        QCOMPARE(v.finalSort, form != QLatin1String("frmPollList"));
    }
};

// No application object is created, so nothing called by these tests may need widgets, fonts or an
// event loop.
QTEST_APPLESS_MAIN(TestViewerSpecs)
#include "tst_viewerspecs.moc"
