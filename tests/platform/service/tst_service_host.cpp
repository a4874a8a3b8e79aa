#include "platform/service/apppath.h"
#include "platform/service/localservicemanager.h"
#include "platform/service/servicehost.h"
#include "platform/service/singleinstance.h"

#include "servicetestutil.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace tavrel;
using namespace tavrel::test;

class TestServiceHost : public QObject {
    Q_OBJECT

private slots:
    void init();

    void signalToRequest_data();
    void signalToRequest();
    void startComesFirst();
    void requestsAreSerialised();
    void stopEndsEventLoopWithZero();
    void oneDispatcherPerProcess();
    void signalHandlersRestored();
    void serviceProgram_data();
    void serviceProgram();
    void installAndUninstall();

    void singleInstanceInProcess();
    void singleInstanceAcrossProcesses();
    void appPath_data();
    void appPath();

private:
    std::unique_ptr<ServiceHost> makeHost();
    // Serves as registry, program folder or log folder, depending on the test. Assigning a new one
    // in init() deletes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestServiceHost::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Values from the caller's shell or from an earlier test would change the results.
    // installAndUninstall() leaves its event log variable set and relies on this.
    qunsetenv("TAVREL_HOME");
    qunsetenv("TAVREL_EVENTLOG_FILE");
}

// Builds a host over a registry in the test's own folder, so no real service registration is
// touched. The host is not running yet; the caller connects to State first.
std::unique_ptr<ServiceHost> TestServiceHost::makeHost()
{
    LocalServiceManager::Options o;
    o.registryDir = m_dir->filePath(QStringLiteral("services"));
    auto host = std::make_unique<ServiceHost>(QStringLiteral("TavrelTest"),
                                              std::make_unique<LocalServiceManager>(o));
    // With this on, a stop ends the event loop, as stopEndsEventLoopWithZero() checks. Tests that
    // go on pumping events after a stop need it off.
    host->setExitOnStop(false);
    return host;
}

// Lets pending events run a few times, so that a signal already written is seen.
static void settle()
{
    // Five rounds with 2 ms of sleep give a late signal at least 10 ms to show up. Use this to
    // check that nothing arrives; for something expected, a QTRY wait is better.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qSleep(2);
    }
}

void TestServiceHost::signalToRequest_data()
{
    // The second column is the number that host->state() must report: 0 for stop, 1 for pause, 3
    // for continue. Start is 2 and has no row, because it comes from run() and not from a signal.
    QTest::addColumn<int>("sig");
    QTest::addColumn<int>("request");
    QTest::newRow("SIGTERM stops") << SIGTERM << 0;
    QTest::newRow("SIGINT stops") << SIGINT << 0;
    QTest::newRow("SIGUSR1 pauses") << SIGUSR1 << 1;
    QTest::newRow("SIGUSR2 continues") << SIGUSR2 << 3;
}

void TestServiceHost::signalToRequest()
{
    QFETCH(int, sig);
    QFETCH(int, request);
    auto host = makeHost();
    QList<int> seen;
    connect(host.get(), &ServiceHost::State, this, [&] { seen << host->state(); });
    QCOMPARE(host->state(), int(ServiceHost::NoRequest));
    QVERIFY(host->run());
    QTRY_COMPARE_WITH_TIMEOUT(seen, QList<int>{2}, 5000);
    QCOMPARE(host->state(), 2);

    QCOMPARE(::raise(sig), 0);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QTRY_COMPARE_WITH_TIMEOUT(seen, (QList<int>{2, request}), 5000);
    QCOMPARE(host->state(), request);

    // After a stop nothing more is delivered; otherwise the next request is.
    QCOMPARE(::raise(SIGUSR2), 0);
    if (request == 0) {
        // There is no event to wait for when a request must be dropped, so a short settling time
        // stands in for it.
        settle();
        QCOMPARE(seen, (QList<int>{2, 0}));
        // The default action of SIGTERM would end the test process, so getting past this line also
        // shows that the host still catches the signal after a stop.
        QCOMPARE(::raise(SIGTERM), 0);
        settle();
        QCOMPARE(seen, (QList<int>{2, 0}));
    } else {
        // For the SIGUSR1 row this is 2, 1, 3. For the SIGUSR2 row it is 2, 3, 3, so a repeated
        // request is delivered again and not merged with the one before.
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QList<int>{2, request, 3}), 5000);
    }
}

