/*
 * Builds one constant descriptor per viewer and turns a filled entry table into what a pane shows.
 * Small builders set what the viewers share, then each viewer function adds its columns, filters
 * and boxes. From the table, filterListEntries gives the choices to offer, filteredRows copies the
 * passing entries into grid cells, and the sorts reorder those rows in place. Two kinds of column
 * number are in use: filters and column sources index the entry table, while stretch, detail and
 * sort columns index the grid. columnWidths and fitColumns work out widths from their arguments
 * alone.
 */
#include "console/viewers/viewerspecs.h"

#include "common/servicefiles.h"

#include <QSet>

#include <algorithm>

namespace tavrel::console {

namespace {

constexpr int StretchThreshold = 6800; // twips

// A column with an empty title and width 0 is hidden but still takes a cell in each row, so it can
// carry the detail text or the entry number without being shown.
GridColumn col(const char *title, int width, SortKind sort, int source)
{
    return GridColumn{QLatin1String(title), width, sort, source};
}

// The empty value list is the mark by which filterListEntries knows to collect the values from the
// entries.
FilterSpec distinctList(const char *control, const char *label, const char *allEntry, int column)
{
    return FilterSpec{
        QLatin1String(control), QLatin1String(label), QLatin1String(allEntry), {}, column};
}

// The first of the values becomes the all-entry and the others the fixed choices, so the list must
// not be empty. With the all-entry alone it would count as a distinct list, because its fixed
// values would then be empty.
FilterSpec fixedList(const char *control, const char *label, QStringList values, int column)
{
    const QString all = values.takeFirst();
    return FilterSpec{QLatin1String(control), QLatin1String(label), all, values, column};
}

// The trap kinds and test kinds the file-system tests write.
const QStringList &fileTestKinds()
{
    // Filter choices are compared with the entries exactly, so a changed letter or space here
    // would make that choice match nothing. Two viewers share the list and put their own all-entry
    // in front of it.
    static const QStringList kinds = {
        QStringLiteral("File Modified"), QStringLiteral("File Accessed"),
        QStringLiteral("File Size"),     QStringLiteral("File Content"),
        QStringLiteral("File Exist"),    QStringLiteral("Folder Modified"),
        QStringLiteral("Folder Size"),   QStringLiteral("Folder Files")};
    return kinds;
}

// What every viewer has: its forms, file and reader, its loader and rebuild routine (their
// error texts), and the count box most of them call "Records:".
ViewerSpec viewer(const char *form, const char *header, const char *file, const char *reader,
                  Reader read, int capacity, const char *rebuild)
{
    ViewerSpec v;
    v.gridForm = QLatin1String(form);
    // The names below are put together from gridForm and filterForm, so these two must be set
    // first: frmPollList gives frmPollList2, and with ShowPollList the rebuild name
    // frmPollList2_ShowPollList.
    v.filterForm = v.gridForm + QLatin1Char('2');
    v.header = QLatin1String(header);
    v.fileName = QLatin1String(file);
    v.readerName = QLatin1String(reader);
    v.reader = read;
    v.capacity = capacity;
    v.loaderModule = QStringLiteral("modGeneral_FormStartUp_") + v.gridForm;
    v.rebuildModule = v.filterForm + QLatin1Char('_') + QLatin1String(rebuild);
    v.countBox = QStringLiteral("txtRecords");
    v.countLabel = QStringLiteral("Records:");
    return v;
}

// The three alarm logs: Clear Log asks first, the rows end newest first.
ViewerSpec logViewer(const char *form, const char *header, const char *file, const char *reader,
                     Reader read)
{
    // The three logs get the same capacity here, which suits the one entry table they share.
    ViewerSpec v = viewer(form, header, file, reader, read, AlarmLogCapacity, "ShowTrapLog");
    v.clearLog = ClearLog::WithQuestion;
    v.finalSort = true;
    return v;
}

// The SNMP-test and file-system-test alarm logs: eight columns, trap info in the detail box.
std::vector<GridColumn> trapLogColumns(const char *fifth)
{
    using namespace AlarmLogCol;
    // Both logs use the same positions and differ only in the title of the sixth column. Field5
    // and the entry number sit in hidden columns 6 and 7, where the detail box and the Time sort
    // find them.
    const SortKind text = SortKind::Text;
    return {col("Date", 1000, text, Date),
            col("Time", 950, SortKind::EntryNumber, Time),
            col("Trap ID", 700, text, Field1),
            col("Trap Type", 1050, text, Field2),
            col("Test Name", 1925, text, Field3),
            col(fifth, 2225, text, Field4),
            col("", 0, text, Field5),
            col("", 0, SortKind::None, EntryNumberSource)};
}

// These grid positions belong to trapLogColumns: 4 is Test Name and 6 the hidden Field5. Moving a
// column there means changing them here too.
void trapInfoBox(ViewerSpec &v)
{
    v.stretchColumn = 4;
    v.stretchConstant = 5975;
    v.detailBox = QStringLiteral("txtTrapInfo");
    v.detailLabel = QStringLiteral("Trap Info:");
    v.detailColumn = 6;
}

} // namespace

// The column is looked up by its source because its position differs: 5 in the poll errors, 6 in
// the file-system errors, 7 in the SNMP alarm log. The poll list has none and gives -1.
int ViewerSpec::entryNumberColumn() const
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].source == EntryNumberSource)
            return int(c);
    }
    return -1;
}

