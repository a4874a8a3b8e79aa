/*
 * Runs SystemdServiceManager against a stub systemctl and a temporary unit directory, so that the
 * real service manager of the machine is left alone. init() gives a test a fresh stub, a fresh
 * directory and the state "inactive"; the test then shapes the stub's behaviour, calls the manager
 * and compares both the returned code and the recorded command lines. State outlives a manager
 * object as unit files in that directory and as settings of the stub, which is why tests install
 * with one manager and go on with another. Recorded calls are drained when read, so the order of
 * reads matters: what a test has not fetched shows up in its next comparison.
 */
#include "platform/service/systemdservicemanager.h"

#include "support/systemctlstub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;

class TestSystemdServiceManager : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs these private slots in declaration order, with init() before a test function and
    // once more before each further data row. A slot ending in _data fills the table for the slot
    // of the same name without the suffix.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void unitText_data();
    void unitText();
    void install();
    void installFailureLeavesNothing_data();
    void installFailureLeavesNothing();
    void query_data();
    void query();
    void startAndStop_data();
    void startAndStop();
    void exitReasonFromTheJournal();
    void remove();
    void unknownService();
    void systemctlMissing();
    void systemctlHangs();

private:
    SystemdServiceManager manager(int timeoutMs = 10000) const;
    QList<QStringList> calls() const;
    void setState(const QByteArray &state);
    void touch(const QString &name, const QByteArray &content = QByteArray());
    void installTavrel();

    QByteArray m_oldPath;
    std::unique_ptr<test::SystemctlStub> m_bin; // the stand-in systemctl, first on PATH
    std::unique_ptr<QTemporaryDir> m_units;
};

// Builds an expected argument list. The leading --no-ask-password is part of what is tested:
// systemctl must fail rather than wait for a password nobody can type.
static QStringList call(std::initializer_list<const char *> args)
{
    QStringList l{QStringLiteral("--no-ask-password")};
    for (const char *a : args)
        l << QString::fromLatin1(a);
    return l;
}

void TestSystemdServiceManager::initTestCase()
{
    m_oldPath = qgetenv("PATH");
}

void TestSystemdServiceManager::cleanupTestCase()
{
    qputenv("PATH", m_oldPath);
}

void TestSystemdServiceManager::init()
{
    // Assigning new objects destroys those of the previous run, so fail- and hang- files, recorded
    // calls and installed units do not leak from one data row into the next.
    m_bin = std::make_unique<test::SystemctlStub>();
    m_units = std::make_unique<QTemporaryDir>();
    QVERIFY(m_bin->isValid() && m_units->isValid());
    // Built from the saved PATH rather than the current one, so prefixes do not pile up and a test
    // that returned early with a changed PATH does no harm to the next. The old entries stay
    // behind the stub because shell scripts need the usual tools.
    qputenv("PATH", QFile::encodeName(m_bin->dir()) + ':' + m_oldPath);
    // install() copies this variable into the unit, so a value from the developer's shell would
    // change the result.
    qunsetenv("TAVREL_HOME");
    setState("inactive\n");
}

SystemdServiceManager TestSystemdServiceManager::manager(int timeoutMs) const
{
    SystemdServiceManager::Options o;
    o.unitDir = m_units->path();
    o.commandTimeoutMs = timeoutMs;
    return SystemdServiceManager(o);
}

QList<QStringList> TestSystemdServiceManager::calls() const
{
    // Takes the list out of the stub: a second read without a command in between is empty, which
    // tests use to show that an operation ran no systemctl.
    return m_bin->takeCalls();
}

void TestSystemdServiceManager::setState(const QByteArray &state)
{
    // A failing check here marks the test as failed but returns from this helper, not from the
    // test function that called it.
    QVERIFY(m_bin->setState(state));
}

void TestSystemdServiceManager::touch(const QString &name, const QByteArray &content)
{
    QVERIFY(m_bin->touch(name, content));
}

void TestSystemdServiceManager::installTavrel()
{
    auto m = manager();
    QCOMPARE(m.install(
                 {QStringLiteral("Tavrel"), QString(), QStringLiteral("/opt/tavrel/TavrelSrv")}),
             0);
    // Throws away the daemon-reload and enable calls of the installation, so the caller's next
    // calls() starts with its own commands.
    calls();
}

