#pragma once
// What the MIB compiler asks of a MIB parser: load the base definitions and one prepared file
// into a fresh instance, then every node loaded from them, and the name of any OID the parser
// knows. MibParserProcess runs libsmi for it in a child process (tavrel-mibparse); tests use a
// fake.

#include "platform/mib/wire.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrel::mib {

// Access codes of a node, as the compiler filters on them.
inline constexpr int AccessNotAccessible = wire::AccessNotAccessible; // 0: an object, not readable
inline constexpr int AccessReadOnly = wire::AccessReadOnly;           // 1
inline constexpr int AccessReadWrite = wire::AccessReadWrite;         // 3
inline constexpr int AccessNoObject = wire::AccessNoObject;           // -1: no object at all

struct MibNode {
    QString oid; // dotted decimal
    QString name;
    int access = AccessNoObject;
    QString description; // empty when the MIB gives none; lines joined by LF
    QString syntax;      // as a MIB writes it: "DisplayString (SIZE (0..255))", "INTEGER { a(1) }"
    bool operator==(const MibNode &) const = default;
};

struct MibLoad {
    bool ok = false;
    // Why the load failed: one "<file>:<line>: <text>" line per message, joined by LF.
    QString error;
    // Every node loaded from the files named, in the parser's order (by OID, depth first).
    // After a failed load: whatever the parser still holds.
    QList<MibNode> nodes;
    // OID -> name of every named node the parser knows, the modules it read for IMPORTS too.
    QHash<QString, QString> names;

    // The name of the node with exactly this OID.
    std::optional<QString> nameOf(const QString &oid) const;
};

class MibParser {
public:
    virtual ~MibParser() = default;
    // Loads `files`, by their names inside `folder`, in order into a fresh parser instance that
    // finds imported modules only in `folder`. `idle` runs now and then while the load takes
    // time (the compile window keeps its events running through it).
    virtual MibLoad load(const QString &folder, const QStringList &files,
                         const std::function<void()> &idle = {}) = 0;
};

} // namespace tavrel::mib
