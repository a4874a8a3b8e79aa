#pragma once
// The rules of "TavrelMib.mdb" that do not need the file: where an object's subtree and root
// lie, its type code, which node names its parent, and the cuts of the shown names and texts.
// OIDs are dotted decimal texts, as the tables store them.

#include <QString>

namespace tavrel::mibdb {

// Widths the writer cuts to. OIDs are stored whole.
inline constexpr int SubTreeNameWidth = 30;
inline constexpr int ObjectNameWidth = 50;
inline constexpr int DescriptionWidth = 250;
inline constexpr int SyntaxWidth = 250;

inline constexpr char MgmtOid[] = "1.3.6.1.2";
inline constexpr char PrivateOid[] = "1.3.6.1.4";
inline constexpr char MgmtRootName[] = "mgmt";
inline constexpr char PrivateRootName[] = "private";

// `SyntaxInternal` codes, as the SNMP tests carry them.
enum SyntaxCode : int {
    SyntaxInteger = 1,
    SyntaxCounter = 2,
    SyntaxDisplayString = 3,
    SyntaxObjectId = 4,
    SyntaxNotAccessible = 5,
    SyntaxOctetString = 6,
    SyntaxIpAddress = 7,
};

// The subtree of an object: its OID cut before the first "." at or after the 13th character
// (1.3.6.1.2.1.2.2.1.1 -> 1.3.6.1.2.1.2, 1.3.6.1.4.1.311.1 -> 1.3.6.1.4.1.311). Empty when the
// OID has no such "." (the OID is a subtree or lies above one).
QString subTreeOidOf(const QString &oid);
// A subtree's own arc: its OID from the 13th character on ("2", "311").
QString subTreeLastOid(const QString &subTreeOid);
// The root a subtree hangs under: the first 9 characters of its OID.
QString rootTreeOidOf(const QString &subTreeOid);

// True when the OID lies below the management root 1.3.6.1.2 or the private root 1.3.6.1.4
// (arc by arc: 1.3.6.1.20 is below neither).
bool isBelowMgmt(const QString &oid);
bool isBelowPrivate(const QString &oid);

// The type code of a syntax text, by case-sensitive substring tests in this order: INTEGER,
// Integer, Gauge, Unsigned -> 1; Counter, TimeTicks -> 2; OCTET STRING, PhysAddress, Opaque -> 6;
// OBJECT IDENTIFIER -> 4; IpAddress -> 7; anything else 3. An object that is not accessible
// gets 5 whatever its syntax.
int syntaxInternal(const QString &syntaxText, bool accessible);
// The name the readers show for a code ("Integer", ... "IP Address"); empty for an unknown one.
QString syntaxInternalName(int code);

// The OID whose name goes into `PrevSiblingName`: the OID without its last arc when that arc
// has one or two digits (the parent), else empty (the column then holds " ").
QString prevSiblingOid(const QString &oid);

// A root's OID from its name: exactly "mgmt" is 1.3.6.1.2, any other name 1.3.6.1.4.
QString rootTreeOidForName(const QString &rootName);

// A text cut to at most `width` characters.
QString cut(const QString &text, int width);

} // namespace tavrel::mibdb
