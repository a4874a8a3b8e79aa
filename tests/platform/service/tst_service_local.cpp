#include "platform/service/localservicemanager.h"

#include "servicetestutil.h"
#include "support/ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::test;

Q_DECLARE_METATYPE(tavrel::ServiceState)

class TestLocalServiceManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lifecycle();
    void unknownService_data();
    void unknownService();
    void invalidNames_data();
    void invalidNames();
    void stalePidFile();
    void reusedPid();
    void stopTimesOut();
    void removeStopsRunningService();
    void unstartableProgram_data();
    void unstartableProgram();
    void exitReasonIsTheProgramsLastLine();
    void accessDenied();
    void registryDirDefaults_data();
    void registryDirDefaults();
    void backendChoice_data();
    void backendChoice();

private:
    std::unique_ptr<LocalServiceManager> manager(int stopTimeoutMs = 10000);
    QString home() const { return m_home->path(); }

    // The folder around the registry. The registry itself is its "services" subfolder, so a file
    // that escaped from it by way of ".." would still land in here and be found.
    std::unique_ptr<QTemporaryDir> m_registry;
    // The stub's program folder, which holds its notes and its lock. It is new for each test,
    // since an old "state 2" note would end a wait too early.
    std::unique_ptr<QTemporaryDir> m_home;
    QList<qint64> m_started; // stub processes to end in cleanup()
};

void TestLocalServiceManager::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid() && m_home->isValid());
    // The started program keeps our environment, so its notes land in this folder.
    qputenv("TAVREL_HOME", QFile::encodeName(home()));
    qunsetenv("TAVREL_TEST_IGNORE_TERM");
    // Checked up front so that a stub that was not built fails with its path and not with a
    // puzzling start error later.
    QVERIFY2(QFile::exists(stubProgram()), qPrintable(stubProgram()));
}

