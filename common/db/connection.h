#pragma once
// Access to "Tavrel.mdb": one Connection per procedure that needs the database, opened by plain
// file path and closed when it goes out of scope. Tables are read whole, in stored order, into
// Records whose columns are found by name without regard to case. Table and column names come
// only from the schema (common/db/schema.h); values always travel as bound parameters.
// Every failure throws tavrel::Error with a number of common/db/errors.h.

#include <QAnyStringView>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tavrel::db {

// One column and the value to store in it. An invalid QVariant stores NULL; a null QString the
// empty text. A value must suit its column, as the file format has it: a text at most the
// column's width (else 3163), a whole number within a Long or Integer (else 3349; fractions
// round half to even), Yes/No from a bool, a number or "True"/"False", stored as 1 or 0; a text
// that is no number given for a number throws 13.
struct ColumnValue {
    QString column;
    QVariant value;
};
using ColumnValues = QList<ColumnValue>;

// One row of a table as it was read: its rowid and its columns in stored order.
class Record {
public:
    Record() = default;

    QString table() const;
    qint64 rowid() const { return m_rowid; }
    QStringList columns() const;
    bool hasColumn(QAnyStringView column) const;

    // The stored value: an invalid QVariant for NULL, qlonglong for numbers, QString for text.
    QVariant value(QAnyStringView column) const;
    bool isNull(QAnyStringView column) const;

    // Typed reads. NULL throws 94, a text that is no number 13, a number out of range 6.
    QString text(QAnyStringView column) const;
    qint32 toLong(QAnyStringView column) const;    // signed 32-bit
    qint16 toInteger(QAnyStringView column) const; // signed 16-bit
    bool toBool(QAnyStringView column) const;      // any non-zero number is True

    // Every read of a column the record lacks throws 3265.

private:
    friend class Connection;
    struct Shape;
    Record(std::shared_ptr<const Shape> shape, qint64 rowid, QList<QVariant> values);
    int indexOf(QAnyStringView column) const; // throws 3265

    std::shared_ptr<const Shape> m_shape;
    qint64 m_rowid = 0;
    QList<QVariant> m_values;
};

class Connection {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // Wal switches a writable file to the WAL journal; AsStored keeps the journal mode the file
    // has (a file replaced whole while closed, such as "TavrelMib.mdb", keeps a rollback journal).
    enum class Journal { Wal, AsStored };

    // Opens the existing database file at `path` (never creates one): busy time-out of 2 s.
    // ReadOnly opens it with QSQLITE_OPEN_READONLY.
    explicit Connection(const QString &path, Mode mode = Mode::ReadWrite,
                        Journal journal = Journal::Wal);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString path() const { return m_path; }
    Mode mode() const { return m_mode; }

    // Every row of a schema table, in stored (rowid) order.
    QList<Record> readTable(const QString &table);
    // The first row of a table; a table without a row throws 3021.
    Record firstRow(const QString &table);

    // Writes the named columns of the row with that rowid; a missing row throws 3021.
    void updateRow(const QString &table, qint64 rowid, const ColumnValues &values);
    // Writes the named columns of the first row; a table without a row throws 3021.
    void updateFirstRow(const QString &table, const ColumnValues &values);
    // Adds a row holding the given columns (the others NULL); returns its rowid.
    qint64 insertRow(const QString &table, const ColumnValues &values);
    // Removes the row with that rowid; a missing row throws 3021.
    void removeRow(const QString &table, qint64 rowid);

    // Columns of a table as the file holds them, in order; a missing table throws 3078.
    QStringList fileColumns(const QString &table);

    // Runs one constant statement with bound values (transactions, VACUUM INTO ?, schema steps).
    void exec(const QString &sql, const QVariantList &values = {});

    // The Qt connection, for what this class does not cover. Valid while this object lives.
    QSqlDatabase database() const { return m_db; }

private:
    void requireWritable(const QString &what) const;
    QString checkedTable(const QString &table);
    void checkColumns(const QString &table, const ColumnValues &values);

    QString m_path;
    Mode m_mode;
    QString m_name;
    QSqlDatabase m_db;
};

// Throws the Error that an engine failure maps to (3218 locked, 3027 read-only, else
// -2147467259 with the engine's text); `what` says what was being done ("read the table 'x'").
[[noreturn]] void throwSqlError(const QSqlError &e, const QString &path, const QString &what);

} // namespace tavrel::db
