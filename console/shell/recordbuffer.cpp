/*
 * Keeps one table row as three value lists that run parallel to one list of column names, so an
 * index found by name fits all of them. Edits change only the current list; the difference between
 * it and the stored list decides what a commit writes. Values are compared after conversion to the
 * column's schema type, because inputs deliver text where the database may deliver numbers or
 * Yes/No values. A record has to be set before edits can land or a commit can write.
 */
#include "console/shell/recordbuffer.h"

#include "common/db/connection.h"
#include "common/db/schema.h"

namespace tavrel::console {

RecordBuffer::RecordBuffer(QString table) : m_table(std::move(table)) {}

void RecordBuffer::setRecord(const db::Record &record)
{
    m_hasRow = true;
    m_rowid = record.rowid();
    m_columns = record.columns();
    m_stored.clear();
    for (const QString &c : std::as_const(m_columns))
        m_stored << record.value(c);
    m_current = m_stored;
    m_snapshot = m_stored;
}

void RecordBuffer::clear()
{
    m_hasRow = false;
    m_rowid = 0;
    m_columns.clear();
    m_stored.clear();
    m_current.clear();
    m_snapshot.clear();
}

QStringList RecordBuffer::columns() const
{
    return m_columns;
}

int RecordBuffer::indexOf(const QString &column) const
{
    // Returns the first match, or -1, which the readers turn into an invalid value.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RecordBuffer::value(const QString &column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : m_current[i];
}

QVariant RecordBuffer::stored(const QString &column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : m_stored[i];
}

QVariant RecordBuffer::snapshot(const QString &column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : m_snapshot[i];
}

void RecordBuffer::setValue(const QString &column, const QVariant &value)
{
    const int i = indexOf(column);
    // A column the row lacks is ignored, so the lists never grow apart from the column names.
    if (i >= 0)
        m_current[i] = value;
}

namespace {

// A value read as its column's type, so that "5" typed and 5 stored are the same value.
QVariant normalised(db::ColumnType type, const QVariant &v)
{
    if (!v.isValid())
        return v;
    switch (type) {
    case db::ColumnType::Text:
        return v.toString();
    case db::ColumnType::YesNo:
        // Typed text may be a word or a number: "True" and "-1" give true, "0" gives false, and
        // "abc" stays text, which differs from either Yes/No value.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            bool ok = false;
            const double d = s.toDouble(&ok);
            return ok ? QVariant(d != 0) : QVariant(s);
        }
        return v.toBool();
    case db::ColumnType::Long:
    case db::ColumnType::Integer: {
        // " 5 " becomes 5, while "5x" stays text and therefore counts as a change from a stored 5.
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : v;
        }
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : v;
    }
    }
    return v;
}

} // namespace

bool RecordBuffer::same(int index, const QVariant &a, const QVariant &b) const
{
    const db::TableDef *table = db::findTable(m_table);
    const db::ColumnDef *col = table ? table->findColumn(m_columns[index]) : nullptr;
    // A table or column the schema does not know is compared as text.
    const db::ColumnType type = col ? col->type : db::ColumnType::Text;
    const QVariant na = normalised(type, a);
    const QVariant nb = normalised(type, b);
    // An invalid value equals only another invalid one: an empty string in its place is a change
    // and gets written.
    if (na.isValid() != nb.isValid())
        return false;
    if (!na.isValid())
        return true;
    // Without this test QVariant could convert one side to the other's type before comparing, and
    // text that failed to parse might pass as equal.
    if (na.typeId() != nb.typeId())
        return false;
    return na == nb;
}

bool RecordBuffer::isChanged(const QString &column) const
{
    const int i = indexOf(column);
    return i >= 0 && !same(i, m_stored[i], m_current[i]);
}

QStringList RecordBuffer::changedColumns() const
{
    QStringList out;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!same(i, m_stored[i], m_current[i]))
            out << m_columns[i];
    }
    return out;
}

void RecordBuffer::takeSnapshot()
{
    m_snapshot = m_current;
}

void RecordBuffer::restoreSnapshot()
{
    m_current = m_snapshot;
}

void RecordBuffer::revert()
{
    m_current = m_stored;
}

void RecordBuffer::commit(db::Connection &db)
{
    if (!m_hasRow)
        return;
    db::ColumnValues values;
    QList<int> changed;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!same(i, m_stored[i], m_current[i])) {
            values.append(db::ColumnValue{m_columns[i], m_current[i]});
            changed << i;
        }
    }
    if (!values.isEmpty()) {
        // The write comes before any list is touched, so an exception leaves stored, current and
        // snapshot as they were.
        db.updateRow(m_table, m_rowid, values);
        for (int i : std::as_const(changed))
            m_stored[i] = m_current[i];
    }
    // Undo after a commit puts back what the row holds, never what it held before.
    m_snapshot = m_stored;
}

void RecordBuffer::commit(const QString &databasePath)
{
    if (!m_hasRow)
        return;
    // With nothing to write no connection is opened, but the snapshot still moves, as it does in
    // the other overload.
    if (!isChanged()) {
        m_snapshot = m_stored;
        return;
    }
    db::Connection db(databasePath);
    commit(db);
}

bool RecordBuffer::reload(db::Connection &db)
{
    if (!m_hasRow)
        return false;
    const qint64 rowid = m_rowid;
    // Finds the row by scanning the whole table. A hit replaces all three lists, so edits not yet
    // committed are lost.
    for (const db::Record &r : db.readTable(m_table)) {
        if (r.rowid() == rowid) {
            setRecord(r);
            return true;
        }
    }
    clear();
    return false;
}

} // namespace tavrel::console
