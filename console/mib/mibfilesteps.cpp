#include "console/mib/mibfilesteps.h"

#include "common/db/connection.h"
#include "common/db/errors.h"
#include "common/error.h"
#include "common/fileerror.h"
#include "common/mibdb/mibdb.h"
#include "common/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>

namespace tavrel::console {

namespace {

// A journal left beside the database belongs to the file being replaced; on the new file it
// would be played back as if it were its own.
void removeJournal(const QString &database)
{
    QFile::remove(database + QStringLiteral("-journal"));
}

// The database passes SQLite's own check.
void requireIntact(db::Connection &c)
{
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        db::throwSqlError(q.lastError(), c.path(), QStringLiteral("check the database"));
    const QString result = q.value(0).toString();
    if (result != QLatin1String("ok"))
        throw Error(db::err::Failed,
                    QStringLiteral("The database '%1' is damaged: %2").arg(c.path(), result));
}

void checkDatabase(const QString &path)
{
    db::Connection c(path, db::Connection::Mode::ReadOnly, db::Connection::Journal::AsStored);
    requireIntact(c);
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const Error e = fileError(errno);
        throw Error(e.number(), e.description() + QStringLiteral(": ") + to);
    }
}

} // namespace

MibFileSteps::MibFileSteps(QString appPath) : m_appPath(std::move(appPath)) {}

QString MibFileSteps::databasePath() const
{
    return m_appPath + QLatin1Char('/') + QLatin1String(mibdb::DatabaseFileName);
}

QString MibFileSteps::backupPath() const
{
    return m_appPath + QLatin1Char('/') + QLatin1String(mibdb::BackupFileName);
}

QString MibFileSteps::compactPath() const
{
    return m_appPath + QLatin1Char('/') + QLatin1String(mibdb::CompactFileName);
}

bool MibFileSteps::backupExists() const
{
    return QFileInfo(backupPath()).isFile();
}

void MibFileSteps::backup()
{
    const QString db = databasePath();
    // A writable open rolls back what an interrupted write left in a journal, so that the
    // bytes on disk are the whole database.
    {
        db::Connection c(db, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
        requireIntact(c);
    }
    try {
        replaceFile(backupPath(), readWholeFile(db), QFile::permissions(db));
        checkDatabase(backupPath());
    } catch (...) {
        QFile::remove(backupPath());
        throw;
    }
}

void MibFileSteps::compact()
{
    const QString db = databasePath();
    const QString target = compactPath();
    QFile::remove(target); // VACUUM INTO writes only a file that does not exist
    try {
        {
            db::Connection c(db, db::Connection::Mode::ReadWrite,
                             db::Connection::Journal::AsStored);
            c.exec(QStringLiteral("VACUUM INTO ?"), {target});
        }
        checkDatabase(target);
        QFile::setPermissions(target, QFile::permissions(db));
        removeJournal(db);
        renameOver(target, db);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

void MibFileSteps::restore()
{
    if (!backupExists())
        throw Error(kFileNotFoundError, QStringLiteral("File not found: ") + backupPath());
    removeJournal(databasePath());
    renameOver(backupPath(), databasePath());
}

void MibFileSteps::removeBackup()
{
    QFile::remove(backupPath());
}

} // namespace tavrel::console
