// The real TavrelSrv program on a temporary program folder: its command line, its agent as the
// net-snmp tools see it, the Status columns, the requests of the service manager, and File Content
// tests of files that are no regular files.
#include "support/databaselock.h"
#include "support/serviceprogram.h"
#include "support/servicetestmain.h"
#include "support/testrows.h"

#include "common/db/shipped.h"
#include "common/filetestschedule.h"

#include <QDeadlineTimer>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>

using namespace tavrel;

namespace {

// The final .0 names the single instance of a scalar, which a get or set has to address. The
// getnext chain below starts from the same name without it.
const QString SysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");
const QString SysLocation = QStringLiteral("1.3.6.1.2.1.1.6.0");
const QString ErrorCountOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.1.0");
const QString StatusTextOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.2.0");
// The getnext chain ends before this name, at 1.3.6.1.4.1.87311.1.12.1.2.1.0, so the tests reach
// it by set requests.
const QString CommandOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.2.3.0");

// The value part of a net-snmp line ".1.3... = STRING: "x"" -> x.
QString valueOf(const QString &out)
{
    const QString line = out.trimmed();
    const int colon = line.indexOf(QLatin1String(": "));
    // Cutting at the first ": " keeps a later one inside the value. A line without it, such as an
    // empty output, is returned whole.
    QString v = colon < 0 ? line : line.mid(colon + 2);
    if (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

// Runs the service as a separate process and looks at it from outside: through net-snmp tools, its
// event log, its database, its exit status and the files it leaves. init() gives each test, and
// each row of commandLine, its own program folder and agent port, and cleanup() removes the
// program again. Settings are written to the database before start(), then the test sends requests
// or signals and checks the traces. The helpers go through srv, so they work only between init()
// and cleanup().
class tst_srv_program_interop : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceProgram> srv;
    // Chosen anew in init() and stored in the settings before the service starts, so that snmp()
    // and the agent use the same port.
    quint16 agentPort = 0;
    // The set community found in the database by init(). A test that changes SetComm has to pass
    // its own text instead.
    QString setCommunity;

    db::Connection db() { return srv->db(); }
    QString path(const QString &name) const { return srv->path(name); }
    QStringList eventTexts(int id) const { return srv->eventTexts(id); }

    // Runs one net-snmp tool against the agent on this machine. Version 1 is the default, since
    // the end of the getnext chain is checked by noSuchName, which is a version 1 error.
    test::ToolResult snmp(const QString &tool, const QString &community, const QStringList &args,
                          const QString &version = QStringLiteral("-v1"))
    {
        // One second and no retries: a request without an answer ends quickly with "Timeout", and
        // a single lost answer is not hidden by a second try. The tools expect options first, then
        // the host, then the OIDs in args.
        return test::runNetSnmpTool(tool, QStringList{version, QStringLiteral("-c"), community,
                                                      QStringLiteral("-t"), QStringLiteral("1"),
                                                      QStringLiteral("-r"), QStringLiteral("0"),
                                                      QStringLiteral("127.0.0.1:%1").arg(agentPort)}
                                              + args);
    }

private slots:
    // Qt Test calls this before each test function and each data row. The service is not started
    // here, because tests still change settings, take ports or lock the database first.
    void init()
    {
        srv = std::make_unique<test::ServiceProgram>();
        agentPort = test::freeUdpPort();
        db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"UdpPort", agentPort}});
        setCommunity = db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("SetComm");
    }

    // Called after a failed test too, so the next one begins without the old program object.
    void cleanup() { srv.reset(); }

    void agentAnswersTheNetSnmpTools()
    {
        QVERIFY(srv->start());
        test::ToolResult r = snmp(QStringLiteral("snmpget"), QStringLiteral("public"), {SysDescr});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(valueOf(r.out), QStringLiteral("Tavrel, ver 3.10  (Dev/Inst=1001/101)"));

        // snmpgetnext step by step through the fixed chain to noSuchName.
        QString oid = QStringLiteral("1.3.6.1.2.1.1.1");
        QStringList visited;
        // Ten names are expected and the eleventh request should fail. The limit of 12 stops an
        // agent that never reaches the end of its chain.
        for (int i = 0; i < 12; ++i) {
            r = snmp(QStringLiteral("snmpgetnext"), QStringLiteral("public"), {oid});
            if (r.out.contains(QLatin1String("noSuchName"))
                || r.err.contains(QLatin1String("noSuchName")))
                break;
            // Checked after the search for noSuchName, because the tool also exits with an error
            // status at the regular end of the chain.
            QCOMPARE(r.exitCode, 0);
            // The line starts with the name, as in ".1.3.6.1.2.1.1.1.0 = ...". Its first word
            // without the leading dot is both the next request and the form compared below.
            oid = r.out.section(QLatin1Char(' '), 0, 0).mid(1);
            visited << oid;
        }
        QCOMPARE(visited.size(), 10);
        QCOMPARE(visited.last(), QStringLiteral("1.3.6.1.4.1.87311.1.12.1.2.1.0"));
        // Shows that the loop ended through the agent's error and not through the limit.
        QVERIFY(r.err.contains(QLatin1String("noSuchName"))
                || r.out.contains(QLatin1String("noSuchName")));

        // A v2c walk of the system description subtree ends cleanly too.
        r = snmp(QStringLiteral("snmpwalk"), QStringLiteral("public"),
                 {QStringLiteral("1.3.6.1.2.1.1.1")}, QStringLiteral("-v2c"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("Tavrel, ver 3.10")));

        // sysLocation of 150 characters: 100 are stored and answered.
        const QString longText(150, QLatin1Char('L'));
        r = snmp(QStringLiteral("snmpset"), setCommunity,
                 {SysLocation, QStringLiteral("s"), longText});
        QCOMPARE(r.exitCode, 0);
        // The answer to the set already carries the shortened text, and the database row read next
        // must agree with it.
        QCOMPARE(valueOf(r.out), QString(100, QLatin1Char('L')));
        QCOMPARE(db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("SysLocation"),
                 QString(100, QLatin1Char('L')));

        // srvCommand 4 is a bad value.
        r = snmp(QStringLiteral("snmpset"), setCommunity,
                 {CommandOid, QStringLiteral("i"), QStringLiteral("4")});
        // Output and error text are joined, so the check does not depend on which of them the tool
        // writes to.
        QVERIFY((r.out + r.err).contains(QLatin1String("badValue")));

        // A command that is no number is an error report; srvErrorCount 0 clears it.
        r = snmp(QStringLiteral("snmpset"), setCommunity,
                 {CommandOid, QStringLiteral("s"), QStringLiteral("two")});
        // Two names in one request give two output lines, so the checks search the whole output
        // instead of using valueOf().
        r = snmp(QStringLiteral("snmpget"), QStringLiteral("public"),
                 {ErrorCountOid, StatusTextOid});
        // A count of 1 also shows that the refused value 4 before it was not counted as an error.
        QVERIFY2(r.out.contains(QLatin1String("INTEGER: 1")), qPrintable(r.out));
        QVERIFY(!r.out.contains(QLatin1String("Tavrel Service is running.")));
        r = snmp(QStringLiteral("snmpset"), setCommunity,
                 {ErrorCountOid, QStringLiteral("i"), QStringLiteral("0")});
        QCOMPARE(r.exitCode, 0);
        r = snmp(QStringLiteral("snmpget"), QStringLiteral("public"),
                 {ErrorCountOid, StatusTextOid});
        QVERIFY(r.out.contains(QLatin1String("INTEGER: 0")));
        // Clearing the count also brings back the normal status text, which the error had
        // replaced.
        QVERIFY(r.out.contains(QLatin1String("\"Tavrel Service is running.\"")));

        // A wrong community gets no answer at all.
        r = snmp(QStringLiteral("snmpget"), QStringLiteral("wrong"), {SysDescr});
        QVERIFY(r.exitCode != 0);
        // "Timeout" is the tool's own message for silence. An error answer from the agent would
        // give another text.
        QVERIFY(r.err.contains(QLatin1String("Timeout")));
    }

    // Communities and texts set in the console are UTF-8 on the wire, as net-snmp's tools send
    // and show them on a UTF-8 terminal.
    void agentTakesUtf8Communities()
    {
        // Written before the start, so the service begins with these communities.
        db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                            {{"GetComm", QStringLiteral("rd-\u00f6rebro")},
                             {"SetComm", QStringLiteral("skriv-\u00e5")},
                             {"SysLocation", QStringLiteral("\u00d6rebro hall 2")}});
        QVERIFY(srv->start());
        // net-snmp shows bytes beyond ASCII in hex.
        const auto bytesOf = [](const QString &out) {
            // fromHex() skips the blanks and line breaks between the byte pairs. If the output has
            // no Hex-STRING part the result is empty and the comparison fails.
            return QByteArray::fromHex(out.section(QStringLiteral("Hex-STRING: "), 1).toLatin1());
        };
        test::ToolResult r = snmp(QStringLiteral("snmpget"), QStringLiteral("rd-\u00f6rebro"),
                                  {SysLocation});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(bytesOf(r.out), QByteArray("\xc3\x96rebro hall 2"));

        // Uses the new set community directly, because setCommunity still holds the one read in
        // init().
        r = snmp(QStringLiteral("snmpset"), QStringLiteral("skriv-\u00e5"),
                 {SysLocation, QStringLiteral("s"), QStringLiteral("K\u00f8benhavn")});
        QCOMPARE(r.exitCode, 0);
        // The database must hold the decoded letter, not its two UTF-8 bytes as separate
        // characters.
        QCOMPARE(db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("SysLocation"),
                 QStringLiteral("K\u00f8benhavn"));
        r = snmp(QStringLiteral("snmpget"), QStringLiteral("rd-\u00f6rebro"), {SysLocation});
        // The literal is split because a hex escape takes all hex digits that follow, and the "be"
        // of "benhavn" would be read as part of \xb8.
        QCOMPARE(bytesOf(r.out), QByteArray("K\xc3\xb8"
                                            "benhavn"));

        // The letter alone is another community.
        r = snmp(QStringLiteral("snmpget"), QStringLiteral("rd-orebro"), {SysLocation});
        QVERIFY(r.err.contains(QLatin1String("Timeout")));
    }

    void statusColumnsAndTheStopRequest()
    {
        const quint16 trapPort = test::freeUdpPort();
        db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"),
                            {{"Enabled", true}, {"UdpPort", trapPort}});
        QVERIFY(srv->start());
        // Read straight after start() with no wait, so the test relies on the column being written
        // by the time start() returns.
        const QString agentStatus =
            db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("Status");
        QVERIFY(
            agentStatus.contains(QLatin1String("\r\nSNMP Agent Started\r\nIP=127.0.0.1\r\nPort=")));
        // The trap server's IP line is empty, unlike the agent's, and the port is the one set
        // above.
        QVERIFY(
            db().firstRow(QStringLiteral("Event_SNMP_TrapServer"))
                .text("Status")
                .contains(QStringLiteral("Trap Server Started\r\nIP=\r\nPort=%1").arg(trapPort)));

        // Pause and continue are refused with a warning; the service goes on answering.
        for (int sig : {SIGUSR1, SIGUSR2}) {
            // The count is taken before the signal, and the loop waits for it to grow. The second
            // signal is thus sent after the first is logged, which fixes the order of the two
            // texts compared below.
            const qsizetype before = eventTexts(107).size();
            srv->signal(sig);
            QDeadlineTimer deadline(10000);
            while (eventTexts(107).size() == before && !deadline.hasExpired())
                QThread::msleep(50);
        }
        // SIGUSR1 stands for pause and SIGUSR2 for continue. The extra parentheses keep the commas
        // of the list from splitting the macro's arguments.
        QCOMPARE(eventTexts(107),
                 (QStringList{"Pause is not implemented.", "Resume is not implemented."}));
        QCOMPARE(snmp(QStringLiteral("snmpget"), QStringLiteral("public"), {SysDescr}).exitCode, 0);

        QCOMPARE(srv->stop(), 0);
        // Event 102 marks the stop, and up to a second is allowed for it to be found.
        QVERIFY(srv->waitForEvent(102, 1000));
        // The service sets both columns back while it stops, so the database does not go on
        // showing a start that is over.
        QCOMPARE(db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("Status"),
                 QStringLiteral("Not Started"));
        QCOMPARE(db().firstRow(QStringLiteral("Event_SNMP_TrapServer")).text("Status"),
                 QStringLiteral("Not Started"));
    }

    // A start with all three endpoints open, on the service's own event dispatcher, and a
    // request and a stop: the program prints nothing, no Qt warning (a second read notifier on
    // an endpoint's socket is one) nor anything else.
    void startPrintsNothing()
    {
        db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"),
                            {{"Enabled", true}, {"UdpPort", test::freeUdpPort()}});
        // Comes before start(), so that the output is kept from the first moment.
        srv->keepOutput();
        QVERIFY(srv->start());
        // Without this check a trap server that failed to open would leave the output empty too,
        // and the test would say little.
        QVERIFY(db().firstRow(QStringLiteral("Event_SNMP_TrapServer"))
                    .text("Status")
                    .contains(QLatin1String("Trap Server Started")));
        QCOMPARE(snmp(QStringLiteral("snmpget"), QStringLiteral("public"), {SysDescr}).exitCode, 0);
        QCOMPARE(srv->stop(), 0);
        // Read after the stop, so that anything printed while shutting down counts as well.
        QCOMPARE(srv->output(), QString());
    }

    void agentPortTakenAtStart()
    {
        // Holds the agent's port until the end of the test, and is bound before the service tries
        // to open it.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, agentPort));
        QVERIFY(srv->start());
        QVERIFY(db().firstRow(QStringLiteral("Settings_SNMP_Agent"))
                    .text("Status")
                    .endsWith(QLatin1String("\r\nFailed to Start\r\nPort was in use")));
        QVERIFY(eventTexts(106).contains(QStringLiteral("SNMP Agent Port was in use")));
        // A taken port costs the service its agent but does not end it, and it still stops with
        // status 0.
        QVERIFY(srv->isRunning());
        QCOMPARE(srv->stop(), 0);
    }

    // The database is locked hard at start: the start is reported and the program ends with
    // status 1, so that the service manager shows the service as failed.
    void hardLockedDatabaseAtStart()
    {
        // Taken before the launch and held until the function returns, so the database stays
        // locked for the whole run.
        test::DatabaseLock lock(path(QStringLiteral("Tavrel.mdb")), test::DatabaseLock::Kind::Hard);
        QVERIFY(lock.isLocked());
        // launch() and waitForExit() replace start() and stop() here, since the program is
        // expected to end by itself.
        QVERIFY(srv->launch());
        QCOMPARE(srv->waitForExit(), 1);
        const QStringList errors = eventTexts(106);
        // Must stand before errors[0]: a failed QCOMPARE leaves the function, so an empty list is
        // not indexed.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].endsWith(QLatin1String(" (Module: dartSvc_State)")),
                 qPrintable(errors[0]));
        // Event 101 is logged for a start that succeeded, so there must be none.
        QCOMPARE(eventTexts(101), QStringList{});
    }

    // SIGTERM while the first tick waits before its rebuild: the program stops at once, with
    // nothing after event 102, and starts again right away.
    void stopDuringTheFirstRebuildWait()
    {
        QFile nodes(path(QStringLiteral("Kelvo.txt")));
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write("core1;127.0.0.1.9;router.bmp;pub;trp;2;1\r\n");
        nodes.close();
        const qint64 test = db().insertRow(QStringLiteral("Poll_Single"),
                                           db::newRowDefaults(QStringLiteral("Poll_Single"),
                                                              QStringLiteral("up")));
        db().updateRow(QStringLiteral("Poll_Single"), test,
                       {{"Icon", "*"}, {"ObjName1", "sysUpTime"}, {"Oid1", "1.3.6.1.2.1.1.3"}});
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"SnmpcMapDbSync", false}});
        // Set before start(), because a process receives its environment when it is launched.
        srv->setEnv(QStringLiteral("TAVREL_TEST_START_DELAY_MS"), QStringLiteral("0"));
        QVERIFY(srv->start());
        // The first tick comes 2 s after the start and then waits 10 s before it rebuilds.
        QThread::msleep(5000);
        QCOMPARE(srv->stop(), 0);
        const QList<EventLogEntry> events = srv->events();
        // Had the interrupted tick gone on after the stop, its events would follow 102.
        QCOMPARE(events.last().id, 102);
        // Joined into one text so that a failure prints the reported errors and not just their
        // number.
        QCOMPARE(eventTexts(106).join(QLatin1Char('|')), QString());
        // Neither of these two files may exist, which shows that the rebuild did not begin before
        // the stop.
        QVERIFY(!QFile::exists(path(QStringLiteral("Kelvo.tmp"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("PollList.txt"))));

        QVERIFY(srv->start());
        // One event 101 from each of the two starts, as the log is kept between them.
        QCOMPARE(eventTexts(101).size(), 2);
        QCOMPARE(srv->stop(), 0);
    }

    // File Content tests of a named pipe and of /dev/zero, run on the service's own schedule
    // (first at about 90 s, so both share one run): each is its test's error report, once, and
    // the agent answers all the while.
    void fileContentOfOtherKindsOfFile()
    {
        const QString fifo = path(QStringLiteral("pipe"));
        // Opening a pipe for reading normally blocks until a writer comes, and none does here.
        // Reading /dev/zero never reaches an end. A service that simply opened and read them would
        // hang, so both must be refused by kind.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QStringList paths{fifo, QStringLiteral("/dev/zero")};
        for (const QString &file : paths) {
            const QString table = QLatin1String(db::tables::Poll_File_Content);
            db::ColumnValues row =
                test::newTestRow(table, QStringLiteral("content ") + file,
                                 {{"FilePath", file},
                                  {"SearchString", "*"},
                                  {"Should", "Match"},
                                  {"TrapMethod", "infoSingle"},
                                  {"PollInterval", PollIntervalTexts[5]}}); // every minute
            // Opens every monitoring hour, so that the test is polled at whatever time of day it
            // runs.
            for (db::ColumnValue &cv : row) {
                if (cv.column.startsWith(QLatin1String("MonitoringTime")))
                    cv.value = AllHoursMask;
            }
            db().insertRow(table, row);
        }
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"SnmpcMapDbSync", false}});
        QVERIFY(srv->start());

        // Leaves a minute beyond the expected first run at about 90 s. The loop ends earlier, as
        // soon as there is one error for each path.
        QDeadlineTimer deadline(150000);
        while (eventTexts(106).size() < paths.size() && !deadline.hasExpired()) {
            // The wait doubles as the check that the service still answers: a poll that blocked it
            // would make this request time out after a second.
            const test::ToolResult r = snmp(QStringLiteral("snmpget"), QStringLiteral("public"),
                                            {SysDescr});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QThread::msleep(1000);
        }
        QStringList expected;
        for (const QString &file : paths)
            expected << QStringLiteral("[75] Path/File access error: %1 (not a regular file)"
                                       " (Module: TestForPatternMatch)")
                            .arg(file);
        // Compares the whole list, so a repeated report, another error or a different order fails.
        QCOMPARE(eventTexts(106), expected);
        const test::ToolResult r = snmp(QStringLiteral("snmpget"), QStringLiteral("public"),
                                        {SysDescr, ErrorCountOid});
        QCOMPARE(r.exitCode, 0);
        // Both reports are counted in srvErrorCount as well as logged.
        QVERIFY2(r.out.contains(QLatin1String("INTEGER: 2")), qPrintable(r.out));
        QCOMPARE(srv->stop(), 0);
    }

    // Gives the exit status, both output texts and whether the service is installed afterwards.
    // The normal replies and "Invalid command option." are expected on standard output, failed
    // actions on standard error.
    void commandLine_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("before"); // runs made first
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("installed");
        QTest::newRow("-install") << QStringList{} << QStringList{"-install"} << 0
                                  << "Tavrel Service installed successfully." << "" << true;
        QTest::newRow("-install_noMsg")
            << QStringList{} << QStringList{"-install_noMsg"} << 0 << "" << "" << true;
        QTest::newRow("-installed") << QStringList{} << QStringList{"-installed"} << 0
                                    << "Tavrel Service installed successfully." << "" << true;
        // The second install fails, but the first one stays in place, so installed is true.
        QTest::newRow("-install twice")
            << QStringList{"-install_noMsg"} << QStringList{"-install"} << 1 << ""
                                        << "The Tavrel Service failed to install." << true;
        // Options are case-sensitive, and an unknown one changes nothing.
        QTest::newRow("-INSTALL")
            << QStringList{} << QStringList{"-INSTALL"} << 1 << "Invalid command option." << ""
                                  << false;
        // A surplus argument makes the whole command invalid: the service is not removed, although
        // -uninstall alone would do it.
        QTest::newRow("-uninstall x")
            << QStringList{"-install_noMsg"} << QStringList{"-uninstall", "x"} << 1
                                      << "Invalid command option." << "" << true;
        QTest::newRow("-uninstall")
            << QStringList{"-install_noMsg"} << QStringList{"-uninstall"} << 0
                                    << "Tavrel Service uninstalled successfully." << "" << false;
        QTest::newRow("-uninstall, none") << QStringList{} << QStringList{"-uninstall"} << 1 << ""
                                          << "The Tavrel Service failed to uninstall." << false;
        // clang-format on
    }

    void commandLine()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, installed);
        // The preparing runs must succeed, or the row would test from the wrong starting state.
        for (const QString &arg : before)
            QCOMPARE(srv->run({arg}).status, 0);
        const test::ServiceProgram::Run r = srv->run(args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
        // Being installed is judged by this file in the temporary program folder, not by the reply
        // of the program.
        QCOMPARE(QFile::exists(path(QStringLiteral("registry/Tavrel.service"))), installed);
        if (args == QStringList{"-install"} && status == 0)
            QCOMPARE(eventTexts(107), QStringList{"The service was installed."});
        // Rows with an invalid option also end with status 1 but leave err empty, so no event 106
        // is looked for there. A failed install or uninstall must log exactly one.
        if (status == 1 && !err.isEmpty()) {
            const QStringList failures = eventTexts(106);
            QCOMPARE(failures.size(), 1);
            QVERIFY(failures[0].endsWith(QLatin1String("(Module: Form_Load)")));
        }
    }

    void installWithoutDatabase()
    {
        // The program folder from init() has a database, so it is removed to get this case.
        QFile::remove(path(QStringLiteral("Tavrel.mdb")));
        const test::ServiceProgram::Run r = srv->run({QStringLiteral("-install")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("Tavrel.mdb does not exits."));
        QVERIFY(!QFile::exists(path(QStringLiteral("registry/Tavrel.service"))));
    }

    void secondInstanceInstallsNothing()
    {
        QVERIFY(srv->start());
        // Runs while the first program is still active in the same folder. The refusal goes to
        // standard output with status 1, and no service file may appear.
        const test::ServiceProgram::Run r = srv->run({QStringLiteral("-install")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringLiteral("The Tavrel Service is already running."));
        QVERIFY(!QFile::exists(path(QStringLiteral("registry/Tavrel.service"))));
        // The refused second run must leave the first one able to stop normally.
        QCOMPARE(srv->stop(), 0);
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_program_interop)
#include "tst_srv_program_interop.moc"
