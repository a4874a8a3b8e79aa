/*
 * Stores MIB roots, sub-trees and objects in a SQLite file and reads them back. The lookups go
 * through run and turn rows into structs by column position, in RowNo order. MibWriter adds rows
 * with two statements prepared once, inside a transaction (begin, commit, rollback) that can hold
 * parts which are undone singly. MibDb opens a read-only and a writable connection on first use
 * and keeps them until closeAll.
 */
#include "common/mibdb/mibdb.h"

#include "common/error.h"
#include "common/mibdb/mibrules.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace tavrel::mibdb {

namespace {

// The owner may write the file, everyone may read it.
constexpr unsigned DatabaseMode = 0644;

// The UNIQUE keys are what lets the inserts of MibWriter ignore a repeated OID. No foreign key is
// declared, so an object may name a sub-tree that has no row. The name "MIB:RootTree" needs its
// quotes in every statement because of the colon.
const char *const SchemaSql[] = {
    R"(CREATE TABLE "MIB:RootTree" (
        RowNo INTEGER PRIMARY KEY,
        RootTreeName TEXT NOT NULL,
        RootTreeOid TEXT NOT NULL))",
    R"(CREATE TABLE MIB_SubTree (
        RowNo INTEGER PRIMARY KEY,
        SubTreeOid TEXT NOT NULL UNIQUE,
        SubTreeLastOid TEXT,
        RootTreeOid TEXT,
        SubTreeName TEXT))",
    R"(CREATE TABLE MIB_Object (
        RowNo INTEGER PRIMARY KEY,
        ObjectOid TEXT NOT NULL UNIQUE,
        SubTreeOid TEXT,
        SubTreeName TEXT,
        ObjectName TEXT,
        ModuleName TEXT,
        Description TEXT,
        SyntaxAsText TEXT,
        SyntaxInternal INTEGER,
        Accessible INTEGER,
        PrevSiblingName TEXT))",
    "CREATE INDEX MIB_SubTree_Root ON MIB_SubTree (RootTreeOid)",
    "CREATE INDEX MIB_SubTree_Name ON MIB_SubTree (SubTreeName)",
    "CREATE INDEX MIB_Object_SubTree ON MIB_Object (SubTreeOid)",
    "CREATE INDEX MIB_Object_Name ON MIB_Object (ObjectName, SubTreeName)",
};

// The order is a contract: subTreeAt reads and insertSubTree binds these columns by position.
constexpr char SubTreeColumns[] = "SubTreeOid, SubTreeLastOid, RootTreeOid, SubTreeName";
// objectAt and insertObject depend on this order in the same way, so a new column has to be added
// in all three places and as one more placeholder in the constructor of MibWriter.
constexpr char ObjectColumns[] =
    "ObjectOid, SubTreeOid, SubTreeName, ObjectName, ModuleName, Description, SyntaxAsText, "
    "SyntaxInternal, Accessible, PrevSiblingName";

// Prepares, binds the values in order and executes; a failure of either step throws with `what` as
// the action. The query comes back placed before its first row, so callers must call next() first.
// It is forward only, which spares Qt from caching rows already passed.
QSqlQuery run(db::Connection &db, const QString &sql, const QVariantList &values,
              const QString &what)
{
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        db::throwSqlError(q.lastError(), db.path(), what);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        db::throwSqlError(q.lastError(), db.path(), what);
    return q;
}

// A NULL column comes back as a null QString.
QString text(const QSqlQuery &q, int i)
{
    return q.isNull(i) ? QString() : q.value(i).toString();
}

MibSubTree subTreeAt(const QSqlQuery &q)
{
    return {text(q, 0), text(q, 1), text(q, 2), text(q, 3)};
}

