// The service-control wrappers over the local service manager, with the real TavrelSrv as the
// service: results in each state, the registration they share with TavrelSrv's own command line,
// and a start, stop and removal of the running program.
#include "common/servicecontrol.h"

#include "platform/service/localservicemanager.h"
#include "support/serviceprogram.h"

#include <QtTest>

using namespace tavrel;

namespace {

// Lets a data row name the wrapper under test, so one test body can run several of them through
// call().
enum class Wrapper { Status, ConfigCheck, Install, Delete, Start, Stop };

// Brings the six wrappers down to one int result. That int is a state for Status and an error code
// for the others, so a 0 from Status means "not installed" while a 0 from the rest means success.
int call(ServiceControl &sc, Wrapper w)
{
    switch (w) {
    case Wrapper::Status:
        return sc.ServiceStatus();
    case Wrapper::ConfigCheck:
        return sc.ServiceConfigCheck();
    case Wrapper::Install:
        return sc.ServiceInstall();
    case Wrapper::Delete:
        return sc.ServiceDelete();
    case Wrapper::Start:
        return sc.ServiceStart();
    case Wrapper::Stop:
        return sc.ServiceStop();
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return -1;
}

} // namespace

// Needed for Wrapper to travel through a QVariant in addColumn and QFETCH. The macro specializes a
// Qt template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Wrapper)

class tst_servicecontrol : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceProgram> srv;
    // Declared before sc, which is built on a reference to it and so has to be destroyed first.
    std::unique_ptr<LocalServiceManager> manager;
    std::unique_ptr<ServiceControl> sc;

    QString program() const { return test::programPath(QStringLiteral("TavrelSrv")); }

    // Leaves the service registered and running. The start call returning 0 is not taken as proof
    // of running: the status is polled for up to 15 seconds until it is 4.
    void installAndStart()
    {
        QCOMPARE(sc->ServiceInstall(), 0);
        QCOMPARE(sc->ServiceStart(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sc->ServiceStatus(), 4, 15000);
        // The program really runs as the service: it has written its start event.
        QVERIFY(srv->waitForEvent(101));
    }

private slots:
    void init()
    {
        srv = std::make_unique<test::ServiceProgram>();
        // A free port is stored before any start, so the service does not depend on a fixed UDP
        // port being unused on the test machine.
        srv->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                 {{QStringLiteral("UdpPort"), test::freeUdpPort()}});
        // The local manager starts the service with this process's environment.
        const QProcessEnvironment env = srv->environment();
        // These variables are set in the test process itself and stay set between tests; each
        // init() overwrites them with the values of the new srv.
        for (const QString &key :
             {QStringLiteral("TAVREL_HOME"), QStringLiteral("TAVREL_EVENTLOG_FILE"),
              QStringLiteral("WINDIR")})
            qputenv(key.toLatin1().constData(), env.value(key).toUtf8());
        LocalServiceManager::Options o;
        o.registryDir = srv->path(QStringLiteral("registry"));
        manager = std::make_unique<LocalServiceManager>(o);
        sc = std::make_unique<ServiceControl>(*manager, program());
    }

    void cleanup()
    {
        // The result is ignored because many tests end with nothing registered. For a test that
        // ends with the service running, this delete also stops it. The check on sc covers an
        // init() that ended early.
        if (sc)
            sc->ServiceDelete();
        sc.reset();
        manager.reset();
        srv.reset();
    }

    void notInstalled_data()
    {
        QTest::addColumn<Wrapper>("wrapper");
        QTest::addColumn<int>("result");
        // Status reports a missing service as state 0, not as an error, so this row is also exempt
        // from the error text check.
        QTest::newRow("status") << Wrapper::Status << 0;
        QTest::newRow("config check") << Wrapper::ConfigCheck << ServiceError::DoesNotExist;
        QTest::newRow("start") << Wrapper::Start << ServiceError::DoesNotExist;
        QTest::newRow("stop") << Wrapper::Stop << ServiceError::DoesNotExist;
        QTest::newRow("delete") << Wrapper::Delete << ServiceError::DoesNotExist;
    }
    void notInstalled()
    {
        QFETCH(Wrapper, wrapper);
        QFETCH(int, result);
        QCOMPARE(call(*sc, wrapper), result);
        if (result != 0)
            QVERIFY(!sc->lastErrorText().isEmpty());
    }

