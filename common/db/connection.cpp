/*
 * Runs schema-checked reads and writes on one SQLite file and turns engine failures into
 * tavrel::Error. readTable copies a whole result into Records that share one Shape, so a Record
 * needs nothing from the Connection that read it. updateRow and insertRow pass requireWritable,
 * then checkColumns, then storable for each value, and execute only after that, so a refused value
 * leaves the table untouched. Outside exec, which takes its SQL as given, table and column names
 * go into statements in the schema's spelling and quoted, and values are bound.
 */
#include "common/db/connection.h"

#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/error.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cmath>
#include <limits>

namespace tavrel::db {

namespace {

// SQLite's primary result codes that get a number of their own.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADb = 26;

// Milliseconds that SQLite waits for another connection's lock before it reports busy, which
// throwSql then turns into err::Locked.
constexpr int BusyTimeoutMs = 2000;

[[noreturn]] void throwSql(const QSqlError &e, const QString &path, const QString &what)
{
    // Extended result codes carry the primary code in their low byte: 517 is 5 + 2 * 256, so the
    // mask gives 5 (busy). An error without a numeric code gives 0 and ends in the default case.
    const int code = e.nativeErrorCode().toInt() & 0xff;
    const QString engine = e.text().trimmed();
    switch (code) {
    case SqliteBusy:
    case SqliteLocked:
        // `what` continues the words "Could not", so it has to start with a plain verb. The
        // two-argument arg() fills both markers in one pass, so a "%1" inside a path is not
        // expanded again.
        throw Error(err::Locked, QStringLiteral("Could not %1; the database '%2' is locked by "
                                                "another program.")
                                     .arg(what, path));
    case SqliteReadOnly:
        throw Error(err::ReadOnly,
                    QStringLiteral("Cannot %1. Database '%2' is read-only.").arg(what, path));
    case SqliteNotADb:
        throw Error(err::Failed, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    case SqliteCantOpen:
        throw Error(err::Failed,
                    QStringLiteral("Could not open the database '%1': %2").arg(path, engine));
    default:
        throw Error(err::Failed, QStringLiteral("Could not %1 in the database '%2': %3")
                                     .arg(what, path, engine));
    }
}

// A value as it is bound: strings always store text (a null QString stores the empty text),
// Yes/No stores 1 or 0, an invalid QVariant stores NULL.
QVariant bindable(const QVariant &v)
{
    if (!v.isValid())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QString: {
        // Qt's SQL layer treats a null QString as NULL; the literal is empty but not null, so the
        // column gets text and a later Record::text() does not throw.
        const QString s = v.toString();
        return s.isNull() ? QVariant(QStringLiteral("")) : v;
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

// A value checked against its column as the file format requires: a text no longer than the
// column's width, a whole number within the range of a Long or Integer, Yes/No as 1 or 0.
QVariant storable(const TableDef &table, const ColumnDef &col, const QVariant &v)
{
    if (!v.isValid())
        return QVariant();
    const QString where = QStringLiteral(" (column '%1' of table '%2')").arg(col.name, table.name);
    if (col.type == ColumnType::Text) {
        const QVariant b = bindable(v);
        // The length is counted in UTF-16 units, so a character outside the basic plane counts as
        // two. With a width of 5, "abcdef" gives 6 and throws; a width of 0 or less switches the
        // check off.
        if (col.width > 0 && b.toString().size() > col.width)
            throw Error(err::FieldTooSmall,
                        QStringLiteral("The field is too small to accept the amount of data you "
                                       "attempted to add: %1 characters, at most %2")
                                .arg(b.toString().size())
                                .arg(col.width)
                            + where);
        return b;
    }
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::Bool) {
        d = v.toBool() ? 1 : 0;
        ok = true;
    } else if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (col.type == ColumnType::YesNo
            && s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            d = 1;
            ok = true;
        } else if (col.type == ColumnType::YesNo
                   && s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            // Only `ok` has to be set, as `d` already starts at 0.
            ok = true;
        } else {
            // The C locale is used, so "12.5" is a number while "1,5" and an empty text fail and
            // end as a type mismatch.
            d = s.toDouble(&ok);
        }
    } else {
        d = v.toDouble(&ok);
    }
    // The texts "inf" and "nan" do parse as doubles, so `ok` alone would let them through to the
    // integer cast.
    if (!ok || !std::isfinite(d))
        throw Error(err::TypeMismatch, QStringLiteral("Type mismatch") + where);
    // Decided before rounding, so that 0.5 is stored as 1; rounded first, it would become 0. A -1
    // is stored as 1 too.
    if (col.type == ColumnType::YesNo)
        return QVariant(d != 0 ? 1 : 0);
    // A column type other than Text, YesNo and Integer gets the 32-bit range.
    const double lo = col.type == ColumnType::Integer ? std::numeric_limits<qint16>::min()
                                                      : std::numeric_limits<qint32>::min();
    const double hi = col.type == ColumnType::Integer ? std::numeric_limits<qint16>::max()
                                                      : std::numeric_limits<qint32>::max();
    // Rounding comes before the range check: for an Integer column 32767.4 becomes 32767 and fits,
    // while 32767.5 goes to the even 32768 and overflows.
    d = std::nearbyint(d);
    if (d < lo || d > hi)
        throw Error(err::NumericOverflow, QStringLiteral("Numeric field overflow") + where);
    return QVariant(qlonglong(d));
}

} // namespace

// ---- Record ------------------------------------------------------------------------------

struct Record::Shape {
    // One Shape serves all rows of a readTable call. The rowid is left out of `columns`, so
    // position p here is position p in each Record's m_values.
    QString table;
    QStringList columns;
    QHash<QString, int> index; // lower-case name -> position
};

Record::Record(std::shared_ptr<const Shape> shape, qint64 rowid, QList<QVariant> values)
    : m_shape(std::move(shape)), m_rowid(rowid), m_values(std::move(values))
{
}

// A default-constructed Record has no Shape: it reports an empty table name and no columns, and a
// read of a column ends in indexOf's error.
QString Record::table() const
{
    return m_shape ? m_shape->table : QString();
}

QStringList Record::columns() const
{
    return m_shape ? m_shape->columns : QStringList();
}

bool Record::hasColumn(QAnyStringView column) const
{
    return m_shape && m_shape->index.contains(column.toString().toLower());
}

int Record::indexOf(QAnyStringView column) const
{
    if (m_shape) {
        // The key is folded with the same toLower() that readTable used when it filled the index;
        // both sides have to change together.
        const auto it = m_shape->index.constFind(column.toString().toLower());
        if (it != m_shape->index.cend())
            return *it;
    }
    throw Error(err::ItemNotFound,
                QStringLiteral("Item not found in this collection: the table '%1' has no column "
                               "'%2'.")
                    .arg(table(), column.toString()));
}

QVariant Record::value(QAnyStringView column) const
{
    return m_values.at(indexOf(column));
}

bool Record::isNull(QAnyStringView column) const
{
    // A column the record lacks throws here rather than counting as NULL; hasColumn is the test
    // that does not throw.
    return !value(column).isValid();
}

namespace {

QString where(const Record &r, QAnyStringView column)
{
    return QStringLiteral(" (column '%1' of table '%2')").arg(column.toString(), r.table());
}

[[noreturn]] void throwNull(const Record &r, QAnyStringView column)
{
    throw Error(err::InvalidUseOfNull, QStringLiteral("Invalid use of Null") + where(r, column));
}

// A stored value as a whole number within [lo, hi]. Fractions round half to even, as the
// classic conversions did; text is read in the C locale.
qint64 wholeNumber(const Record &r, QAnyStringView column, const QVariant &v, qint64 lo, qint64 hi)
{
    if (!v.isValid())
        throwNull(r, column);
    double d = 0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong: {
        // Integers are compared as they are, without going through double. A stored 40000 read by
        // toInteger throws Overflow instead of wrapping to a negative number.
        const qint64 n = v.toLongLong(&ok);
        if (ok && n >= lo && n <= hi)
            return n;
        throw Error(err::Overflow, QStringLiteral("Overflow") + where(r, column));
    }
    case QMetaType::Double:
        d = v.toDouble(&ok);
        break;
    default: {
        const QString s = v.toString().trimmed();
        // Whole numbers are tried first and anything else as a double: "12.5" rounds to 12 and
        // "1e3" gives 1000. Twenty nines do not fit a qint64 but do parse as a double, so they end
        // as Overflow, not as a type mismatch.
        const qint64 n = s.toLongLong(&ok);
        if (ok) {
            if (n >= lo && n <= hi)
                return n;
            throw Error(err::Overflow, QStringLiteral("Overflow") + where(r, column));
        }
        d = s.toDouble(&ok); // QString::toDouble always uses the C locale
        break;
    }
    }
    if (!ok || !std::isfinite(d))
        throw Error(err::TypeMismatch, QStringLiteral("Type mismatch") + where(r, column));
    d = std::nearbyint(d);
    // This has to precede the cast, because converting an out-of-range double to an integer is
    // undefined behaviour.
    if (d < double(lo) || d > double(hi))
        throw Error(err::Overflow, QStringLiteral("Overflow") + where(r, column));
    return qint64(d);
}

} // namespace

// NULL throws instead of reading as empty text, so callers that expect NULL have to ask isNull
// first. A stored number comes back in its text form.
QString Record::text(QAnyStringView column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        throwNull(*this, column);
    return v.toString();
}

// The narrowing cast loses nothing, since wholeNumber has already held the value to the limits
// passed in; toInteger works the same way with 16-bit limits.
qint32 Record::toLong(QAnyStringView column) const
{
    return qint32(wholeNumber(*this, column, value(column), std::numeric_limits<qint32>::min(),
                              std::numeric_limits<qint32>::max()));
}

qint16 Record::toInteger(QAnyStringView column) const
{
    return qint16(wholeNumber(*this, column, value(column), std::numeric_limits<qint16>::min(),
                              std::numeric_limits<qint16>::max()));
}

bool Record::toBool(QAnyStringView column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        throwNull(*this, column);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        // Text other than true or false has to be a number: "-1" is True, "0.0" is False, and an
        // empty text throws.
        const double d = s.toDouble(&ok);
        if (!ok)
            throw Error(err::TypeMismatch, QStringLiteral("Type mismatch") + where(*this, column));
        return d != 0;
    }
    // A double is compared as a double, because toLongLong() would round 0.3 to 0 and make it
    // False.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    return v.toLongLong() != 0;
}

