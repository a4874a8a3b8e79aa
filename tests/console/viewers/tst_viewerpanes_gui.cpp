// The six viewer panes offscreen over files in a test program folder: the loader's empty and
// filled states, filter choices, header and row clicks with the detail box, the reader's message
// after a bad line, Clear Log with and without its question and when the file cannot be
// deleted, the poll list's date and time, the shared alarm table, plain text, column widths
// that fill the grid (the key column readable in the window at its start-up size, a text cut
// short whole in its tool tip), and the panes reached through the main window's navigation bar.

#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"
#include "console/viewers/viewerpane.h"

#include "support/consolefixture.h"
#include "console/shell/testpanes.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;
using widgets::MsgAnswer;
using widgets::MsgIcon;

namespace {

// Three log lines, oldest first, as TAB-separated date and time, trap ID, trap type, test name,
// device and trap info. The last line has one more TAB inside its trap info, so a reader that
// split at each TAB would lose "port 3". Entry numbers count from the first line: 1, 2, 3.
const QByteArray SnmpLog =
    "2024-01-02 03:04:05\t7\talarmNew\tCpuLoad\tcore-sw-1\tCPU 95%\r\n"
    "2024-01-02 03:09:05\t7\talarmCleared\tCpuLoad\tcore-sw-1\tCPU 20%\r\n"
    "2024-01-02 04:00:00\t8\talarmNew\tIfStatus\tedge\tif 3 down\tport 3\r\n";

// A poll list has its date line, then a heading line, then one line per test. The first field
// joins a number to the node name: "12-core-sw-1" shows as "core-sw-1", so the name starts after
// the first dash and keeps its later ones. The two intervals, 60 and 300, sort differently as text
// and as numbers, which pollList() uses.
const QByteArray PollList = "2024-03-05 14:07:09\r\n"
                            "#Node\tID-NodeName\tIpAddress\tGetComm\tTrapComm\tPollInt\tTimeout\t"
                            "Retries\tTestName\tType\r\n"
                            "12-core-sw-1\t10.0.0.1\tpublic\tprivate\t60\t3\t2\tCpuLoad\tSingle\r\n"
                            "13-edge\t10.0.0.2\tpublic\tprivate\t300\t5\t1\tIfStatus\tTable\r\n";

// A console fixture with the six real viewers registered, plus helpers that find a control by form
// name and control name. The helpers look the control up again on each call, so a test passes
// names around and not pointers. A QVERIFY or QCOMPARE that fails inside a helper records the
// failure but returns from that helper alone; the test slot runs on.
struct Viewers {
    ConsoleFixture f;

    Viewers() { registerViewerPanes(f.panes); }

    // Replaces the file's whole content, so a second call for the same name leaves nothing of the
    // first. The file closes when the helper returns, so the bytes are on disk before a pane loads
    // them.
    void write(const QString &file, const QByteArray &data)
    {
        QFile out(f.home.filePath(file));
        // Opened without the Text flag, so the "\r\n" ends in the test data reach the file
        // unchanged on every platform.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(data), data.size());
    }
    bool exists(const QString &file) const { return QFile::exists(f.home.filePath(file)); }
    // The console's main window over these viewers, the other panes recording what they are
    // asked, with its pane dispatch started.
    std::unique_ptr<MainWindow> inWindow(PaneLog &log)
    {
        // The six names are the forms left to the real viewers. The callers declare the fixture
        // and the log ahead of the window, so both outlive it.
        registerRecordingPanes(f.panes, log,
                               {"frmPollList", "frmPollErrors", "frmPollFileSysErrors",
                                "frmLogFilesSnmp", "frmLogFilesFileSys", "frmLogFilesWinEvent"});
        auto w = std::make_unique<MainWindow>(f.context);
        // Leaving the program does nothing here, so a window that asks for it cannot end the test
        // run.
        w->exitProgram = [] {};
        w->buildPanes();
        w->show();
        w->startPaneDispatch();
        return w;
    }

    // Opens the form and gives it a fixed size, so that clicks and column layout have room. The
    // result is null when what opened is no viewer pane, which callers catch with QVERIFY. Opening
    // a form a second time makes it read its file again; several tests rely on that.
    ViewerPane *open(const QString &form)
    {
        auto *pane = dynamic_cast<ViewerPane *>(f.openPane(form));
        if (pane)
            pane->resize(660, 300);
        return pane;
    }
    // Gives null when the form has no control of that name and type. box() and the check for the
    // Clear button count on this.
    template<class T>
    T *ctl(const QString &form, const QString &name)
    {
        return f.control<T>(form, name);
    }
    QTableWidget *grid(const QString &form) { return ctl<QTableWidget>(form, "grdList"); }
    QComboBox *list(const QString &form, const QString &name) { return ctl<QComboBox>(form, name); }
    // Reads a one-line box if there is one of that name, otherwise a multi-line one. A name that
    // fits neither gives "<no box ...>" and not an empty string, so a test that expects an empty
    // box cannot pass on a missing one.
    QString box(const QString &form, const QString &name)
    {
        if (auto *line = ctl<QLineEdit>(form, name))
            return line->text();
        auto *text = ctl<QPlainTextEdit>(form, name);
        return text ? text->toPlainText() : QStringLiteral("<no box %1>").arg(name);
    }

