#include "service/core/nodelist.h"

#include "service/core/splitters.h"
#include "service/core/textfiles.h"

#include "common/taskexist.h"
#include "platform/mapdb/snmpcfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace tavrel::srv {

namespace {

const QString KelvoRunningText = QStringLiteral("Kelvo is running.");
const QString SnmpcNotRunningText = QStringLiteral("SNMPc is not running.");

void plainSleepMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The export tool as a child process: started with an argument vector, never through a shell,
// and never left running when the export ends early.
class ExportChild {
public:
    ExportChild() = default;
    ExportChild(const ExportChild &) = delete;
    ExportChild &operator=(const ExportChild &) = delete;
    ~ExportChild()
    {
        if (m_pid > 0 && !m_reaped)
            KillProcess(m_pid);
    }

    pid_t pid() const { return m_pid; }

    // Starts `program` with `arguments` in `workDir`, with no terminal and default signals.
    bool start(const QString &program, const QStringList &arguments, const QString &workDir)
    {
        if (program.isEmpty())
            return false;
        const QByteArray path = QFile::encodeName(QFileInfo(program).absoluteFilePath());
        const QByteArray dir = QFile::encodeName(workDir);
        std::vector<QByteArray> words{path};
        for (const QString &a : arguments)
            words.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The service blocks or catches its control signals; the tool must not inherit that.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0)
            return false;
        m_pid = pid;
        return true;
    }

    // Whether the process has ended, without waiting.
    bool hasEnded()
    {
        if (m_pid <= 0 || m_reaped)
            return true;
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno == ECHILD))
            m_reaped = true;
        return m_reaped;
    }

    bool kill()
    {
        if (m_pid <= 0 || m_reaped)
            return false;
        const bool killed = KillProcess(m_pid);
        m_reaped = true;
        return killed;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

} // namespace

QStringList exportToolArguments()
{
    return QStringLiteral("Kelvo.tmp comma name address status icon ident group setcomm getcomm "
                          "user1 user2")
        .split(QLatin1Char(' '));
}

bool TaskExist(ServiceContext &ctx, const QString &name1, const QString &name2)
{
    bool found = false;
    trapErrors(ctx, QStringLiteral("modProcEnum_TaskExist"), [&] {
        const QString trace = ctx.state.GenSettings.DebugMode
                                  ? ctx.debugFile(QStringLiteral("Task.txt"))
                                  : QString();
        found = tavrel::TaskExist(name1, name2, trace, &ctx.clock);
    });
    return found;
}

QString GetTheWindowsDirectory()
{
    return mapdb::windowsDirectory();
}

void GetSnmpcPath(ServiceContext &ctx)
{
    try {
        const QString dir = mapdb::snmpcDirFromWinIni(GetTheWindowsDirectory()
                                                      + QStringLiteral("/win.ini"));
        if (!dir.isEmpty())
            ctx.state.SnmpcDir = dir;
        QString &s = ctx.state.SnmpcDir;
        if (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'))))
            s.chop(1);
    } catch (const Error &e) {
        ctx.errorEvent(e, QStringLiteral("GetSnmpcPath"));
    }
}

bool CreateKelvoTmp(ServiceContext &ctx)
{
    const QString module = QStringLiteral("CreateKelvoTmp");
    try {
        const QString target = ctx.appFile(QLatin1String(NodeExportFile));
        // An old node file must not stand in for this one if the hand-made list cannot be read.
        removeIfExists(target);
        QStringList out{QLatin1String(KelvoTmpHeader)};
        BadRowEvents badRows;
        const QString source = ctx.appFile(QLatin1String(NodeSourceFile));
        if (QFileInfo::exists(source)) {
            const QStringList lines = readTextLines(source);
            for (const QString &line : lines) {
                if (line.size() < 6 || line.startsWith(QLatin1Char('#')))
                    continue;
                QStringList c;
                bool ok = false;
                SplitUpRow_Kelvo(line, 7, c, ok);
                qint64 number = 0;
                // Only this list carries real retry counts, so both numbers are checked here.
                if (ok)
                    ok = wholeNumber(c[5], -32768, 32767, number) == NumberCheck::Ok
                         && wholeNumber(c[6], -32768, 32767, number) == NumberCheck::Ok;
                if (!ok) {
                    // The event goes to the system log: the communities are not shown.
                    const QString text = QStringLiteral("Problem reading this row: ")
                                         + rowForLog(line, 7, 3, 4);
                    if (badRows.show()) {
                        ctx.errorEventText(text, true);
                    } else {
                        countError(ctx.state);
                        ctx.setErrorStatus(text);
                    }
                    continue;
                }
                out << QStringList{c[0],
                                   c[1],
                                   QStringLiteral("6"),
                                   c[2],
                                   QStringLiteral("30"),
                                   c[3],
                                   c[4],
                                   QStringLiteral("000=Unknown"),
                                   c[5],
                                   c[6]}
                           .join(QLatin1Char(';'));
            }
            const QString rest = badRows.restText();
            if (!rest.isEmpty())
                ctx.errorEventText(rest, false);
        }
        replaceFile(target, crlfLines(out));
        return true;
    } catch (const Error &e) {
        ctx.errorEvent(e, module);
    }
    return false;
}

bool KillProcess(pid_t pid)
{
    // A pid of 0 or below would name a process group, or every process.
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r != 0)
        return false; // ended already (now reaped), or not a child of ours
    if (::kill(pid, SIGKILL) != 0)
        return false;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) != 0)
            break;
        plainSleepMs(10);
    }
    return true;
}

