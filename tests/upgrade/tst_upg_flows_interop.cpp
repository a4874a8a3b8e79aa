// The upgrade program against the local service manager and the real TavrelSrv: an upgrade of
// an installation whose old service runs, a new installation, and "TavrelUpg -uninstall" as a
// program. Afterwards the service runs from the replaced program and its agent answers snmpget.
// The real TavrelUpg, its operator played by a plug-in, upgrades the oldest and a middle
// version, and ends with a failing exit status after a failed run.
#include "upgfixture.h"

#include "upgrade/upgraderun.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/sleepwithevents.h"
#include "platform/clock/clock.h"
#include "platform/service/localservicemanager.h"
#include "platform/service/servicetestutil.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// The object identifier of sysDescr.0 in the standard system group. checkServiceAnswers() asks the
// agent for it because its text carries the program's name and version.
const QString SysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");

// The waits of a run, a fifth as long: the service program still gets real time to register
// itself and to start.
class ShortWaits {
public:
    // The returned function captures this object's address, so the object has to outlive every run
    // that waits through it. The fixture therefore keeps it as a member.
    upg::Wait wait()
    {
        // Integer division: a wait of 400 ms becomes 80 ms, and one below 5 ms becomes 0.
        return [this](int ms) { SleepWithEvents(ms / 5, WaitSlicing::Upgrade, m_clock); };
    }

private:
    SystemClock m_clock;
};

} // namespace

