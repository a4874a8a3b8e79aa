/*
 * Builds a database in a temporary file beside the target and moves it into place once it is
 * complete, so no half-built file appears under the target's name. buildDatabaseFile does the file
 * work and hands the open Connection to a callback; createDatabase passes one that creates the
 * tables and then adds the shipped rows. When a step fails after the temporary file exists, that
 * file and its companions are removed and the exception goes on to the caller.
 */
#include "common/db/create.h"

#include "common/db/connection.h"
#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::db {

namespace {

// Octal: the owner reads and writes, the group reads, others have no access.
constexpr mode_t DatabaseMode = 0640;

QString systemError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

QString randomCommunity()
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    // sizeof counts the terminating NUL as well: 63 - 1 = 62 characters, and bounded() excludes
    // its limit, so the index runs from 0 to 61. system() draws from the operating system's random
    // source.
    for (int i = 0; i < 20; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return s;
}

void createSchema(Connection &db)
{
    for (const TableDef &t : schemaTables())
        db.exec(createTableSql(t));
}

// The tables have to exist already, because insertRow looks up their columns in the file.
void insertShippedRows(Connection &db, const QString &setCommunity)
{
    for (const ShippedTable &t : shippedRows(setCommunity)) {
        for (const ColumnValues &row : t.rows)
            db.insertRow(t.table, row);
    }
}

void buildDatabaseFile(const QString &path, Overwrite overwrite, unsigned permissions,
                       Connection::Journal journal, const std::function<void(Connection &)> &fill)
{
    namespace fs = std::filesystem;
    const fs::path target(path.toStdString());
    std::error_code ec;
    // Links are not followed, so a symbolic link at the target, even a dangling one, counts as
    // existing and is refused as not regular.
    const fs::file_status st = fs::symlink_status(target, ec);
    if (fs::exists(st)) {
        if (overwrite == Overwrite::No)
            throw Error(err::FileExists, QStringLiteral("File already exists: '%1'.").arg(path));
        if (!fs::is_regular_file(st))
            throw Error(
                err::Failed,
                QStringLiteral("'%1' is not a regular file and is not replaced.").arg(path));
    }

    const QString dir = QFileInfo(path).absolutePath();
    // The temporary file lies in the target's directory because a rename works only within one
    // file system.
    QByteArray tmpl = QFile::encodeName(dir + QLatin1String("/.") + QFileInfo(path).fileName()
                                        + QLatin1String(".new-XXXXXX"));
    // mkstemp writes the generated name into tmpl, which from here on holds the real path.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw Error(err::Failed, QStringLiteral("Could not create the database '%1': %2")
                                     .arg(path, systemError(errno)));
    const bool modeSet = ::fchmod(fd, mode_t(permissions)) == 0;
    // Kept now because close() may change errno. The failure is thrown only inside the try block,
    // where the temporary file gets cleaned up.
    const int modeErrno = errno;
    ::close(fd);
    const QString temp = QFile::decodeName(tmpl);
    try {
        if (!modeSet)
            throw Error(err::Failed, QStringLiteral("Could not protect the database '%1': %2")
                                         .arg(path, systemError(modeErrno)));
        {
            // Connection refuses a missing file, but the empty one from mkstemp passes, and SQLite
            // treats a file of zero length as a new database.
            Connection db(temp, Connection::Mode::ReadWrite, journal);
            fill(db);
        } // the last connection folds a WAL back into the file and removes it

        // A journal left by an earlier file of that name must not be replayed onto this one.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        const QByteArray to = QFile::encodeName(path);
        if (overwrite == Overwrite::Yes) {
            if (::rename(tmpl.constData(), to.constData()) != 0)
                throw Error(err::Failed, QStringLiteral("Could not create the database '%1': %2")
                                             .arg(path, systemError(errno)));
        } else {
            // No-clobber: a file that appeared meanwhile is kept.
            int rc = ::renameat2(AT_FDCWD, tmpl.constData(), AT_FDCWD, to.constData(),
                                 RENAME_NOREPLACE);
            if (rc != 0 && errno == EINVAL) { // a file system without it
                // link() fails with EEXIST when the target exists, so the fallback does not
                // overwrite either. It leaves two names for one file, hence the unlink.
                rc = ::link(tmpl.constData(), to.constData());
                if (rc == 0)
                    ::unlink(tmpl.constData());
            }
            if (rc != 0 && errno == EEXIST)
                throw Error(err::FileExists,
                            QStringLiteral("File already exists: '%1'.").arg(path));
            if (rc != 0)
                throw Error(err::Failed, QStringLiteral("Could not create the database '%1': %2")
                                             .arg(path, systemError(errno)));
        }
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
}

void createDatabase(const QString &path, Overwrite overwrite)
{
    buildDatabaseFile(path, overwrite, DatabaseMode, Connection::Journal::Wal, [](Connection &db) {
        // One transaction spares a commit per statement. If a step throws, COMMIT is not reached
        // and buildDatabaseFile discards the file.
        db.exec(QStringLiteral("BEGIN"));
        createSchema(db);
        insertShippedRows(db, randomCommunity());
        db.exec(QStringLiteral("COMMIT"));
    });
}

} // namespace tavrel::db
