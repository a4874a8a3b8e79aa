/*
 * Guards against a second running instance with a non-blocking flock, where the open descriptor in
 * m_fd is the lock itself.
 */
#include "platform/service/singleinstance.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrel {

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Result SingleInstance::acquire(const QString &folder, const QString &programName)
{
    // An flock belongs to the open file, so a lock still held here would make a second open of the
    // same path report Running.
    release();
    m_error.clear();
    m_path = folder + u'/' + programName + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        // A lock file made by another user: reading is enough to lock it.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        m_error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first because close() may change errno.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Result::Running;
        m_error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e));
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

// Closing drops the lock but leaves the file: deleting it would let two processes lock different
// files under one name.
void SingleInstance::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace tavrel
