#pragma once
// The row an editor pane works on: the current row of one table by rowid, held three ways:
//   stored    the values as last read from or written to the database
//   current   what the pane's inputs hold now (edits land here)
//   snapshot  what Undo puts back, taken at every record load and at every commit
// A commit writes only the columns whose current value differs from the stored one:
// UPDATE <table> SET <changed columns> WHERE rowid = ?, values bound. Columns the service
// writes meanwhile (its address and status) therefore survive a commit of a form that shows an
// older copy of them.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrel::db {
class Connection;
class Record;
} // namespace tavrel::db

namespace tavrel::console {

class RecordBuffer {
public:
    explicit RecordBuffer(QString table);

    QString table() const { return m_table; }

    // Whether a row is held; a table without rows holds none.
    bool hasRow() const { return m_hasRow; }
    qint64 rowid() const { return m_rowid; }

    // The row as read: its values become stored, current and snapshot at once.
    void setRecord(const db::Record &record);
    // No row (an empty table).
    void clear();

    // Column names compare without regard to case; a column the row lacks reads as invalid.
    QStringList columns() const;
    QVariant value(const QString &column) const;    // current
    QVariant stored(const QString &column) const;   // as in the database
    QVariant snapshot(const QString &column) const; // what Undo puts back
    void setValue(const QString &column, const QVariant &value);

    bool isChanged(const QString &column) const;
    bool isChanged() const { return !changedColumns().isEmpty(); }
    QStringList changedColumns() const;

    void takeSnapshot();    // snapshot := current
    void restoreSnapshot(); // current := snapshot
    void revert();          // current := stored

    // Writes the changed columns to the row (nothing when none changed or no row is held);
    // afterwards they are stored, and the snapshot is the row as stored: Undo takes back only
    // what no commit has stored. Throws tavrel::Error as the database layer reports it; the
    // buffer is unchanged then, so the edits stay.
    void commit(db::Connection &db);
    // The same on a connection of its own to the database file at `databasePath`.
    void commit(const QString &databasePath);

    // Reads the held row again from the database (a row that is gone clears the buffer).
    // Returns whether a row is held afterwards.
    bool reload(db::Connection &db);

private:
    int indexOf(const QString &column) const;
    // Whether two values of `column` are the same once both are read as the column's type.
    bool same(int index, const QVariant &a, const QVariant &b) const;

    QString m_table;
    bool m_hasRow = false;
    qint64 m_rowid = 0;
    QStringList m_columns;
    QList<QVariant> m_stored;
    QList<QVariant> m_current;
    QList<QVariant> m_snapshot;
};

} // namespace tavrel::console