// Qt Test also calls this after a test that failed halfway, so programs that were still running
// then are ended here.
void TestLocalServiceManager::cleanup()
{
    for (qint64 pid : std::as_const(m_started)) {
        // The test on pid matters: runningPid() gives 0 for a stopped service, and kill() with 0
        // would signal the test's own process group.
        if (pid > 0 && !processGone(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_started.clear();
    // stopTimesOut() sets this and does not clear it, so that an early return there is covered
    // too.
    qunsetenv("TAVREL_TEST_IGNORE_TERM");
}

// Each call gives a new object over the same folder, which lets a test ask a manager that did not
// start the service. The folder is not created here; unknownService() depends on that for its
// first round.
std::unique_ptr<LocalServiceManager> TestLocalServiceManager::manager(int stopTimeoutMs)
{
    LocalServiceManager::Options o;
    o.registryDir = m_registry->path() + QStringLiteral("/services");
    o.stopTimeoutMs = stopTimeoutMs;
    return std::make_unique<LocalServiceManager>(o);
}

void TestLocalServiceManager::lifecycle()
{
    auto m = manager();
    const ServiceConfig config{QStringLiteral("Tavrel"), QString(), stubProgram()};
    // Starts with a value that the first query must not report, so the comparison shows that
    // query() wrote it.
    ServiceState s = ServiceState::Running;

    QCOMPARE(m->install(config), 0);
    QCOMPARE(m->lastError(), 0);
    QCOMPARE(m->install(config), ServiceError::Exists);
    QCOMPARE(m->lastError(), ServiceError::Exists);
    QVERIFY(!m->lastErrorText().isEmpty());

    ServiceConfig read;
    QCOMPARE(m->readConfig(QStringLiteral("Tavrel"), &read), 0);
    QCOMPARE(read.program, stubProgram());
    // The display name was left empty at install, so the service name takes its place.
    QCOMPARE(read.displayName, QStringLiteral("Tavrel"));
    QCOMPARE(m->query(QStringLiteral("Tavrel"), &s), 0);
    QCOMPARE(s, ServiceState::Stopped);
    // Stopping a service that is not running is an error of its own, not a silent success.
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), ServiceError::NotActive);

    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    const qint64 pid = m->runningPid(QStringLiteral("Tavrel"));
    QVERIFY(pid > 0);
    // Noted before the next check, because a failing check returns from the test at once and
    // cleanup() must still find the program.
    m_started << pid;
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Running);
    // The program got no arguments, our environment, and the start request.
    QVERIFY(waitForNote(home(), QStringLiteral("state 2")));
    QCOMPARE(stubNotes(home()).first(), QStringLiteral("pid %1 args 0").arg(pid));
    QCOMPARE(m->start(QStringLiteral("Tavrel")), ServiceError::AlreadyRunning);
    // Another manager over the same registry sees the same.
    QCOMPARE(manager()->state(QStringLiteral("Tavrel")), ServiceState::Running);

    QCOMPARE(m->stop(QStringLiteral("Tavrel")), 0);
    QVERIFY(processGone(pid)); // stop() returns once the program has ended
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
    const QStringList notes = stubNotes(home());
    QVERIFY(notes.contains(QStringLiteral("stop done")));
    // The stub writes this after its event loop has ended, so stop() let it finish by itself and
    // did not kill it.
    QCOMPARE(notes.last(), QStringLiteral("exit 0"));
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), ServiceError::NotActive);

    // Once more round: a stopped service starts again.
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    m_started << m->runningPid(QStringLiteral("Tavrel"));
    // There is no wait for "state 2" in this round, so stop() may meet a program that is still
    // setting up. It must succeed either way.
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), 0);

    QCOMPARE(m->remove(QStringLiteral("Tavrel")), 0);
    QCOMPARE(m->query(QStringLiteral("Tavrel"), &s), ServiceError::DoesNotExist);
    // s held Stopped from the query above, so a failing query() must overwrite it with Unknown and
    // not leave the old value.
    QCOMPARE(s, ServiceState::Unknown);
    QCOMPARE(m->remove(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QCOMPARE(m->install(config), 0); // the name is free again
}

void TestLocalServiceManager::unknownService_data()
{
    QTest::addColumn<QString>("op");
    QTest::newRow("query") << "query";
    QTest::newRow("readConfig") << "readConfig";
    QTest::newRow("start") << "start";
    QTest::newRow("stop") << "stop";
    QTest::newRow("remove") << "remove";
}

void TestLocalServiceManager::unknownService()
{
    QFETCH(QString, op);
    // Once with no registry folder at all, once with a registry holding another service.
    for (int round = 0; round < 2; ++round) {
        // In round 0 nothing has created the registry folder yet. In round 1 the install of
        // "Other" does, and the lookup then has to miss among existing entries.
        auto m = manager();
        if (round == 1)
            QCOMPARE(m->install({QStringLiteral("Other"), QString(), stubProgram()}), 0);
        ServiceState s = ServiceState::Running;
        int rc = -1;
        if (op == QLatin1String("query"))
            rc = m->query(QStringLiteral("Tavrel"), &s);
        else if (op == QLatin1String("readConfig"))
            rc = m->readConfig(QStringLiteral("Tavrel"));
        else if (op == QLatin1String("start"))
            rc = m->start(QStringLiteral("Tavrel"));
        else if (op == QLatin1String("stop"))
            rc = m->stop(QStringLiteral("Tavrel"));
        else
            rc = m->remove(QStringLiteral("Tavrel"));
        QCOMPARE(rc, ServiceError::DoesNotExist);
        // state() has no result number to return, so Unknown is how it reports a service that does
        // not exist.
        QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Unknown);
    }
}

void TestLocalServiceManager::invalidNames_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");
    QTest::newRow("empty") << QString() << "/usr/bin/true";
    // Joined to the registry folder, this name would point one level up, to the Tavrel.service
    // path that invalidNames() looks for at its end.
    QTest::newRow("parent") << "../Tavrel" << "/usr/bin/true";
    QTest::newRow("slash") << "a/b" << "/usr/bin/true";
    // A leading dot is refused even though the name holds no separator.
    QTest::newRow("hidden") << ".lock" << "/usr/bin/true";
    QTest::newRow("blank") << "Tav rel" << "/usr/bin/true";
    QTest::newRow("line feed") << "Tavrel\nX" << "/usr/bin/true";
    // The last two rows have a valid name and a bad program, and install() answers them with
    // InvalidName as well.
    QTest::newRow("relative program") << "Tavrel" << "TavrelSrv";
    // The text after the line feed has the form of a setting, so in a file read line by line it
    // would become an entry of its own.
    QTest::newRow("program with line feed") << "Tavrel" << "/opt/x\nProgram=/bin/sh";
    // clang-format on
}