void TestServiceHost::startComesFirst()
{
    auto host = makeHost();
    QList<int> seen;
    connect(host.get(), &ServiceHost::State, this, [&] { seen << host->state(); });
    QVERIFY(host->run());
    QVERIFY(seen.isEmpty()); // it comes from the event loop, not from inside run()
    // Requests already waiting when the loop first runs come after the start.
    QCOMPARE(::raise(SIGUSR1), 0);
    // raise() returns after the handler has run, so the pause is queued before the stop and the
    // expected order 2, 1, 0 is fixed.
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen, (QList<int>{2, 1, 0}), 5000);
}

void TestServiceHost::requestsAreSerialised()
{
    // A handler that lets events run (as the waits of the service do) must not be entered
    // again; a request arriving meanwhile follows when it returns.
    auto host = makeHost();
    QStringList trace;
    connect(host.get(), &ServiceHost::State, this, [&] {
        const int s = host->state();
        trace << QStringLiteral("enter %1").arg(s);
        if (s == ServiceHost::Start) {
            ::raise(SIGUSR1);
            ::raise(SIGTERM);
            // Both signals are already pending here. If the host entered the handler again, "enter
            // 1" would land between "enter 2" and "leave 2".
            settle();
        }
        trace << QStringLiteral("leave %1").arg(s);
    });
    QVERIFY(host->run());
    // Three requests with an enter and a leave line give six entries.
    QTRY_COMPARE_WITH_TIMEOUT(trace.size(), 6, 5000);
    QCOMPARE(trace,
             (QStringList{"enter 2", "leave 2", "enter 1", "leave 1", "enter 0", "leave 0"}));
}

void TestServiceHost::stopEndsEventLoopWithZero()
{
    auto host = makeHost();
    host->setExitOnStop(true);
    QStringList trace;
    connect(host.get(), &ServiceHost::State, this, [&] {
        trace << QString::number(host->state());
        if (host->state() == ServiceHost::Start)
            ::raise(SIGTERM);
        else if (host->state() == ServiceHost::Stop)
            trace << QStringLiteral("stop handled");
    });
    // If the stop failed to end the loop, exec() would hang. The guard ends it with 7 after ten
    // seconds, which then fails the comparison with 0.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    QVERIFY(host->run());
    const int rc = QCoreApplication::exec();
    QCOMPARE(rc, 0);
    // "stop handled" is the handler's last step, so finding it here shows that the handler
    // finished before exec() returned.
    QCOMPARE(trace, (QStringList{"2", "0", "stop handled"}));
}

void TestServiceHost::oneDispatcherPerProcess()
{
    auto first = makeHost();
    QVERIFY(first->run());
    QVERIFY(first->isRunning());
    auto second = makeHost();
    QSignalSpy errors(second.get(), &ServiceHost::Error);
    QVERIFY(!second->run());
    // No events have run since run() was called, so the error must be emitted from inside it.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].toInt(), ServiceError::AlreadyRunning);
    QVERIFY(!errors[0][1].toString().isEmpty());
    QVERIFY(first->run()); // running already: nothing to do

    // Destroying the running host frees the place, and the host that was refused can then run
    // without being rebuilt.
    first.reset();
    QVERIFY(second->run());
    // Attaching the spy after run() misses nothing, because the start request waits for the event
    // loop.
    QSignalSpy states(second.get(), &ServiceHost::State);
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, 5000);
}

void TestServiceHost::signalHandlersRestored()
{
    struct sigaction before[4];
    // The order matches the before array, so before[2] below is the entry for SIGUSR1.
    const int sigs[4] = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(::sigaction(sigs[i], nullptr, &before[i]), 0);
    {
        // The inner block destroys the host at its end, and that must put the old handlers back.
        auto host = makeHost();
        QVERIFY(host->run());
        struct sigaction during {};
        QCOMPARE(::sigaction(SIGUSR1, nullptr, &during), 0);
        QVERIFY(during.sa_handler != before[2].sa_handler);
    }
    for (int i = 0; i < 4; ++i) {
        struct sigaction after {};
        QCOMPARE(::sigaction(sigs[i], nullptr, &after), 0);
        QCOMPARE(reinterpret_cast<void *>(after.sa_handler),
                 reinterpret_cast<void *>(before[i].sa_handler));
        // Flags such as SA_RESTART change how system calls behave, so restoring the handler alone
        // would not be enough.
        QCOMPARE(after.sa_flags, before[i].sa_flags);
    }
}