// ---- Connection ----------------------------------------------------------------------------

void throwSqlError(const QSqlError &e, const QString &path, const QString &what)
{
    throwSql(e, path, what);
}

// Qt keeps connections in a global registry by name, and adding a name twice replaces the earlier
// one. The UUID lets several Connections, even to the same file, exist side by side.
Connection::Connection(const QString &path, Mode mode, Journal journal)
    : m_path(path), m_mode(mode),
      m_name(QStringLiteral("tavrel-db-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // SQLite would create a missing file; the database comes with the installation instead.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Error(err::Failed, QStringLiteral("Could not find file '%1'.").arg(path));

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    try {
        if (!m_db.isValid())
            throw Error(err::Failed, QStringLiteral("The SQLite driver of Qt (QSQLITE) is not "
                                                    "available."));
        m_db.setDatabaseName(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
        if (mode == Mode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        // Connect options take effect only when the connection opens, so this has to come before
        // open().
        m_db.setConnectOptions(options);
        if (!m_db.open())
            throwSql(m_db.lastError(), path, QStringLiteral("open the database"));
        // Both statements read the header, so a file that is no database fails here.
        if (mode == Mode::ReadWrite && journal == Journal::Wal)
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        else
            exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the registered
        // connection has to be taken down here.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Connection::~Connection()
{
    m_db.close();
    // Qt expects no QSqlDatabase handle to be left when a connection is removed, so the member is
    // emptied first. Copies obtained from database() and queries on them must be gone by then as
    // well.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwSql(q.lastError(), m_path, QStringLiteral("run a statement"));
    // Values get only the NULL, text and Yes/No treatment of bindable; the width and range checks
    // of storable need a column and do not happen here.
    for (const QVariant &v : values)
        q.addBindValue(bindable(v));
    if (!q.exec())
        throwSql(q.lastError(), m_path, QStringLiteral("run a statement"));
    while (q.next()) {
    }
}

void Connection::requireWritable(const QString &what) const
{
    // This looks at the mode the connection was opened with. A file that the system itself keeps
    // read-only is noticed by the engine and reaches the same error number through throwSql.
    if (m_mode == Mode::ReadOnly)
        throw Error(err::ReadOnly, QStringLiteral("Cannot %1. The connection to '%2' is read-only.")
                                       .arg(what, m_path));
}

QString Connection::checkedTable(const QString &table)
{
    return tableDef(table).name;
}

QStringList Connection::fileColumns(const QString &table)
{
    const QString name = checkedTable(table);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(name))))
        throwSql(q.lastError(), m_path, QStringLiteral("read the table '%1'").arg(name));
    QStringList cols;
    while (q.next())
        cols << q.value(1).toString();
    // SQLite answers table_info for an unknown table with no rows rather than an error, so an
    // empty list means that the table is missing.
    if (cols.isEmpty())
        throw Error(err::TableNotFound,
                    QStringLiteral("The database '%1' has no table '%2'.").arg(m_path, name));
    return cols;
}

void Connection::checkColumns(const QString &table, const ColumnValues &values)
{
    const TableDef &def = tableDef(table);
    QStringList inFile;
    // The schema may know a column that this file does not have, so both are checked. The file is
    // asked even when `values` is empty, so a missing table is reported then too.
    for (const QString &c : fileColumns(def.name))
        inFile << c.toLower();
    QStringList seen;
    for (const ColumnValue &cv : values) {
        const ColumnDef *col = def.findColumn(cv.column);
        if (!col)
            throw Error(err::ItemNotFound,
                        QStringLiteral("Item not found in this collection: the table '%1' has no "
                                       "column '%2'.")
                            .arg(def.name, cv.column));
        if (!inFile.contains(col->name.toLower()))
            throw Error(err::ItemNotFound,
                        QStringLiteral("Item not found in this collection: the table '%1' of the "
                                       "database '%2' has no column '%3'.")
                            .arg(def.name, m_path, col->name));
        // Compared by the schema's name, so two spellings that findColumn resolves to one column
        // count as a duplicate. SQLite itself would accept the repetition in an UPDATE and keep
        // just the last value.
        if (seen.contains(col->name))
            throw Error(err::InvalidArgument,
                        QStringLiteral("The column '%1' of table '%2' is given twice.")
                            .arg(col->name, def.name));
        seen << col->name;
    }
}

QList<Record> Connection::readTable(const QString &table)
{
    const QString name = checkedTable(table);
    fileColumns(name); // a missing table is its own error, not an engine message
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // "*" does not include the implicit rowid, so it is asked for by name and arrives as field 0.
    // The ORDER BY fixes which row firstRow returns.
    if (!q.exec(
            QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoteIdentifier(name))))
        throwSql(q.lastError(), m_path, QStringLiteral("read the table '%1'").arg(name));

    auto shape = std::make_shared<Record::Shape>();
    shape->table = name;
    const QSqlRecord rec = q.record();
    // Starts at 1 to skip the rowid: field 1 of the result becomes position 0 of the Shape.
    for (int i = 1; i < rec.count(); ++i) {
        shape->columns << rec.fieldName(i);
        shape->index.insert(rec.fieldName(i).toLower(), i - 1);
    }
    std::shared_ptr<const Record::Shape> shared = shape;

    QList<Record> rows;
    const int n = rec.count();
    while (q.next()) {
        QList<QVariant> values;
        values.reserve(n - 1);
        for (int i = 1; i < n; ++i) {
            // The driver may hand back a NULL as a valid, typed QVariant. It is replaced by an
            // invalid one, because isNull and the typed reads recognise NULL by isValid().
            if (q.isNull(i)) {
                values << QVariant();
            } else {
                QVariant v = q.value(i);
                if (v.typeId() == QMetaType::QString && v.toString().isNull())
                    v = QStringLiteral("");
                values << v;
            }
        }
        rows << Record(shared, q.value(0).toLongLong(), std::move(values));
    }
    // next() returns false both at the end and on a failure; without this check a read that broke
    // off would pass for a shorter table.
    if (q.lastError().isValid())
        throwSql(q.lastError(), m_path, QStringLiteral("read the table '%1'").arg(name));
    return rows;
}

// The whole table is read to return one row, so the cost grows with the table.
Record Connection::firstRow(const QString &table)
{
    const QList<Record> rows = readTable(table);
    if (rows.isEmpty())
        throw Error(err::NoCurrentRecord,
                    QStringLiteral("No current record: the table '%1' has no row.")
                        .arg(checkedTable(table)));
    return rows.first();
}

void Connection::updateRow(const QString &table, qint64 rowid, const ColumnValues &values)
{
    const QString name = checkedTable(table);
    requireWritable(QStringLiteral("update the table '%1'").arg(name));
    checkColumns(name, values);
    const TableDef &def = tableDef(name);

    QSqlQuery q(m_db);
    // An UPDATE with an empty SET list is not valid SQL. Only the row's existence is checked, so
    // that a missing row throws here as it does for a real update.
    if (values.isEmpty()) {
        q.prepare(
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?").arg(quoteIdentifier(name)));
        q.addBindValue(rowid);
        if (!q.exec() || !q.next())
            throwSql(q.lastError(), m_path, QStringLiteral("read the table '%1'").arg(name));
        if (q.value(0).toLongLong() == 0)
            throw Error(err::NoCurrentRecord,
                        QStringLiteral("No current record: the table '%1' has no row %2.")
                            .arg(name)
                            .arg(rowid));
        return;
    }

    QStringList sets;
    // findColumn cannot return null here, since checkColumns has already resolved each name.
    for (const ColumnValue &cv : values)
        sets << quoteIdentifier(def.findColumn(cv.column)->name) + QLatin1String(" = ?");
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                       .arg(quoteIdentifier(name), sets.join(QLatin1String(", ")))))
        throwSql(q.lastError(), m_path, QStringLiteral("update the table '%1'").arg(name));
    // Binding is by position: values in the order of the SET list, then the rowid for the WHERE
    // clause. With columns A and B the statement is "SET A = ?, B = ? WHERE rowid = ?" and takes
    // three values.
    for (const ColumnValue &cv : values)
        q.addBindValue(storable(def, *def.findColumn(cv.column), cv.value));
    q.addBindValue(rowid);
    if (!q.exec())
        throwSql(q.lastError(), m_path, QStringLiteral("update the table '%1'").arg(name));
    // SQLite counts matched rows even when the new values equal the old ones, so 0 means that no
    // row has this rowid.
    if (q.numRowsAffected() == 0)
        throw Error(err::NoCurrentRecord,
                    QStringLiteral("No current record: the table '%1' has no row %2.")
                        .arg(name)
                        .arg(rowid));
}