// Each test row starts from init(), which gives it a home folder, a service registry and a port of
// its own. prepare() then lays out the installation, and a test either calls runFlow() in this
// process or starts the built TavrelUpg. Both ways work on the same registry, so manager and
// service can check what a child process did.
class tst_upg_flows_interop : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LocalServiceManager> manager;
    // Built on *manager, so it has to go first; cleanup() and the order of the two members both
    // see to that.
    std::unique_ptr<ServiceControl> service;
    FakeMessageBoxes boxes;
    FakeInstaller installer;
    ShortWaits waits;
    // Filled at the end of prepare(), so context() and state.gDbConnect are of use only after that
    // call.
    upg::UpgState state;
    // Picked in init(), stored in the database by prepare() and queried by checkServiceAnswers();
    // the three have to agree.
    quint16 agentPort = 0;
    qint64 oldPid = 0;

    // The canonical path has symbolic links resolved, as the target of /proc/PID/exe has, so the
    // two can be compared as text. The closing slash lets file() simply append a name.
    QString folder() const { return QDir(home->path()).canonicalPath() + u'/'; }
    QString file(const QString &name) const { return folder() + name; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These are the variables init() sets. A child process needs the same values to find this
        // test's home and registry and not those of the machine.
        for (const char *name : {"TAVREL_HOME", "TAVREL_SERVICE_MANAGER", "TAVREL_SERVICE_REGISTRY",
                                 "TAVREL_EVENTLOG_FILE", "WINDIR"})
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
        return env;
    }

    static bool copy(const QString &from, const QString &to)
    {
        // QFile::copy() does not overwrite an existing file. The result of the removal is ignored
        // because the target is usually not there yet.
        QFile::remove(to);
        return QFile::copy(from, to)
               && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // An installation of `version` with the built programs, and them again as the new files.
    void prepare(const QString &version)
    {
        QDir(home->path()).mkpath(QStringLiteral("Temp"));
        QDir(home->path()).mkpath(QStringLiteral("windows"));
        const QString db = file(QStringLiteral("Tavrel.mdb"));
        // A current database is created directly; an older one is built at its own version. The
        // parsed version is dereferenced unchecked, so it needs two digits after the point: "3.07"
        // parses, "3.1" does not.
        if (version == QLatin1String("3.10"))
            db::createDatabase(db);
        else
            buildDatabaseAt(db, *upg::parseDbVersion(version), version);
        db::Connection(db).updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                          {{QStringLiteral("UdpPort"), agentPort}});
        // TavrelSrv is put in place both as the installed program and as the new one, but Tavrel
        // goes to Temp only. Finding Tavrel in the installation folder later thus proves that the
        // run put it there.
        QVERIFY(copy(programPath(QStringLiteral("TavrelSrv")), file(QStringLiteral("TavrelSrv"))));
        QVERIFY(
            copy(programPath(QStringLiteral("TavrelSrv")), file(QStringLiteral("Temp/TavrelSrv"))));
        QVERIFY(copy(programPath(QStringLiteral("Tavrel")), file(QStringLiteral("Temp/Tavrel"))));
        writeFile(file(QStringLiteral("Temp/Tavrel.ch_")), "help");
        writeFile(file(QStringLiteral("Temp/Readme.tx_")), "readme");
        state = upg::UpgState{folder(), db, version};
    }

    // The installation's own TavrelSrv registers the service, and the manager starts it.
    void installAndStartOldService()
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        // Started from the installation folder, so that the path registered for the service is the
        // one checkServiceAnswers() expects. It has to finish before ServiceStart() has a service
        // to start.
        p.start(file(QStringLiteral("TavrelSrv")), {QStringLiteral("-install_noMsg")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(service->ServiceStart(), 0);
        // A start that returns 0 does not yet mean a running service, so the status is polled for
        // up to 15 seconds. The process id is read only afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(service->ServiceStatus(), 4, 15000);
        oldPid = manager->runningPid(QStringLiteral("Tavrel"));
        QVERIFY(oldPid > 0);
    }

    // The running service is the installation's TavrelSrv and its agent answers.
    void checkServiceAnswers()
    {
        ServiceConfig config;
        QCOMPARE(manager->readConfig(QStringLiteral("Tavrel"), &config), 0);
        QCOMPARE(config.program, file(QStringLiteral("TavrelSrv")));
        QCOMPARE(service->ServiceStatus(), 4);
        const qint64 pid = manager->runningPid(QStringLiteral("Tavrel"));
        QVERIFY(pid > 0);
        // The registered path alone would not show which program is running. Linux adds "
        // (deleted)" to this link's target when the executable was unlinked, so an old process
        // that survived such a replacement fails the comparison.
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)),
                 file(QStringLiteral("TavrelSrv")));
        // One second per try and five retries make six tries, which leaves the agent about six
        // seconds to open its port after the service reports that it runs.
        const ToolResult r =
            runNetSnmpTool(QStringLiteral("snmpget"),
                           {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"),
                            QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-r"),
                            QStringLiteral("5"), QStringLiteral("127.0.0.1:%1").arg(agentPort),
                            SysDescr});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("Tavrel, ver 3.10")), qPrintable(r.out + r.err));
    }

    struct ProgramRun {
        // Stays -1 for a run that timed out or crashed, so such a run passes neither for success
        // (0) nor for an orderly failure (1).
        int exitCode = -1;
        QStringList seen; // what the operator saw and did, in order
    };

    // Runs the real TavrelUpg on the installation, its operator played by the test plug-in.
    ProgramRun runUpgradeProgram()
    {
        ProgramRun r;
        const QString robotLog = file(QStringLiteral("robot.log"));
        QProcess upg;
        QProcessEnvironment env = environment();
        // Qt loads the generic plug-in named here when the program's GUI application starts, so
        // TavrelUpg itself needs no test code. The offscreen platform spares it a display.
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TAVREL_TEST_PLUGINS_DIR));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tavrel-uirobot"));
        env.insert(QStringLiteral("TAVREL_UIROBOT_LOG"), robotLog);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        upg.setProcessEnvironment(env);
        upg.setProcessChannelMode(QProcess::ForwardedChannels);
        upg.start(programPath(QStringLiteral("TavrelUpg")), {folder()});
        const bool ended = upg.waitForFinished(180000);
        // The wait after the kill makes sure the program has ended before its log is read.
        if (!ended) {
            upg.kill();
            upg.waitForFinished();
        }
        r.exitCode = ended && upg.exitStatus() == QProcess::NormalExit ? upg.exitCode() : -1;
        // The log holds one event per line, so first() and last() in the tests are the first and
        // last thing the operator met.
        r.seen = QString::fromUtf8(readFile(robotLog)).split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    upg::UpgContext context()
    {
        // Built anew for each run from the fixture's objects; prepare() must have set the state
        // before.
        return upg::UpgContext{state,     *service,     boxes,
                               installer, waits.wait(), [] { return false; }};
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        agentPort = freeUdpPort();
        const QString h = QDir(home->path()).canonicalPath();
        qputenv("TAVREL_HOME", QFile::encodeName(h));
        qputenv("TAVREL_SERVICE_MANAGER", "local");
        qputenv("TAVREL_SERVICE_REGISTRY", QFile::encodeName(h + QStringLiteral("/registry")));
        qputenv("TAVREL_EVENTLOG_FILE", QFile::encodeName(h + QStringLiteral("/events.log")));
        qputenv("WINDIR", QFile::encodeName(h + QStringLiteral("/windows")));
        LocalServiceManager::Options o;
        // The same folder as TAVREL_SERVICE_REGISTRY above, so a service registered by a child
        // process is visible to this manager.
        o.registryDir = h + QStringLiteral("/registry");
        manager = std::make_unique<LocalServiceManager>(o);
        service = std::make_unique<ServiceControl>(*manager);
        boxes.clear();
        installer.codes.clear();
    }

    void cleanup()
    {
        // Runs after failed tests too. The result is ignored, since uninstallProgram() leaves no
        // service to delete. The home folder goes last because the registry lies inside it.
        service->ServiceDelete();
        service.reset();
        manager.reset();
        home.reset();
    }

    void upgradeWithTheOldServiceRunning()
    {
        prepare(QStringLiteral("3.07"));
        installAndStartOldService();
        // A failed check inside a helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;

        upg::UpgContext ctx = context();
        QStringList log;
        RecordingView shown(log);
        QVERIFY2(upg::runFlow(upg::RunKind::Upgrade, ctx, shown),
                 qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(log.last(),
                 QStringLiteral("info Tavrel upgraded successfully. The service is started."));

        // With the check of the new process below, this shows that the service was stopped and
        // started again and not just left running.
        QVERIFY(processGone(oldPid));
        QCOMPARE(readFile(file(QStringLiteral("Tavrel"))),
                 readFile(programPath(QStringLiteral("Tavrel"))));
        QCOMPARE(readFile(file(QStringLiteral("Readme.txt"))), QByteArray("readme"));
        QCOMPARE(db::Connection(state.gDbConnect)
                     .firstRow(QStringLiteral("Settings_General"))
                     .text("Version"),
                 QStringLiteral("3.10"));
        checkServiceAnswers();
    }

    void newInstallation()
    {
        prepare(QStringLiteral("3.10"));
        // prepare() copies TavrelSrv but does not register it, so the flow has to do both the
        // registering and the starting.
        QCOMPARE(service->ServiceStatus(), 0);
        upg::UpgContext ctx = context();
        QStringList log;
        RecordingView shown(log);
        QVERIFY2(upg::runFlow(upg::RunKind::NewInstall, ctx, shown),
                 qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(log.last(), QStringLiteral("info The Tavrel Service started successfully."));
        checkServiceAnswers();
    }

    // The program with "-uninstall": the running service is stopped and removed, then the
    // installation's uninstaller gets the product code.
    void realProgramUpgrades_data();
    // Defined below the class, but declared among the private slots, where Qt Test finds them and
    // pairs each with its _data function by name.
    void realProgramUpgrades();
    void realProgramFailureExitStatus_data();
    void realProgramFailureExitStatus();

    void uninstallProgram()
    {
        prepare(QStringLiteral("3.10"));
        installAndStartOldService();
        if (QTest::currentTestFailed())
            return;
        const QString stub = file(QStringLiteral("uninstall-stub"));
        // The stub writes each argument on a line of its own to a file named after itself,
        // uninstall-stub.args.
        writeFile(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n", true);

        QProcess upg;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("TAVREL_UNINSTALLER"), stub);
        upg.setProcessEnvironment(env);
        const QString code = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        upg.start(programPath(QStringLiteral("TavrelUpg")), {QStringLiteral("-uninstall"), code});
        QVERIFY(upg.waitForFinished(60000));
        QCOMPARE(upg.exitCode(), 0);

        QCOMPARE(service->ServiceConfigCheck(), ServiceError::DoesNotExist);
        QVERIFY(processGone(oldPid));
        // The end of TavrelUpg does not tell that the uninstaller has run, so its output file is
        // awaited for up to 10 seconds.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(stub + QStringLiteral(".args")) && !deadline.hasExpired())
            QTest::qWait(20);
        // The shell creates the file before printf writes to it, so its mere existence does not
        // mean that the arguments are in it.
        QTest::qWait(50);
        QCOMPARE(QString::fromUtf8(readFile(stub + QStringLiteral(".args")))
                     .split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("--uninstall"), code}));
    }
};

