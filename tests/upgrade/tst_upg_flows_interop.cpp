// The upgrade program against the local service manager and the real TavrelSrv: an upgrade of
// an installation whose old service runs, a new installation, and "TavrelUpg -uninstall" as a
// program. Afterwards the service runs from the replaced program and its agent answers snmpget.
#include "upgfixture.h"

#include "upgrade/upgraderun.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/sleepwithevents.h"
#include "platform/clock/clock.h"
#include "platform/service/localservicemanager.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

const QString SysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");

// The waits of a run, a fifth as long: the service program still gets real time to register
// itself and to start.
class ShortWaits {
public:
    upg::Wait wait()
    {
        return [this](int ms) { SleepWithEvents(ms / 5, WaitSlicing::Upgrade, m_clock); };
    }

private:
    SystemClock m_clock;
};

} // namespace

class tst_upg_flows_interop : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LocalServiceManager> manager;
    std::unique_ptr<ServiceControl> service;
    FakeMessageBoxes boxes;
    FakeInstaller installer;
    ShortWaits waits;
    upg::UpgState state;
    quint16 agentPort = 0;
    qint64 oldPid = 0;

    QString folder() const { return QDir(home->path()).canonicalPath() + u'/'; }
    QString file(const QString &name) const { return folder() + name; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"TAVREL_HOME", "TAVREL_SERVICE_MANAGER", "TAVREL_SERVICE_REGISTRY",
                                 "TAVREL_EVENTLOG_FILE", "WINDIR"})
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
        return env;
    }

    static bool copy(const QString &from, const QString &to)
    {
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
        if (version == QLatin1String("3.10"))
            db::createDatabase(db);
        else
            buildDatabaseAt(db, *upg::parseDbVersion(version), version);
        db::Connection(db).updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                          {{QStringLiteral("UdpPort"), agentPort}});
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
        p.start(file(QStringLiteral("TavrelSrv")), {QStringLiteral("-install_noMsg")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(service->ServiceStart(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(service->ServiceStatus(), 4, 15000);
        oldPid = manager->runningPid(QStringLiteral("Tavrel"));
        QVERIFY(oldPid > 0);
    }

    static bool processGone(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        const QByteArray state = s.mid(s.lastIndexOf(')') + 2, 1);
        return state == "Z" || state == "X";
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
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)),
                 file(QStringLiteral("TavrelSrv")));
        const ToolResult r =
            runNetSnmpTool(QStringLiteral("snmpget"),
                           {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"),
                            QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-r"),
                            QStringLiteral("5"), QStringLiteral("127.0.0.1:%1").arg(agentPort),
                            SysDescr});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("Tavrel, ver 3.10")), qPrintable(r.out + r.err));
    }

    upg::UpgContext context()
    {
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
        o.registryDir = h + QStringLiteral("/registry");
        manager = std::make_unique<LocalServiceManager>(o);
        service = std::make_unique<ServiceControl>(*manager);
        boxes.clear();
        installer.codes.clear();
    }

    void cleanup()
    {
        service->ServiceDelete();
        service.reset();
        manager.reset();
        home.reset();
    }

    void upgradeWithTheOldServiceRunning()
    {
        prepare(QStringLiteral("3.07"));
        installAndStartOldService();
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
    void uninstallProgram()
    {
        prepare(QStringLiteral("3.10"));
        installAndStartOldService();
        if (QTest::currentTestFailed())
            return;
        const QString stub = file(QStringLiteral("uninstall-stub"));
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
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(stub + QStringLiteral(".args")) && !deadline.hasExpired())
            QTest::qWait(20);
        QTest::qWait(50);
        QCOMPARE(QString::fromUtf8(readFile(stub + QStringLiteral(".args")))
                     .split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("--uninstall"), code}));
    }
};

QTEST_MAIN(tst_upg_flows_interop)
#include "tst_upg_flows_interop.moc"
