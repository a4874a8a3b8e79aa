/*
 * Works out from dotted OID text alone where a MIB object belongs in the stored tree, which type
 * code it gets and what text fits a column. Nothing here keeps state, so the functions can be
 * called in any order. The subtree and root cuts count characters, while the tests for lying below
 * a root compare whole arcs.
 */
#include "common/mibdb/mibrules.h"

namespace tavrel::mibdb {

namespace {

bool isBelow(const QString &oid, QLatin1String root)
{
    // The size test comes first so that at() stays in range; it also means a root is not below
    // itself.
    return oid.size() > root.size() && oid.startsWith(root) && oid.at(root.size()) == u'.';
}

} // namespace

QString subTreeOidOf(const QString &oid)
{
    // Index 12 is the first character after a prefix such as "1.3.6.1.2.1.", so the search skips
    // the prefix's dots: in 1.3.6.1.2.1.11.3 it finds the dot at 14 and leaves 1.3.6.1.2.1.11.
    const qsizetype dot = oid.indexOf(u'.', 12);
    return dot < 0 ? QString() : oid.left(dot);
}

QString subTreeLastOid(const QString &subTreeOid)
{
    return subTreeOid.mid(12);
}

QString rootTreeOidOf(const QString &subTreeOid)
{
    return subTreeOid.left(9);
}

bool isBelowMgmt(const QString &oid)
{
    return isBelow(oid, QLatin1String(MgmtOid));
}

bool isBelowPrivate(const QString &oid)
{
    return isBelow(oid, QLatin1String(PrivateOid));
}

int syntaxInternal(const QString &t, bool accessible)
{
    if (!accessible)
        return SyntaxNotAccessible;
    // The first test that hits decides, so the order matters for a text holding several of these
    // words. Substrings also catch sized names: "Counter64" gives SyntaxCounter.
    const auto has = [&t](const char *s) { return t.contains(QLatin1String(s)); };
    if (has("INTEGER") || has("Integer") || has("Gauge") || has("Unsigned"))
        return SyntaxInteger;
    if (has("Counter") || has("TimeTicks"))
        return SyntaxCounter;
    if (has("OCTET STRING") || has("PhysAddress") || has("Opaque"))
        return SyntaxOctetString;
    if (has("OBJECT IDENTIFIER"))
        return SyntaxObjectId;
    if (has("IpAddress"))
        return SyntaxIpAddress;
    return SyntaxDisplayString;
}

QString syntaxInternalName(int code)
{
    switch (code) {
    case SyntaxInteger:
        return QStringLiteral("Integer");
    case SyntaxCounter:
        return QStringLiteral("Counter");
    case SyntaxDisplayString:
        return QStringLiteral("Display String");
    case SyntaxObjectId:
        return QStringLiteral("Object ID");
    case SyntaxNotAccessible:
        return QStringLiteral("Not Accessible");
    case SyntaxOctetString:
        return QStringLiteral("Octet String");
    case SyntaxIpAddress:
        return QStringLiteral("IP Address");
    }
    return QString();
}

QString prevSiblingOid(const QString &oid)
{
    const qsizetype n = oid.size();
    // For 1.3.6.1.2.1.11 this test fails and the next finds the dot at 11, leaving 1.3.6.1.2.1;
    // the three-digit arc of 1.3.6.1.4.1.311 fails both.
    if (n >= 2 && oid.at(n - 2) == u'.')
        return oid.left(n - 2);
    if (n >= 3 && oid.at(n - 3) == u'.')
        return oid.left(n - 3);
    return QString();
}

QString rootTreeOidForName(const QString &rootName)
{
    return rootName == QLatin1String(MgmtRootName) ? QStringLiteral("1.3.6.1.2")
                                                   : QStringLiteral("1.3.6.1.4");
}

QString cut(const QString &text, int width)
{
    return text.size() > width ? text.left(width) : text;
}

} // namespace tavrel::mibdb
