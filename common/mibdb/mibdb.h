#pragma once
// "TavrelMib.mdb": the MIB objects the console compiled from the operator's MIB files. The MIB
// compile run empties and refills it; the MIB tree browser and the object pickers read it.
// It ships with the programs and keeps a rollback journal, because a compile run backs it up,
// restores and compacts it as whole files while no connection is open.
//
// MibDb owns every connection the console holds to the file, so that a compile run can close
// them all before it replaces the file. Rows travel as the structs below; every statement binds
// its values. Failures throw tavrel::Error with the numbers of common/db/errors.h.

#include "common/db/connection.h"
#include "common/db/create.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrel::mibdb {

inline constexpr char DatabaseFileName[] = "TavrelMib.mdb";
inline constexpr char BackupFileName[] = "TavrelMib.bak";
inline constexpr char CompactFileName[] = "TavrelMib2.mdb";

namespace tables {
inline constexpr char RootTree[] = "MIB:RootTree"; // the colon: always quoted in SQL
inline constexpr char SubTree[] = "MIB_SubTree";
inline constexpr char Object[] = "MIB_Object";
} // namespace tables

struct MibRoot {
    QString name; // RootTreeName
    QString oid;  // RootTreeOid
};

struct MibSubTree {
    QString oid;     // SubTreeOid, the key
    QString lastOid; // SubTreeLastOid
    QString rootOid; // RootTreeOid
    QString name;    // SubTreeName
    bool operator==(const MibSubTree &) const = default;
};

struct MibObject {
    QString oid; // ObjectOid, the key
    QString subTreeOid;
    QString subTreeName;
    QString name; // ObjectName
    QString moduleName = QStringLiteral("N/A");
    QString description;
    QString syntaxAsText;
    int syntaxInternal = 0;
    bool accessible = true;
    QString prevSiblingName;
    bool operator==(const MibObject &) const = default;
};

// Creates the file as it ships: the three tables with their keys and the two root rows
// ("mgmt" 1.3.6.1.2, "private" 1.3.6.1.4); built beside `path` and renamed into place.
void createMibDatabase(const QString &path, db::Overwrite overwrite = db::Overwrite::No);
// The tables, keys and root rows on an empty database.
void createMibSchema(db::Connection &db);

// Reads. Rows come in table order (the order they were stored in).
QList<MibRoot> roots(db::Connection &db);
QList<MibSubTree> subTrees(db::Connection &db, const QString &rootOid);
QList<MibObject> objects(db::Connection &db, const QString &subTreeOid);
std::optional<MibSubTree> subTreeByOid(db::Connection &db, const QString &subTreeOid);
std::optional<MibObject> objectByOid(db::Connection &db, const QString &objectOid);
// Lookups by shown name, exact: the first subtree named so; the first object of that name
// whose subtree has the name given.
std::optional<MibSubTree> firstSubTreeNamed(db::Connection &db, const QString &name);
std::optional<MibObject> firstObjectNamed(db::Connection &db, const QString &name,
                                          const QString &subTreeName);
qint64 objectCount(db::Connection &db);
qint64 subTreeCount(db::Connection &db);

// The compile run's writes, on one connection, with its statements prepared once.
class MibWriter {
public:
    explicit MibWriter(db::Connection &db);
    ~MibWriter();
    MibWriter(const MibWriter &) = delete;
    MibWriter &operator=(const MibWriter &) = delete;

    // Deletes every object, then every subtree, inside the open transaction: both or neither.
    void clear();
    // Stores a row; false when the table holds its key already (the stored row stays as it is).
    bool insertObject(const MibObject &object);
    bool insertSubTree(const MibSubTree &subTree);

    void begin();
    void commit();
    void rollback(); // quiet: for unwinding after an error

    // A part of the open transaction that can be taken back alone (one file of a compile run).
    void beginPart();
    void endPart();
    void rollbackPart(); // quiet: for unwinding after an error

private:
    struct Statements;
    db::Connection &m_db;
    std::unique_ptr<Statements> m_st;
};

// The one owner of the console's connections to "TavrelMib.mdb". Readers take reader() for the
// time of one use and keep no query past closing(); the compile run takes writer().
class MibDb : public QObject {
    Q_OBJECT
public:
    explicit MibDb(QString path, QObject *parent = nullptr);
    // For a holder made before the path is known: `pathOf` is asked each time a connection is
    // opened.
    explicit MibDb(std::function<QString()> pathOf, QObject *parent = nullptr);
    ~MibDb() override;

    QString path() const { return m_pathOf(); }

    // The shared read-only connection, opened on first use.
    db::Connection &reader();
    // The writable connection, opened on first use.
    db::Connection &writer();
    bool isOpen() const { return m_reader || m_writer; }

    // Emits closing() so that every holder drops its queries and models, then closes every
    // connection. Afterwards the file may be copied, replaced or removed.
    void closeAll();

signals:
    void closing();

private:
    std::function<QString()> m_pathOf;
    std::unique_ptr<db::Connection> m_reader;
    std::unique_ptr<db::Connection> m_writer;
};

} // namespace tavrel::mibdb
