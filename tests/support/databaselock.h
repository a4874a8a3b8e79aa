#pragma once
// Another program's connection to a database that holds a lock on it, as an operator's tool may:
// a read lock (an open read transaction) keeps a writer in rollback-journal mode from committing;
// a write lock lets other connections read but not write; a hard lock (the exclusive locking
// mode) keeps every other connection out. Header-only.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace tavrel::test {

class DatabaseLock {
public:
    enum class Kind { Read, Write, Hard };

    // `writeSql`: a statement that writes without changing anything, for a write or hard lock.
    DatabaseLock(
        const QString &path, Kind kind,
        const QString &writeSql = QStringLiteral("UPDATE Settings_General SET Version = Version"))
        : m_name(QStringLiteral("lock-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            return;
        QSqlQuery q(db);
        if (kind == Kind::Read) {
            m_locked = q.exec(QStringLiteral("BEGIN"))
                       && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
            return;
        }
        m_locked = (kind == Kind::Write || q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")))
                   && q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(writeSql);
    }
    ~DatabaseLock() { release(); }
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    bool isLocked() const { return m_locked; }

    // Ends the transaction and closes the connection.
    void release()
    {
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        m_locked = false;
    }

private:
    QString m_name;
    bool m_locked = false;
};

} // namespace tavrel::test