void TestLocalServiceManager::invalidNames()
{
    QFETCH(QString, name);
    QFETCH(QString, program);
    auto m = manager();
    QCOMPARE(m->install({name, QString(), program}), ServiceError::InvalidName);
    // With a valid name the calls below would answer DoesNotExist, since the refused install
    // registered nothing. The two program rows therefore end here.
    if (name == QLatin1String("Tavrel"))
        return;
    QCOMPARE(m->start(name), ServiceError::InvalidName);
    QCOMPARE(m->stop(name), ServiceError::InvalidName);
    QCOMPARE(m->remove(name), ServiceError::InvalidName);
    ServiceState s;
    QCOMPARE(m->query(name, &s), ServiceError::InvalidName);
    // Nothing was written outside the registry.
    QVERIFY(!QFile::exists(m_registry->path() + QStringLiteral("/Tavrel.service")));
}

void TestLocalServiceManager::stalePidFile()
{
    auto m = manager();
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    const qint64 pid = m->runningPid(QStringLiteral("Tavrel"));
    QVERIFY(pid > 0);
    m_started << pid;
    QVERIFY(waitForNote(home(), QStringLiteral("state 2")));

    // The program dies without a word: its pid file stays and must read as stopped.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // kill() returns before the process has ended. waitGone() also accepts a zombie, because a
    // detached program may stay unreaped for a while.
    QVERIFY(waitGone(pid));
    QVERIFY(QFile::exists(m->registryDir() + QStringLiteral("/Tavrel.pid")));
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
    QCOMPARE(m->runningPid(QStringLiteral("Tavrel")), 0);
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), ServiceError::NotActive);

    // A new start is not refused by what the dead one left.
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    const qint64 again = m->runningPid(QStringLiteral("Tavrel"));
    // A different pid shows that a new process was started and the old file was not simply read
    // again.
    QVERIFY(again > 0 && again != pid);
    m_started << again;
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Running);
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), 0);
}

void TestLocalServiceManager::reusedPid()
{
    auto m = manager();
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    // A pid file naming a live process (this test) with another start time: the pid was
    // reused, the service is not running, and stop must not signal that process.
    QFile f(m->registryDir() + QStringLiteral("/Tavrel.pid"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The line has the form "pid start-time". This process did not start at time 1, so the pair
    // must not match. If the manager looked at the pid alone, the stop() below would send its
    // signal to the test itself.
    f.write(QByteArray::number(::getpid()) + " 1\n");
    f.close();
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
    QCOMPARE(m->stop(QStringLiteral("Tavrel")), ServiceError::NotActive);
    // A pid file that names a foreign process must not block the removal either.
    QCOMPARE(m->remove(QStringLiteral("Tavrel")), 0);

    // Garbage in the pid file reads as stopped too.
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    // Opening with WriteOnly creates the file or empties it, so nothing from the first half of the
    // test is left in it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a pid\n");
    f.close();
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
}

void TestLocalServiceManager::stopTimesOut()
{
    // The stub is going to ignore SIGTERM, so stop() uses up its whole timeout; 300 ms keeps the
    // test short.
    auto m = manager(300);
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    // Must be set before start(), because the program receives its environment when it is started.
    qputenv("TAVREL_TEST_IGNORE_TERM", "1");
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    const qint64 pid = m->runningPid(QStringLiteral("Tavrel"));
    m_started << pid;
    // The stub begins to ignore SIGTERM after run() and before its event loop, and "state 2" comes
    // from that loop. Once the note is there, the signal is certain to be ignored; an earlier
    // stop() could still end the program.
    QVERIFY(waitForNote(home(), QStringLiteral("state 2")));

    QCOMPARE(m->stop(QStringLiteral("Tavrel")), ServiceError::RequestTimeout);
    // After the timeout the program is left alive and the service counts as stopping, so a new
    // start is refused too.
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::StopPending);
    QCOMPARE(m->start(QStringLiteral("Tavrel")), ServiceError::AlreadyRunning);

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(waitGone(pid));
    // No further call to stop() is needed: the pending state ends once the process is gone.
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
}

void TestLocalServiceManager::removeStopsRunningService()
{
    auto m = manager();
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    const qint64 pid = m->runningPid(QStringLiteral("Tavrel"));
    m_started << pid;
    QVERIFY(waitForNote(home(), QStringLiteral("state 2")));

    QCOMPARE(m->remove(QStringLiteral("Tavrel")), 0);
    // Checked without a wait, because remove() must not return before the program has ended.
    QVERIFY(processGone(pid));
    // The note shows that the program received a stop request and was not just killed.
    QVERIFY(stubNotes(home()).contains(QStringLiteral("state 0")));
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Unknown);
    QVERIFY(!QFile::exists(m->registryDir() + QStringLiteral("/Tavrel.pid")));
}

