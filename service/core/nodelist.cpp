#include "service/core/nodelist.h"

#include "service/core/splitters.h"
#include "service/core/textfiles.h"

#include "common/fileerror.h"
#include "common/linereader.h"
#include "common/taskexist.h"
#include "platform/mapdb/snmpcfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace tavrel::srv {

namespace {

const QString KelvoRunningText = QStringLiteral("Kelvo is running.");
const QString SnmpcNotRunningText = QStringLiteral("SNMPc is not running.");

// Reaps the killed export tools that had not ended when their kill stopped waiting.
void reapKilledTools(SrvState &s)
{
    s.KilledToolsNotReaped.removeIf([](qint64 pid) {
        // Reaped now, or not a child of ours any more.
        return ::waitpid(pid_t(pid), nullptr, WNOHANG) != 0;
    });
}

// The export tool as a child process: started with an argument vector, never through a shell,
// and never left running when the export ends early.
class ExportChild {
public:
    explicit ExportChild(ServiceContext &ctx) : m_ctx(ctx) {}
    ExportChild(const ExportChild &) = delete;
    ExportChild &operator=(const ExportChild &) = delete;
    ~ExportChild()
    {
        if (m_pid <= 0 || m_reaped)
            return;
        // This may run while a stop unwinds the tick: the wait must not throw again.
        try {
            KillProcess(m_ctx, m_pid, KillWait::ThroughStop);
        } catch (...) {
        }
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
        const bool killed = KillProcess(m_ctx, m_pid);
        m_reaped = true; // or left to a later reap
        return killed;
    }

private:
    ServiceContext &m_ctx;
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

void forEachNodeFileLine(const QString &path,
                         const std::function<void(const QString &line, bool tooLong)> &line)
{
    QFile file;
    openRegularFile(path, file);
    LineReader reader(file, NodeRowMaxBytes, LineReader::Ends::AnyOfCrLf);
    QByteArray bytes;
    while (reader.next(&bytes))
        line(QString::fromUtf8(bytes), reader.lastLineCut());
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
            forEachNodeFileLine(source, [&](const QString &line, bool tooLong) {
                if (line.size() < 6 || line.startsWith(QLatin1Char('#')))
                    return;
                QStringList c;
                bool ok = false;
                if (!tooLong)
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
                    return;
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
            });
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

bool KillProcess(ServiceContext &ctx, pid_t pid, KillWait wait)
{
    reapKilledTools(ctx.state);
    // A pid of 0 or below would name a process group, or every process.
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r != 0)
        return false; // ended already (now reaped), or not a child of ours
    if (::kill(pid, SIGKILL) != 0)
        return false;
    // Kept until reaped: a stop may end the wait below.
    QList<qint64> &left = ctx.state.KilledToolsNotReaped;
    left.append(pid);
    for (int waited = 0; waited < 5000; waited += 10) {
        if (wait == KillWait::ThroughStop)
            ctx.sleepThroughStop(10);
        else
            ctx.sleepWithEvents(10);
        if (::waitpid(pid, &status, WNOHANG) != 0) {
            left.removeAll(pid);
            break;
        }
    }
    return true;
}

QString exportFolderFault(const QString &dir, const struct stat *st, int err, uid_t euid)
{
    if (!QDir::isAbsolutePath(dir) || dir.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QStringLiteral("not an absolute path");
    if (!st)
        return err == ENOENT || err == ENOTDIR
                   ? QStringLiteral("no such folder")
                   : QStringLiteral("cannot be examined: ") + QString::fromLocal8Bit(strerror(err));
    // A link could be turned to another folder by whoever may write the folder it lies in.
    if (S_ISLNK(st->st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st->st_mode))
        return QStringLiteral("not a folder");
    if (st->st_uid != 0 && st->st_uid != euid)
        return QStringLiteral("owned by another user");
    if (st->st_mode & S_IWOTH)
        return QStringLiteral("writable by others");
    if (st->st_mode & S_IWGRP)
        return QStringLiteral("writable by its group");
    return QString();
}

QString exportFolderFault(const QString &dir)
{
    // The clean form drops a trailing "/" or "/.", which would make lstat() follow a link.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dir));
    struct stat st {};
    const bool found = ::lstat(path.constData(), &st) == 0;
    return exportFolderFault(dir, found ? &st : nullptr, found ? 0 : errno, ::geteuid());
}

Error unsafeExportFolderError(const QString &dir, const QString &fault)
{
    return pathFileAccessError(dir, fault + QStringLiteral("; not a safe folder for Kelvo"));
}

bool ExportKelvo(ServiceContext &ctx, const NodeImportOptions &options)
{
    const QString module = QStringLiteral("ExportKelvo");
    reapKilledTools(ctx.state);
    ExportChild child(ctx);
    try {
        const QString appTmp = ctx.appFile(QLatin1String(NodeExportFile));
        removeIfExists(appTmp);
        // A blank folder (the stored column's "no folder") would name the current folder.
        const QString snmpcDir = ctx.state.SnmpcDir.trimmed().isEmpty() ? QString()
                                                                        : ctx.state.SnmpcDir;
        if (!snmpcDir.isEmpty()) {
            // The tool runs with the service's rights: from a folder others may change, it
            // would run what they put there. The folder may have changed since the start's copy.
            const QString fault = exportFolderFault(snmpcDir);
            if (!fault.isEmpty()) {
                const Error e = unsafeExportFolderError(snmpcDir, fault);
                // Once while it stays the status: the rebuild tries again every tick.
                if (ctx.state.StatusText != ctx.errorStatus(e.description()))
                    ctx.errorReport(e, module);
                return false;
            }
        }
        // An empty folder would point the tool and the clean-up at the root folder.
        const QString snmpcTmp = snmpcDir.isEmpty()
                                     ? QString()
                                     : snmpcDir + QLatin1Char('/') + QLatin1String(NodeExportFile);
        const bool snmpcTmpIsAppTmp = !snmpcTmp.isEmpty()
                                      && QFileInfo(snmpcDir).absoluteFilePath()
                                             == QFileInfo(ctx.state.AppPath).absoluteFilePath();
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