void Connection::updateFirstRow(const QString &table, const ColumnValues &values)
{
    // Checked before firstRow, so a read-only connection is reported as such even when the table
    // is empty.
    requireWritable(QStringLiteral("update the table '%1'").arg(checkedTable(table)));
    // Reading and updating are two statements; if the row disappears between them, updateRow
    // throws its own error for a missing row.
    updateRow(table, firstRow(table).rowid(), values);
}

qint64 Connection::insertRow(const QString &table, const ColumnValues &values)
{
    const QString name = checkedTable(table);
    requireWritable(QStringLiteral("add a row to the table '%1'").arg(name));
    checkColumns(name, values);
    const TableDef &def = tableDef(name);

    QSqlQuery q(m_db);
    QString sql;
    if (values.isEmpty()) {
        // SQLite does not accept empty column and value lists, so a row without given values needs
        // this form.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(name));
    } else {
        // Both lists grow together, one mark per column: three columns give "(a, b, c) VALUES (?,
        // ?, ?)". The values are bound below in the same order.
        QStringList cols, marks;
        for (const ColumnValue &cv : values) {
            cols << quoteIdentifier(def.findColumn(cv.column)->name);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdentifier(name), cols.join(QLatin1String(", ")),
                       marks.join(QLatin1String(", ")));
    }
    if (!q.prepare(sql))
        throwSql(q.lastError(), m_path, QStringLiteral("add a row to the table '%1'").arg(name));
    for (const ColumnValue &cv : values)
        q.addBindValue(storable(def, *def.findColumn(cv.column), cv.value));
    if (!q.exec())
        throwSql(q.lastError(), m_path, QStringLiteral("add a row to the table '%1'").arg(name));
    return q.lastInsertId().toLongLong();
}

void Connection::removeRow(const QString &table, qint64 rowid)
{
    const QString name = checkedTable(table);
    requireWritable(QStringLiteral("remove a row of the table '%1'").arg(name));
    // Called only for its exception when the table is missing; the returned columns are not used.
    fileColumns(name);
    QSqlQuery q(m_db);
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(name))))
        throwSql(q.lastError(), m_path, QStringLiteral("remove a row of the table '%1'").arg(name));
    q.addBindValue(rowid);
    if (!q.exec())
        throwSql(q.lastError(), m_path, QStringLiteral("remove a row of the table '%1'").arg(name));
    if (q.numRowsAffected() == 0)
        throw Error(err::NoCurrentRecord,
                    QStringLiteral("No current record: the table '%1' has no row %2.")
                        .arg(name)
                        .arg(rowid));
}

} // namespace tavrel::db