// The descriptor is built at the first call and lives until the program ends. ViewerPane keeps
// only a reference to it, so it must not become a temporary or be rebuilt. The other viewer
// functions work the same way.
const ViewerSpec &pollListViewer()
{
    static const ViewerSpec v = [] {
        using namespace PollListCol;
        ViewerSpec v = viewer("frmPollList", "  SNMP Test - Poll List", files::PollList,
                              "ReadPollList", ReadPollList, PollListCapacity, "ShowPollList");
        const SortKind text = SortKind::Text;
        const SortKind number = SortKind::NumericDescending;
        // There is no entry-number column and finalSort stays false, so after a rebuild the rows
        // keep the order of the table.
        v.columns = {
            col("Test Name", 1750, text, TestName), col("Type", 900, text, Type),
            col("Device", 1400, text, Device),      col("IP Address", 1400, text, IpAddress),
            col("Poll Int", 800, number, PollInt),  col("Timeout", 800, number, Timeout),
            col("Retries", 850, number, Retries),   col("", 0, SortKind::None, EmptySource)};
        v.stretchColumn = 0;
        v.stretchConstant = 6100;
        v.filters = {distinctList("cboTestName", "Test Name:", "All Tests", TestName),
                     distinctList("cboDevice", "Device:", "All Devices", Device)};
        v.syncFrame = true;
        return v;
    }();
    return v;
}

const ViewerSpec &pollErrorsViewer()
{
    static const ViewerSpec v = [] {
        using namespace PollErrCol;
        ViewerSpec v = viewer("frmPollErrors", "  SNMP Test - Poll Errors", files::SnmpErr,
                              "ReadPollListErr", ReadPollListErr, PollErrCapacity,
                              "cboTestName_Click");
        // Its loader is named after the poll list's errors, not after its form.
        v.loaderModule = QStringLiteral("modGeneral_FormStartUp_frmPollListErr");
        const SortKind text = SortKind::Text;
        const SortKind number = SortKind::NumericDescending;
        // Time sorts by the hidden last column and not by its own text, so the order follows the
        // entries' places in the table even across a change of date.
        v.columns = {col("Date", 1000, text, Date),
                     col("Time", 1000, SortKind::EntryNumber, Time),
                     col("Device", 2350, text, Device),
                     col("Test Name", 2350, text, TestName),
                     col("Err Index", 1150, number, ErrIndex),
                     col("", 0, number, EntryNumberSource)};
        v.stretchColumn = 2;
        v.stretchConstant = 5500;
        v.filters = {distinctList("cboTestName", "Test Name:", "All Tests", TestName)};
        // The all-entry is entered as already seen, so a test that is itself named All Tests adds
        // no second line to the list.
        v.allEntryCountsAsAdded = true;
        v.countBox = QStringLiteral("txtObjects");
        v.countLabel = QStringLiteral("Errors:");
        v.clearLog = ClearLog::WithoutQuestion;
        v.finalSort = true;
        return v;
    }();
    return v;
}