MibObject objectAt(const QSqlQuery &q)
{
    MibObject o;
    o.oid = text(q, 0);
    o.subTreeOid = text(q, 1);
    o.subTreeName = text(q, 2);
    o.name = text(q, 3);
    o.moduleName = text(q, 4);
    o.description = text(q, 5);
    o.syntaxAsText = text(q, 6);
    // NULL reads as 0 here and as not accessible below, where any number but 0 means accessible.
    o.syntaxInternal = q.value(7).toInt();
    o.accessible = q.value(8).toLongLong() != 0;
    o.prevSiblingName = text(q, 9);
    return o;
}

// `where` becomes part of the SQL text, so it must be a fixed clause, with the data passed in `v`.
// The order by RowNo keeps results stable and decides which row first() takes.
QList<MibSubTree> readSubTrees(db::Connection &db, const QString &where, const QVariantList &v)
{
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT %1 FROM MIB_SubTree %2 ORDER BY RowNo")
                          .arg(QLatin1String(SubTreeColumns), where),
                      v, QStringLiteral("read the table 'MIB_SubTree'"));
    QList<MibSubTree> rows;
    while (q.next())
        rows << subTreeAt(q);
    return rows;
}

QList<MibObject> readObjects(db::Connection &db, const QString &where, const QVariantList &v)
{
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT %1 FROM MIB_Object %2 ORDER BY RowNo")
                          .arg(QLatin1String(ObjectColumns), where),
                      v, QStringLiteral("read the table 'MIB_Object'"));
    QList<MibObject> rows;
    while (q.next())
        rows << objectAt(q);
    return rows;
}

// The full list has been read by then. An OID matches one row at most, but names are not unique,
// and of several matches the one with the lowest RowNo wins.
template<typename T>
std::optional<T> first(const QList<T> &rows)
{
    return rows.isEmpty() ? std::nullopt : std::optional<T>(rows.first());
}

// A table name cannot be bound as a value, so it goes into the text and must be valid there as it
// stands.
qint64 count(db::Connection &db, const char *table)
{
    QSqlQuery q = run(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)), {},
                      QStringLiteral("read the table '%1'").arg(QLatin1String(table)));
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace

// The tables come first, since the indexes refer to them. It opens no transaction itself;
// createMibDatabase puts one around it. The management root is inserted before the private one,
// which is the order roots() gives them in.
void createMibSchema(db::Connection &db)
{
    for (const char *sql : SchemaSql)
        db.exec(QString::fromLatin1(sql));
    const QString insert = QStringLiteral(
        R"(INSERT INTO "MIB:RootTree" (RootTreeName, RootTreeOid) VALUES (?, ?))");
    db.exec(insert, {QLatin1String(MgmtRootName), QLatin1String(MgmtOid)});
    db.exec(insert, {QLatin1String(PrivateRootName), QLatin1String(PrivateOid)});
}

void createMibDatabase(const QString &path, db::Overwrite overwrite)
{
    db::buildDatabaseFile(path, overwrite, DatabaseMode, db::Connection::Journal::AsStored,
                          [](db::Connection &db) {
                              // One transaction for the tables, indexes and root rows, instead of
                              // a commit for each statement. If one throws, COMMIT is not reached.
                              db.exec(QStringLiteral("BEGIN"));
                              createMibSchema(db);
                              db.exec(QStringLiteral("COMMIT"));
                          });
}

QList<MibRoot> roots(db::Connection &db)
{
    QSqlQuery q = run(db,
                      QStringLiteral(R"(SELECT RootTreeName, RootTreeOid FROM "MIB:RootTree" )"
                                     "ORDER BY RowNo"),
                      {}, QStringLiteral("read the table 'MIB:RootTree'"));
    QList<MibRoot> rows;
    while (q.next())
        rows << MibRoot{text(q, 0), text(q, 1)};
    return rows;
}

QList<MibSubTree> subTrees(db::Connection &db, const QString &rootOid)
{
    return readSubTrees(db, QStringLiteral("WHERE RootTreeOid = ?"), {rootOid});
}

QList<MibObject> objects(db::Connection &db, const QString &subTreeOid)
{
    return readObjects(db, QStringLiteral("WHERE SubTreeOid = ?"), {subTreeOid});
}