    // Start and Delete have no row here, because the test body expects state 1 after the call.
    void installedAndStopped_data()
    {
        QTest::addColumn<Wrapper>("wrapper");
        QTest::addColumn<int>("result");
        QTest::newRow("status") << Wrapper::Status << 1;
        QTest::newRow("config check") << Wrapper::ConfigCheck << 0;
        QTest::newRow("install again") << Wrapper::Install << ServiceError::Exists;
        QTest::newRow("stop") << Wrapper::Stop << ServiceError::NotActive;
    }
    void installedAndStopped()
    {
        QFETCH(Wrapper, wrapper);
        QFETCH(int, result);
        QCOMPARE(sc->ServiceInstall(), 0);
        QCOMPARE(call(*sc, wrapper), result);
        QCOMPARE(sc->ServiceStatus(), 1); // none of them started it
    }

    // The console registers the service as TavrelSrv's own "-install" does, so either side can
    // remove or check what the other made.
    void registrationSharedWithServiceCommandLine()
    {
        test::ServiceProgram::Run r = srv->run({QStringLiteral("-install_noMsg")});
        QCOMPARE(r.status, 0);
        QCOMPARE(sc->ServiceConfigCheck(), 0);
        ServiceConfig fromService;
        // Kept from the command line's registration, to be compared after the wrapper has made its
        // own.
        QCOMPARE(manager->readConfig(QStringLiteral("Tavrel"), &fromService), 0);

        QCOMPARE(sc->ServiceInstall(), ServiceError::Exists);
        QCOMPARE(sc->ServiceDelete(), 0);
        QCOMPARE(sc->ServiceConfigCheck(), ServiceError::DoesNotExist);

        QCOMPARE(sc->ServiceInstall(), 0);
        ServiceConfig fromWrapper;
        QCOMPARE(manager->readConfig(QStringLiteral("Tavrel"), &fromWrapper), 0);
        QCOMPARE(fromWrapper.program, fromService.program);
        QCOMPARE(fromWrapper.displayName, QStringLiteral("Tavrel"));
        QCOMPARE(fromWrapper.displayName, fromService.displayName);

        r = srv->run({QStringLiteral("-uninstall")});
        QCOMPARE(r.status, 0);
        QCOMPARE(sc->ServiceConfigCheck(), ServiceError::DoesNotExist);
        QCOMPARE(sc->ServiceStatus(), 0);
    }

    void defaultProgramIsBesideTheRunningProgram()
    {
        // With no program argument the path is worked out from the running executable's folder;
        // nothing is registered.
        ServiceControl beside(*manager);
        QCOMPARE(beside.programPath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/TavrelSrv"));
    }

    void startStopOfTheRealService()
    {
        installAndStart();
        const qint64 pid = manager->runningPid(QStringLiteral("Tavrel"));
        QVERIFY(pid > 0);
        QCOMPARE(sc->ServiceStart(), ServiceError::AlreadyRunning);
        QCOMPARE(sc->ServiceConfigCheck(), 0);

        QCOMPARE(sc->ServiceStop(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sc->ServiceStatus(), 1, 15000);
        QCOMPARE(manager->runningPid(QStringLiteral("Tavrel")), 0);
        QVERIFY(srv->waitForEvent(102)); // its own stop event: it ended through the stop request
        QCOMPARE(sc->ServiceStop(), ServiceError::NotActive);

        // Started again after a stop.
        QCOMPARE(sc->ServiceStart(), 0);
        // The service is left running here, and cleanup() ends it.
        QTRY_COMPARE_WITH_TIMEOUT(sc->ServiceStatus(), 4, 15000);
    }

    void deleteStopsTheRunningService()
    {
        installAndStart();
        QCOMPARE(sc->ServiceDelete(), 0);
        QCOMPARE(sc->ServiceStatus(), 0);
        QCOMPARE(sc->ServiceConfigCheck(), ServiceError::DoesNotExist);
        QVERIFY(srv->waitForEvent(102)); // it ended through the stop request
    }

    // Registration succeeds without the program file being there; the absence shows only at the
    // start, which leaves the service registered and stopped (state 1).
    void missingProgramIsNotStarted()
    {
        ServiceControl missing(*manager, srv->path(QStringLiteral("nowhere/TavrelSrv")));
        QCOMPARE(missing.ServiceInstall(), 0);
        QCOMPARE(missing.ServiceStart(), ServiceError::FileNotFound);
        QVERIFY(missing.lastErrorText().contains(QLatin1String("nowhere/TavrelSrv")));
        QCOMPARE(missing.ServiceStatus(), 1);
    }
};

// This main creates a QCoreApplication, which applicationDirPath() needs.
QTEST_GUILESS_MAIN(tst_servicecontrol)
#include "tst_servicecontrol.moc"