bool ExportKelvo(ServiceContext &ctx, const NodeImportOptions &options)
{
    const QString module = QStringLiteral("ExportKelvo");
    ExportChild child;
    try {
        const QString appTmp = ctx.appFile(QLatin1String(NodeExportFile));
        const QString snmpcDir = ctx.state.SnmpcDir;
        // An empty folder would point the tool and the clean-up at the root folder.
        const QString snmpcTmp = snmpcDir.isEmpty()
                                     ? QString()
                                     : snmpcDir + QLatin1Char('/') + QLatin1String(NodeExportFile);
        const bool snmpcTmpIsAppTmp = !snmpcTmp.isEmpty()
                                      && QFileInfo(snmpcDir).absoluteFilePath()
                                             == QFileInfo(ctx.state.AppPath).absoluteFilePath();
        removeIfExists(appTmp);
        if (!snmpcTmp.isEmpty())
            removeIfExists(snmpcTmp);
        ctx.sleepWithEvents(100);

        QString program = options.exportProgram;
        if (program.isEmpty() && !snmpcDir.isEmpty())
            program = snmpcDir + QLatin1Char('/') + QLatin1String(ExportToolName);
        if (!child.start(program, exportToolArguments(), ctx.state.AppPath)) {
            ctx.errorEvent(0, QStringLiteral("Error running Kelvo."), module);
            ctx.sleepWithEvents(100);
        } else {
            bool ended = false;
            for (int passes = 1;; ++passes) {
                ctx.sleepWithEvents(1000);
                if (passes > options.exportLimitSeconds)
                    break;
                if (child.hasEnded()) {
                    ended = true;
                    break;
                }
            }
            if (ended) {
                for (int elapsed = 500;; elapsed += 500) {
                    ctx.sleepWithEvents(500);
                    bool found = QFileInfo::exists(appTmp);
                    if (!snmpcTmp.isEmpty() && !snmpcTmpIsAppTmp && QFileInfo::exists(snmpcTmp)) {
                        copyFileReplacing(snmpcTmp, appTmp);
                        found = true;
                    }
                    if (found)
                        return true;
                    if (elapsed > 3000)
                        return false;
                }
            }
        }
        if (child.kill())
            ctx.errorEvent(0, QStringLiteral("Kelvo killed."), module);
        else
            ctx.errorEvent(0, QStringLiteral("Error when trying to kill Kelvo."), module);
    } catch (const Error &e) {
        ctx.errorEvent(e, module);
    } catch (const std::exception &e) {
        ctx.errorEvent(-1, QString::fromLocal8Bit(e.what()), module);
    }
    return false;
}

void SnmpcSync(ServiceContext &ctx, const NodeImportOptions &options)
{
    const QString module = QStringLiteral("SnmpcSync");
    const auto taskExist = [&](const QString &a, const QString &b) {
        return options.taskExist ? options.taskExist(a, b) : TaskExist(ctx, a, b);
    };
    SrvState &s = ctx.state;
    try {
        const QString tool = QLatin1String(ExportToolName);
        if (taskExist(tool, tool)) {
            s.NodeFileReady = false;
            if (s.StatusText == KelvoRunningText)
                return;
            ctx.errorEvent(0, KelvoRunningText, module);
            countError(s);
            s.StatusText = KelvoRunningText;
            return;
        }
        if (s.StatusText == KelvoRunningText) {
            s.ErrorCount = 0;
            s.StatusText = QLatin1String(RunningText);
        }
        if (taskExist(QStringLiteral("snmpc32.exe"), QStringLiteral("crserv.exe"))) {
            if (s.StatusText == SnmpcNotRunningText) {
                s.ErrorCount = 0;
                s.StatusText = QLatin1String(RunningText);
            }
            s.NodeFileReady = ExportKelvo(ctx, options);
            return;
        }
        s.NodeFileReady = false;
        if (s.StatusText == SnmpcNotRunningText)
            return;
        ctx.errorEvent(0, SnmpcNotRunningText, module);
        countError(s);
        s.StatusText = SnmpcNotRunningText;
    } catch (const Error &e) {
        ctx.errorEvent(e, module);
    }
}

} // namespace tavrel::srv