const ViewerSpec &fileSysErrorsViewer()
{
    static const ViewerSpec v = [] {
        using namespace FileSysErrCol;
        ViewerSpec v = viewer("frmPollFileSysErrors", "  File System Test - Poll Errors",
                              files::FileSysErr, "ReadPollFileSysErrors", ReadPollFileSysErrors,
                              FileSysErrCapacity, "ShowErrLog");
        const SortKind text = SortKind::Text;
        v.columns = {col("Date", 1000, text, Date),
                     col("Time", 950, SortKind::EntryNumber, Time),
                     col("Test Name", 1200, text, TestName),
                     col("Test Type", 1200, text, TestType),
                     col("Test Path", 3500, text, TestPath),
                     col("", 0, text, Message),
                     col("", 0, SortKind::None, EntryNumberSource)};
        v.stretchColumn = 4;
        v.stretchConstant = 4350;
        v.filters = {distinctList("cboTestName", "Test Name:", "All Tests", TestName),
                     fixedList("cboTestType", "Test Type:",
                               QStringList{QStringLiteral("All Types")} + fileTestKinds(),
                               TestType)};
        v.countBox = QStringLiteral("txtErrors");
        v.countLabel = QStringLiteral("Errors:");
        v.detailBox = QStringLiteral("txtMessage");
        v.detailLabel = QStringLiteral("Message:");
        // Column 5 is the hidden Message column: the text is not in the grid's visible part and
        // shows only in the detail box.
        v.detailColumn = 5;
        v.clearLog = ClearLog::WithQuestion;
        v.clearEmptiesDetail = true;
        v.finalSort = true;
        return v;
    }();
    return v;
}

const ViewerSpec &snmpAlarmLogViewer()
{
    static const ViewerSpec v = [] {
        using namespace AlarmLogCol;
        ViewerSpec v = logViewer("frmLogFilesSnmp", "  Log Files - SNMP Test", files::LogFilesSnmp,
                                 "ReadTrapLog_Snmp", ReadTrapLog_Snmp);
        v.columns = trapLogColumns("Device");
        trapInfoBox(v);
        // Both is the all-entry here, so it lets every trap type pass, not just the two named
        // after it.
        v.filters = {fixedList("cboTrapType", "Trap Type:",
                               {QStringLiteral("Both"), QStringLiteral("alarmNew"),
                                QStringLiteral("alarmCleared")},
                               Field2),
                     distinctList("cboTestName", "Test Name:", "All Tests", Field3),
                     distinctList("cboDevice", "Device:", "All Devices", Field4)};
        return v;
    }();
    return v;
}

const ViewerSpec &fileSysAlarmLogViewer()
{
    static const ViewerSpec v = [] {
        using namespace AlarmLogCol;
        ViewerSpec v = logViewer("frmLogFilesFileSys", "  Log Files - File System Test",
                                 files::LogFilesFileSys, "ReadTrapLog_FileSys",
                                 ReadTrapLog_FileSys);
        // Field4 holds the test type in this log, where the SNMP log has the device. The title
        // given here and the last filter below must both speak of that same field.
        v.columns = trapLogColumns("Test Type");
        trapInfoBox(v);
        v.filters = {fixedList("cboTrapType", "Trap Type:",
                               {QStringLiteral("All Types"), QStringLiteral("alarmNew"),
                                QStringLiteral("alarmCleared"), QStringLiteral("alarmSingle"),
                                QStringLiteral("infoSingle")},
                               Field2),
                     distinctList("cboTestName", "Test Name:", "All Tests", Field3),
                     fixedList("cboTestType", "Test Type:",
                               QStringList{QStringLiteral("All Types")} + fileTestKinds(), Field4)};
        return v;
    }();
    return v;
}

