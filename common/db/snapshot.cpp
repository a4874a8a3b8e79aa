#include "common/db/snapshot.h"

#include "common/db/connection.h"
#include "common/fileerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrel::db {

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
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target).constData())
        != 0) {
        throw pathFileAccessError(target, QString::fromLocal8Bit(std::strerror(errno)));
    }
    tmp.setAutoRemove(false);
}

} // namespace tavrel::db