void TestSystemdServiceManager::unitText_data()
{
    // clang-format off
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("execStart");
    QTest::addColumn<QString>("environment");

    QTest::newRow("plain") << "/opt/tavrel/TavrelSrv" << QString()
                           << "ExecStart=\"/opt/tavrel/TavrelSrv\"" << QString();
    // Covers the characters with a meaning in ExecStart: % begins a specifier and $ a variable, so
    // both are doubled, while a quote and a backslash get a backslash in front. Read without the
    // C++ escapes, 100%/$HOME/a"b\c becomes 100%%/$$HOME/a\"b\\c.
    QTest::newRow("blank and specials")
        << "/opt/my tavrel/100%/$HOME/a\"b\\c/TavrelSrv" << QString()
        << "ExecStart=\"/opt/my tavrel/100%%/$$HOME/a\\\"b\\\\c/TavrelSrv\"" << QString();
    // The quotes enclose the whole assignment, not just the value, so the blank in the path does
    // not split it in two. The percent sign is doubled here as well.
    QTest::newRow("home") << "/opt/tavrel/TavrelSrv" << "/srv/tavrel 1/50%"
                          << "ExecStart=\"/opt/tavrel/TavrelSrv\""
                          << "Environment=\"TAVREL_HOME=/srv/tavrel 1/50%%\"";
    // clang-format on
}

void TestSystemdServiceManager::unitText()
{
    QFETCH(QString, program);
    QFETCH(QString, home);
    QFETCH(QString, execStart);
    QFETCH(QString, environment);
    const auto text =
        SystemdServiceManager::unitFileText({QStringLiteral("Tavrel"), QString(), program}, home);
    QVERIFY(text.has_value());
    QString expected = QStringLiteral("[Unit]\n"
                                      "Description=Tavrel\n"
                                      "After=network-online.target\n"
                                      "Wants=network-online.target\n"
                                      "\n"
                                      "[Service]\n"
                                      "Type=exec\n");
    expected += execStart + u'\n';
    // An empty home must leave the line out altogether, not write an empty TAVREL_HOME.
    if (!environment.isEmpty())
        expected += environment + u'\n';
    expected += QStringLiteral("KillSignal=SIGTERM\n"
                               "TimeoutStopSec=30\n"
                               "Restart=no\n"
                               "\n"
                               "[Install]\n"
                               "WantedBy=multi-user.target\n");
    // Compares the whole text, so a change to a line or to the order of lines in the generated
    // unit has to be made here too.
    QCOMPARE(*text, expected);
    // Reading back must undo the escaping exactly; the row with specials returns to the single %
    // and $ and the bare quote.
    QCOMPARE(SystemdServiceManager::programFromUnitText(*text), program);

    // Nothing can be smuggled into the unit through a line break.
    QVERIFY(!SystemdServiceManager::unitFileText({QStringLiteral("Tavrel"), QString(),
                                                  program + "\nExecStartPre=/bin/sh"},
                                                 home));
    QVERIFY(!SystemdServiceManager::unitFileText({QStringLiteral("Tavrel"), QStringLiteral("a\nb"),
                                                  program},
                                                 home));
    QVERIFY(!SystemdServiceManager::unitFileText({QStringLiteral("Tavrel"), QString(), program},
                                                 home + "\n[Service]"));
    // A program without an absolute path is refused as well.
    QVERIFY(!SystemdServiceManager::unitFileText({QStringLiteral("Tavrel"), QString(),
                                                  QStringLiteral("TavrelSrv")},
                                                 home));
}