void TestServiceHost::serviceProgram_data()
{
    QTest::addColumn<int>("stopSignal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestServiceHost::serviceProgram()
{
    // The stand-in service program as a process of its own: states, event log, exit status.
    QFETCH(int, stopSignal);
    const QString home = m_dir->path();
    const QString events = m_dir->filePath(QStringLiteral("events.log"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVREL_HOME"), home);
    env.insert(QStringLiteral("TAVREL_EVENTLOG_FILE"), events);
    // The stub's stop handler pumps events for 200 ms. That leaves time for the late SIGUSR1 below
    // to arrive while the stop is still being handled.
    env.insert(QStringLiteral("TAVREL_TEST_STOP_MS"), QStringLiteral("200"));
    env.insert(QStringLiteral("TAVREL_SERVICE_MANAGER"), QStringLiteral("local"));
    p.setProcessEnvironment(env);
    p.start(stubProgram(), {});
    QVERIFY(p.waitForStarted(5000));
    // Kept now because processId() gives 0 once the process has ended, and the notes are compared
    // with it afterwards.
    const auto pid = pid_t(p.processId());

    // Before the host has installed its handlers SIGUSR1 would kill the program, so the first
    // signal waits for this note.
    QVERIFY(waitForNote(home, QStringLiteral("state 2")));
    QCOMPARE(::kill(pid, SIGUSR1), 0);
    QVERIFY(waitForNote(home, QStringLiteral("state 1")));
    QCOMPARE(::kill(pid, SIGUSR2), 0);
    QVERIFY(waitForNote(home, QStringLiteral("state 3")));
    QCOMPARE(::kill(pid, stopSignal), 0);
    QVERIFY(waitForNote(home, QStringLiteral("state 0")));
    ::kill(pid, SIGUSR1); // while the stop is handled: not delivered any more
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The whole list is compared: a second "state 1" after "state 0" would mean that the late
    // signal was delivered.
    QCOMPARE(stubNotes(home),
             (QStringList{QStringLiteral("pid %1 args 0").arg(pid), "state 2", "state 1", "state 3",
                          "state 0", "stop done", "exit 0"}));

    const QList<EventLogEntry> e = readEventLogFile(events);
    // The stub writes one event each for start, pause, continue and stop.
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[0].source, QStringLiteral("TavrelTest"));
    QCOMPARE(e[0].type, 4);
    QCOMPARE(e[0].id, 101);
    QCOMPARE(e[1].type, 2);
    QCOMPARE(e[1].id, 107);
    QCOMPARE(e[1].text, QStringLiteral("Pause is not implemented."));
    QCOMPARE(e[2].text, QStringLiteral("Resume is not implemented."));
    QCOMPARE(e[3].id, 102);
    QVERIFY(e[3].text.isEmpty());
}

void TestServiceHost::installAndUninstall()
{
    qputenv("TAVREL_EVENTLOG_FILE", QFile::encodeName(m_dir->filePath(QStringLiteral("ev.log"))));
    auto host = makeHost();
    QCOMPARE(host->install(QStringLiteral("TavrelX")), 0);
    ServiceConfig c;
    QCOMPARE(host->serviceManager().readConfig(QStringLiteral("TavrelX"), &c), 0);
    QCOMPARE(c.program, QCoreApplication::applicationFilePath());
    QCOMPARE(c.program, executablePath());
    QCOMPARE(host->install(QStringLiteral("TavrelX")), ServiceError::Exists);
    QVERIFY(!host->lastErrorText().isEmpty());
    QCOMPARE(host->uninstall(QStringLiteral("TavrelX")), 0);
    QCOMPARE(host->serviceManager().state(QStringLiteral("TavrelX")), ServiceState::Unknown);
    QCOMPARE(host->uninstall(QStringLiteral("TavrelX")), ServiceError::DoesNotExist);

    // The host was not run in this test, so writing an event must work without a running
    // dispatcher.
    QVERIFY(host->writeEvent(4, 107, QStringLiteral("The service was uninstalled.")));
    const QList<EventLogEntry> e = readEventLogFile(m_dir->filePath(QStringLiteral("ev.log")));
    QCOMPARE(e.size(), 1);
    QCOMPARE(e[0].source, QStringLiteral("TavrelTest"));
    QCOMPARE(e[0].text, QStringLiteral("The service was uninstalled."));
}

void TestServiceHost::singleInstanceInProcess()
{
    const QString folder = m_dir->path();
    QTemporaryDir other;
    SingleInstance a;
    QCOMPARE(a.acquire(folder, QStringLiteral("TavrelSrv")), SingleInstance::Result::Acquired);
    QVERIFY(a.isHeld());
    QCOMPARE(a.lockPath(), folder + QStringLiteral("/TavrelSrv.lock"));
    SingleInstance b;
    // The lock must hold between two objects of one process too. Locks owned per process, such as
    // fcntl record locks, would let b through.
    QCOMPARE(b.acquire(folder, QStringLiteral("TavrelSrv")), SingleInstance::Result::Running);
    QVERIFY(!b.isHeld());
    // Another program, or the same program in another folder, is not held back.
    QCOMPARE(b.acquire(folder, QStringLiteral("Tavrel")), SingleInstance::Result::Acquired);
    SingleInstance c;
    QCOMPARE(c.acquire(other.path(), QStringLiteral("TavrelSrv")),
             SingleInstance::Result::Acquired);

    a.release();
    // b still holds the "Tavrel" lock here, so an object that holds one lock must accept a request
    // for another.
    QCOMPARE(b.acquire(folder, QStringLiteral("TavrelSrv")), SingleInstance::Result::Acquired);

    SingleInstance d;
    // A folder that does not exist is reported as Failed, not as Running, and the error text names
    // the path.
    QCOMPARE(d.acquire(folder + QStringLiteral("/missing"), QStringLiteral("TavrelSrv")),
             SingleInstance::Result::Failed);
    QVERIFY(d.errorText().contains(QStringLiteral("missing")));
}

void TestServiceHost::singleInstanceAcrossProcesses()
{
    QTemporaryDir home1;
    QTemporaryDir home2;
    auto start = [](QProcess &p, const QString &home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_HOME"), home);
        env.insert(QStringLiteral("TAVREL_SERVICE_MANAGER"), QStringLiteral("local"));
        p.setProcessEnvironment(env);
        p.start(stubProgram(), {});
        return p.waitForStarted(5000);
    };

    QProcess a;
    QVERIFY(start(a, home1.path()));
    // The stub takes its lock before it runs the host, so this note proves that the lock is held.
    QVERIFY(waitForNote(home1.path(), QStringLiteral("state 2")));

    // A second instance for the same folder is refused; one for another folder runs.
    QProcess b;
    QVERIFY(start(b, home1.path()));
    QVERIFY(b.waitForFinished(10000));
    // The stub returns 1 when the lock is taken and 2 when locking fails, so this tells the two
    // apart.
    QCOMPARE(b.exitCode(), 1);
    QVERIFY(stubNotes(home1.path()).contains(QStringLiteral("refused")));
    QProcess c;
    QVERIFY(start(c, home2.path()));
    QVERIFY(waitForNote(home2.path(), QStringLiteral("state 2")));

    SingleInstance mine;
    QCOMPARE(mine.acquire(home1.path(), QStringLiteral("tavrel_test_service")),
             SingleInstance::Result::Running);

    // However the holder ends, the lock goes with it.
    a.kill();
    // QProcess::kill() sends SIGKILL, so no destructor in the stub had a chance to release the
    // lock.
    QVERIFY(a.waitForFinished(10000));
    QCOMPARE(mine.acquire(home1.path(), QStringLiteral("tavrel_test_service")),
             SingleInstance::Result::Acquired);
    mine.release();

    ::kill(pid_t(c.processId()), SIGTERM);
    QVERIFY(c.waitForFinished(10000));
    QCOMPARE(c.exitCode(), 0);
}

void TestServiceHost::appPath_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    const QString exeDir = QCoreApplication::applicationDirPath();
    // A null array means that the variable is unset, an empty one that it is set to nothing.
    // appPath() below tells them apart with isNull().
    QTest::newRow("unset") << QByteArray() << exeDir;
    QTest::newRow("empty") << QByteArray("") << exeDir;
    QTest::newRow("absolute") << QByteArray("/srv/tavrel/") << "/srv/tavrel";
    QTest::newRow("relative")
        << QByteArray("rel/./dir") << QDir::current().absoluteFilePath("rel/dir");
    // clang-format on
}

void TestServiceHost::appPath()
{
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    if (home.isNull())
        qunsetenv("TAVREL_HOME");
    else
        qputenv("TAVREL_HOME", home);
    // The qualification is needed: inside the class the plain name finds the test method
    // appPath().
    QCOMPARE(tavrel::appPath(), expected);
    QCOMPARE(executablePath(), QCoreApplication::applicationFilePath());
    qunsetenv("TAVREL_HOME");
}

QTEST_GUILESS_MAIN(TestServiceHost)
#include "tst_service_host.moc"
