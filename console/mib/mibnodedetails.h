#pragma once
// What a click on a node of the MIB tree shows: the node's name, OID, syntax text, internal
// type and description, and for the object pickers its type code and the name of its parent
// (PrevSiblingName, which tells a table's column by the "Entry" in it).

#include <QString>

namespace tavrel::db {
class Connection;
}

namespace tavrel::console {

struct MibNodeDetails {
    int level = -1;     // 0 root, 1 subtree, 2 object; -1: no node shown
    bool found = false; // the node's row was found (a root always is)
    QString name;       // the node's caption
    QString oid;
    QString syntaxText;
    QString internalType; // the name of the type code
    int syntaxCode = 0;
    QString description;
    QString prevSibling;

    bool isObject() const { return level == 2 && found; }
};

// A root from its name (exactly "mgmt" is 1.3.6.1.2, any other 1.3.6.1.4); a subtree or an
// object by its key, the OID the tree item carries. When the row is gone, only the name is
// given and found stays false, so no other node's values are ever paired with this name.
// Throws tavrel::Error when the database cannot be read.
MibNodeDetails mibNodeDetails(db::Connection &db, int level, const QString &key,
                              const QString &caption);

} // namespace tavrel::console
