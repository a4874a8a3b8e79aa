/*
 * Turns a MapContent into an SQLite map file and writes two small ini files that hold a password
 * and a folder. writeMapFile first creates an empty file with its permissions, then opens it as a
 * database and has writeContent fill it inside one transaction. That step goes from the tables to
 * the password data, the objects with their attributes, and the labels. If the database step
 * fails, the file is removed, so no half-written map stays behind.
 */
#include "support/mapfilewriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tavrel::mapdb {

namespace {

// The keys limit what a MapContent may hold: an object id of 0, a repeated object id, or two
// labels for the same attribute and value make an insert fail. An attribute has one row per
// object, with room for both a number and a text.
const char *const SchemaStatements[] = {
    "CREATE TABLE MapInfo (Key TEXT PRIMARY KEY, Value TEXT NOT NULL)",
    "CREATE TABLE MapObject (ObjectId INTEGER PRIMARY KEY"
    " CHECK (ObjectId BETWEEN 1 AND 2147483647))",
    "CREATE TABLE MapAttribute (ObjectId INTEGER NOT NULL"
    " REFERENCES MapObject (ObjectId) ON DELETE CASCADE,"
    " AttributeId INTEGER NOT NULL, IntValue INTEGER, TextValue TEXT,"
    " PRIMARY KEY (ObjectId, AttributeId))",
    "CREATE TABLE MapLabel (AttributeId INTEGER NOT NULL, Value INTEGER NOT NULL,"
    " Label TEXT NOT NULL, PRIMARY KEY (AttributeId, Value))",
};

// Needs an open transaction, which the caller commits or rolls back. Stops at the first failing
// statement and reports that query's error if `error` is given.
bool writeContent(QSqlDatabase &db, const MapContent &content, QString *error)
{
    auto fail = [error](const QSqlQuery &q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    QSqlQuery q(db);
    for (const char *statement : SchemaStatements) {
        if (!q.exec(QString::fromLatin1(statement)))
            return fail(q);
    }

    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 16 / 4 = 4 words fill the salt exactly, while
    // passing 16 would write 64 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          salt.size() / 4);
    // The password itself is not stored. The hash is taken over the raw salt bytes, while the file
    // holds the salt as 32 hex digits, so a reader must decode it before hashing.
    const QList<QPair<QString, QString>> info = {
        {QStringLiteral("Version"), QString::fromLatin1(MapFileVersion)},
        {QStringLiteral("PasswordSalt"), QString::fromLatin1(salt.toHex())},
        {QStringLiteral("PasswordHash"),
         QString::fromLatin1(passwordHash(content.password, salt).toHex())},
    };
    if (!q.prepare(QStringLiteral("INSERT INTO MapInfo (Key, Value) VALUES (?, ?)")))
        return fail(q);
    // Values bind by position and each exec starts again at the first placeholder, so the order
    // here must follow the column list.
    for (const auto &[key, value] : info) {
        q.addBindValue(key);
        q.addBindValue(value);
        if (!q.exec())
            return fail(q);
    }

    QSqlQuery object(db);
    QSqlQuery attribute(db);
    if (!object.prepare(QStringLiteral("INSERT INTO MapObject (ObjectId) VALUES (?)")))
        return fail(object);
    if (!attribute.prepare(
            QStringLiteral("INSERT INTO MapAttribute (ObjectId, AttributeId, IntValue, TextValue)"
                           " VALUES (?, ?, ?, ?)")))
        return fail(attribute);
    for (const MapObject &o : content.objects) {
        object.addBindValue(qint64(o.id));
        if (!object.exec())
            return fail(object);
        // Joins the ids of both maps without repeats: numbers for 1 and 2 and texts for 2 and 3
        // give three rows. Adding 2 twice would break the primary key.
        QList<quint32> ids = o.intValues.keys();
        for (quint32 id : o.textValues.keys()) {
            if (!o.intValues.contains(id))
                ids.append(id);
        }
        for (quint32 id : ids) {
            attribute.addBindValue(qint64(o.id));
            attribute.addBindValue(qint64(id));
            // A missing number or text is bound as a typed null, so the file keeps it distinct
            // from a stored 0 or empty text.
            attribute.addBindValue(o.intValues.contains(id)
                                       ? QVariant(o.intValues.value(id))
                                       : QVariant(QMetaType(QMetaType::LongLong)));
            attribute.addBindValue(o.textValues.contains(id)
                                       ? QVariant(o.textValues.value(id))
                                       : QVariant(QMetaType(QMetaType::QString)));
            if (!attribute.exec())
                return fail(attribute);
        }
    }

    if (!q.prepare(
            QStringLiteral("INSERT INTO MapLabel (AttributeId, Value, Label) VALUES (?, ?, ?)")))
        return fail(q);
    for (const MapLabel &l : content.labels) {
        q.addBindValue(qint64(l.attribute));
        q.addBindValue(l.value);
        q.addBindValue(l.text);
        if (!q.exec())
            return fail(q);
    }
    return true;
}

bool writeTextFile(const QString &path, const QByteArray &text, QFileDevice::Permissions mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, mode))
        return false;
    // The mode given to open applies only to a newly created file, so it is set again here, before
    // any content is written. The flush makes a failed write of buffered data show up in the
    // result.
    return file.setPermissions(mode) && file.write(text) == text.size() && file.flush();
}

} // namespace

bool writeMapFile(const QString &path, const MapContent &content, QString *error)
{
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::remove(path);
    // SQLite accepts an empty file as a new database, so the permissions are in place before it
    // holds data.
    if (!writeTextFile(path, {}, mode)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    const QString connection = nextMapConnectionName();
    bool ok = false;
    {
        // `db` lives in its own block because removeDatabase needs every QSqlDatabase object for
        // the connection gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = db.transaction() && writeContent(db, content, error);
            // The comma expression rolls back and yields false; a failed commit also leaves `ok`
            // false, which removes the file below.
            ok = ok ? db.commit() : (db.rollback(), false);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

// The password is written as plain UTF-8 text, so only the owner may read the file. The folder
// must already exist.
bool writeSnmpcIni(const QString &snmpcDir, const QString &password)
{
    const QByteArray text = "[Polling Agent]\r\nPassword=" + password.toUtf8() + "\r\n";
    return writeTextFile(snmpcDir + QStringLiteral("/snmpc.ini"), text,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool writeWinIni(const QString &windowsDir, const QString &snmpcDir)
{
    const QByteArray text = "[SNMPc Network Manager]\r\nDir=" + snmpcDir.toUtf8() + "\r\n";
    // Unlike snmpc.ini, this file holds just a folder and is readable by everyone.
    return writeTextFile(windowsDir + QStringLiteral("/win.ini"), text,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
}

} // namespace tavrel::mapdb
