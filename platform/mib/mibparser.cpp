/*
 * Looks up names by exact OID, keeping "unknown" distinct from an empty name.
 */
#include "platform/mib/mibparser.h"

namespace tavrel::mib {

std::optional<QString> MibLoad::nameOf(const QString &oid) const
{
    const auto it = names.constFind(oid);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tavrel::mib