const ViewerSpec &winEventLogViewer()
{
    static const ViewerSpec v = [] {
        using namespace AlarmLogCol;
        ViewerSpec v = logViewer("frmLogFilesWinEvent", "  Log Files - Windows Event",
                                 files::LogFilesWinEvent, "ReadTrapLog_WinEvent",
                                 ReadTrapLog_WinEvent);
        const SortKind text = SortKind::Text;
        v.columns = {col("Date", 1000, text, Date),
                     col("Time", 950, SortKind::EntryNumber, Time),
                     col("Type", 1000, text, Field1),
                     col("Source", 1700, text, Field2),
                     col("Computer", 1225, text, Field3),
                     col("Description", 2825, text, Field4),
                     col("", 0, text, EntryNumberSource)};
        v.stretchColumn = 5;
        v.stretchConstant = 5975;
        v.filters = {fixedList("cboType", "Type:",
                               {QStringLiteral("All Types"), QStringLiteral("Error"),
                                QStringLiteral("Warning"), QStringLiteral("Information"),
                                QStringLiteral("Success Audit"), QStringLiteral("Failure Audit")},
                               Field1),
                     distinctList("cboSource", "Source:", "All Sources", Field2),
                     distinctList("cboComputer", "Computer:", "All Computers", Field3)};
        v.detailBox = QStringLiteral("txtDescription");
        v.detailLabel = QStringLiteral("Description:");
        // The detail box repeats the visible Description column, which is also the stretch column,
        // so this log needs no hidden text column.
        v.detailColumn = 5;
        return v;
    }();
    return v;
}

const std::vector<const ViewerSpec *> &viewerSpecs()
{
    // Only addresses are kept, which stay valid because each descriptor is a static of its own
    // function. The first call builds all descriptors not yet built.
    static const std::vector<const ViewerSpec *> all = {
        &pollListViewer(),     &pollErrorsViewer(),      &fileSysErrorsViewer(),
        &snmpAlarmLogViewer(), &fileSysAlarmLogViewer(), &winEventLogViewer()};
    return all;
}

std::vector<QStringList> filterListEntries(const ViewerSpec &spec, const EntryTable &table)
{
    std::vector<QStringList> lists;
    // One set per filter tells quickly whether a value was already offered, while the list itself
    // keeps the order of first appearance. Values B, empty, A, B give the all-entry, B, A.
    std::vector<QSet<QString>> seen(spec.filters.size());
    for (std::size_t f = 0; f < spec.filters.size(); ++f) {
        const FilterSpec &filter = spec.filters[f];
        lists.push_back(QStringList{filter.allEntry} + filter.fixedValues);
        if (spec.allEntryCountsAsAdded)
            seen[f].insert(filter.allEntry);
    }
    for (const Entry &entry : table.entries) {
        for (std::size_t f = 0; f < spec.filters.size(); ++f) {
            const FilterSpec &filter = spec.filters[f];
            // Fixed lists are complete from the start; a value in the file that is not among them
            // is not added and can be seen only under the all-entry.
            if (!filter.fixedValues.isEmpty())
                continue;
            const QString &value = entry[std::size_t(filter.column)];
            if (!value.isEmpty() && !seen[f].contains(value)) {
                seen[f].insert(value);
                lists[f].append(value);
            }
        }
    }
    return lists;
}

