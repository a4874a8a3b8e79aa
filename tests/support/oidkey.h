#pragma once
// An OID as numbers, ordered as SNMP orders OIDs: the key of the fake devices' tables.

#include <QString>

#include <vector>

namespace tavrel::test {

inline std::vector<quint32> oidKey(const QString &oid)
{
    std::vector<quint32> key;
    for (const QString &part : oid.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        key.push_back(part.toUInt());
    return key;
}

} // namespace tavrel::test