void TestLocalServiceManager::unstartableProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    // The kind column tells the test what to put at the program path. For "missing" it puts
    // nothing there.
    QTest::newRow("missing") << "missing" << ServiceError::FileNotFound;
    QTest::newRow("not executable") << "plain" << ServiceError::AccessDenied;
    QTest::newRow("folder") << "folder" << ServiceError::AccessDenied;
}

void TestLocalServiceManager::unstartableProgram()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QString program = home() + QStringLiteral("/TavrelSrv");
    if (kind == QLatin1String("plain")) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file created by QFile has no execute permission, which is what this row needs.
        f.write("#!/bin/sh\n");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(home()).mkdir(QStringLiteral("TavrelSrv")));
    }
    auto m = manager();
    // install() accepts a program that cannot run; the error does not appear until start().
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), program}), 0);
    QCOMPARE(m->start(QStringLiteral("Tavrel")), error);
    // A failed start must leave no trace that reads as a running service.
    QCOMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
}

// A program that writes its reason and ends: the manager gives the last line written since it
// started the program, and nothing before it has started one.
void TestLocalServiceManager::exitReasonIsTheProgramsLastLine()
{
    const QString program = home() + QStringLiteral("/TavrelSrv");
    {
        // The block closes the file, so the script is complete on disk before its permissions
        // change and it is started.
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes a line to standard output, the reason to standard error and then an
        // empty line. The expected reason is thus the last line that is not blank, and standard
        // error has to reach the log.
        f.write("#!/bin/sh\necho \"line $1 of an earlier run\"\necho \"Could not run: "
                "the reason.\" >&2\necho\nexit 1\n");
    }
    // The execute bit is what makes start() succeed here, unlike the "plain" row of
    // unstartableProgram().
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner));
    auto m = manager();
    QCOMPARE(m->install({QStringLiteral("Tavrel"), QString(), program}), 0);
    QCOMPARE(m->exitReason(QStringLiteral("Tavrel")), QString());
    // An earlier run's lines in the log are not this run's reason.
    QFile log(m_registry->path() + QStringLiteral("/services/Tavrel.log"));
    // The file is written by hand before the start, so its line can only count as output of an
    // earlier run.
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("An old reason.\n");
    log.close();
    QCOMPARE(m->start(QStringLiteral("Tavrel")), 0);
    // The script ends by itself with status 1, so the test waits for Stopped and does not call
    // stop().
    QTRY_COMPARE(m->state(QStringLiteral("Tavrel")), ServiceState::Stopped);
    QTRY_COMPARE(m->exitReason(QStringLiteral("Tavrel")),
                 QStringLiteral("Could not run: the reason."));
    // Another manager did not start it: it does not know.
    QCOMPARE(manager()->exitReason(QStringLiteral("Tavrel")), QString());
}

