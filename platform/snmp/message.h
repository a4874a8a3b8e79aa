#pragma once
// The SNMP message as the programs see it: every field is plain data, values are text.
//
// Message kind = version base + PDU kind:
//   version base   32 SNMPv1, 64 SNMPv2c
//   PDU kind       0 Get, 1 GetNext, 2 Response, 3 Set, 4 Trap (SNMPv1 Trap-PDU only),
//                  5 GetBulk, 6 Inform, 7 SNMPv2-Trap, 8 Report (SNMPv2c only)
// The PDU kind is the number of the PDU's context tag, so 32 is an SNMPv1 Get, 36 an SNMPv1
// trap, 65 an SNMPv2c GetNext, 66 an SNMPv2c Response and 71 an SNMPv2c trap. Kinds 5 to 8 are
// decoded so that a receiver can tell them apart and drop them.
//
// Type codes of variable bindings (the code travels as a number, in dumps as decimal text):
//     0 NULL                       (a variable added with no value; what a request carries)
//     1 INTEGER                    value: signed 32-bit decimal text
//     2 OCTET STRING               value: the bytes, one character per byte (Latin-1)
//     3 OBJECT IDENTIFIER          value: dotted decimal text, "1.3.6.1.4.1.87311.1.12"
//     4 IpAddress                  value: dotted quad "a.b.c.d"
//     5 Counter32                  value: unsigned 32-bit decimal text
//     6 Gauge32 (Unsigned32)       value: unsigned 32-bit decimal text
//     7 TimeTicks                  value: unsigned 32-bit decimal text, hundredths of a second
//     8 Opaque                     value: the bytes, one character per byte (Latin-1)
//    10 Counter64                  value: unsigned 64-bit decimal text (SNMPv2c only)
//   128 noSuchObject               value: "noSuchObject"   (SNMPv2c only)
//   129 noSuchInstance             value: "noSuchInstance" (SNMPv2c only)
//   130 endOfMibView               value: "endOfMibView"   (SNMPv2c only)
// Codes 4 to 10 are 4 + the APPLICATION tag number of the type; codes 128 to 130 are 128 + the
// context tag number of the exception. Code 9 (NsapAddress) is not used.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tavrel::snmp {

namespace Version {
enum : int { V1 = 32, V2c = 64 };
}

namespace Pdu {
enum : int {
    Get = 0,
    GetNext = 1,
    Response = 2,
    Set = 3,
    Trap = 4,
    GetBulk = 5,
    Inform = 6,
    V2Trap = 7,
    Report = 8
};
}

namespace Kind {
enum : int {
    V1Get = 32,
    V1GetNext = 33,
    V1Response = 34,
    V1Set = 35,
    V1Trap = 36,
    V2cGet = 64,
    V2cGetNext = 65,
    V2cResponse = 66,
    V2cSet = 67,
    V2cGetBulk = 69,
    V2cInform = 70,
    V2cTrap = 71,
    V2cReport = 72
};
}

namespace Type {
enum : int {
    Null = 0,
    Integer = 1,
    OctetString = 2,
    ObjectId = 3,
    IpAddress = 4,
    Counter32 = 5,
    Gauge32 = 6,
    TimeTicks = 7,
    Opaque = 8,
    Counter64 = 10,
    NoSuchObject = 128,
    NoSuchInstance = 129,
    EndOfMibView = 130
};
}

// The version base of a message kind (32 or 64), and its PDU kind (0 to 8).
constexpr int kindVersion(int kind)
{
    return kind & 0x60;
}
constexpr int kindPdu(int kind)
{
    return kind & 0x1f;
}
constexpr int makeKind(int version, int pdu)
{
    return version + pdu;
}

// Whether `kind` is one that the codec can encode and decode.
bool isValidKind(int kind);
// Whether `type` is one of the type codes above.
bool isValidType(int type);
// "INTEGER", "OCTET STRING", ... for a type code; "?" for an unknown one.
const char *typeName(int type);

struct VarBind {
    QString oid; // dotted decimal, no leading dot
    int type = Type::Null;
    QString value; // see the type table above

    bool operator==(const VarBind &) const = default;
};

// One message. Fields that do not belong to the message's PDU are ignored when encoding and
// left at their cleared values when decoding: request id, error status and error index belong to
// every PDU but the SNMPv1 trap; enterprise, agent address, generic-trap, specific-trap and
// time-stamp to the SNMPv1 trap alone. In a GetBulk, error status carries non-repeaters and
// error index max-repetitions, as on the wire.
struct Message {
    QString community; // bytes, one character per byte (Latin-1)
    int kind = Kind::V1Get;
    qint32 requestId = 0;
    qint32 errorStatus = 0;
    qint32 errorIndex = 0;
    QString enterprise; // dotted decimal OID
    qint32 genericTrap = 0;
    qint32 specificTrap = 0;
    quint32 timeStamp = 0; // TimeTicks
    QString agentAddress;  // dotted quad; empty is sent as 0.0.0.0
    QList<VarBind> variables;

    // Empties the whole message: every field back to its initial value, no variables.
    void clear();
    void clearVariables() { variables.clear(); }
    void addVariable(const QString &oid, int type = Type::Null, const QString &value = {})
    {
        variables.append(VarBind{oid, type, value});
    }

    int version() const { return kindVersion(kind); }
    int pdu() const { return kindPdu(kind); }
    bool isTrap() const { return pdu() == Pdu::Trap || pdu() == Pdu::V2Trap; }

    bool operator==(const Message &) const = default;
};

} // namespace tavrel::snmp
