/*
 * Decides from names and OIDs alone whether a pick needs a question or is a duplicate; it keeps no
 * state.
 */
#include "console/mib/pickrules.h"

namespace tavrel::console {

bool asksColumnarQuestion(bool tableInstance, const QString &prevSibling)
{
    // A parent named "ifEntry" makes the single-instance picker ask and the table-instance picker
    // stay silent; "ifentry" or an empty name does the reverse.
    const bool columnar = prevSibling.contains(QLatin1String("Entry"), Qt::CaseSensitive);
    return tableInstance ? !columnar : columnar;
}

QString columnarQuestion(bool tableInstance)
{
    if (tableInstance)
        return QStringLiteral("This object is probably not a columnar-object.\r\n\r\n"
                              "Objects with only one instance could\r\n"
                              "not be used in the 'Table Instance' test.\r\n\r\n"
                              "Add this Object?");
    return QStringLiteral("This object is probably a columnar-object.\r\n\r\n"
                          "Objects with more than one instance could\r\n"
                          "not be used in the 'Single Instance' test.\r\n\r\n"
                          "Add this Object?");
}

bool IsDuplicateObject(const ObjectSlots &objects, int slot, const QString &oid)
{
    for (int n = 1; n <= int(objects.size()); ++n) {
        const ObjectSlot &s = objects[size_t(n - 1)];
        // `slot` counts from 1 like n, so the slot being filled is skipped and may receive its own
        // object again.
        if (n != slot && s.holdsObject() && s.oid == oid)
            return true;
    }
    return false;
}

} // namespace tavrel::console