std::optional<MibSubTree> subTreeByOid(db::Connection &db, const QString &subTreeOid)
{
    return first(readSubTrees(db, QStringLiteral("WHERE SubTreeOid = ?"), {subTreeOid}));
}

std::optional<MibObject> objectByOid(db::Connection &db, const QString &objectOid)
{
    return first(readObjects(db, QStringLiteral("WHERE ObjectOid = ?"), {objectOid}));
}

std::optional<MibSubTree> firstSubTreeNamed(db::Connection &db, const QString &name)
{
    return first(readSubTrees(db, QStringLiteral("WHERE SubTreeName = ?"), {name}));
}

// The same object name may occur under several sub-trees, so the sub-tree's name has to match too.
std::optional<MibObject> firstObjectNamed(db::Connection &db, const QString &name,
                                          const QString &subTreeName)
{
    return first(readObjects(db, QStringLiteral("WHERE ObjectName = ? AND SubTreeName = ?"),
                             {name, subTreeName}));
}

qint64 objectCount(db::Connection &db)
{
    return count(db, tables::Object);
}

qint64 subTreeCount(db::Connection &db)
{
    return count(db, tables::SubTree);
}

// ---- MibWriter ------------------------------------------------------------------------------

struct MibWriter::Statements {
    // Both statements stay prepared as long as the writer lives, so adding a row only binds new
    // values and executes.
    QSqlQuery object;
    QSqlQuery subTree;
};

// Preparing already needs the tables, so on a database without the schema the constructor throws.
MibWriter::MibWriter(db::Connection &db) : m_db(db), m_st(std::make_unique<Statements>())
{
    // A second row of a stored key is refused and the stored row kept: never OR REPLACE.
    m_st->object = QSqlQuery(db.database());
    if (!m_st->object.prepare(QStringLiteral("INSERT OR IGNORE INTO MIB_Object (%1) VALUES "
                                             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(QLatin1String(ObjectColumns))))
        db::throwSqlError(m_st->object.lastError(), db.path(),
                          QStringLiteral("add a row to the table 'MIB_Object'"));
    m_st->subTree = QSqlQuery(db.database());
    if (!m_st->subTree.prepare(QStringLiteral("INSERT OR IGNORE INTO MIB_SubTree (%1) VALUES "
                                              "(?, ?, ?, ?)")
                                   .arg(QLatin1String(SubTreeColumns))))
        db::throwSqlError(m_st->subTree.lastError(), db.path(),
                          QStringLiteral("add a row to the table 'MIB_SubTree'"));
}

// Defined here because the unique_ptr needs the complete Statements type to delete it.
MibWriter::~MibWriter() = default;

// Empties both tables or neither, and leaves the root rows alone. As a savepoint it works inside a
// transaction begun earlier as well as alone, where SQLite starts a transaction for it and the
// release commits.
void MibWriter::clear()
{
    beginPart();
    try {
        m_db.exec(QStringLiteral("DELETE FROM MIB_Object"));
        m_db.exec(QStringLiteral("DELETE FROM MIB_SubTree"));
        endPart();
    } catch (...) {
        rollbackPart();
        throw;
    }
}

// Returns whether the row was added. False means that it was ignored: its OID is stored already,
// or is NULL, which the column refuses. Other failures throw.
bool MibWriter::insertObject(const MibObject &o)
{
    QSqlQuery &q = m_st->object;
    // The order is that of ObjectColumns, as the values are bound by index.
    const QVariantList values = {o.oid,
                                 o.subTreeOid,
                                 o.subTreeName,
                                 o.name,
                                 o.moduleName,
                                 o.description,
                                 o.syntaxAsText,
                                 o.syntaxInternal,
                                 o.accessible ? 1 : 0,
                                 o.prevSiblingName};
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        db::throwSqlError(q.lastError(), m_db.path(),
                          QStringLiteral("add a row to the table 'MIB_Object'"));
    return q.numRowsAffected() > 0;
}

// Works as insertObject does. When "1.3.6.1.2.1.1" is added twice, the first call gives true and
// the second false, even if the second carries another name.
bool MibWriter::insertSubTree(const MibSubTree &s)
{
    QSqlQuery &q = m_st->subTree;
    q.bindValue(0, s.oid);
    q.bindValue(1, s.lastOid);
    q.bindValue(2, s.rootOid);
    q.bindValue(3, s.name);
    if (!q.exec())
        db::throwSqlError(q.lastError(), m_db.path(),
                          QStringLiteral("add a row to the table 'MIB_SubTree'"));
    return q.numRowsAffected() > 0;
}

// SQLite transactions do not nest, so a BEGIN within an open one fails; beginPart is the way to
// nest.
void MibWriter::begin()
{
    m_db.exec(QStringLiteral("BEGIN"));
}

void MibWriter::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
}

