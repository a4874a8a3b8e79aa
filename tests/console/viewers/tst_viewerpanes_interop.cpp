// The viewer panes over the files a running TavrelSrv writes: it polls a real snmpd (a test
// whose value changes between polls, an object snmpd does not have, and a node without an
// agent) and relays Windows-event traps sent with snmptrap. The panes read "PollList.txt",
// "SnmpErr.txt", "LogFiles-Snmp.txt" and "LogFiles-WinEvent.txt" while the service still
// writes them, and again after it has stopped.

#include "console/viewers/viewerpane.h"

#include "common/db/schema.h"
#include "support/consolefixture.h"
#include "support/snmpdservice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

// Set in the service's trap receiver and sent with the trap, so the two agree.
const QString RelayCommunity = QStringLiteral("relay-view");

// Reads the whole file anew on each call, in binary, so "\r\n" stays for the searches below. A
// file that cannot be opened gives an empty string, which lets waitForText() treat a log not yet
// created like one without the line.
QString fileText(const ServiceProgram &srv, const QString &name)
{
    QFile f(srv.path(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Waits (bounded) until the file holds `text`.
bool waitForText(const ServiceProgram &srv, const QString &name, const QString &text,
                 int timeoutMs = 45000)
{
    // Looks every 100 ms until the time is up. The service is a program of its own, so sleeping
    // here does not hold it back. Callers end the text they look for with "\r\n", so a line only
    // partly written does not count.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (fileText(srv, name).contains(text))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QStringList column(QTableWidget *g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->item(r, c)->text();
    return out;
}

// The first cells of one row, for comparing a whole line at once.
QStringList row(QTableWidget *g, int r, int columns)
{
    QStringList out;
    for (int c = 0; c < columns; ++c)
        out << g->item(r, c)->text();
    return out;
}

} // namespace

class TestViewerPanesInterop : public QObject {
    Q_OBJECT

private slots:
    // Runs before the test; a failure here keeps the test from running. A missing program is a
    // failure and not a skip, so a run without the tools cannot pass unnoticed.
    void initTestCase()
    {
        // The daemons usually live in system folders outside a user's PATH, so those are searched
        // by name.
        for (const char *tool : {"snmpd", "snmptrapd"}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        for (const char *tool : {"snmpset", "snmptrap"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        if (!QFile::exists(programPath("TavrelSrv")))
            QFAIL("TavrelSrv is not built");
    }

    // One long run: set the service up, wait until each kind of file has its line, view the files
    // while it is writing, then stop it and compare them exactly.
    void panesShowWhatTheServiceWrote()
    {
        // Started first, because the service's setup needs its port.
        Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%N|%q\n")));
        ServiceWithTestRows s;
        QVERIFY(s.setUp(trapd.port()));
        Snmpd &dev = s.dev;
        ServiceProgram &srv = s.srv;
        // The location is bad before the service starts, so the first poll of it can raise the
        // alarm.
        QVERIFY(dev.setLocation("pubrw", "broken"));
        const quint16 relayPort = freeUdpPort();
        // The receiver and filter rows are written before srv.start(), like the tests and nodes
        // below.
        srv.db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"),
                                {{"Enabled", true},
                                 {"UdpPort", relayPort},
                                 {"Community", RelayCommunity}});
        srv.db().updateFirstRow(QStringLiteral("Event_Filter"),
                                {{"TypeError", true}, {"TypeWarning", true}});
        // The order in which the three tests are added is the order the poll list rows are
        // expected in later.
        s.addLocationTest();
        s.addTest(db::tables::Poll_Single, "No Such Object",
                  {{"Icon", "snmpd.bmp"},
                   {"Interval", 2},
                   {"ObjName1", "sysNothing"},
                   {"Oid1", "1.3.6.1.2.1.1.99"},
                   {"Syntax1", 1},
                   {"OkExp1", ">="},
                   {"OkVal1", "0"}});
        s.addGhostUpTest(3);
        QVERIFY(s.writeDevAndGhost());
        QVERIFY(srv.start());

        // This wait must come before the location is changed. Otherwise the service might never
        // poll the bad value, and there would be no alarm to clear.
        QVERIFY2(waitForText(srv, "LogFiles-Snmp.txt",
                             "\talarmNew\tLocation\tdev\tLocation broken\r\n"),
                 qPrintable(fileText(srv, "LogFiles-Snmp.txt")));
        QVERIFY(dev.setLocation("pubrw", "ok again"));
        QVERIFY(waitForText(srv, "LogFiles-Snmp.txt",
                            "\talarmCleared\tLocation\tdev\tLocation fine: ok again\r\n"));
        QVERIFY2(waitForText(srv, "LogFiles-Snmp.txt",
                             "\tGhost Up\tghost\tNo Response to Device Poll\r\n"),
                 qPrintable(fileText(srv, "LogFiles-Snmp.txt")));
        QVERIFY(waitForText(srv, "SnmpErr.txt", "\tdev\tNo Such Object\t1\r\n"));
        const ToolResult sent = runNetSnmpTool(
            "snmptrap",
            {"-v", "1", "-c", RelayCommunity, QStringLiteral("127.0.0.1:%1").arg(relayPort),
             ".1.3.6.1.4.1.311.1.13.1.4.68.105.115.107", "10.1.2.3", "6", "1", "5",
             ".1.3.6.1.4.1.311.1.13.1.9999.4.0", "i", "1", ".1.3.6.1.4.1.311.1.13.1.9999.3.0", "s",
             "HOST1", ".1.3.6.1.4.1.311.1.13.1.9999.1.0", "s", "Disk <b>failed</b>"});
        // A good exit tells only that the trap was sent. That the service took it and relayed it
        // shows in the file, hence the wait that follows.
        QVERIFY2(sent.finished && sent.exitCode == 0, qPrintable(sent.err));
        QVERIFY2(waitForText(srv, "LogFiles-WinEvent.txt",
                             "\tError\tDisk\tHOST1\tDisk <b>failed</b>\r\n"),
                 qPrintable(fileText(srv, "LogFiles-WinEvent.txt")));

        ConsoleFixture f;
        // Points the console at the service's folder before a pane is opened, so the viewers read
        // the very files it writes.
        f.state.gAppPath = srv.home();
        registerViewerPanes(f.panes);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));

        // While the service runs: the poll list, and the alarm log as far as it is written.
        QVERIFY(f.openPane("frmPollList"));
        QTableWidget *list = f.control<QTableWidget>("frmPollList", "grdList");
        QCOMPARE(list->rowCount(), 3);
        QStringList rows;
        for (int r = 0; r < 3; ++r)
            rows << row(list, r, 7).join(u'|');
        // The last three fields are interval, timeout and retries, so the 2 and 3 given when the
        // tests were added come back here.
        QCOMPARE(rows, (QStringList{"Location|Single|dev|127.0.0.1|2|2|1",
                                    "No Such Object|Single|dev|127.0.0.1|2|2|1",
                                    "Ghost Up|Single|ghost|127.0.0.1|3|0|0"}));
        QCOMPARE(f.control<QLineEdit>("frmPollList", "txtSyncDate")->text(), today);
        QVERIFY(time.match(f.control<QLineEdit>("frmPollList", "txtSyncTime")->text()).hasMatch());
        // The entry for all devices, "dev" and "ghost".
        QCOMPARE(f.control<QComboBox>("frmPollList", "cboDevice")->count(), 3);

        QVERIFY(f.openPane("frmLogFilesSnmp"));
        // A lower bound, because the service may add lines at any moment; three were waited for
        // above.
        QVERIFY(f.control<QTableWidget>("frmLogFilesSnmp", "grdList")->rowCount() >= 3);
        QVERIFY(f.openPane("frmPollErrors"));
        QVERIFY(f.control<QTableWidget>("frmPollErrors", "grdList")->rowCount() >= 1);
        QCOMPARE(f.messageBoxes.count(), 0);

        // The service must end with code 0. From here on the files no longer change, so exact
        // comparisons are possible.
        QCOMPARE(srv.stop(), 0);

        // Stopped: every line of the log in its row, newest first.
        QVERIFY(f.openPane("frmLogFilesSnmp"));
        QTableWidget *alarms = f.control<QTableWidget>("frmLogFilesSnmp", "grdList");
        // The end of the last line would leave an empty part, which is dropped so that the count
        // equals the number of lines.
        const QStringList lines =
            fileText(srv, "LogFiles-Snmp.txt").split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(alarms->rowCount(), lines.size());
        for (int r = 0; r < alarms->rowCount(); ++r) {
            // Row 0 is the last line of the file. With 5 lines, row 0 takes lines[4] and has entry
            // number 5, and row 4 takes lines[0] with number 1.
            const QStringList cells = lines[lines.size() - 1 - r].split(u'\t');
            // mid(11) drops the ten characters of the date and the blank, leaving the time.
            QCOMPARE(row(alarms, r, 8),
                     (QStringList{today, cells[0].mid(11), cells[1], cells[2], cells[3], cells[4],
                                  cells[5], QString::number(lines.size() - r)}));
        }
        QCOMPARE(f.control<QComboBox>("frmLogFilesSnmp", "cboDevice")->count(), 3);
        QVERIFY(column(alarms, 6).contains("Location broken"));
        QVERIFY(column(alarms, 6).contains("No Response to Device Poll"));

        QVERIFY(f.openPane("frmPollErrors"));
        QTableWidget *errors = f.control<QTableWidget>("frmPollErrors", "grdList");
        QVERIFY(errors->rowCount() >= 1);
        // mid(2) leaves out date and time, which depend on the run.
        QCOMPARE(row(errors, 0, 5).mid(2), (QStringList{"dev", "No Such Object", "1"}));
        // Entry 0 stands for all tests, so the first test name is at 1.
        QCOMPARE(f.control<QComboBox>("frmPollErrors", "cboTestName")->itemText(1),
                 QString("No Such Object"));

        QVERIFY(f.openPane("frmLogFilesWinEvent"));
        QTableWidget *events = f.control<QTableWidget>("frmLogFilesWinEvent", "grdList");
        // One trap was sent, so one row, and its entry number is 1.
        QCOMPARE(events->rowCount(), 1);
        QCOMPARE(row(events, 0, 7).mid(2),
                 (QStringList{"Error", "Disk", "HOST1", "Disk <b>failed</b>", "1"}));
        // The tags sent in the trap have passed through the service, the file and the pane
        // unchanged.
        QCOMPARE(f.control<QPlainTextEdit>("frmLogFilesWinEvent", "txtDescription")->toPlainText(),
                 QString("Disk <b>failed</b>"));
        // Covers the loads during the service's writing and those after it: none met a line it
        // could not read.
        QCOMPARE(f.messageBoxes.count(), 0);
    }
};

QTEST_MAIN(TestViewerPanesInterop)
#include "tst_viewerpanes_interop.moc"