// Through the real program: the oldest version and one from the middle of the chain reach the
// tables and columns of a fresh database with every row kept, the service runs from the new
// program, and the program ends with the status 0.
void tst_upg_flows_interop::realProgramUpgrades_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("oldest") << "1.00";
    QTest::newRow("middle") << "2.10";
}

void tst_upg_flows_interop::realProgramUpgrades()
{
    QFETCH(QString, version);
    prepare(version);
    const QString fresh = file(QStringLiteral("fresh.mdb"));
    db::createDatabase(fresh);
    // Read before the run, as the program changes this same file in place.
    const QList<db::Record> testsBefore =
        db::Connection(state.gDbConnect).readTable(QStringLiteral("Poll_Single"));

    const ProgramRun r = runUpgradeProgram();
    QVERIFY2(r.exitCode == 0, qPrintable(r.seen.join(u'|')));
    QCOMPARE(r.seen.first(), QStringLiteral("continue"));
    QCOMPARE(r.seen.last(),
             QStringLiteral("end Tavrel upgraded successfully. The service is started. | &Done"));
    QCOMPARE(databaseShape(state.gDbConnect), databaseShape(fresh));
    db::Connection conn(state.gDbConnect);
    const db::Record general = conn.firstRow(QStringLiteral("Settings_General"));
    QCOMPARE(general.text("Version"), QStringLiteral("3.10"));
    // Set in the old database, so it shows that the chain kept an existing value and did not put a
    // default over it.
    QCOMPARE(general.text("TrapRecvAddr"), QStringLiteral("10.1.2.3"));
    const QList<db::Record> testsAfter = conn.readTable(QStringLiteral("Poll_Single"));
    QCOMPARE(testsAfter.size(), testsBefore.size());
    QCOMPARE(testsAfter.first().text("TestName"), QStringLiteral("Operator's test"));
    QCOMPARE(readFile(file(QStringLiteral("Tavrel"))),
             readFile(programPath(QStringLiteral("Tavrel"))));
    checkServiceAnswers();
}