    // The texts of one column from the top row down, in the order shown. One comparison therefore
    // checks the filter and the sort order together. Each cell read must have an item.
    QStringList column(const QString &form, int c)
    {
        QStringList out;
        QTableWidget *g = grid(form);
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    }
    QStringList items(const QString &form, const QString &name)
    {
        QStringList out;
        QComboBox *l = list(form, name);
        for (int i = 0; i < l->count(); ++i)
            out << l->itemText(i);
        return out;
    }

    // Chooses an entry of a filter list with the keyboard, as an operator would.
    void choose(const QString &form, const QString &name, const QString &text)
    {
        QComboBox *l = list(form, name);
        // Looked up first, so a missing entry fails with its text as the message before any key is
        // sent.
        const int target = l->findText(text, Qt::MatchExactly);
        QVERIFY2(target >= 0, qPrintable(text));
        // Home sets a known start, so the Down keys count from entry 0: for "alarmCleared", entry
        // 2 of "cboTrapType", that is two steps, passing through "alarmNew". Entries on the way
        // become current too, so tests look at the rows only after the last step.
        QTest::keyClick(l, Qt::Key_Home);
        while (l->currentIndex() < target)
            QTest::keyClick(l, Qt::Key_Down);
        QCOMPARE(l->currentText(), text);
    }
    // Clicks four pixels inside the section's left edge, at half the header's height. The position
    // is taken in the viewport's own coordinates, which is also where the header receives its
    // mouse events, so it stays right if the grid is scrolled sideways.
    void clickHeader(const QString &form, int column)
    {
        QHeaderView *h = grid(form)->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 4, h->height() / 2));
    }
    // Clicks the middle of the row's cell in column 1. The row counts as shown, after filter and
    // sort, not by its place in the file, and it must be in view.
    void clickRow(const QString &form, int row)
    {
        QTableWidget *g = grid(form);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row, 1)).center());
    }
    // The columns of one row that are selected, in ascending order. Qt does not promise an order
    // for selectedIndexes(), so they are sorted before they are compared with a fixed list.
    QList<int> selectedColumns(const QString &form, int row)
    {
        QList<int> out;
        for (const QModelIndex &i : grid(form)->selectionModel()->selectedIndexes())
            if (i.row() == row)
                out << i.column();
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The width of the grid's shown columns together.
int visibleWidth(QTableWidget *g)
{
    int sum = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
        if (!g->isColumnHidden(c))
            sum += g->columnWidth(c);
    }
    return sum;
}

// The tool tip the pointer resting on a cell shows; empty for none.
QString tipAt(QTableWidget *g, int row, int column)
{
    // A tip left from an earlier cell is dismissed first, so that it is not taken for this cell's.
    QToolTip::hideText();
    const QPoint at = g->visualRect(g->model()->index(row, column)).center();
    // The help event goes straight to the viewport, with the cell's centre in both viewport and
    // screen coordinates. That needs neither a real pointer nor the usual hover delay, so the
    // result does not depend on the desktop.
    QHelpEvent help(QEvent::ToolTip, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Covers hidden and untitled columns as well; an untitled one gives an empty string. Each column
// must have a header item.
QStringList titles(QTableWidget *g)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << g->horizontalHeaderItem(c)->text();
    return out;
}

} // namespace