void TestSystemdServiceManager::install()
{
    // The manager picks the home directory up from the environment of the installing process and
    // fixes it in the unit.
    qputenv("TAVREL_HOME", "/srv/tavrel");
    auto m = manager();
    const ServiceConfig config{QStringLiteral("Tavrel"), QString(),
                               QStringLiteral("/opt/tavrel/TavrelSrv")};
    QCOMPARE(m.install(config), 0);
    qunsetenv("TAVREL_HOME");

    // The reload comes first, so that systemd knows the new unit file before it is asked to enable
    // it.
    QCOMPARE(calls(),
             (QList<QStringList>{call({"daemon-reload"}), call({"enable", "Tavrel.service"})}));
    QFile unit(m_units->filePath(QStringLiteral("Tavrel.service")));
    QVERIFY(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    QCOMPARE(text, *SystemdServiceManager::unitFileText(config, QStringLiteral("/srv/tavrel")));
    QVERIFY(text.contains(QStringLiteral("Environment=\"TAVREL_HOME=/srv/tavrel\"\n")));
    // Masks out the two write bits and expects none left: whoever can write the unit decides what
    // the service runs. Other permission bits are not checked.
    QCOMPARE(unit.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    ServiceConfig read;
    // The configuration comes from the unit file itself, without systemctl, as the empty call list
    // shows. The display name left empty at installation reads back as the service name.
    QCOMPARE(m.readConfig(QStringLiteral("Tavrel"), &read), 0);
    QCOMPARE(read.program, config.program);
    QCOMPARE(read.displayName, QStringLiteral("Tavrel"));
    QVERIFY(calls().isEmpty());

    // Both refusals come before systemctl is run. The name becomes part of a file name, so "../x"
    // would otherwise lead out of the unit directory.
    QCOMPARE(m.install(config), ServiceError::Exists);
    QVERIFY(calls().isEmpty());
    QCOMPARE(m.install({QStringLiteral("../x"), QString(), config.program}),
             ServiceError::InvalidName);
    QVERIFY(calls().isEmpty());
}

void TestSystemdServiceManager::installFailureLeavesNothing_data()
{
    // clang-format off
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("error");
    // The error code depends on the message: "Access denied" and "Interactive authentication
    // required" both count as AccessDenied, other text as Failed.
    QTest::newRow("reload denied") << "daemon-reload"
                                   << QByteArray("Failed to reload daemon: Access denied\n")
                                   << ServiceError::AccessDenied;
    QTest::newRow("enable needs authentication")
        << "enable" << QByteArray("Failed to enable unit: Interactive authentication required.\n")
        << ServiceError::AccessDenied;
    QTest::newRow("enable fails otherwise") << "enable"
                                            << QByteArray("Failed to enable unit: Invalid argument\n")
                                            << ServiceError::Failed;
    // clang-format on
}

void TestSystemdServiceManager::installFailureLeavesNothing()
{
    QFETCH(QString, failing);
    QFETCH(QByteArray, message);
    QFETCH(int, error);
    // The file name selects the systemctl verb that fails, here for example fail-enable, and its
    // content is the error message.
    touch(QStringLiteral("fail-") + failing, message);
    auto m = manager();
    QCOMPARE(m.install(
                 {QStringLiteral("Tavrel"), QString(), QStringLiteral("/opt/tavrel/TavrelSrv")}),
             error);
    QVERIFY2(m.lastErrorText().contains(QString::fromUtf8(message.trimmed())),
             qPrintable(m.lastErrorText()));
    QVERIFY(!QFile::exists(m_units->filePath(QStringLiteral("Tavrel.service"))));
    const QList<QStringList> c = calls();
    // What lies between differs by row, so the ends are compared. When enable fails, the closing
    // daemon-reload makes systemd forget the unit that was just taken away again.
    QCOMPARE(c.first(), call({"daemon-reload"}));
    QCOMPARE(c.last(), call({"daemon-reload"}));
}

void TestSystemdServiceManager::query_data()
{
    QTest::addColumn<QByteArray>("active");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("state");
    QTest::newRow("active") << QByteArray("active\n") << 0 << 4;
    // A reloading unit is still running, so it shares its state with active; failed likewise
    // shares the one of inactive. An unknown word is an error, not a guess.
    QTest::newRow("reloading") << QByteArray("reloading\n") << 0 << 4;
    QTest::newRow("inactive") << QByteArray("inactive\n") << 0 << 1;
    QTest::newRow("failed") << QByteArray("failed\n") << 0 << 1;
    QTest::newRow("activating") << QByteArray("activating\n") << 0 << 2;
    QTest::newRow("deactivating") << QByteArray("deactivating\n") << 0 << 3;
    QTest::newRow("nonsense") << QByteArray("maybe\n") << ServiceError::Failed << 0;
}

void TestSystemdServiceManager::query()
{
    QFETCH(QByteArray, active);
    QFETCH(int, error);
    QFETCH(int, state);
    installTavrel();
    setState(active);
    auto m = manager();
    ServiceState s = ServiceState::Paused;
    QCOMPARE(m.query(QStringLiteral("Tavrel"), &s), error);
    QCOMPARE(int(s), state);
    QCOMPARE(calls(), (QList<QStringList>{
                          call({"show", "--property=ActiveState", "--value", "Tavrel.service"})}));
}

void TestSystemdServiceManager::startAndStop_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("active");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("error");
    // Tells whether start or stop itself is run after the state has been asked. Where it is false,
    // the state alone settles the answer.
    QTest::addColumn<bool>("called");
    QTest::newRow("start stopped")
        << QByteArray("inactive") << "start" << QByteArray() << 0 << true;
    QTest::newRow("start failed unit")
        << QByteArray("failed") << "start" << QByteArray() << 0 << true;
    QTest::newRow("start running") << QByteArray("active") << "start" << QByteArray()
                                   << ServiceError::AlreadyRunning << false;
    QTest::newRow("start starting") << QByteArray("activating") << "start" << QByteArray()
                                    << ServiceError::AlreadyRunning << false;
    QTest::newRow("start denied") << QByteArray("inactive") << "start"
                                  << QByteArray("Failed to start Tavrel.service: Access denied\n")
                                  << ServiceError::AccessDenied << true;
    QTest::newRow("start fails") << QByteArray("inactive") << "start"
                                 << QByteArray("Job for Tavrel.service failed because the control process exited with error code.\n")
                                 << ServiceError::Failed << true;
    QTest::newRow("stop running") << QByteArray("active") << "stop" << QByteArray() << 0 << true;
    // A unit on its way down still gets the stop command and counts as success, unlike one already
    // inactive, which gives NotActive.
    QTest::newRow("stop stopping")
        << QByteArray("deactivating") << "stop" << QByteArray() << 0 << true;
    QTest::newRow("stop stopped") << QByteArray("inactive") << "stop" << QByteArray()
                                  << ServiceError::NotActive << false;
    QTest::newRow("stop denied") << QByteArray("active") << "stop"
                                 << QByteArray("Failed to stop Tavrel.service: Interactive authentication required.\n")
                                 << ServiceError::AccessDenied << true;
    // clang-format on
}

void TestSystemdServiceManager::startAndStop()
{
    QFETCH(QByteArray, active);
    QFETCH(QString, op);
    QFETCH(QByteArray, failure);
    QFETCH(int, error);
    QFETCH(bool, called);
    installTavrel();
    // The rows hold the bare word; the line end is added to match what systemctl prints.
    setState(active + '\n');
    if (!failure.isEmpty())
        touch(QStringLiteral("fail-") + op, failure);
    auto m = manager();
    const int rc = op == QLatin1String("start") ? m.start(QStringLiteral("Tavrel"))
                                                : m.stop(QStringLiteral("Tavrel"));
    QCOMPARE(rc, error);
    QList<QStringList> expected{
        call({"show", "--property=ActiveState", "--value", "Tavrel.service"})};
    if (called)
        expected << (QStringList{QStringLiteral("--no-ask-password"), op,
                                 QStringLiteral("Tavrel.service")});
    QCOMPARE(calls(), expected);
}

// Why a started unit ended: the last line its own processes wrote to the journal since the
// start, asked of journalctl with an argument vector.
void TestSystemdServiceManager::exitReasonFromTheJournal()
{
    QFile journal(m_bin->dir() + QStringLiteral("/journalctl"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // This fake journalctl writes its arguments to journal-args, ending each with the byte 0x1f
    // (octal 037) so that blanks inside an argument cannot be mistaken for borders. It then prints
    // two lines of text and an empty one.
    journal.write("#!/bin/sh\nprintf '%s\\037' \"$@\" > \"$(dirname \"$0\")/journal-args\"\n"
                  "printf 'Starting\\nThe Tavrel Service is already running.\\n\\n'\n");
    // Must be closed before the script is run: closing flushes the content, and Linux refuses to
    // execute a file that is open for writing.
    journal.close();
    QVERIFY(journal.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner));
    installTavrel();
    // One manager serves the whole test, since exitReason() depends on a start made through the
    // same object.
    auto m = manager();
    QCOMPARE(m.exitReason(QStringLiteral("Tavrel")), QString()); // not started by it
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(m.start(QStringLiteral("Tavrel")), 0);
    // The trailing empty line is skipped and the earlier "Starting" ignored.
    QCOMPARE(m.exitReason(QStringLiteral("Tavrel")),
             QStringLiteral("The Tavrel Service is already running."));
    QFile args(m_bin->dir() + QStringLiteral("/journal-args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QStringList got = QString::fromUtf8(args.readAll()).split(QChar(0x1f));
    // The separator also follows the last argument, so splitting leaves an empty piece at the end:
    // five arguments give six pieces.
    got.removeLast();
    QCOMPARE(got.size(), 5);
    QCOMPARE(got.last(), QStringLiteral("_SYSTEMD_UNIT=Tavrel.service"));
    QVERIFY(got.contains(QStringLiteral("--output=cat")));
    const QString since = got.filter(QStringLiteral("--since=@")).value(0);
    // Drops the nine characters of "--since=@" and keeps the seconds. If the option were absent,
    // value(0) would give an empty string and the number 0, which fails the range check.
    const qint64 at = since.mid(9).toLongLong();
    // The journal must be read from no later than the moment before the start, or early output
    // could be lost, and from at most a second earlier, to keep out older runs. With before at
    // 1000, 999 and 1000 pass and 1001 fails.
    QVERIFY2(at >= before - 1 && at <= before, qPrintable(since));
}

void TestSystemdServiceManager::remove()
{
    installTavrel();
    setState("active\n");
    auto m = manager();
    // A refused stop does not keep the removal from going on.
    touch(QStringLiteral("fail-stop"), "Failed to stop Tavrel.service: Unit busy\n");
    QCOMPARE(m.remove(QStringLiteral("Tavrel")), 0);
    // remove() sends stop without asking for the state first, unlike stop().
    QCOMPARE(calls(),
             (QList<QStringList>{call({"stop", "Tavrel.service"}),
                                 call({"disable", "Tavrel.service"}), call({"daemon-reload"})}));
    QVERIFY(!QFile::exists(m_units->filePath(QStringLiteral("Tavrel.service"))));
    QCOMPARE(m.remove(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QVERIFY(calls().isEmpty());

    // A refused disable ends the removal with the unit left in place.
    installTavrel();
    touch(QStringLiteral("fail-disable"), "Failed to disable unit: Access denied\n");
    QCOMPARE(m.remove(QStringLiteral("Tavrel")), ServiceError::AccessDenied);
    QVERIFY(QFile::exists(m_units->filePath(QStringLiteral("Tavrel.service"))));
}

void TestSystemdServiceManager::unknownService()
{
    auto m = manager();
    // Starts from a value other than the expected one, to show that query() sets the state even
    // when it returns an error.
    ServiceState s = ServiceState::Running;
    QCOMPARE(m.query(QStringLiteral("Tavrel"), &s), ServiceError::DoesNotExist);
    QCOMPARE(s, ServiceState::Unknown);
    QCOMPARE(m.readConfig(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QCOMPARE(m.start(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QCOMPARE(m.stop(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QCOMPARE(m.remove(QStringLiteral("Tavrel")), ServiceError::DoesNotExist);
    QCOMPARE(m.state(QStringLiteral("Tavrel")), ServiceState::Unknown);
    // Existence is decided without systemctl, so no command may have been recorded for a service
    // that has no unit.
    QVERIFY(calls().isEmpty());
}

void TestSystemdServiceManager::systemctlMissing()
{
    // Installed while the stub can still be found; without a unit the calls below would end in
    // DoesNotExist before systemctl is looked for.
    installTavrel();
    QTemporaryDir empty;
    // Replaces PATH instead of extending it, so that a systemctl of the machine is not found
    // either.
    qputenv("PATH", QFile::encodeName(empty.path()));
    auto m = manager();
    ServiceState s;
    QCOMPARE(m.query(QStringLiteral("Tavrel"), &s), ServiceError::FileNotFound);
    QCOMPARE(m.start(QStringLiteral("Tavrel")), ServiceError::FileNotFound);
    qputenv("PATH", QFile::encodeName(m_bin->dir()) + ':' + m_oldPath);
}

void TestSystemdServiceManager::systemctlHangs()
{
    installTavrel();
    // Makes the stub's show command hang, which is the one query() runs. The installation above
    // does not use it.
    touch(QStringLiteral("hang-show"));
    auto m = manager(300);
    QElapsedTimer t;
    t.start();
    ServiceState s;
    QCOMPARE(m.query(QStringLiteral("Tavrel"), &s), ServiceError::RequestTimeout);
    // The limit lies well above the 300 ms asked for, to allow for slow machines, yet below the
    // default of 10000 ms, so it also shows that the configured timeout is the one applied.
    QVERIFY(t.elapsed() < 5000);
}

// Creates a QCoreApplication without needing a display. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSystemdServiceManager)
#include "tst_service_systemd.moc"
