// The node list: "Kelvo.tmp" from the hand-made "Kelvo.txt", SNMPc's folder from "win.ini",
// the process check with its "Task.txt" list, map sync, and the export tool run as a child
// process: stand-ins that write the file, end without output or never end, and the real Kelvo
// over a map file, ending in the rows of "PollList.txt".
#include "service/core/nodelist.h"
#include "service/core/polllist.h"

#include "export/samplemap.h"
#include "polltestutil.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include "common/taskexist.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace tavrel;
using namespace tavrel::srv;
using test::nodeRow;
using test::pollRow;

namespace {

// Sets an environment variable for the life of the object.
class EnvGuard {
public:
    EnvGuard(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

QString standin(const char *mode)
{
    return test::programPath(QStringLiteral("tavrel_test_exporttool_") + QLatin1String(mode));
}

bool copyProgram(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to)
           && QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner);
}

QString fixture(const QString &name)
{
    return QStringLiteral(TAVREL_FIXTURES_DIR "/service/nodefiles/") + name;
}

const QByteArray WriterOutput =
    "#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;PollAgent\r\n"
    "standin;10.1.1.1.1161;3;router.ico;42;pub;trp;Lab;3;agentX\r\n";

// A child of this process, started without QProcess (which reaps its own children); killed
// and reaped at the end if a test left it.
struct Child {
    pid_t pid = -1;
    explicit Child(const QString &program)
    {
        const QByteArray path = QFile::encodeName(program);
        char *argv[] = {const_cast<char *>(path.constData()), nullptr};
        if (::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0)
            pid = -1;
    }
    ~Child()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Neither running nor a zombie: no longer a child of this process.
    bool isReaped() const
    {
        errno = 0;
        return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
    }
    // Waits for its end and leaves it a zombie.
    bool waitForExitUnreaped() const
    {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0 && info.si_pid == pid;
    }
};

// This process has no child at all, running or ended.
bool noChildren()
{
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

class tst_srv_nodelist : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;
    std::unique_ptr<QTemporaryDir> snmpc;
    // Export runs wait in real time: a child process does not follow the manual clock.
    SystemClock systemClock;
    std::unique_ptr<ServiceContext> live;

    QString app(const QString &name) const { return f->home.filePath(name); }
    QStringList errorEvents() const { return f->eventTexts(106); }

private slots:
    void initTestCase()
    {
        for (const char *mode : {"writes", "silent", "hangs"})
            QVERIFY2(QFileInfo::exists(standin(mode)), "the stand-in export tools are not built");
        QVERIFY2(QFileInfo::exists(test::programPath(QStringLiteral("Kelvo"))),
                 "Kelvo is not built");
    }

    void init()
    {
        f = std::make_unique<test::ServiceFixture>();
        snmpc = std::make_unique<QTemporaryDir>();
        QVERIFY(snmpc->isValid());
        f->state.SnmpcDir = snmpc->path();
        live = std::make_unique<ServiceContext>(f->state, systemClock, f->eventLog, f->manager,
                                                f->agent, f->trapReceiver);
    }

    // ---- the hand-made node list ----

    void createKelvoTmpWithoutKelvoTxt()
    {
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.tmp")), "old;node\r\n"));
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))),
                 QByteArray(KelvoTmpHeader) + "\r\n");
        QCOMPARE(errorEvents(), QStringList{});
    }

    void createKelvoTmpRows_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("bad");
        QTest::newRow("seven cells") << QByteArray("n1;10.0.0.1;router.bmp;pub;trp;2;1\n")
                                     << QStringList{"n1;10.0.0.1;6;router.bmp;30;pub;trp;000=Unknown;2;1"}
                                     << 0;
        QTest::newRow("LF and CR LF, comments, short lines")
            << QByteArray("#a;b;c;d;e;f;g\r\nabcde\nn1;a;i;g;t;2;1\r\n\nn2;b;i;g;t;3;0")
            << QStringList{"n1;a;6;i;30;g;t;000=Unknown;2;1", "n2;b;6;i;30;g;t;000=Unknown;3;0"}
            << 0;
        QTest::newRow("six, eight, trailing ;")
            << QByteArray("a;b;c;d;e;f\na;b;c;d;e;f;g;h\na;b;c;d;e;f;\n")
                                                << QStringList{} << 3;
        QTest::newRow("retries or time-out not a number")
            << QByteArray("a;b;c;d;e;2;x\na;b;c;d;e;x;1\na;b;c;d;e;2;99999\n")
                                                          << QStringList{} << 3;
        QTest::newRow("UTF-8 names") << QByteArray("Büro;10.0.0.1;pc.bmp;pub;trp;1;1\n")
                                     << QStringList{"Büro;10.0.0.1;6;pc.bmp;30;pub;trp;000=Unknown;1;1"}
                                     << 0;
        // clang-format on
    }
    void createKelvoTmpRows()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, rows);
        QFETCH(int, bad);
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.txt")), source));
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("Kelvo.tmp"))),
                 QStringList{KelvoTmpHeader} + rows);
        QCOMPARE(errorEvents().size(), bad);
        QCOMPARE(f->state.ErrorCount, bad);
        if (bad > 0)
            QVERIFY(f->state.StatusText.startsWith(
                QStringLiteral("2026-01-05: Problem reading this row: ")));
    }

    // A hand-made list that cannot be read leaves no old node file behind to be built from.
    void createKelvoTmpUnreadable()
    {
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.tmp")), "old;node\r\n"));
        QVERIFY(QDir(f->home.path()).mkdir(QStringLiteral("Kelvo.txt")));
        CreateKelvoTmp(f->ctx);
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
        const QStringList events = errorEvents();
        QCOMPARE(events.size(), 1);
        QVERIFY2(events[0].endsWith(QStringLiteral(" (Module: CreateKelvoTmp)")),
                 qPrintable(events[0]));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    // ---- damaged hand-made lists ----

    // Saved by an editor that ends lines with CR alone.
    void createKelvoTmpCrLineEnds()
    {
        QVERIFY(
            QFile::copy(fixture(QStringLiteral("Kelvo-cr.txt")), app(QStringLiteral("Kelvo.txt"))));
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("Kelvo.tmp"))),
                 (QStringList{KelvoTmpHeader,
                              "core1;127.0.0.1;6;router.bmp;30;pub;trp;000=Unknown;2;1",
                              "edge2;10.0.0.9.1161;6;switch.bmp;30;public;traps;000=Unknown;5;0",
                              "lab3;10.0.0.3;6;router.bmp;30;pub;trp;000=Unknown;3;2"}));
        QCOMPARE(errorEvents(), QStringList{});
    }

    // 16 KiB of random bytes (119 lines, 113 of them rows that cannot be read): the first 20 bad
    // rows are shown one by one, the rest in one event; each still counts.
    void createKelvoTmpGarbage()
    {
        QVERIFY(
            QFile::copy(fixture(QStringLiteral("garbage.bin")), app(QStringLiteral("Kelvo.txt"))));
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("Kelvo.tmp"))),
                 QStringList{KelvoTmpHeader});
        const QStringList events = errorEvents();
        QCOMPARE(events.size(), 21);
        for (int i = 0; i < 20; ++i)
            QVERIFY2(events[i].startsWith(QStringLiteral("Problem reading this row: ")),
                     qPrintable(events[i]));
        QCOMPARE(
            events[20],
            QStringLiteral(
                "Problem reading 93 more rows; only the first 20 bad rows of a build are shown."));
        QCOMPARE(f->state.ErrorCount, 113);

        // The next build shows its first 20 again.
        CreateKelvoTmp(f->ctx);
        QCOMPARE(errorEvents().size(), 42);
        QCOMPARE(f->state.ErrorCount, 226);
    }

    // A row of 10 MB is shown cut to its first 300 characters. A row of seven good cells and
    // 40 MB is longer than any row of a node file may be: a bad row too, not read whole; so is
    // one whose seven cells lie within the first 16 KiB and its blanks after them beyond.
    void createKelvoTmpHugeRow()
    {
        const QByteArray huge = "big" + QByteArray(10 << 20, 'x');
        const QByteArray hugeIcon = "n3;10.0.0.3;" + QByteArray(40 << 20, 'i') + ";pub;trp;2;1";
        const QByteArray hugeTail = "n4;10.0.0.4;router.bmp;pub;trp;2;1"
                                    + QByteArray(20 << 10, ' ');
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.txt")),
                                "n1;10.0.0.1;router.bmp;pub;trp;2;1\r\n" + huge + "\r\n" + hugeIcon
                                    + "\r\n" + hugeTail
                                    + "\r\nn2;10.0.0.2;router.bmp;pub;trp;2;1\r\n"));
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("Kelvo.tmp"))),
                 (QStringList{KelvoTmpHeader, "n1;10.0.0.1;6;router.bmp;30;pub;trp;000=Unknown;2;1",
                              "n2;10.0.0.2;6;router.bmp;30;pub;trp;000=Unknown;2;1"}));
        QCOMPARE(errorEvents(),
                 (QStringList{"Problem reading this row: big" + QString(297, u'x') + "...",
                              "Problem reading this row: n3;10.0.0.3;" + QString(288, u'i') + "...",
                              "Problem reading this row: n4;10.0.0.4;router.bmp;***;***;2;1"
                                  + QString(266, u' ') + "..."}));
        QCOMPARE(f->state.ErrorCount, 3);
    }

    // ---- SNMPc's folder ----

    void getSnmpcPath_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("winIni"); // empty: no win.ini
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("Windows folder, trailing backslash")
            << QByteArray("[SNMPc Network Manager]\r\nDir=D:\\Snmpc\\\r\n")
                                                            << "" << "D:\\Snmpc";
        QTest::newRow("blanks trimmed")
            << QByteArray("x\n[SNMPc Network Manager]\nDir=  /opt/snmpc/  \n") << ""
                                        << "/opt/snmpc";
        QTest::newRow("last section wins")
            << QByteArray("[SNMPc Network Manager]\nDir=/a\n[SNMPc Network Manager]\nDir=/b\n")
            << "" << "/b";
        QTest::newRow("header inside a longer line")
            << QByteArray("; [SNMPc Network Manager] here\nPath/srv/snmpc\n")
                                                     << "" << "/srv/snmpc";
        QTest::newRow("no section keeps the folder")
            << QByteArray("[Other]\nDir=/x\n") << "/kept" << "/kept";
        QTest::newRow("short line keeps the folder")
            << QByteArray("[SNMPc Network Manager]\nDir=/\n") << "/kept"
                                                     << "/kept";
        QTest::newRow("no win.ini; trailing separator dropped")
            << QByteArray() << "/kept/" << "/kept";
        // clang-format on
    }
    void getSnmpcPath()
    {
        QFETCH(QByteArray, winIni);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QTemporaryDir windows;
        if (!winIni.isEmpty())
            QVERIFY(test::writeFile(windows.filePath(QStringLiteral("win.ini")), winIni));
        EnvGuard env("WINDIR", windows.path());
        QCOMPARE(GetTheWindowsDirectory(), windows.path());
        f->state.SnmpcDir = before;
        GetSnmpcPath(f->ctx);
        QCOMPARE(f->state.SnmpcDir, after);
        QCOMPARE(errorEvents(), QStringList{});
    }

    // ---- the process check ----

    void taskExistWithItsList()
    {
        QTemporaryDir dir;
        const QString probe = dir.filePath(QStringLiteral("tavrelTaskProbe%1").arg(::getpid()));
        QVERIFY(copyProgram(standin("hangs"), probe));
        QProcess p;
        p.start(probe, {});
        QVERIFY(p.waitForStarted(5000));
        const QString name = QFileInfo(probe).fileName();
        const QString list = f->ctx.debugFile(QStringLiteral("Task.txt"));

        f->state.GenSettings.DebugMode = false;
        QVERIFY(TaskExist(f->ctx, QStringLiteral("no-such-program-here"), name.toUpper()));
        QVERIFY(!QFileInfo::exists(list));

        f->state.GenSettings.DebugMode = true;
        QVERIFY(TaskExist(f->ctx, name, name));
        const QStringList lines = test::readCrlfLines(list);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("09:00:00\t") + probe);
        for (const QString &l : lines)
            QVERIFY2(l.startsWith(QStringLiteral("09:00:00\t")) && l.size() > 9, qPrintable(l));
        p.kill();
        p.waitForFinished(5000);
        QVERIFY(!TaskExist(f->ctx, name, name));
        QCOMPARE(errorEvents(), QStringList{});
    }

    // ---- map sync ----

    // SNMPc down three times: one event and one count; back: the count and status are reset and
    // the export runs.
    void snmpcSyncSnmpcDown()
    {
        bool snmpcRuns = false;
        QStringList asked;
        NodeImportOptions o;
        o.exportProgram = f->home.filePath(QStringLiteral("missing/Kelvo"));
        o.taskExist = [&](const QString &a, const QString &b) {
            asked << a + QLatin1Char('|') + b;
            return a == QLatin1String("snmpc32.exe") && snmpcRuns;
        };
        f->state.NodeFileReady = true;
        for (int i = 0; i < 3; ++i) {
            SnmpcSync(f->ctx, o);
            QVERIFY(!f->state.NodeFileReady);
            QCOMPARE(f->state.ErrorCount, 1);
            QCOMPARE(f->state.StatusText, QStringLiteral("SNMPc is not running."));
        }
        QCOMPARE(errorEvents(), QStringList{"[0] SNMPc is not running. (Module: SnmpcSync)"});
        QCOMPARE(asked,
                 (QStringList{"Kelvo|Kelvo", "snmpc32.exe|crserv.exe", "Kelvo|Kelvo",
                              "snmpc32.exe|crserv.exe", "Kelvo|Kelvo", "snmpc32.exe|crserv.exe"}));

        snmpcRuns = true;
        SnmpcSync(f->ctx, o);
        QCOMPARE(f->state.ErrorCount, 0);
        QCOMPARE(f->state.StatusText, QLatin1String(RunningText));
        QVERIFY(!f->state.NodeFileReady); // the export tool could not be started
        QCOMPARE(errorEvents().mid(1),
                 (QStringList{"[0] Error running Kelvo. (Module: ExportKelvo)",
                              "[0] Error when trying to kill Kelvo. (Module: ExportKelvo)"}));
    }

    void snmpcSyncKelvoRunning()
    {
        bool kelvoRuns = true;
        int exportChecks = 0;
        NodeImportOptions o;
        o.exportProgram = f->home.filePath(QStringLiteral("missing/Kelvo"));
        o.taskExist = [&](const QString &a, const QString &) {
            if (a == QLatin1String("Kelvo"))
                return kelvoRuns;
            ++exportChecks;
            return true;
        };
        SnmpcSync(f->ctx, o);
        SnmpcSync(f->ctx, o);
        QVERIFY(!f->state.NodeFileReady);
        QCOMPARE(exportChecks, 0);
        QCOMPARE(f->state.ErrorCount, 1);
        QCOMPARE(f->state.StatusText, QStringLiteral("Kelvo is running."));
        QCOMPARE(errorEvents(), QStringList{"[0] Kelvo is running. (Module: SnmpcSync)"});

        kelvoRuns = false;
        SnmpcSync(f->ctx, o);
        QCOMPARE(exportChecks, 1);
        QCOMPARE(f->state.ErrorCount, 0);
        QCOMPARE(f->state.StatusText, QLatin1String(RunningText));
    }

    // Another error's status text and count are not touched when SNMPc is found running.
    void snmpcSyncLeavesOtherErrors()
    {
        f->state.ErrorCount = 5;
        f->state.StatusText = QStringLiteral("2026-01-05: something else");
        NodeImportOptions o;
        o.exportProgram = standin("writes");
        o.taskExist = [](const QString &a, const QString &) { return a != QLatin1String("Kelvo"); };
        SnmpcSync(*live, o);
        QVERIFY(f->state.NodeFileReady);
        QCOMPARE(f->state.ErrorCount, 5);
        QCOMPARE(f->state.StatusText, QStringLiteral("2026-01-05: something else"));
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), WriterOutput);
    }

    // ---- the export tool ----

    // Old node files are deleted first; the tool runs in the program folder with the service's
    // argument vector; its file is found there.
    void exportWrites()
    {
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.tmp")), "stale\r\n"));
        QVERIFY(test::writeFile(snmpc->filePath(QStringLiteral("Kelvo.tmp")), "stale\r\n"));
        NodeImportOptions o;
        o.exportProgram = standin("writes");
        QVERIFY(ExportKelvo(*live, o));
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), WriterOutput);
        QVERIFY(!QFileInfo::exists(snmpc->filePath(QStringLiteral("Kelvo.tmp"))));
        QCOMPARE(test::readFile(app(QStringLiteral("args.txt"))),
                 exportToolArguments().join(QLatin1Char('\n')).toUtf8() + '\n');
        QCOMPARE(
            exportToolArguments().join(QLatin1Char(' ')),
            QStringLiteral(
                "Kelvo.tmp comma name address status icon ident group setcomm getcomm user1 user2"));
        QCOMPARE(errorEvents(), QStringList{});
    }

    // Without a program given, "Kelvo" in SNMPc's folder is run.
    void exportRunsKelvoInSnmpcDir()
    {
        QVERIFY(copyProgram(standin("writes"), snmpc->filePath(QStringLiteral("Kelvo"))));
        QVERIFY(ExportKelvo(*live));
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), WriterOutput);
    }

    // A node file that turns up in SNMPc's folder is copied into the program folder.
    void exportFoundInSnmpcDir()
    {
        EnvGuard env("TAVREL_TEST_EXPORT_DIR", snmpc->path());
        NodeImportOptions o;
        o.exportProgram = standin("writes");
        QVERIFY(ExportKelvo(*live, o));
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), WriterOutput);
        QCOMPARE(test::readFile(snmpc->filePath(QStringLiteral("Kelvo.tmp"))), WriterOutput);
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("args.txt"))));
    }

    // A tool that ends without output: false after looking for 3.5 s, and no event.
    void exportSilent()
    {
        NodeImportOptions o;
        o.exportProgram = standin("silent");
        QElapsedTimer t;
        t.start();
        QVERIFY(!ExportKelvo(*live, o));
        QVERIFY2(t.elapsed() >= 4600, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
        QCOMPARE(errorEvents(), QStringList{});
    }

    // A tool that never ends is killed one second after its limit.
    void exportHangsAndIsKilled()
    {
        NodeImportOptions o;
        o.exportProgram = standin("hangs");
        o.exportLimitSeconds = 1;
        QElapsedTimer t;
        t.start();
        QVERIFY(!ExportKelvo(*live, o));
        QVERIFY2(t.elapsed() >= 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(errorEvents(), QStringList{"[0] Kelvo killed. (Module: ExportKelvo)"});
        QVERIFY(!tavrel::TaskExist(QStringLiteral("tavrel_test_exporttool_hangs")));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void exportCannotStart_data()
    {
        // clang-format off
        QTest::addColumn<QString>("snmpcDir");
        QTest::addColumn<QString>("program");
        QTest::newRow("no such program") << "" << "missing/Kelvo";
        QTest::newRow("not executable") << "" << "Tavrel.mdb";
        QTest::newRow("no SNMPc folder, no program") << "none" << "";
        // clang-format on
    }
    void exportCannotStart()
    {
        QFETCH(QString, snmpcDir);
        QFETCH(QString, program);
        if (snmpcDir == QLatin1String("none"))
            f->state.SnmpcDir.clear();
        NodeImportOptions o;
        if (!program.isEmpty())
            o.exportProgram = app(program);
        QVERIFY(!ExportKelvo(f->ctx, o));
        QCOMPARE(errorEvents(),
                 (QStringList{"[0] Error running Kelvo. (Module: ExportKelvo)",
                              "[0] Error when trying to kill Kelvo. (Module: ExportKelvo)"}));
    }

    void killProcessOnlyKillsItsOwnChildren()
    {
        QVERIFY(!KillProcess(f->ctx, 0));
        QVERIFY(!KillProcess(f->ctx, -1));
        QVERIFY(!KillProcess(f->ctx, ::getpid()));
        QVERIFY(!KillProcess(f->ctx, ::getppid()));
    }

    // The kill waits for the end with events running: a timer due meanwhile has run when the kill
    // returns, and the process is reaped.
    void killProcessLetsEventsRun()
    {
        Child child(standin("hangs"));
        QVERIFY(child.pid > 0);
        bool timerRan = false;
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        QVERIFY(KillProcess(*live, child.pid));
        QVERIFY(timerRan);
        QVERIFY(child.isReaped());
        QCOMPARE(f->state.KilledToolsNotReaped, QList<qint64>{});
    }

    // A stop that begins during the kill's wait ends a tick's wait (the process is left to a
    // later reap), but not the wait of a destructor; no zombie is left either way.
    void killProcessAtTheStop_data()
    {
        QTest::addColumn<bool>("throughStop");
        QTest::newRow("a tick's wait") << false;
        QTest::newRow("a destructor's wait") << true;
    }
    void killProcessAtTheStop()
    {
        QFETCH(bool, throughStop);
        Child child(standin("hangs"));
        QVERIFY(child.pid > 0);
        int passes = 0;
        live->setEventPump([&] {
            ++passes;
            f->state.Stopping = true;
        });
        bool stopped = false;
        try {
            QVERIFY(KillProcess(*live, child.pid,
                                throughStop ? KillWait::ThroughStop : KillWait::Tick));
        } catch (const StopRequested &) {
            stopped = true;
        }
        QCOMPARE(stopped, !throughStop);
        if (stopped) {
            QCOMPARE(passes, 1);
            QCOMPARE(f->state.KilledToolsNotReaped, QList<qint64>{child.pid});
            // The next kill reaps it, through the stop.
            KillProcess(*live, child.pid, KillWait::ThroughStop);
        } else {
            QVERIFY(passes >= 1);
        }
        QVERIFY(child.isReaped());
        QCOMPARE(f->state.KilledToolsNotReaped, QList<qint64>{});
    }

    // A stop during the export ends the tick; the tool is killed on the way out, with events
    // still running while it is waited for, and no child of the service is left.
    void exportEndedByTheStopLeavesNoChild()
    {
        QVERIFY(noChildren());
        int passes = 0;
        int passesAtStop = 0;
        live->setEventPump([&] {
            QCoreApplication::processEvents();
            if (++passes == 40) { // during the first second of the tool's run
                f->state.Stopping = true;
                passesAtStop = passes;
            }
        });
        NodeImportOptions o;
        o.exportProgram = standin("hangs");
        bool returned = false;
        runTick(*live, [&] {
            ExportKelvo(*live, o);
            returned = true;
        });
        QVERIFY(!returned);
        QCOMPARE(passesAtStop, 40);
        QVERIFY(passes > passesAtStop);
        QVERIFY(noChildren());
        QCOMPARE(f->state.KilledToolsNotReaped, QList<qint64>{});
        QCOMPARE(errorEvents(), QStringList{});
    }

    // A tool an earlier kill left unreaped is reaped by the next export.
    void exportReapsWhatAKillLeft()
    {
        Child child(standin("silent"));
        QVERIFY(child.pid > 0);
        QVERIFY(child.waitForExitUnreaped());
        f->state.KilledToolsNotReaped = {child.pid};
        NodeImportOptions o;
        o.exportProgram = app(QStringLiteral("missing/Kelvo"));
        QVERIFY(!ExportKelvo(f->ctx, o));
        QVERIFY(child.isReaped());
        QCOMPARE(f->state.KilledToolsNotReaped, QList<qint64>{});
    }

    // ---- SNMPc's folder as the place the export tool runs from ----

    // Real paths, made in a temporary folder: `make` is what DIR is ("dir", "file", "link" to a
    // good folder, "none"), `path` the folder checked ("DIR" replaced).
    void exportFolderFaults_data()
    {
        // clang-format off
        QTest::addColumn<QString>("make");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::newRow("good, 0700")            << "dir"  << 0700  << "DIR"        << "";
        QTest::newRow("good, 0755, trailing /")<< "dir"  << 0755  << "DIR/"       << "";
        QTest::newRow("good, /./ inside")      << "dir"  << 0750  << "DIR/./"     << "";
        QTest::newRow("relative")              << "dir"  << 0700  << "snmpc"      << "not an absolute path";
        QTest::newRow("Windows form")          << "dir"  << 0700  << "D:\\Snmpc" << "not an absolute path";
        QTest::newRow("with ..")               << "dir"  << 0700  << "DIR/../DIR"  << "not an absolute path";
        QTest::newRow("missing")               << "none" << 0     << "DIR"        << "no such folder";
        QTest::newRow("below a file")          << "file" << 0600  << "DIR/sub"    << "no such folder";
        QTest::newRow("a file")                << "file" << 0700  << "DIR"        << "not a folder";
        QTest::newRow("link to a good folder") << "link" << 0700  << "DIR"        << "a symbolic link";
        QTest::newRow("link, trailing /")      << "link" << 0700  << "DIR/"       << "a symbolic link";
        QTest::newRow("world-writable")        << "dir"  << 0777  << "DIR"        << "writable by others";
        QTest::newRow("writable by others")    << "dir"  << 0702  << "DIR"        << "writable by others";
        QTest::newRow("sticky, world-writable")<< "dir"  << 01777 << "DIR"        << "writable by others";
        QTest::newRow("group-writable")        << "dir"  << 0770  << "DIR"        << "writable by its group";
        // clang-format on
        if (::geteuid() == 0)
            QTest::newRow("owned by nobody") << "nobody" << 0755 << "DIR"
                                             << "owned by another user";
    }
    void exportFolderFaults()
    {
        QFETCH(QString, make);
        QFETCH(int, mode);
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("snmpc"));
        const QByteArray name = QFile::encodeName(dir);
        if (make == QLatin1String("file")) {
            QVERIFY(test::writeFile(dir, "x"));
        } else if (make == QLatin1String("link")) {
            const QString target = root.filePath(QStringLiteral("real"));
            QVERIFY(QDir().mkdir(target));
            QVERIFY(QFile::link(target, dir));
        } else if (make != QLatin1String("none")) {
            QVERIFY(QDir().mkdir(dir));
            if (make == QLatin1String("nobody"))
                QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
        if (make != QLatin1String("none") && make != QLatin1String("link"))
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        QCOMPARE(exportFolderFault(QString(path).replace(QLatin1String("DIR"), dir)), fault);
    }

    // The owner and the error of lstat() as found, for a service running as user 1000.
    void exportFolderOwners_data()
    {
        // clang-format off
        QTest::addColumn<uint>("fileType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<int>("err"); // lstat() failed with it
        QTest::addColumn<QString>("fault");
        QTest::newRow("owned by root")         << uint(S_IFDIR) << 0755 << 0u    << 0      << "";
        QTest::newRow("owned by the service")  << uint(S_IFDIR) << 0755 << 1000u << 0      << "";
        QTest::newRow("owned by another user") << uint(S_IFDIR) << 0755 << 1001u << 0      << "owned by another user";
        QTest::newRow("another's, 0700")       << uint(S_IFDIR) << 0700 << 1001u << 0      << "owned by another user";
        QTest::newRow("root's, group-writable")<< uint(S_IFDIR) << 0775 << 0u    << 0      << "writable by its group";
        QTest::newRow("a link of root's")      << uint(S_IFLNK) << 0777 << 0u    << 0      << "a symbolic link";
        QTest::newRow("a device")              << uint(S_IFCHR) << 0600 << 0u    << 0      << "not a folder";
        QTest::newRow("not found")             << 0u            << 0    << 0u    << ENOENT << "no such folder";
        QTest::newRow("cannot be examined")    << 0u            << 0    << 0u    << EACCES
            << QString("cannot be examined: ") + QString::fromLocal8Bit(strerror(EACCES));
        // clang-format on
    }
    void exportFolderOwners()
    {
        QFETCH(uint, fileType);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(int, err);
        QFETCH(QString, fault);
        struct stat st {};
        st.st_mode = mode_t(fileType) | mode_t(mode);
        st.st_uid = uid_t(owner);
        QCOMPARE(exportFolderFault(QStringLiteral("/srv/snmpc"), err ? nullptr : &st, err, 1000),
                 fault);
    }

    // A folder others may write: no run, nothing touched there, one error report naming it while
    // the fault lasts; once mended, the next export runs the tool from it.
    void exportFromAnUnsafeFolder()
    {
        QVERIFY(copyProgram(standin("writes"), snmpc->filePath(QStringLiteral("Kelvo"))));
        QVERIFY(test::writeFile(snmpc->filePath(QStringLiteral("Kelvo.tmp")), "left\r\n"));
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.tmp")), "stale\r\n"));
        const QByteArray dir = QFile::encodeName(snmpc->path());
        QCOMPARE(::chmod(dir.constData(), 0777), 0);
        const QString text = QStringLiteral("Path/File access error: ") + snmpc->path()
                             + QStringLiteral(" (writable by others; not a safe folder for Kelvo)");
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!ExportKelvo(*live));
            QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
            QVERIFY(!QFileInfo::exists(app(QStringLiteral("args.txt"))));
            QCOMPARE(test::readFile(snmpc->filePath(QStringLiteral("Kelvo.tmp"))),
                     QByteArray("left\r\n"));
            QCOMPARE(errorEvents(), QStringList{"[75] " + text + " (Module: ExportKelvo)"});
            QCOMPARE(f->state.ErrorCount, 1);
            QCOMPARE(f->state.StatusText, live->errorStatus(text));
        }

        QCOMPARE(::chmod(dir.constData(), 0755), 0);
        QVERIFY(ExportKelvo(*live));
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), WriterOutput);
        QCOMPARE(errorEvents().size(), 1);
    }

    // The real export tool over a map file, through the build to the rows of "PollList.txt".
    void realKelvoToPollList()
    {
        using namespace test::attr;
        mapdb::MapContent map;
        map.password = test::SamplePassword;
        map.objects = {
            {10,
             {{Type, 1}, {Status, 3}, {Ident, 30}, {User1, 2}},
             {{Name, QStringLiteral("core1")},
              {Address, QStringLiteral("127.0.0.1")},
              {Icon, QStringLiteral("router.ico")},
              {GetComm, QStringLiteral("pub")},
              {SetComm, QStringLiteral("trp")},
              {Group, QStringLiteral("Backbone")},
              {User2, QString()}}},
            {11,
             {{Type, 1}, {Ident, 31}, {User1, 5}},
             {{Name, QStringLiteral("edge2")},
              {Address, QStringLiteral("10.0.0.9.1161")},
              {Icon, QStringLiteral("switch.ico")},
              {GetComm, QStringLiteral("public")},
              {SetComm, QStringLiteral("traps")},
              {User2, QStringLiteral("agent-b")}}},
            {12,
             {{Type, 1}, {Ident, 32}},
             {{Name, QStringLiteral("printer")},
              {Address, QStringLiteral("0.0.0.0")},
              {Icon, QStringLiteral("router.ico")}}},
            {13,
             {{Type, 1}, {Ident, 2}, {User1, 1}},
             {{Name, QStringLiteral("labsw")},
              {Address, QStringLiteral("10.0.0.5")},
              {Icon, QStringLiteral("switch.ico")}}},
            {14,
             {{Type, 2}},
             {{Name, QStringLiteral("Backbone")}, {Address, QStringLiteral("10.0.0.0")}}},
        };
        map.labels = {{Ident, 2, QStringLiteral("Core ID")}};
        test::SampleSite site;
        QVERIFY(site.create(map));
        // Whatever the umask: the tool runs only from a folder that others cannot write.
        QVERIFY(QFile::setPermissions(site.snmpcDir(), QFileDevice::ReadOwner
                                                           | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
        // As the service start does: the tool copied into SNMPc's folder, found through win.ini.
        QVERIFY(copyProgram(test::programPath(QStringLiteral("Kelvo")),
                            site.snmpcDir() + QStringLiteral("/Kelvo")));
        EnvGuard env("WINDIR", site.windowsDir());
        GetSnmpcPath(f->ctx);
        QCOMPARE(f->state.SnmpcDir, site.snmpcDir());

        QVERIFY(ExportKelvo(*live));
        QVERIFY(QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
        QCOMPARE(errorEvents(), QStringList{});

        test::addSnmpTest(*f, db::tables::Poll_Single, QStringLiteral("ifUp"),
                          {{"Icon", "router*"}, {"Interval", 60}});
        test::addSnmpTest(*f, db::tables::Poll_Table, QStringLiteral("ifTable"),
                          {{"Icon", "*.ico"}, {"Interval", 300}});
        PollList list;
        CreatePollList(f->ctx, list);
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("PollList.txt"))),
                 (QStringList{
                     "2026-01-05 09:00:00", QLatin1String(PollListHeader),
                     pollRow("30-core1", "127.0.0.1", "pub", "trp", 60, 2, 1, "ifUp", true),
                     pollRow("30-core1", "127.0.0.1", "pub", "trp", 300, 2, 1, "ifTable", false),
                     pollRow("31-edge2", "10.0.0.9", "public", "traps", 300, 5, 1, "ifTable",
                             false)}));
        QCOMPARE(list.slot(3).Port, quint16(1161));
        QCOMPARE(int(f->state.PollListCount), 3);
        // The node whose record number is a label is left out, with one event.
        const QStringList events = errorEvents();
        QCOMPARE(events.size(), 1);
        QVERIFY2(events[0].startsWith(
                     QStringLiteral("[0] Problem reading this row: labsw;10.0.0.5;")),
                 qPrintable(events[0]));
        QVERIFY2(events[0].endsWith(QStringLiteral(
                     " - the record number is not a whole number (Module: CreatePollList)")),
                 qPrintable(events[0]));
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_nodelist)
#include "tst_srv_nodelist.moc"
