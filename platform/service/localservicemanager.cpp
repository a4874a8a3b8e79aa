/*
 * Runs services as detached processes and keeps their state in small files of one registry folder,
 * which several processes can share. Installing writes a registration; starting reads it, launches
 * the program and records its pid with its start time; later checks of the process compare that
 * record with /proc. Registry files are changed under one flock, while queries read without it,
 * which works because files are replaced by rename. Stopping locks twice with an unlocked wait
 * between, so its second part first checks that the pid record is still the one it signalled.
 */
#include "platform/service/localservicemanager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

// Bounds the wait for another holder of the lock; with a try every 10 ms that is about 1000 tries
// at most.
constexpr int kLockTimeoutMs = 10000;
constexpr int kPollMs = 10;

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

void sleepMs(int ms)
{
    // tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns.
    timespec req{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep puts the time left back into req, so a signal neither shortens the sleep nor
    // starts it over.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

QByteArray fsName(const QString &path)
{
    return QFile::encodeName(path);
}

// mkdir -p; returns 0 or errno.
int makeDirs(const QString &path)
{
    // With a trailing "/" left on, path() below would return the folder itself instead of its
    // parent.
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return 0;
    const QString parent = QFileInfo(clean).path();
    // The root is its own parent; this test ends the recursion there.
    if (parent != clean) {
        if (const int e = makeDirs(parent))
            return e;
    }
    // Another process may create the folder after the check above, so EEXIST counts as success.
    if (::mkdir(fsName(clean).constData(), 0755) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Writes through a temporary file and a rename; returns 0 or errno.
int writeFileAtomic(const QString &path, const QByteArray &data)
{
    // The temporary name is the same for every writer of a path, so callers hold the registry
    // lock. It lies in the target's folder because rename cannot cross file systems.
    const QByteArray tmp = fsName(path + QStringLiteral(".tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    qsizetype done = 0;
    int err = 0;
    while (done < data.size()) {
        // write may take only part of the data; the loop goes on from what was taken.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += n;
    }
    // close can report a write error that came late; an earlier error is kept because it is the
    // cause.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    // The rename swaps the file in one step, so a reader without the lock sees the old content or
    // the new, not half of it.
    if (err == 0 && ::rename(tmp.constData(), fsName(path).constData()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(tmp.constData());
    return err;
}

// Holds the registry's lock file for the life of the object.
class RegistryLock {
public:
    // An flock belongs to the open file, not to the process, so two of these objects exclude each
    // other even within one process. A method holding one must not call another that takes one: it
    // would wait out the timeout and fail.
    explicit RegistryLock(const QString &dir)
    {
        const QByteArray path = fsName(dir + QStringLiteral("/.lock"));
        // Without O_CLOEXEC a program launched under the lock would inherit the descriptor and
        // keep the registry locked while it runs.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_errno = errno;
            return;
        }
        QDeadlineTimer deadline(kLockTimeoutMs);
        // flock has no timeout of its own, so it is tried without blocking until the deadline.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_errno = errno;
                break;
            }
            if (deadline.hasExpired()) {
                m_errno = ETIMEDOUT;
                break;
            }
            sleepMs(kPollMs);
        }
        // An error here means the lock was not gained; the descriptor goes back to -1, which is
        // what held() tests.
        if (m_errno != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RegistryLock()
    {
        // Closing releases the lock. The file stays, since deleting it would let two processes
        // lock different files under the same name.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;

    bool held() const { return m_fd >= 0; }
    int error() const
    {
        return m_errno == ETIMEDOUT ? ServiceError::RequestTimeout : serviceErrorFromErrno(m_errno);
    }
    QString detail() const { return QStringLiteral("registry lock: ") + errnoText(m_errno); }

private:
    int m_fd = -1;
    int m_errno = 0;
};

// A pid alone can be reused by a later process; the start time tells the two apart.
struct PidRecord {
    qint64 pid = 0;
    quint64 startTime = 0; // 0: unknown
};

// Field 22 of /proc/<pid>/stat, or 0; `zombie` tells whether the process has ended.
quint64 readStartTime(qint64 pid, bool *exists, bool *zombie)
{
    *exists = false;
    *zombie = false;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The command name stands in parentheses and may itself hold spaces or ")", so counting starts
    // after the last one: "7 (a) b) S 1" leaves "S 1".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    *exists = true;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    if (!fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X"))
        *zombie = true;
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

bool processAlive(const PidRecord &r)
{
    // kill() takes zero and negative numbers as process groups, so they must not get that far.
    if (r.pid <= 0)
        return false;
    bool exists = false;
    bool zombie = false;
    const quint64 start = readStartTime(r.pid, &exists, &zombie);
    // EPERM also proves that the process exists, only that this user may not signal it.
    if (!exists) {
        // No /proc view of it: fall back to asking the kernel.
        return ::kill(pid_t(r.pid), 0) == 0 || errno == EPERM;
    }
    if (zombie)
        return false;
    // A start time unknown on either side leaves the pid alone to decide. Otherwise a record "4711
    // 900" does not match a process 4711 that started at 1500.
    return r.startTime == 0 || start == 0 || start == r.startTime;
}

std::optional<PidRecord> readPidFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "4711 900" gives two parts. A missing second part reads as 0, an unknown start time; an
    // empty file fails the pid conversion and gives no record.
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    PidRecord r;
    bool ok = false;
    r.pid = parts.value(0).toLongLong(&ok);
    if (!ok || r.pid <= 0)
        return std::nullopt;
    r.startTime = parts.value(1).toULongLong();
    return r;
}

} // namespace

LocalServiceManager::LocalServiceManager() : LocalServiceManager(Options{}) {}

LocalServiceManager::LocalServiceManager(Options options) : m_options(std::move(options))
{
    if (m_options.registryDir.isEmpty()) {
        m_options.registryDir = defaultServiceRegistryDir(QProcessEnvironment::systemEnvironment(),
                                                          ::geteuid() == 0);
    }
    // Made absolute once, so that a later change of the current folder does not move the registry.
    m_options.registryDir = QDir::cleanPath(QDir(m_options.registryDir).absolutePath());
}

// The name goes in as it stands, so callers validate it first; exitReason() relies on start()
// having done so before it stored the name.
QString LocalServiceManager::filePath(const QString &name, const char *suffix) const
{
    return m_options.registryDir + u'/' + name + QLatin1String(suffix);
}

int LocalServiceManager::install(const ServiceConfig &config)
{
    if (!isValidServiceName(config.name))
        return fail(ServiceError::InvalidName, config.name);
    // The registration is read back line by line, so a line break inside a value would damage it.
    if (!QDir::isAbsolutePath(config.program) || hasControlCharacters(config.program)
        || hasControlCharacters(config.displayName))
        return fail(ServiceError::InvalidName, config.program);
    // The lock file lies in this folder, so the folder must exist before the lock is taken.
    if (const int e = makeDirs(m_options.registryDir))
        return fail(serviceErrorFromErrno(e),
                    m_options.registryDir + QStringLiteral(": ") + errnoText(e));
    RegistryLock lock(m_options.registryDir);
    if (!lock.held())
        return fail(lock.error(), lock.detail());

    const QString entry = filePath(config.name, ".service");
    // Tested under the lock, so two installs of one name cannot both find it free.
    if (QFileInfo::exists(entry))
        return fail(ServiceError::Exists, config.name);
    const QString display = config.displayName.isEmpty() ? config.name : config.displayName;
    const QByteArray text = "Program=" + config.program.toUtf8()
                            + "\nDisplayName=" + display.toUtf8() + '\n';
    if (const int e = writeFileAtomic(entry, text))
        return fail(serviceErrorFromErrno(e), entry + QStringLiteral(": ") + errnoText(e));
    return succeed();
}

int LocalServiceManager::readConfig(const QString &name, ServiceConfig *config)
{
    if (!isValidServiceName(name))
        return fail(ServiceError::InvalidName, name);
    QFile f(filePath(name, ".service"));
    if (!f.open(QIODevice::ReadOnly)) {
        // A registration that exists but cannot be opened is reported as a matter of access, not
        // as an unknown service.
        if (!f.exists())
            return fail(ServiceError::DoesNotExist, name);
        return fail(ServiceError::AccessDenied, f.fileName());
    }
    ServiceConfig c;
    c.name = name;
    // Lines with other keys are skipped, and a repeated key takes its last value.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Program="))
            c.program = QString::fromUtf8(line.mid(8));
        else if (line.startsWith("DisplayName="))
            c.displayName = QString::fromUtf8(line.mid(12));
    }
    if (c.program.isEmpty())
        return fail(ServiceError::Failed, f.fileName() + QStringLiteral(": no program"));
    // A null config just asks whether the registration is readable, as query() does.
    if (config)
        *config = c;
    return succeed();
}

// Takes no lock, so start() and remove() can call it while they hold theirs.
qint64 LocalServiceManager::runningPid(const QString &name) const
{
    if (!isValidServiceName(name))
        return 0;
    const auto rec = readPidFile(filePath(name, ".pid"));
    return rec && processAlive(*rec) ? rec->pid : 0;
}

int LocalServiceManager::query(const QString &name, ServiceState *state)
{
    *state = ServiceState::Unknown;
    if (const int e = readConfig(name))
        return e;
    // The stop marker counts only beside a live process; one left behind by an ended program still
    // reads as stopped.
    if (runningPid(name) == 0)
        *state = ServiceState::Stopped;
    else if (QFileInfo::exists(filePath(name, ".stop")))
        *state = ServiceState::StopPending;
    else
        *state = ServiceState::Running;
    return succeed();
}

int LocalServiceManager::start(const QString &name)
{
    if (!isValidServiceName(name))
        return fail(ServiceError::InvalidName, name);
    // Tested before locking, so an unknown name gives DoesNotExist even when there is no registry
    // folder to hold a lock file.
    if (!QFileInfo::exists(filePath(name, ".service")))
        return fail(ServiceError::DoesNotExist, name);
    RegistryLock lock(m_options.registryDir);
    if (!lock.held())
        return fail(lock.error(), lock.detail());
    ServiceConfig config;
    // Read under the lock, because the registration may have been removed since the test above.
    if (const int e = readConfig(name, &config))
        return e;
    // Because the lock is held until the pid file is written, two starts at once cannot both
    // launch the program.
    if (runningPid(name) != 0)
        return fail(ServiceError::AlreadyRunning, name);
    // The pid file and the log go into the registry.
    if (::access(fsName(m_options.registryDir).constData(), W_OK) != 0)
        return fail(serviceErrorFromErrno(errno), m_options.registryDir);
    // Whatever is left of an earlier run is stale now.
    QFile::remove(filePath(name, ".pid"));
    // A marker left in place would make the new run read as "stop pending".
    QFile::remove(filePath(name, ".stop"));

    const QFileInfo program(config.program);
    if (!program.exists())
        return fail(ServiceError::FileNotFound, config.program);
    if (!program.isFile() || ::access(fsName(config.program).constData(), X_OK) != 0)
        return fail(ServiceError::AccessDenied, config.program);

    // Detached (own session, not our child), no arguments, our environment.
    QProcess p;
    p.setProgram(config.program);
    p.setArguments({});
    p.setWorkingDirectory(program.absolutePath());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(filePath(name, ".log"), QIODevice::Append);
    p.setStandardErrorFile(filePath(name, ".log"), QIODevice::Append);
    // Measured before the launch, so that even the program's first output lies after this mark; a
    // log that does not exist yet counts as 0.
    m_logStart.insert(name, QFileInfo(filePath(name, ".log")).size());
    qint64 pid = 0;
    if (!p.startDetached(&pid) || pid <= 0)
        return fail(ServiceError::Failed, config.program + QStringLiteral(": ") + p.errorString());

    bool exists = false;
    bool zombie = false;
    // If the program has already ended and left /proc, this is 0 and the pid alone identifies it
    // later.
    const quint64 startTime = readStartTime(pid, &exists, &zombie);
    const QByteArray rec = QByteArray::number(pid) + ' ' + QByteArray::number(startTime) + '\n';
    if (const int e = writeFileAtomic(filePath(name, ".pid"), rec)) {
        // A process we could not record could never be stopped through us.
        ::kill(pid_t(pid), SIGKILL);
        return fail(serviceErrorFromErrno(e),
                    filePath(name, ".pid") + QStringLiteral(": ") + errnoText(e));
    }
    return succeed();
}

QString LocalServiceManager::exitReason(const QString &name)
{
    // The marks live in this object only, so a service started through another one has no reason
    // to report.
    const auto start = m_logStart.constFind(name);
    if (start == m_logStart.cend())
        return QString();
    QFile log(filePath(name, ".log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    // What the program wrote since; a log cut meanwhile is read from its beginning. Its last
    // 64 KiB hold its last line.
    qint64 from = *start <= log.size() ? *start : 0;
    // With a mark of 100 and a log of 200000 bytes, reading starts at 134464. For a log under 64
    // KiB the difference is negative and the mark wins.
    from = std::max(from, log.size() - 64 * 1024);
    if (!log.seek(from))
        return QString();
    return lastLineOf(log.readAll());
}

int LocalServiceManager::stop(const QString &name)
{
    if (!isValidServiceName(name))
        return fail(ServiceError::InvalidName, name);
    if (!QFileInfo::exists(filePath(name, ".service")))
        return fail(ServiceError::DoesNotExist, name);

    // Kept outside the locked block, since both the wait and the final comparison need the process
    // that was signalled.
    PidRecord rec;
    {
        RegistryLock lock(m_options.registryDir);
        if (!lock.held())
            return fail(lock.error(), lock.detail());
        const auto r = readPidFile(filePath(name, ".pid"));
        if (!r || !processAlive(*r)) {
            // Nothing runs, so leftovers of an ended run are cleared before the caller is told so.
            QFile::remove(filePath(name, ".pid"));
            QFile::remove(filePath(name, ".stop"));
            return fail(ServiceError::NotActive, name);
        }
        rec = *r;
        // The marker first, so that a query meanwhile reads "stop pending".
        if (const int e = writeFileAtomic(filePath(name, ".stop"), QByteArray()))
            return fail(serviceErrorFromErrno(e),
                        filePath(name, ".stop") + QStringLiteral(": ") + errnoText(e));
        if (::kill(pid_t(rec.pid), SIGTERM) != 0) {
            const int e = errno;
            // No stop is under way after a failed signal, so the marker must not stay.
            QFile::remove(filePath(name, ".stop"));
            // ESRCH means the program ended between the check and the signal, which is treated
            // like a service that was not running.
            if (e != ESRCH)
                return fail(serviceErrorFromErrno(e),
                            QStringLiteral("pid %1: ").arg(rec.pid) + errnoText(e));
            QFile::remove(filePath(name, ".pid"));
            return fail(ServiceError::NotActive, name);
        }
    }

    // The lock is not held while the program winds down, so others can still query.
    QDeadlineTimer deadline(m_options.stopTimeoutMs);
    while (processAlive(rec) && !deadline.hasExpired())
        sleepMs(kPollMs);
    // The program is not killed. Its pid file and marker stay, so query() keeps reading "stop
    // pending" until it ends.
    if (processAlive(rec))
        return fail(ServiceError::RequestTimeout, QStringLiteral("pid %1 still runs").arg(rec.pid));

    RegistryLock lock(m_options.registryDir);
    // The program is already gone, so failing to get the lock does not fail the stop; start()
    // clears such leftovers.
    if (lock.held()) {
        const auto now = readPidFile(filePath(name, ".pid"));
        // Another process may have started the service again during the wait; its new pid file
        // must survive.
        if (now && now->pid == rec.pid && now->startTime == rec.startTime) {
            QFile::remove(filePath(name, ".pid"));
            QFile::remove(filePath(name, ".stop"));
        }
    }
    return succeed();
}

int LocalServiceManager::remove(const QString &name)
{
    if (!isValidServiceName(name))
        return fail(ServiceError::InvalidName, name);
    if (!QFileInfo::exists(filePath(name, ".service")))
        return fail(ServiceError::DoesNotExist, name);
    // Called before this method takes the lock, because stop() takes it itself.
    stop(name); // its outcome does not decide the removal

    RegistryLock lock(m_options.registryDir);
    if (!lock.held())
        return fail(lock.error(), lock.detail());
    const QByteArray entry = fsName(filePath(name, ".service"));
    if (::unlink(entry.constData()) != 0) {
        const int e = errno;
        // Another process may have removed the registration since the test above.
        if (e == ENOENT)
            return fail(ServiceError::DoesNotExist, name);
        return fail(serviceErrorFromErrno(e),
                    filePath(name, ".service") + QStringLiteral(": ") + errnoText(e));
    }
    // A program that outlived the stop keeps its pid file, so runningPid() still finds it and a
    // new registration of the same name cannot start a second copy beside it.
    if (runningPid(name) == 0) {
        QFile::remove(filePath(name, ".pid"));
        QFile::remove(filePath(name, ".stop"));
    }
    return succeed();
}

} // namespace tavrel