std::vector<GridRow> filteredRows(const ViewerSpec &spec, const EntryTable &table,
                                  const QStringList &choices)
{
    std::vector<GridRow> rows;
    for (std::size_t n = 0; n < table.entries.size(); ++n) {
        const Entry &entry = table.entries[n];
        bool passes = true;
        for (std::size_t f = 0; f < spec.filters.size() && passes; ++f) {
            // The choices must come in the order of spec.filters, with one for each filter. The
            // comparison is case-sensitive, and an entry has to pass all filters.
            const QString &choice = choices.at(qsizetype(f));
            passes = choice == spec.filters[f].allEntry
                     || choice == entry[std::size_t(spec.filters[f].column)];
        }
        if (!passes)
            continue;
        GridRow row;
        row.reserve(qsizetype(spec.columns.size()));
        for (const GridColumn &c : spec.columns) {
            // The number is the entry's place in the whole table counted from 1, not its place
            // among the rows that pass. If only the third and seventh entries pass, their rows
            // carry 3 and 7, so the order by age survives filtering.
            if (c.source == EntryNumberSource)
                row.append(QString::number(n + 1));
            else if (c.source == EmptySource)
                row.append(QString());
            else
                row.append(entry[std::size_t(c.source)]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// Blanks around the number are ignored. Text that is not a number as a whole, such as an empty
// cell or "5 s", counts as 0 and therefore sorts below the positive numbers.
double numberOf(const QString &text)
{
    bool ok = false;
    const double v = QStringView(text).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

void sortNumericDescending(std::vector<GridRow> &rows, int column)
{
    // Each row's number read once, not at every comparison.
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        keys.emplace_back(numberOf(rows[r].at(column)), r);
    // The sort must be stable for equal numbers to keep their order. Comparing as numbers puts 10,
    // 9, 2 in that order, where text would place 9 first.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<GridRow> sorted;
    sorted.reserve(rows.size());
    // Each row index occurs once in the keys, so no row is moved from twice. The emptied vector is
    // replaced afterwards.
    for (const auto &k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

} // namespace

bool sortRows(const ViewerSpec &spec, std::vector<GridRow> &rows, int column)
{
    if (column < 0 || column >= int(spec.columns.size()))
        return false;
    switch (spec.columns[std::size_t(column)].sort) {
    case SortKind::None:
        return false;
    case SortKind::Text:
        // Being stable, this sort keeps the previous order within equal texts: a click on Time and
        // then on Device lists each device's rows newest first.
        std::stable_sort(rows.begin(), rows.end(), [column](const GridRow &a, const GridRow &b) {
            return a.at(column).compare(b.at(column), Qt::CaseInsensitive) < 0;
        });
        return true;
    case SortKind::NumericDescending:
        sortNumericDescending(rows, column);
        return true;
    case SortKind::EntryNumber:
        // The clicked column's own text plays no part; the rows go by the entry-number column. The
        // result is true even for a viewer without such a column, where the order stays as it was.
        sortByEntryNumber(spec, rows);
        return true;
    }
    return false;
}

void sortByEntryNumber(const ViewerSpec &spec, std::vector<GridRow> &rows)
{
    const int column = spec.entryNumberColumn();
    if (column >= 0)
        sortNumericDescending(rows, column);
}

std::vector<int> columnWidths(const ViewerSpec &spec, int gridWidth)
{
    std::vector<int> widths;
    for (const GridColumn &c : spec.columns)
        widths.push_back(c.width);
    // The new width replaces the listed one and does not treat it as a minimum. For the poll list,
    // 8000 twips give Test Name 8000 - 6100 = 1900 instead of 1750, while at exactly 6800 the
    // listed widths remain.
    if (gridWidth > StretchThreshold)
        widths[std::size_t(spec.stretchColumn)] = gridWidth - spec.stretchConstant;
    return widths;
}

std::vector<int> fitColumns(const std::vector<ColumnNeed> &columns, int stretchColumn,
                            int available)
{
    const std::size_t n = columns.size();
    // Negative needs count as 0, and the least width is capped by the wanted one. A hidden column
    // therefore comes out as 0 on every path, and the clamp further down always has its lower
    // bound at or below its upper one.
    const auto wanted = [&](std::size_t c) { return std::max(columns[c].want, 0); };
    const auto floorOf = [&](std::size_t c) {
        return std::min(std::max(columns[c].least, 0), wanted(c));
    };
    long long asked = 0;
    for (std::size_t c = 0; c < n; ++c)
        asked += wanted(c);
    std::vector<int> out(n, 0);
    if (asked <= available) {
        for (std::size_t c = 0; c < n; ++c)
            out[c] = wanted(c);
        // A stretch column of -1 becomes a huge number in the cast and fails the test, so it means
        // no stretch column. A hidden stretch column is not widened. Wants of 100, 200 and 50 in
        // 400 pixels with stretch column 1 give 100, 250 and 50.
        if (std::size_t(stretchColumn) < n && out[std::size_t(stretchColumn)] > 0)
            out[std::size_t(stretchColumn)] += int(available - asked);
        return out;
    }
    // The columns of long texts (and the stretch column) are narrowed first, the short ones only
    // once the others are at their least.
    std::vector<bool> wide(n, false);
    for (std::size_t c = 0; c < n; ++c)
        wide[c] = int(c) == stretchColumn || !columns[c].shortText;
    // The key column keeps its whole text while the other long ones can give way for it.
    if (std::size_t key = std::size_t(stretchColumn); key < n && wanted(key) > 0) {
        // The smallest width the other columns can take without cutting a short text: long ones at
        // their least, short ones whole.
        long long others = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (c != key)
                others += wide[c] ? floorOf(c) : wanted(c);
        }
        if (others + wanted(key) <= available) {
            std::vector<ColumnNeed> rest = columns;
            // With its needs cleared the key column takes no width in the inner call, and -1 keeps
            // that call from setting a key aside again. Key 300, a long text wanting 400 with
            // least 80, and a short 100 in 600 pixels: the key keeps 300 and the long text gets
            // the remaining 200.
            rest[key] = ColumnNeed{};
            out = fitColumns(rest, -1, int(available - wanted(key)));
            out[key] = wanted(key);
            return out;
        }
    }
    // At a level L, a column that is narrowed is its weight times L, between its least and its
    // wanted width.
    const auto widthAt = [&](std::size_t c, bool narrowed, long long level) -> long long {
        if (!narrowed)
            return wanted(c);
        // Take a key wanting 500 with least 60, a long text wanting 400 with least 80 and a short
        // 100 in 460 pixels. The key cannot stay whole, and level 120 gives 240, 120 and 100.
        const long long weighted = (int(c) == stretchColumn ? 2 : 1) * level;
        return std::clamp<long long>(weighted, floorOf(c), wanted(c));
    };
    const auto fill = [&](bool shortOnes) {
        // shortOnes: the wide columns stand at their least and the short ones are narrowed.
        const auto width = [&](std::size_t c, long long level) -> long long {
            if (wide[c])
                return shortOnes ? floorOf(c) : widthAt(c, true, level);
            return widthAt(c, shortOnes, level);
        };
        const auto total = [&](long long level) {
            long long sum = 0;
            for (std::size_t c = 0; c < n; ++c)
                sum += width(c, level);
            return sum;
        };
        // The highest level that fits (the total grows with the level).
        long long low = 0;
        long long high = 0;
        for (std::size_t c = 0; c < n; ++c)
            high = std::max<long long>(high, wanted(c));
        while (low < high) {
            // Rounding up is needed for the search to end: with high one above low, rounding down
            // would give low again and, if that fits, change nothing.
            const long long mid = (low + high + 1) / 2;
            if (total(mid) <= available)
                low = mid;
            else
                high = mid - 1;
        }
        // If even level 0 is too wide, the columns stand at their least and the result is
        // negative.
        long long used = 0;
        for (std::size_t c = 0; c < n; ++c) {
            out[c] = int(width(c, low));
            used += out[c];
        }
        return available - used;
    };
    long long atLeast = 0;
    for (std::size_t c = 0; c < n; ++c)
        atLeast += wide[c] ? floorOf(c) : wanted(c);
    // Short columns are touched only when the long ones at their least still leave too little
    // room. With a long text at least 80 and short ones wanting 100 and 60 with least 30, 200
    // pixels give 80, 60 and 60.
    long long left = fill(atLeast > available);
    // The pixels a whole level step leaves over go to the narrowed columns, key column first.
    std::vector<std::size_t> order;
    if (std::size_t(stretchColumn) < n)
        order.push_back(std::size_t(stretchColumn));
    for (std::size_t c = 0; c < n; ++c) {
        if (int(c) != stretchColumn)
            order.push_back(c);
    }
    for (std::size_t c : order) {
        if (left <= 0)
            break;
        // No column grows past its wanted width. In 462 pixels the example with level 120 uses
        // 460, and the key takes the 2 left over. Since the wants together exceed the available
        // width, the columns can always take up whatever is left.
        const long long more = std::min<long long>(left, wanted(c) - out[c]);
        if (more > 0) {
            out[c] += int(more);
            left -= more;
        }
    }
    return out;
}

} // namespace tavrel::console
