/*
 * Collects what to show for one tree node, with the source chosen by level: a root is worked out
 * from its caption, a subtree or an object is read by its key. Level and caption are set before
 * any lookup, so a missing row still returns them.
 */
#include "console/mib/mibnodedetails.h"

#include "common/mibdb/mibdb.h"
#include "common/mibdb/mibrules.h"

namespace tavrel::console {

MibNodeDetails mibNodeDetails(db::Connection &db, int level, const QString &key,
                              const QString &caption)
{
    MibNodeDetails d;
    d.level = level;
    d.name = caption;
    const auto objectId = [&d] {
        d.syntaxCode = mibdb::SyntaxObjectId;
        d.syntaxText = d.internalType = mibdb::syntaxInternalName(mibdb::SyntaxObjectId);
    };
    if (level == 0) {
        d.found = true;
        d.oid = mibdb::rootTreeOidForName(caption);
        objectId();
    } else if (level == 1) {
        if (const auto sub = mibdb::subTreeByOid(db, key)) {
            d.found = true;
            d.oid = sub->oid;
            objectId();
        }
    } else if (const auto object = mibdb::objectByOid(db, key)) {
        // Every level but 0 and 1 ends up here, so for an unexpected level only the lookup by key
        // decides whether found is set.
        d.found = true;
        d.oid = object->oid;
        d.syntaxText = object->syntaxAsText;
        d.syntaxCode = object->syntaxInternal;
        d.internalType = mibdb::syntaxInternalName(object->syntaxInternal);
        d.description = object->description;
        d.prevSibling = object->prevSiblingName;
    }
    return d;
}

} // namespace tavrel::console