// Each slot builds its own Viewers, so files, settings and the record of message boxes start
// fresh, and a message count covers that one test. The slots can therefore run in any order or
// alone.
class TestViewerPanes : public QObject {
    Q_OBJECT

private slots:
    // Follows the three entries of SnmpLog through the filters, a row click and two header clicks.
    // Column 7 holds the entry number, so it tells which lines are shown whatever their texts are.
    void alarmLogFilterSortAndDetail()
    {
        Viewers v;
        v.write("LogFiles-Snmp.txt", SnmpLog);
        const QString form = "frmLogFilesSnmp";
        QVERIFY(v.open(form));
        QCOMPARE(v.f.messageBoxes.count(), 0);
        QCOMPARE(v.ctl<QLineEdit>(form, "txtHeader")->text(), QString("  Log Files - SNMP Test"));
        // The last two columns have no title: column 6 carries the trap info and column 7 the
        // entry number.
        QCOMPARE(titles(v.grid(form)), QStringList({"Date", "Time", "Trap ID", "Trap Type",
                                                    "Test Name", "Device", "", ""}));

        // Newest first, the newest row current and selected across all columns, its trap info
        // (a TAB and all) in the detail box.
        QCOMPARE(v.column(form, 7), QStringList({"3", "2", "1"}));
        QCOMPARE(v.column(form, 1), QStringList({"04:00:00", "03:09:05", "03:04:05"}));
        QCOMPARE(v.box(form, "txtRecords"), QString("3"));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("if 3 down\tport 3"));
        QCOMPARE(v.grid(form)->currentRow(), 0);
        QCOMPARE(v.selectedColumns(form, 0), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(v.items(form, "cboTrapType"), QStringList({"Both", "alarmNew", "alarmCleared"}));
        // "CpuLoad" stands in two of the lines but is listed once, after the entry that turns the
        // filter off.
        QCOMPARE(v.items(form, "cboTestName"), QStringList({"All Tests", "CpuLoad", "IfStatus"}));
        QCOMPARE(v.items(form, "cboDevice"), QStringList({"All Devices", "core-sw-1", "edge"}));
        // Looking at a log must leave the console's edit state off.
        QVERIFY(!v.f.editState.isEnabled());

        // Entry 2 is the "alarmCleared" one, so 3 and 1 stay, still newest first.
        v.choose(form, "cboTrapType", "alarmNew");
        QCOMPARE(v.column(form, 7), QStringList({"3", "1"}));
        QCOMPARE(v.box(form, "txtRecords"), QString("2"));
        // The filters work together: "alarmNew" leaves entries 3 and 1, and "core-sw-1" takes away
        // 3, which is from "edge". The detail box follows to the row now on top.
        v.choose(form, "cboDevice", "core-sw-1");
        QCOMPARE(v.column(form, 7), QStringList({"1"}));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("CPU 95%"));
        v.choose(form, "cboTrapType", "alarmCleared");
        // "alarmCleared" on "core-sw-1" is entry 2, a "CpuLoad" line, so asking for "IfStatus" as
        // well leaves nothing.
        v.choose(form, "cboTestName", "IfStatus");
        QCOMPARE(v.grid(form)->rowCount(), 0);
        // A filter that matches nothing counts "0". An empty count box means something else, that
        // no file was read; see missingFileGivesTheEmptyPane().
        QCOMPARE(v.box(form, "txtRecords"), QString("0"));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString());

        // With the three lists back at their first entries, the rows return in their first order
        // without a new load.
        v.choose(form, "cboTrapType", "Both");
        v.choose(form, "cboTestName", "All Tests");
        v.choose(form, "cboDevice", "All Devices");
        QCOMPARE(v.column(form, 7), QStringList({"3", "2", "1"}));

        // A row click shows its trap info and selects the row.
        v.clickRow(form, 1);
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("CPU 20%"));
        QCOMPARE(v.selectedColumns(form, 1), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));

        // Header clicks: "Trap Type" as text, "Time" by entry number; the detail box empties
        // and only the first cell of the current row stays current.
        v.clickHeader(form, 3);
        QCOMPARE(v.column(form, 3), QStringList({"alarmCleared", "alarmNew", "alarmNew"}));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString());
        QCOMPARE(v.grid(form)->currentColumn(), 0);
        QCOMPARE(v.grid(form)->selectionModel()->selectedIndexes().size(), 1);
        // After the sort, row 0 is entry 2. The detail box must follow the row as shown, so "CPU
        // 20%" is right; going by the order before the click would give entry 3's text.
        v.clickRow(form, 0);
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("CPU 20%"));
        v.clickHeader(form, 1);
        QCOMPARE(v.column(form, 7), QStringList({"3", "2", "1"}));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString());
        QCOMPARE(v.f.messageBoxes.count(), 0);
    }

    // Two of the five lines are whole. The second stops after the trap ID, the third after its
    // time, and the last breaks off inside the trap type with no line end, like a line only partly
    // written. However many lines are unusable, one message appears and the whole lines before and
    // after them are kept.
    void badLineShowsTheMessageOnceAndTheRest()
    {
        Viewers v;
        v.write("LogFiles-Snmp.txt", "2024-01-02 03:04:05\t7\talarmNew\tCpuLoad\tdev\tdown\r\n"
                                     "2024-01-02 03:09:05\t7\r\n"
                                     "2024-01-02 03:10:00\r\n"
                                     "2024-01-02 04:00:00\t8\talarmNew\tIfStatus\tedge\tif down\r\n"
                                     "2024-01-02 04:00:01\t9\talarmNe");
        QVERIFY(v.open("frmLogFilesSnmp"));
        QCOMPARE(v.f.messageBoxes.texts(),
                 QStringList({"An Error Occured in Module: modGeneral_ReadTrapLog_Snmp"}));
        QCOMPARE(v.f.messageBoxes.last().icon, MsgIcon::Critical);
        // Trap IDs 8 and 7 come from the fourth and the first line: a bad line in between does not
        // end the reading.
        QCOMPARE(v.column("frmLogFilesSnmp", 2), QStringList({"8", "7"}));
    }

    // One row per viewer: its form, the box with the count, the box with the row's long text, and
    // its filter lists. An empty detail name means that the pane has no such box.
    void missingFileGivesTheEmptyPane_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("countBox");
        QTest::addColumn<QString>("detailBox");
        QTest::addColumn<QStringList>("lists");
        QTest::newRow("poll list") << "frmPollList"
                                   << "txtRecords"
                                   << "" << QStringList{"cboTestName", "cboDevice"};
        QTest::newRow("poll errors") << "frmPollErrors"
                                     << "txtObjects"
                                     << "" << QStringList{"cboTestName"};
        QTest::newRow("file-system errors")
            << "frmPollFileSysErrors"
            << "txtErrors"
            << "txtMessage" << QStringList{"cboTestName", "cboTestType"};
        QTest::newRow("snmp log") << "frmLogFilesSnmp"
                                  << "txtRecords"
                                  << "txtTrapInfo"
                                  << QStringList{"cboTrapType", "cboTestName", "cboDevice"};
        QTest::newRow("file-system log")
            << "frmLogFilesFileSys"
            << "txtRecords"
            << "txtTrapInfo" << QStringList{"cboTrapType", "cboTestName", "cboTestType"};
        QTest::newRow("event log")
            << "frmLogFilesWinEvent"
            << "txtRecords"
            << "txtDescription" << QStringList{"cboType", "cboSource", "cboComputer"};
    }

    // Runs once for each row above, with no file in the program folder. A missing file is an
    // ordinary state here: there is no message, and the controls are empty or disabled.
    void missingFileGivesTheEmptyPane()
    {
        QFETCH(QString, form);
        QFETCH(QString, countBox);
        QFETCH(QString, detailBox);
        QFETCH(QStringList, lists);
        Viewers v;
        QVERIFY(v.open(form));
        QCOMPARE(v.f.messageBoxes.count(), 0);
        QCOMPARE(v.grid(form)->rowCount(), 0);
        // The column titles are there even with no rows.
        QVERIFY(!titles(v.grid(form)).first().isEmpty());
        QCOMPARE(v.box(form, countBox), QString());
        // An empty name must be skipped, since box() would answer it with its "<no box ...>" text
        // and fail the comparison.
        if (!detailBox.isEmpty())
            QCOMPARE(v.box(form, detailBox), QString());
        for (const QString &name : lists) {
            QComboBox *l = v.list(form, name);
            QVERIFY2(l && !l->isEnabled(), qPrintable(name));
            // No entry is current, not even the one that stands for all, so the list looks blank.
            QCOMPARE(l->currentIndex(), -1);
        }
        // The poll list is the one viewer without a Clear button. The else branch holds that down:
        // a button missing from any other form fails here and is not passed over.
        if (auto *clear = v.ctl<QPushButton>(form, "cmdClear"))
            QVERIFY(!clear->isEnabled());
        else
            QCOMPARE(form, QString("frmPollList"));
        // Labels name their boxes, for the keyboard and for screen readers.
        for (QLabel *l : v.f.panes.pane(form)->secondWidget()->findChildren<QLabel *>())
            QVERIFY2(l->buddy(), qPrintable(l->text()));
    }

    // Takes one pane through a full list, sorting and filtering, a missing file and a file cut
    // short, loading it again in place.
    void pollList()
    {
        Viewers v;
        // Set before the pane opens, because the format is applied while loading: "2024-03-05"
        // becomes "05/03/2024".
        v.f.state.gDateFormat = "DD/MM/YYYY";
        v.write("PollList.txt", PollList);
        const QString form = "frmPollList";
        QVERIFY(v.open(form));
        QCOMPARE(v.box(form, "txtSyncDate"), QString("05/03/2024"));
        QCOMPARE(v.box(form, "txtSyncTime"), QString("14:07:09"));
        QCOMPARE(v.ctl<QGroupBox>(form, "fraSyncSnmpc")->title(),
                 QString("Synchronized with SNMPc (or File)"));
        QCOMPARE(v.column(form, 0), QStringList({"CpuLoad", "IfStatus"}));
        QTableWidget *g = v.grid(form);
        QStringList first;
        // The first seven columns are the ones shown; column 7 is hidden.
        for (int c = 0; c < 7; ++c)
            first << g->item(0, c)->text();
        // The pane's order is not the file's: test name and type come last in the line but first
        // in the row. The two community fields, "public" and "private", are not among the shown
        // columns.
        QCOMPARE(first,
                 QStringList({"CpuLoad", "Single", "core-sw-1", "10.0.0.1", "60", "3", "2"}));
        QCOMPARE(v.box(form, "txtRecords"), QString("2"));
        QCOMPARE(v.items(form, "cboDevice"), QStringList({"All Devices", "core-sw-1", "edge"}));
        QVERIFY(g->isColumnHidden(7));

        // The interval 300 now stands above 60, as text order has it ("3" before "6"); rising
        // numbers would leave "CpuLoad" on top.
        v.clickHeader(form, 4);
        QCOMPARE(v.column(form, 0), QStringList({"IfStatus", "CpuLoad"}));
        // A second click on the same header must not turn the order round: "core-sw-1" still comes
        // before "edge".
        v.clickHeader(form, 2);
        v.clickHeader(form, 2);
        QCOMPARE(v.column(form, 2), QStringList({"core-sw-1", "edge"}));
        v.choose(form, "cboDevice", "edge");
        QCOMPARE(v.column(form, 0), QStringList({"IfStatus"}));
        QCOMPARE(v.box(form, "txtRecords"), QString("1"));

        // The list gone: the date and time boxes empty too.
        QVERIFY(QFile::remove(v.f.home.filePath("PollList.txt")));
        // load() reads the file again in the open pane. The same table is filled anew, so the
        // pointer taken earlier stays good for the check below.
        v.f.panes.pane(form)->load();
        QCOMPARE(v.box(form, "txtSyncDate"), QString());
        QCOMPARE(v.box(form, "txtSyncTime"), QString());
        QCOMPARE(v.box(form, "txtRecords"), QString());
        QCOMPARE(g->rowCount(), 0);

        // Only its date line: the reader's message, and an empty pane.
        v.write("PollList.txt", "2024-03-05 14:07:09\r\n");
        v.f.panes.pane(form)->load();
        // The list compared holds one message, so the load with no file before it added none.
        QCOMPARE(v.f.messageBoxes.texts(),
                 QStringList({"An Error Occured in Module: modGeneral_ReadPollList"}));
        // The date line itself was readable, but a list without the rest counts as not read, so
        // the date is not shown.
        QCOMPARE(v.box(form, "txtSyncDate"), QString());
    }

    // Column 4 is the last field of a line, which tells the two errors apart.
    void pollErrorsClearWithoutQuestion()
    {
        Viewers v;
        v.write("SnmpErr.txt", "2024-01-02 03:04:05\tdev\tLocation\t1\r\n"
                               "2024-01-02 03:04:07\tdev\tAll Tests\t2\r\n");
        const QString form = "frmPollErrors";
        QVERIFY(v.open(form));
        // The second line's test is itself named "All Tests". The list must hold that text once,
        // as the entry that turns the filter off.
        QCOMPARE(v.items(form, "cboTestName"), QStringList({"All Tests", "Location"}));
        QCOMPARE(v.column(form, 4), QStringList({"2", "1"}));
        QCOMPARE(v.box(form, "txtObjects"), QString("2"));
        v.choose(form, "cboTestName", "Location");
        QCOMPARE(v.column(form, 4), QStringList({"1"}));

        // The filter still shows one of the two errors, yet Clear removes the whole file and not
        // just the rows in view.
        QTest::mouseClick(v.ctl<QPushButton>(form, "cmdClear"), Qt::LeftButton);
        QCOMPARE(v.f.messageBoxes.count(), 0);
        QVERIFY(!v.exists("SnmpErr.txt"));
        QCOMPARE(v.grid(form)->rowCount(), 0);
        QCOMPARE(v.box(form, "txtObjects"), QString());
        QVERIFY(!v.list(form, "cboTestName")->isEnabled());
        QVERIFY(!v.ctl<QPushButton>(form, "cmdClear")->isEnabled());
    }

    // Presses Clear twice over the same log, first answering No and then Yes, to show that nothing
    // changes until the question is confirmed.
    void clearLogAsksFirst()
    {
        Viewers v;
        const QByteArray log =
            "2024-01-02 03:04:05\t12\talarmNew\tBig log\tFile Size\tsize 9 MB\r\n";
        v.write("LogFiles-FileSys.txt", log);
        const QString form = "frmLogFilesFileSys";
        QVERIFY(v.open(form));
        QCOMPARE(v.grid(form)->rowCount(), 1);

        // The answer must be waiting before the click, because the question is put and answered
        // while the click is being handled.
        v.f.messageBoxes.answerNext(MsgAnswer::No);
        QTest::mouseClick(v.ctl<QPushButton>(form, "cmdClear"), Qt::LeftButton);
        QCOMPARE(v.f.messageBoxes.lastText(), QString("Clear the Log?"));
        QCOMPARE(v.f.messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(v.f.messageBoxes.last().buttons, widgets::MsgButtons::YesNo);
        QCOMPARE(v.f.messageBoxes.last().title, QString("Tavrel"));
        QVERIFY(v.exists("LogFiles-FileSys.txt"));
        // After No, the file, the row and the count are as before.
        QCOMPARE(v.grid(form)->rowCount(), 1);
        QCOMPARE(v.box(form, "txtRecords"), QString("1"));

        v.f.messageBoxes.answerNext(MsgAnswer::Yes);
        QTest::mouseClick(v.ctl<QPushButton>(form, "cmdClear"), Qt::LeftButton);
        QVERIFY(!v.exists("LogFiles-FileSys.txt"));
        QCOMPARE(v.grid(form)->rowCount(), 0);
        QCOMPARE(v.box(form, "txtRecords"), QString());
        QCOMPARE(v.box(form, "txtTrapInfo"), QString());
        // Two boxes in all, one question per click; a deletion that works reports nothing further.
        QCOMPARE(v.f.messageBoxes.count(), 2);
    }

    // The log is confirmed for clearing but its path cannot be removed. The pane must then go on
    // showing what it had, so the operator does not take the log for cleared.
    void clearLogThatCannotDeleteKeepsThePane()
    {
        Viewers v;
        v.write("LogFiles-Snmp.txt", SnmpLog);
        const QString form = "frmLogFilesSnmp";
        QVERIFY(v.open(form));
        // Something in the file's place that cannot be deleted as a file: a folder with content.
        const QString path = v.f.home.filePath("LogFiles-Snmp.txt");
        QVERIFY(QFile::remove(path));
        // The folder takes the log's exact name, and the one inside keeps it from being empty, so
        // removing the path as a file fails on any platform and for any user.
        QVERIFY(QDir(v.f.home.path()).mkpath("LogFiles-Snmp.txt/held"));

        v.f.messageBoxes.answerNext(MsgAnswer::Yes);
        QTest::mouseClick(v.ctl<QPushButton>(form, "cmdClear"), Qt::LeftButton);
        // The question first, then the error.
        QCOMPARE(v.f.messageBoxes.count(), 2);
        QVERIFY(v.f.messageBoxes.lastText().startsWith("The log could not be deleted."));
        QVERIFY(v.f.messageBoxes.lastText().contains(path));
        QCOMPARE(v.f.messageBoxes.last().icon, MsgIcon::Critical);
        // These are the rows read before the swap. Reading the path again now would find a folder
        // and lose them.
        QCOMPARE(v.grid(form)->rowCount(), 3);
        QCOMPARE(v.box(form, "txtRecords"), QString("3"));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("if 3 down\tport 3"));
        QVERIFY(v.ctl<QPushButton>(form, "cmdClear")->isEnabled());
    }

    void fileSystemErrors()
    {
        Viewers v;
        v.write("FileSysErr.txt",
                "2024-01-02 03:04:05\tBig\tFile Size\t/data/b.log\tFile not found\r\n"
                "2024-01-02 03:05:05\tBig\tFile Size\t/data/A.log\tPath not found\r\n");
        // The newest line is the "/data/A.log" one, so its message is in the box at the start.
        const QString form = "frmPollFileSysErrors";
        QVERIFY(v.open(form));
        QCOMPARE(v.items(form, "cboTestName"), QStringList({"All Tests", "Big"}));
        QCOMPARE(v.box(form, "txtErrors"), QString("2"));
        QCOMPARE(v.box(form, "txtMessage"), QString("Path not found"));

        // The rows already stood in this order; what shows that the click was handled is the
        // message box, which a sort empties.
        v.clickHeader(form, 4);
        QCOMPARE(v.column(form, 4), QStringList({"/data/A.log", "/data/b.log"}));
        QCOMPARE(v.box(form, "txtMessage"), QString());

        // No line in the file is of this type, so the type list offers fixed choices, unlike the
        // test names, which come from the lines.
        v.choose(form, "cboTestType", "Folder Size");
        QCOMPARE(v.grid(form)->rowCount(), 0);
        QCOMPARE(v.box(form, "txtErrors"), QString("0"));
        QCOMPARE(v.box(form, "txtMessage"), QString());

        // Clear works while the filter shows no row, since it concerns the file. The count then
        // goes from "0" to empty, the state without a file.
        v.f.messageBoxes.answerNext(MsgAnswer::Yes);
        QTest::mouseClick(v.ctl<QPushButton>(form, "cmdClear"), Qt::LeftButton);
        QVERIFY(!v.exists("FileSysErr.txt"));
        QCOMPARE(v.box(form, "txtErrors"), QString());
        QVERIFY(!v.list(form, "cboTestType")->isEnabled());
    }

    // Opens one log, then the other, then the first again. No rows, titles or filter entries of
    // one may turn up in the other.
    void eventLogAndTheSharedTable()
    {
        Viewers v;
        v.write("LogFiles-Snmp.txt", SnmpLog);
        v.write("LogFiles-WinEvent.txt",
                "2024-01-02 05:00:00\tWarning\tDisk\tHOST1\tDisk almost full\r\n"
                "2024-01-02 05:01:00\tError\tDiskMon\tHOST2\tDisk failed\r\n");
        QVERIFY(v.open("frmLogFilesSnmp"));
        QVERIFY(v.open("frmLogFilesWinEvent"));
        const QString ev = "frmLogFilesWinEvent";
        // Unlike the alarm logs, this one gives its long text a title, "Description", and has
        // seven columns.
        QCOMPARE(titles(v.grid(ev)),
                 QStringList({"Date", "Time", "Type", "Source", "Computer", "Description", ""}));
        QCOMPARE(v.column(ev, 5), QStringList({"Disk failed", "Disk almost full"}));
        QCOMPARE(v.box(ev, "txtDescription"), QString("Disk failed"));
        QCOMPARE(v.items(ev, "cboSource"), QStringList({"All Sources", "Disk", "DiskMon"}));
        // "Warning" belongs to the older line, from "Disk", so the filter picks the row that was
        // not on top.
        v.choose(ev, "cboType", "Warning");
        QCOMPARE(v.column(ev, 3), QStringList({"Disk"}));

        // Back to the SNMP log: it reads its own file again, as it is now.
        v.write("LogFiles-Snmp.txt",
                SnmpLog + "2024-01-02 05:00:00\t9\talarmNew\tPing\tedge\tgone\r\n");
        QVERIFY(v.open("frmLogFilesSnmp"));
        // The added line is on top, and the three older ones follow, newest first.
        QCOMPARE(v.column("frmLogFilesSnmp", 4),
                 QStringList({"Ping", "IfStatus", "CpuLoad", "CpuLoad"}));
        QCOMPARE(v.box("frmLogFilesSnmp", "txtRecords"), QString("4"));
    }

    // Names and messages come from outside the console, so markup in them must show letter for
    // letter. If a box took the text as HTML, the tags would vanish and "&amp;" would turn into
    // "&".
    void cellsArePlainText()
    {
        Viewers v;
        v.write(
            "LogFiles-Snmp.txt",
            "2024-01-02 03:04:05\t7\talarmNew\t<b>Cpu</b>\t<i>dev</i>\t<a href=x>link</a>&amp;\r\n");
        const QString form = "frmLogFilesSnmp";
        QVERIFY(v.open(form));
        QCOMPARE(v.column(form, 4), QStringList({"<b>Cpu</b>"}));
        QCOMPARE(v.items(form, "cboDevice"), QStringList({"All Devices", "<i>dev</i>"}));
        QCOMPARE(v.box(form, "txtTrapInfo"), QString("<a href=x>link</a>&amp;"));
    }

    // Changing the format in the state takes effect when the pane is opened again: "2024-01-02"
    // first shows as in the file, then as "01/02/2024".
    void dateFormatAtTheNextLoad()
    {
        Viewers v;
        v.write("LogFiles-Snmp.txt", SnmpLog);
        QVERIFY(v.open("frmLogFilesSnmp"));
        QCOMPARE(v.column("frmLogFilesSnmp", 0).first(), QString("2024-01-02"));
        v.f.state.gDateFormat = "MM/DD/YYYY";
        QVERIFY(v.open("frmLogFilesSnmp"));
        QCOMPARE(v.column("frmLogFilesSnmp", 0).first(), QString("01/02/2024"));
    }

    void columnWidthsFillTheGrid()
    {
        Viewers v;
        v.write("PollList.txt", PollList);
        ViewerPane *pane = v.open("frmPollList");
        QTableWidget *g = v.grid("frmPollList");
        const QHeaderView *h = g->horizontalHeader();
        // A wide grid: each column as listed, or as wide as its title or texts need, and
        // "Test Name" takes the rest of the rows' width.
        pane->resize(900 + (pane->width() - g->width()), 300);
        // The pane was resized by the space it has around the grid, so the grid itself is exactly
        // 900 wide. The sums below rest on that.
        QCOMPARE(g->width(), 900);
        // Listed widths are divided by 15 to give pixels: 900 / 15 is 60, and 800 / 15 below is 53
        // in whole numbers. Where the title needs more than that, the header's size hint wins.
        QCOMPARE(g->columnWidth(1), std::max(900 / 15, h->sectionSizeHint(1)));
        QCOMPARE(g->columnWidth(4), std::max(800 / 15, h->sectionSizeHint(4)));
        // 2900 / 15 is 193, so "Test Name" must be at least 194 pixels wide.
        QVERIFY(g->columnWidth(0) > (9000 - 6100) / 15);
        // Equal, not just no larger: a smaller sum would leave a gap at the right, a larger one
        // would scroll.
        QCOMPARE(visibleWidth(g), g->viewport()->width());
        QVERIFY(g->isColumnHidden(7));
        // A narrow one: still no sideways scrolling, and no title cut.
        pane->resize(480 + (pane->width() - g->width()), 300);
        QCOMPARE(visibleWidth(g), g->viewport()->width());
        for (int c = 0; c < 7; ++c)
            QVERIFY2(g->columnWidth(c) >= h->sectionSizeHint(c), qPrintable(QString::number(c)));
    }

    // In the console's window at its start-up size, a log of long names: the grid does not
    // scroll sideways, dates, times, trap ids and kinds show whole, the test name is at least as
    // wide as listed and the widest of the narrowed columns; a text cut short shows whole in
    // its tool tip, the detail box keeps the row's long text.
    void keyColumnReadableAtTheDefaultSize()
    {
        Viewers v;
        PaneLog log;
        QByteArray lines;
        // Minutes run from 01 to 40, and trap IDs from 9991 to 10030, so that column has to fit
        // both four and five digits. The newest line, n = 40, is the row examined below:
        // "alarmCleared", test name ending in 0, device "demo-host-040.example.net", 40 * 100 =
        // 4000 ticks.
        for (int n = 1; n <= 40; ++n) {
            lines += QStringLiteral("2024-03-05 14:%1:09\t%2\t%3\tDemo Host Restarted %6\t"
                                    "demo-host-%4.example.net\tThe host restarted, up %5 ticks\r\n")
                         .arg(n, 2, 10, QLatin1Char('0'))
                         .arg(9990 + n)
                         .arg(n % 2 ? "alarmNew" : "alarmCleared")
                         .arg(n, 3, 10, QLatin1Char('0'))
                         .arg(n * 100)
                         .arg(n % 10)
                         .toUtf8();
        }
        v.write("LogFiles-Snmp.txt", lines);
        const auto window = v.inWindow(log);
        MainWindow &w = *window;
        // Choosing the group opens its first pane, the SNMP log, with no item chosen.
        w.outLookBar()->chooseGroup(paneGroups().indexOf("Log Files"));
        QCOMPARE(v.f.state.gPaneForm, QString("frmLogFilesSnmp"));
        // The window has not been resized so far; the checks that follow hold for this width.
        QCOMPARE(w.width(), 660);
        QTableWidget *g = v.grid("frmLogFilesSnmp");
        // Tried repeatedly, because the layout settles only as events are handled after the pane
        // is shown.
        QTRY_COMPARE(visibleWidth(g), g->viewport()->width());
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);

        // The key column whole, with the short ones; the device gives way.
        for (int c : {0, 1, 2, 3, 4}) // date, time, trap id, trap type, test name
            QCOMPARE(tipAt(g, 0, c), QString());
        // 1925 / 15 is 128 pixels, the listed width.
        QVERIFY(g->columnWidth(4) >= 1925 / 15);
        QVERIFY(g->columnWidth(4) >= g->columnWidth(5));
        // The text alone is wider than its column, so it must be cut, which is what makes the tool
        // tip check below meaningful.
        QVERIFY(g->columnWidth(5)
                < g->fontMetrics().horizontalAdvance("demo-host-040.example.net"));
        QCOMPARE(tipAt(g, 0, 5), QString("demo-host-040.example.net"));
        QCOMPARE(v.box("frmLogFilesSnmp", "txtTrapInfo"),
                 QString("The host restarted, up 4000 ticks"));
        // Wider, the cut column gets its whole text again.
        w.resize(1000, w.height());
        // The tip is asked for again until it stays away, since the resize has to reach the
        // columns first.
        QTRY_COMPARE(tipAt(g, 0, 5), QString());
        QCOMPARE(visibleWidth(g), g->viewport()->width());
    }

    // Reaches the real viewers by the bar and not by open(), moving within a group and between
    // groups. The Windows event log has no file here, so its empty state is seen on this path too.
    void throughTheNavigationBar()
    {
        Viewers v;
        PaneLog log;
        v.write("LogFiles-Snmp.txt", SnmpLog);
        v.write("SnmpErr.txt", "2024-01-02 03:04:05\tdev\tLocation\t1\r\n");
        const auto window = v.inWindow(log);
        MainWindow &w = *window;
        NavBar *bar = w.outLookBar();

        bar->chooseItem("Poll_Errors");
        QCOMPARE(v.f.state.gPaneForm, QString("frmPollErrors"));
        // The bar shows two widgets for one form; the second has the form's name with a "2" added.
        QCOMPARE(bar->shownFirstPane()->objectName(), QString("frmPollErrors"));
        QCOMPARE(bar->shownSecondPane()->objectName(), QString("frmPollErrors2"));
        QCOMPARE(v.column("frmPollErrors", 3), QStringList({"Location"}));

        // The group's index is looked up by name, so the order of the groups may change without
        // touching this test.
        bar->chooseGroup(paneGroups().indexOf("Log Files"));
        QCOMPARE(v.f.state.gPaneForm, QString("frmLogFilesSnmp"));
        QCOMPARE(bar->shownSecondPane()->objectName(), QString("frmLogFilesSnmp2"));
        QCOMPARE(v.grid("frmLogFilesSnmp")->rowCount(), 3);
        QVERIFY(v.grid("frmLogFilesSnmp")->isVisible());
        bar->chooseItem("LogFiles_Windows_Event");
        QCOMPARE(v.f.state.gPaneForm, QString("frmLogFilesWinEvent"));
        QCOMPARE(v.grid("frmLogFilesWinEvent")->rowCount(), 0);
        QVERIFY(!v.list("frmLogFilesWinEvent", "cboType")->isEnabled());
        // Counted over the whole walk, so neither the loads nor the missing file raised a message.
        QCOMPARE(v.f.messageBoxes.count(), 0);
        QVERIFY(!v.f.editState.isEnabled());
    }
};

QTEST_MAIN(TestViewerPanes)
#include "tst_viewerpanes_gui.moc"
