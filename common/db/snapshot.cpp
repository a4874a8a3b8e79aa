#include "common/db/snapshot.h"

#include "common/db/connection.h"
#include "common/fileerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tavrel::db {

namespace {

// Flushes a file or a folder to the disk; errno is kept on failure.
bool syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

} // namespace

void copyDatabaseSnapshot(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        throw Error(53, QStringLiteral("File not found: ") + source);
    const QFileInfo targetInfo(target);
    // An empty file of our own that SQLite fills; it is removed again unless renamed.
    QTemporaryFile tmp(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                       + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw pathFileAccessError(tmp.fileTemplate(), tmp.errorString());
    tmp.close();
    const QString tmpPath = tmp.fileName();
    {
        Connection conn(source, Connection::Mode::ReadOnly);
        conn.exec(QStringLiteral("VACUUM INTO ?"), {tmpPath});
    }
    // The copies hold the communities: owner and group only.
    QFile::setPermissions(tmpPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ReadGroup);
    // On the disk before it takes the old copy's name: a power loss just after the rename must
    // not leave a torn copy where a good one was.
    if (!syncToDisk(tmpPath))
        throw pathFileAccessError(tmpPath, QString::fromLocal8Bit(std::strerror(errno)));
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target).constData())
        != 0) {
        throw pathFileAccessError(target, QString::fromLocal8Bit(std::strerror(errno)));
    }
    tmp.setAutoRemove(false);
    // The new name itself is kept by the folder; a copy in place is not undone when that fails.
    syncToDisk(targetInfo.absolutePath());
}

} // namespace tavrel::db
