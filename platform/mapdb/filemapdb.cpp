/*
 * Answers the map database calls from an SQLite file in the SNMPc folder. The calls build on each
 * other: logOn() opens the file and checks the password, openDatabase() checks the version and
 * prepares the queries, and only then do object walks and value reads give results. Private holds
 * the state they share: the connection name, the two current handles, the prepared queries and the
 * walk's filter. logOff() and the destructor both end in disconnect(), which takes all of that
 * down.
 */
#include "platform/mapdb/filemapdb.h"

#include "platform/mapdb/mapfile.h"
#include "platform/mapdb/snmpcfolder.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <optional>

namespace tavrel::mapdb {

namespace {

// Compares in a time that does not depend on where the texts differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of each byte pair and stays 0 only if all pairs agree; the loop
    // has no early exit.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

// One session at most: a handle of 0 means not logged on or not opened. The queries have values
// only after openDatabase() has succeeded.
struct FileMapDatabase::Private {
    QString snmpcDir;
    QString connection;
    bool connected = false;
    Handle lastHandle = 0;
    Handle logOnHandle = 0;
    Handle databaseHandle = 0;
    bool walking = false;
    quint32 filterAttribute = NoFilter;
    qint32 filterValue = 0;
    std::optional<QSqlQuery> nextAny, nextMatching, intQuery, textQuery, labelQuery;

    // Log-on and database handles come from one counter, so a first session gets 1 and 2.
    // disconnect() does not reset it, so the next session gets 3 and 4 and an old handle no longer
    // matches. 0 is skipped on wrap because it means failure.
    Handle newHandle()
    {
        if (++lastHandle == 0)
            lastHandle = 1;
        return lastHandle;
    }

    // The false keeps the lookup from opening the connection by itself.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // A failed query and a missing key both give nullopt; callers treat them alike.
    std::optional<QString> info(const QString &key) const
    {
        QSqlQuery q(db());
        if (!q.prepare(QStringLiteral("SELECT Value FROM MapInfo WHERE Key = ?")))
            return std::nullopt;
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            return std::nullopt;
        return q.value(0).toString();
    }

    bool prepare(std::optional<QSqlQuery> &query, const char *sql)
    {
        query.emplace(db());
        query->setForwardOnly(true);
        return query->prepare(QString::fromLatin1(sql));
    }

    // The order matters: the queries must be gone before removeDatabase(), because Qt wants no
    // query left on a connection being removed. A second call finds nothing to do, so the failure
    // paths and the destructor can both use it.
    void disconnect()
    {
        if (walking && connected)
            db().rollback();
        walking = false;
        nextAny.reset();
        nextMatching.reset();
        intQuery.reset();
        textQuery.reset();
        labelQuery.reset();
        if (connected) {
            db().close();
            QSqlDatabase::removeDatabase(connection);
            connected = false;
        }
        logOnHandle = 0;
        databaseHandle = 0;
    }

    // The value row of (object, attribute), positioned; nullopt when there is none.
    QSqlQuery *valueRow(std::optional<QSqlQuery> &query, Handle object, quint32 attribute)
    {
        // Values are bound by position, object first and then attribute, as in the SQL of both
        // value queries. The caller reads column 0 and then calls finish() to release the row.
        if (databaseHandle == 0 || !query)
            return nullptr;
        query->addBindValue(qint64(object));
        query->addBindValue(qint64(attribute));
        if (!query->exec() || !query->next())
            return nullptr;
        return &*query;
    }

