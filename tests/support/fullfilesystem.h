#pragma once
// A small filesystem that runs full, for the tests of what the service does on a full disk.
//
// Where the test may mount (root with CAP_SYS_ADMIN, as on a CI machine), the folder is a tmpfs
// of its own, mounted in a mount namespace private to the test's thread, and fill() takes every
// free block with a filler file: writes then fail with ENOSPC as on a real disk. Elsewhere the
// full disk is injected: fill() makes every write() to a regular file under the folder fail with
// ENOSPC, through a write() of this test program that stands in front of the C library's.
// TAVREL_TEST_FULL_FS=inject forces the injected kind.
//
// Both kinds fail the first write into a new or empty file, so a test that writes only new
// files, or files it emptied, sees the same in both. Header-only: include it in one source file
// of a test program.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {

namespace fullfs_detail {

using WriteFn = ssize_t (*)(int, const void *, size_t);

// Looked up before any test runs: the stand-in may be called from a signal handler.
inline WriteFn realWrite()
{
    static const WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}
[[maybe_unused]] static const WriteFn initRealWrite = realWrite();

// The folder whose files cannot grow (a NUL-ended path with a trailing "/"), while `active`.
inline std::atomic<bool> active{false};
inline char folder[PATH_MAX];
inline size_t folderLength = 0;

// Whether `fd` is a regular file under the full folder. Only calls that a signal handler may make.
inline bool isFull(int fd)
{
    if (!active.load(std::memory_order_acquire))
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64];
    char target[PATH_MAX];
    std::strcpy(link, "/proc/self/fd/");
    char digits[16];
    int n = 0;
    for (unsigned v = unsigned(fd); n == 0 || v > 0; v /= 10)
        digits[n++] = char('0' + v % 10);
    size_t at = std::strlen(link);
    while (n > 0)
        link[at++] = digits[--n];
    link[at] = '\0';
    const ssize_t len = ::readlink(link, target, sizeof target - 1);
    return len > 0 && size_t(len) >= folderLength && std::memcmp(target, folder, folderLength) == 0;
}

} // namespace fullfs_detail

class FullFileSystem {
public:
    enum class Kind { Tmpfs, Injected };

    // A fresh folder with room for about `bytes` (tmpfs) before fill().
    explicit FullFileSystem(qint64 bytes = 1 << 20)
    {
        m_kind = qgetenv("TAVREL_TEST_FULL_FS") != "inject" && mountTmpfs(bytes) ? Kind::Tmpfs
                                                                                 : Kind::Injected;
    }
    ~FullFileSystem()
    {
        release();
        if (m_kind == Kind::Tmpfs) {
            // The files go with the mount; the empty folder goes with m_dir.
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    Kind kind() const { return m_kind; }
    const char *kindName() const { return m_kind == Kind::Tmpfs ? "tmpfs" : "injected"; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free block: from now on a write that needs a new block fails with ENOSPC.
    bool fill()
    {
        if (m_kind == Kind::Injected) {
            const QByteArray dir = QFile::encodeName(QDir(m_dir.path()).canonicalPath()) + '/';
            if (dir.size() >= PATH_MAX)
                return false;
            std::memcpy(fullfs_detail::folder, dir.constData(), size_t(dir.size()) + 1);
            fullfs_detail::folderLength = size_t(dir.size());
            fullfs_detail::active.store(true, std::memory_order_release);
            return true;
        }
        const QByteArray filler = QFile::encodeName(m_dir.filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char block[65536] = {};
        // Whole blocks first, then single bytes into the last page.
        for (size_t chunk : {sizeof block, size_t(1)}) {
            for (;;) {
                const ssize_t n = fullfs_detail::realWrite()(fd, block, chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
            }
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

    // Gives the space back.
    void release()
    {
        if (m_kind == Kind::Injected)
            fullfs_detail::active.store(false, std::memory_order_release);
        else
            QFile::remove(m_dir.filePath(QStringLiteral(".filler")));
    }

private:
    bool mountTmpfs(qint64 bytes)
    {
        // Once per thread: mounts made from here on are seen by this thread (and the threads it
        // starts) only, and go away with the process.
        static thread_local bool privateNamespace =
            ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!privateNamespace || !m_dir.isValid())
            return false;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        return ::mount("tavrel-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_NOSUID | MS_NODEV, options.constData())
               == 0;
    }

    QTemporaryDir m_dir;
    Kind m_kind = Kind::Injected;
};

} // namespace tavrel::test

// The C library's write(), unless the fd is a file under a full injected folder.
extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    if (tavrel::test::fullfs_detail::isFull(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return tavrel::test::fullfs_detail::realWrite()(fd, buf, count);
}