// Runs on a plain query whose result is ignored, so it does not throw when no transaction is open
// and can be called while another error is being handled.
void MibWriter::rollback()
{
    QSqlQuery q(m_db.database());
    q.exec(QStringLiteral("ROLLBACK"));
}

// After begin(), with part A ended, part B rolled back and then commit(), the rows of A are stored
// and those of B are not.
void MibWriter::beginPart()
{
    m_db.exec(QStringLiteral("SAVEPOINT part"));
}

// Inside a transaction this only merges the part into it; the rows last once commit() has run.
void MibWriter::endPart()
{
    m_db.exec(QStringLiteral("RELEASE part"));
}

// ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE is needed to remove
// it. Failures are ignored as in rollback(), which lets clear() rethrow the first error.
void MibWriter::rollbackPart()
{
    QSqlQuery q(m_db.database());
    q.exec(QStringLiteral("ROLLBACK TO part"));
    q.exec(QStringLiteral("RELEASE part"));
}

// ---- MibDb ----------------------------------------------------------------------------------

MibDb::MibDb(QString path, QObject *parent)
    : MibDb([path = std::move(path)] { return path; }, parent)
{
}

// Keeps the function and not a path. reader() and writer() ask for the path when they open a
// connection, so one already open stays with its file until closeAll().
MibDb::MibDb(std::function<QString()> pathOf, QObject *parent)
    : QObject(parent), m_pathOf(std::move(pathOf))
{
}

// The closing signal goes out from here while the receivers are still connected, before the
// QObject base is destroyed.
MibDb::~MibDb()
{
    closeAll();
}

// The reference is valid until closeAll(). If opening throws, m_reader stays empty and the next
// call tries again.
db::Connection &MibDb::reader()
{
    if (!m_reader) {
        const QString file = path();
        // A compile cut short (the console killed) leaves its journal, and only a writable
        // connection plays it back: a read-only one would refuse the file until then.
        if (QFileInfo::exists(file + QStringLiteral("-journal")) && !m_writer) {
            // The connection is an unnamed temporary and closes at the end of the statement. The
            // step is skipped while this object has a writer, as the journal may belong to that
            // writer's running transaction.
            try {
                db::Connection(file, db::Connection::Mode::ReadWrite,
                               db::Connection::Journal::AsStored);
            } catch (const Error &) {
                // The read-only open below reports what is wrong.
            }
        }
        m_reader = std::make_unique<db::Connection>(file, db::Connection::Mode::ReadOnly,
                                                    db::Connection::Journal::AsStored);
    }
    return *m_reader;
}

// Opened on first use like the reader, and also valid until closeAll().
db::Connection &MibDb::writer()
{
    if (!m_writer)
        m_writer = std::make_unique<db::Connection>(path(), db::Connection::Mode::ReadWrite,
                                                    db::Connection::Journal::AsStored);
    return *m_writer;
}

// The signal comes first, so directly connected receivers can let go of their queries and
// references while the connections still exist. The next reader() or writer() opens a new one.
void MibDb::closeAll()
{
    emit closing();
    m_reader.reset();
    m_writer.reset();
}

} // namespace tavrel::mibdb