    // Each step is a query of its own for the smallest id above `after`: with objects 3, 7 and 9,
    // 3 leads to 7 and 9 leads to 0, the end. No cursor stays open between steps, so values can be
    // read in between.
    Handle objectAfter(Handle after)
    {
        QSqlQuery *q = nullptr;
        if (filterAttribute == NoFilter) {
            q = &*nextAny;
            q->addBindValue(qint64(after));
        } else {
            q = &*nextMatching;
            q->addBindValue(qint64(after));
            q->addBindValue(qint64(filterAttribute));
            q->addBindValue(filterValue);
        }
        if (!q->exec() || !q->next())
            return 0;
        const Handle id = q->value(0).toUInt();
        q->finish();
        return id;
    }
};

FileMapDatabase::FileMapDatabase(const QString &snmpcDir) : d(std::make_unique<Private>())
{
    d->snmpcDir = snmpcDir.isEmpty() ? findSnmpcDir() : snmpcDir;
    d->connection = nextMapConnectionName();
}

FileMapDatabase::~FileMapDatabase()
{
    d->disconnect();
}

QString FileMapDatabase::snmpcDir() const
{
    return d->snmpcDir;
}

QString FileMapDatabase::mapFilePath() const
{
    return d->snmpcDir.isEmpty() ? QString()
                                 : d->snmpcDir + QLatin1Char('/') + QLatin1String(MapFileName);
}

QString FileMapDatabase::settingsFileName(const QString &name)
{
    if (d->snmpcDir.isEmpty())
        return {};
    QString file = name;
    // A name such as "\snmpc.ini" thus still lands directly below the folder.
    while (file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/')))
        file.remove(0, 1);
    return d->snmpcDir + QLatin1Char('/') + file;
}

Handle FileMapDatabase::logOn(const QString &host, const QString &clientName,
                              const QString &password)
{
    Q_UNUSED(clientName);
    // A second log-on is refused while one stands; its session would replace the connection in
    // use.
    if (d->logOnHandle != 0)
        return 0;
    if (host != QLatin1String("127.0.0.1")
        && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return 0;
    const QString path = mapFilePath();
    if (path.isEmpty() || !QFile::exists(path))
        return 0;

    {
        // The block ends this local copy before the password check below, whose failure path
        // removes the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        // Set before open(), so that disconnect() also removes a connection that was added but
        // could not be opened.
        d->connected = true;
        if (!db.open()) {
            d->disconnect();
            return 0;
        }
    }
    const auto salt = d->info(QStringLiteral("PasswordSalt"));
    const auto hash = d->info(QStringLiteral("PasswordHash"));
    // Salt and hash are stored as hexadecimal text. If either is missing the log-on fails, even
    // with an empty password.
    if (!salt || !hash
        || !sameBytes(passwordHash(password, QByteArray::fromHex(salt->toLatin1())),
                      QByteArray::fromHex(hash->toLatin1()))) {
        d->disconnect();
        return 0;
    }
    d->logOnHandle = d->newHandle();
    return d->logOnHandle;
}

Handle FileMapDatabase::openDatabase(Handle logOnHandle, int mode)
{
    if (logOnHandle == 0 || logOnHandle != d->logOnHandle || mode != 1 || d->databaseHandle != 0)
        return 0;
    // A missing version is nullopt, which differs from any text, so such a file is refused too.
    if (d->info(QStringLiteral("Version")) != QLatin1String(MapFileVersion))
        return 0;
    const bool prepared =
        d->prepare(d->nextAny,
                   "SELECT ObjectId FROM MapObject WHERE ObjectId > ? ORDER BY ObjectId LIMIT 1")
        && d->prepare(
            d->nextMatching,
            "SELECT o.ObjectId FROM MapObject o JOIN MapAttribute a ON a.ObjectId = o.ObjectId"
            " WHERE o.ObjectId > ? AND a.AttributeId = ? AND a.IntValue = ?"
            " ORDER BY o.ObjectId LIMIT 1")
        && d->prepare(d->intQuery,
                      "SELECT IntValue FROM MapAttribute WHERE ObjectId = ? AND AttributeId = ?")
        && d->prepare(d->textQuery,
                      "SELECT TextValue FROM MapAttribute WHERE ObjectId = ? AND AttributeId = ?")
        && d->prepare(d->labelQuery,
                      "SELECT Value, Label FROM MapLabel WHERE AttributeId = ? ORDER BY rowid");
    // The chain above stops at the first query that fails, so some may already be set. Clearing
    // them leaves the log-on intact without half a set of queries.
    if (!prepared) {
        d->nextAny.reset();
        d->nextMatching.reset();
        d->intQuery.reset();
        d->textQuery.reset();
        d->labelQuery.reset();
        return 0;
    }
    d->databaseHandle = d->newHandle();
    return d->databaseHandle;
}

void FileMapDatabase::beginWalk(Handle database)
{
    if (database == 0 || database != d->databaseHandle || d->walking)
        return;
    // Inside one transaction the walk's reads see a single state of the file, even if another
    // process writes to it. If none can be started, walking stays false and endWalk() has nothing
    // to roll back.
    d->walking = d->db().transaction();
}

Handle FileMapDatabase::firstObject(Handle database, quint32 filterAttribute, qint32 filterValue)
{
    if (database == 0 || database != d->databaseHandle)
        return 0;
    d->filterAttribute = filterAttribute;
    d->filterValue = filterValue;
    // Ids are searched above 0, so 0 can serve as the end mark.
    return d->objectAfter(0);
}

Handle FileMapDatabase::nextObject(Handle object, quint32 filterAttribute)
{
    if (object == 0 || d->databaseHandle == 0)
        return 0;
    // Only the attribute is replaced; the value to match is still the one from the last
    // firstObject().
    d->filterAttribute = filterAttribute;
    return d->objectAfter(object);
}

qint32 FileMapDatabase::intValue(Handle object, quint32 attribute)
{
    QSqlQuery *q = d->valueRow(d->intQuery, object, attribute);
    if (!q)
        return 0;
    // Keeps the low 32 bits: a stored 4294967295 is read as -1. A missing row gives 0 and looks
    // the same as a stored 0.
    const qint32 value = static_cast<qint32>(q->value(0).toLongLong());
    q->finish();
    return value;
}

QByteArray FileMapDatabase::textValue(Handle object, quint32 attribute, int bufferSize)
{
    QSqlQuery *q = d->valueRow(d->textQuery, object, attribute);
    if (!q)
        return {};
    const QByteArray text = q->value(0).toString().toUtf8();
    q->finish();
    return fitToBuffer(text, bufferSize);
}

void FileMapDatabase::enumLabels(Handle object, quint32 attribute, const LabelCallback &callback)
{
    // A database handle other than 0 guarantees that labelQuery is set, which the dereference
    // below relies on. Labels belong to the attribute; the object is only checked for 0.
    if (d->databaseHandle == 0 || object == 0 || !callback)
        return;
    QSqlQuery &q = *d->labelQuery;
    q.addBindValue(qint64(attribute));
    if (!q.exec())
        return;
    // The labels are collected and the query finished before the first callback, so a callback may
    // itself use the database.
    QList<QPair<qint32, QByteArray>> labels;
    while (q.next())
        labels.append(
            {static_cast<qint32>(q.value(0).toLongLong()), q.value(1).toString().toUtf8()});
    q.finish();
    for (const auto &[value, text] : labels) {
        if (callback(value, text) == 0)
            break;
    }
}

void FileMapDatabase::endWalk(Handle database)
{
    if (database == 0 || database != d->databaseHandle || !d->walking)
        return;
    d->db().rollback(); // the walk only read
    d->walking = false;
}

void FileMapDatabase::logOff(Handle logOnHandle)
{
    // A handle from an earlier session is ignored. Logging off during a walk also rolls back its
    // transaction.
    if (logOnHandle != 0 && logOnHandle == d->logOnHandle)
        d->disconnect();
}

} // namespace tavrel::mapdb