// Every failed run ends the program with a failing status, so that an installer can tell:
// new program files missing, and a database that another program holds a write on (its rows
// and journal then stay as they were, and the file keeps its mode).
void tst_upg_flows_interop::realProgramFailureExitStatus_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    // The messages are compared as beginnings of log lines. The doubled backslashes below stand
    // for a literal backslash and n, as a line break would split the log entry.
    QTest::newRow("new files missing") << "no Temp"
                                       << "box The new program file ";
    QTest::newRow("database held by another program")
        << "writer"
        << "box Run-time error '3218':\\n\\nThe database upgrade to version 3.10 failed";
}

void tst_upg_flows_interop::realProgramFailureExitStatus()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    prepare(QStringLiteral("3.07"));
    const QString db = state.gDbConnect;
    // Sets mode 0644 explicitly, so that the last check compares with a known value.
    QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther));
    // Declared outside the branch so that the writer keeps its hold during the whole run of the
    // program.
    std::unique_ptr<WalWriter> writer;
    if (cause == QLatin1String("no Temp")) {
        QVERIFY(QDir(file(QStringLiteral("Temp"))).removeRecursively());
    } else {
        writer = std::make_unique<WalWriter>(db, QStringList{QStringLiteral("Written")},
                                             QStringLiteral("Later"));
        QVERIFY(writer->isHolding());
    }

    const ProgramRun r = runUpgradeProgram();
    QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + u' ' + r.seen.join(u'|')));
    QVERIFY2(std::any_of(r.seen.cbegin(), r.seen.cend(),
                         [&](const QString &l) { return l.startsWith(message); }),
             qPrintable(r.seen.join(u'|')));
    QVERIFY2(r.seen.last().endsWith(QLatin1String(" | Exit")), qPrintable(r.seen.last()));

    if (cause == QLatin1String("writer")) {
        QVERIFY(QFile::exists(db + QStringLiteral("-wal")));
        // Only now does the writer commit "Later". Finding it after "Written" shows that the
        // failed run harmed neither the earlier commit nor the pending one.
        QVERIFY(writer->finish());
        QStringList tests;
        for (const db::Record &t : db::Connection(db).readTable(QStringLiteral("Poll_Single")))
            tests << t.text("TestName");
        QCOMPARE(tests, (QStringList{"Operator's test", "Written", "Later"}));
    }
    // Holds for both causes: a failed run leaves the stored version at 3.07.
    QCOMPARE(db::Connection(db).firstRow(QStringLiteral("Settings_General")).text("Version"),
             QStringLiteral("3.07"));
    struct stat sb {};
    QCOMPARE(::stat(QFile::encodeName(db).constData(), &sb), 0);
    QCOMPARE(sb.st_mode & 0777, mode_t(0644));
}

QTEST_MAIN(tst_upg_flows_interop)
#include "tst_upg_flows_interop.moc"