void TestLocalServiceManager::accessDenied()
{
    // A user without rights on the registry: every change is refused with 5, reading works.
    // Under /tmp itself, so that the other user can reach it whatever TMPDIR says.
    QTemporaryDir base(QStringLiteral("/tmp/tavrel-svc-XXXXXX"));
    QVERIFY(base.isValid());
    // QTemporaryDir makes a folder that only its owner can enter. The other user needs read and
    // execute rights to reach the copied helper and the registry.
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                   | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                   | QFileDevice::ExeGroup));
    const QString ctl = base.path() + QStringLiteral("/ctl");
    // The helper is copied because the build folder may lie below a path that the other user
    // cannot enter.
    QVERIFY(QFile::copy(programPath(QStringLiteral("tavrel_test_service_ctl")), ctl));
    const QString registry = base.path() + QStringLiteral("/services");

    LocalServiceManager::Options o;
    o.registryDir = registry;
    LocalServiceManager m(o);
    QCOMPARE(m.install({QStringLiteral("Tavrel"), QString(), stubProgram()}), 0);
    // Permission bits do not hold root back, so as root the helper runs as another user. As an
    // ordinary user the test takes away its own write right on the registry instead.
    const bool root = ::geteuid() == 0;
    if (root) {
        // The service runs in the root case and stays stopped in the other, which is why the query
        // below expects two different states.
        QCOMPARE(m.start(QStringLiteral("Tavrel")), 0);
        m_started << m.runningPid(QStringLiteral("Tavrel"));
        QVERIFY(waitForNote(home(), QStringLiteral("state 2")));
    } else {
        QVERIFY(QFile::setPermissions(registry, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    // Runs the helper once and returns its trimmed output, for example "5" or "0 4". A helper that
    // hangs is killed and gives "timeout", which no comparison below accepts.
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_SERVICE_REGISTRY"), registry);
        p.setProcessEnvironment(env);
        if (root) {
            // The modifier runs in the child between fork and exec. _exit() leaves without running
            // the exit handlers copied from the test process; the output is then empty and the
            // comparison fails.
            p.setChildProcessModifier([] {
                // Become "nobody" before the program runs.
                if (!test::becomeNobody())
                    ::_exit(99);
            });
        }
        p.start(ctl, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            return QStringLiteral("timeout");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };

    QCOMPARE(run({QStringLiteral("install"), QStringLiteral("Other"), stubProgram()}),
             QStringLiteral("5"));
    // The first number is the result, the second the state: 4 is Running and 1 is Stopped.
    QCOMPARE(run({QStringLiteral("query"), QStringLiteral("Tavrel")}),
             root ? QStringLiteral("0 4") : QStringLiteral("0 1"));
    // Without rights the refusal comes first, whatever the state.
    QCOMPARE(run({QStringLiteral("start"), QStringLiteral("Tavrel")}), QStringLiteral("5"));
    QCOMPARE(run({QStringLiteral("remove"), QStringLiteral("Tavrel")}), QStringLiteral("5"));
    if (root) {
        QCOMPARE(run({QStringLiteral("stop"), QStringLiteral("Tavrel")}), QStringLiteral("5"));
        // A refused stop must not have signalled the program, so it is still running.
        QCOMPARE(m.state(QStringLiteral("Tavrel")), ServiceState::Running);
        QCOMPARE(m.stop(QStringLiteral("Tavrel")), 0);
        // The same refusal as before, now with the service stopped, so it cannot have come from
        // the service already running.
        QCOMPARE(run({QStringLiteral("start"), QStringLiteral("Tavrel")}), QStringLiteral("5"));
        QCOMPARE(m.state(QStringLiteral("Tavrel")), ServiceState::Stopped);
    } else {
        // Without the write right the temporary folder could not be deleted together with its
        // contents.
        QFile::setPermissions(registry, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner);
    }
}

void TestLocalServiceManager::registryDirDefaults_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("expected");
    // The forced folder wins over HOME, is used without an added subfolder and loses its trailing
    // slash.
    QTest::newRow("forced") << QStringList{"TAVREL_SERVICE_REGISTRY=/srv/reg/", "HOME=/home/u"}
                            << false << "/srv/reg";
    QTest::newRow("forced for root") << QStringList{"TAVREL_SERVICE_REGISTRY=/srv/reg"} << true
                                     << "/srv/reg";
    // Root gets the system folder even when HOME and XDG_STATE_HOME are set.
    QTest::newRow("root") << QStringList{"HOME=/root", "XDG_STATE_HOME=/x"} << true
                          << "/var/lib/tavrel/services";
    QTest::newRow("xdg") << QStringList{"HOME=/home/u", "XDG_STATE_HOME=/home/u/st"} << false
                         << "/home/u/st/tavrel/services";
    // A relative XDG_STATE_HOME counts as not set, so the folder below HOME is used.
    QTest::newRow("xdg relative ignored") << QStringList{"HOME=/home/u", "XDG_STATE_HOME=st"}
                                          << false << "/home/u/.local/state/tavrel/services";
    QTest::newRow("home") << QStringList{"HOME=/home/u"} << false
                          << "/home/u/.local/state/tavrel/services";
    // An empty value does not force anything; the choice goes on as if the variable were missing.
    QTest::newRow("empty forced") << QStringList{"TAVREL_SERVICE_REGISTRY=", "HOME=/home/u"}
                                  << false << "/home/u/.local/state/tavrel/services";
    // clang-format on
}

void TestLocalServiceManager::registryDirDefaults()
{
    QFETCH(QStringList, env);
    QFETCH(bool, root);
    QFETCH(QString, expected);
    // Starts empty, so the variables and the user of the real test run have no influence on the
    // result.
    QProcessEnvironment e;
    // Splits at the first equals sign: "HOME=/home/u" gives HOME and /home/u, and
    // "TAVREL_SERVICE_REGISTRY=" gives an empty value that is still inserted.
    for (const QString &kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    QCOMPARE(defaultServiceRegistryDir(e, root), expected);
}

void TestLocalServiceManager::backendChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("systemd");
    QTest::addColumn<int>("backend");
    const int local = int(ServiceBackend::Local);
    const int sd = int(ServiceBackend::Systemd);
    // A null setting means that the variable is left out, so the choice follows whether systemd
    // runs.
    QTest::newRow("systemd runs") << QString() << true << sd;
    QTest::newRow("no systemd") << QString() << false << local;
    QTest::newRow("forced local") << "local" << true << local;
    // A forced backend is taken as it is, even where systemd does not run.
    QTest::newRow("forced systemd") << "systemd" << false << sd;
    // The value is compared with its case, so "Local" is not "local" and the normal choice
    // applies.
    QTest::newRow("other value") << "Local" << true << sd;
}

void TestLocalServiceManager::backendChoice()
{
    QFETCH(QString, setting);
    QFETCH(bool, systemd);
    QFETCH(int, backend);
    QProcessEnvironment e;
    if (!setting.isNull())
        e.insert(QStringLiteral("TAVREL_SERVICE_MANAGER"), setting);
    QCOMPARE(int(chooseServiceBackend(e, systemd)), backend);

    // The factory follows the same rule; forcing "local" gives the local manager.
    qputenv("TAVREL_SERVICE_MANAGER", "local");
    // createServiceManager() takes no environment as an argument, so these go into the real one
    // and are cleared again below.
    qputenv("TAVREL_SERVICE_REGISTRY", QFile::encodeName(m_registry->path()));
    auto m = createServiceManager();
    QCOMPARE(m->backendName(), QStringLiteral("local"));
    // The cast is valid because a failed comparison of the backend name would have left the test
    // before it.
    QCOMPARE(static_cast<LocalServiceManager *>(m.get())->registryDir(), m_registry->path());
    qunsetenv("TAVREL_SERVICE_MANAGER");
    qunsetenv("TAVREL_SERVICE_REGISTRY");
}

QTEST_GUILESS_MAIN(TestLocalServiceManager)
#include "tst_service_local.moc"
