/*
 * Finds out whether a program is running by walking /proc, taking a path for each process and
 * comparing its end with the wanted names. walkProcesses() owns the directory handle and stops at
 * the first path its visitor accepts; both TaskExist() overloads supply such a visitor. The
 * tracing overload gathers its lines in memory, writes them after the walk and lets errors reach
 * the caller, while the other turns a tavrel::Error into false.
 */
#include "common/taskexist.h"

#include "common/dateformat.h"
#include "common/fileerror.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tavrel {

namespace {

// Tells process entries, which are named by their id, from others in /proc such as "self" or
// "meminfo".
bool allDigits(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return false;
    }
    return true;
}

// The executable path of one process, empty when nothing can be read (a kernel thread, a
// process that ended meanwhile).
QString processPath(int procFd, const char *pid)
{
    char buf[PATH_MAX + 1];
    const std::string exe = std::string(pid) + "/exe";
    const ssize_t n = ::readlinkat(procFd, exe.c_str(), buf, PATH_MAX);
    // readlinkat() writes no terminating zero, so the length must come from its result.
    if (n > 0)
        return QFile::decodeName(QByteArray(buf, n));

    const std::string cmdline = std::string(pid) + "/cmdline";
    const int fd = ::openat(procFd, cmdline.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t m = ::read(fd, buf, PATH_MAX);
    ::close(fd);
    if (m <= 0)
        return {};
    // Zero bytes separate the arguments, so strnlen() ends at the first one; the bound m covers a
    // read that holds none.
    return QFile::decodeName(QByteArray(buf, qsizetype(::strnlen(buf, size_t(m)))));
}

// Walks the running processes in the order of their ids until `visit` returns true.
template<typename Visit>
bool walkProcesses(Visit visit)
{
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        throw fileError(errno);
    // On success the stream takes over procFd: closedir() closes it, and processPath() can use it
    // until then.
    DIR *dir = ::fdopendir(procFd);
    if (!dir) {
        // Saved first, because close() may change errno.
        const int err = errno;
        ::close(procFd);
        throw fileError(err);
    }
    bool found = false;
    while (const dirent *e = ::readdir(dir)) {
        if (!allDigits(e->d_name))
            continue;
        const QString path = processPath(procFd, e->d_name);
        if (path.isEmpty())
            continue;
        if (visit(path)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool taskPathMatches(const QString &path, const QString &name)
{
    static const QString deleted = QStringLiteral(" (deleted)");
    QStringView p(path);
    // Linux adds this suffix to the link text once the running executable has been unlinked. Only
    // the view is shortened, so a trace still shows the path as read.
    if (p.endsWith(deleted))
        p.chop(deleted.size());
    return p.endsWith(name, Qt::CaseInsensitive);
}

bool TaskExist(const QString &name1, const QString &name2, const QString &traceFile,
               const Clock *clock)
{
    const bool trace = !traceFile.isEmpty();
    SystemClock systemClock;
    if (!clock)
        clock = &systemClock;
    // Removed before the walk, so a walk that throws leaves no earlier list to be taken for the
    // new one.
    if (trace)
        QFile::remove(traceFile);

    QByteArray lines;
    const bool found = walkProcesses([&](const QString &path) {
        // Recorded before the names are compared, which makes the matching process the last line.
        if (trace) {
            lines += formatTimeOfDay(clock->now().time()).toUtf8();
            lines += '\t';
            lines += path.toUtf8();
            lines += "\r\n";
        }
        return taskPathMatches(path, name1) || taskPathMatches(path, name2);
    });

    if (trace) {
        // QSaveFile writes to a temporary file and renames it in commit(), so a failed write
        // leaves no partial list under the final name.
        QSaveFile out(traceFile);
        if (!out.open(QIODevice::WriteOnly))
            throw pathFileAccessError();
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                           | QFileDevice::ReadGroup);
        // The flush is checked too: commit() would take a file whose buffered write failed.
        if (out.write(lines) != lines.size() || !out.flush() || !out.commit())
            throw pathFileAccessError();
    }
    return found;
}

bool TaskExist(const QString &name)
{
    try {
        return walkProcesses([&](const QString &path) { return taskPathMatches(path, name); });
    } catch (const Error &) {
        return false;
    }
}

} // namespace tavrel
