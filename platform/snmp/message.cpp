/*
 * Checks message kinds and type codes, names the types for display, and resets a message for
 * reuse.
 */
#include "platform/snmp/message.h"

namespace tavrel::snmp {

bool isValidKind(int kind)
{
    const int pdu = kindPdu(kind);
    switch (kindVersion(kind)) {
    case Version::V1:
        // The masks ignore higher bits, so the kind is rebuilt and compared: 288 yields version 32
        // and PDU 0, but 32 is not 288. 37 fails as PDU 5 is above Trap.
        return kind == makeKind(Version::V1, pdu) && pdu <= Pdu::Trap;
    case Version::V2c:
        return kind == makeKind(Version::V2c, pdu) && pdu <= Pdu::Report && pdu != Pdu::Trap;
    default:
        return false;
    }
}

bool isValidType(int type)
{
    // Code 9 lies between Opaque (8) and Counter64 (10) and is refused, as are 11 to 127.
    return (type >= Type::Null && type <= Type::Opaque) || type == Type::Counter64
           || (type >= Type::NoSuchObject && type <= Type::EndOfMibView);
}

const char *typeName(int type)
{
    switch (type) {
    case Type::Null:
        return "NULL";
    case Type::Integer:
        return "INTEGER";
    case Type::OctetString:
        return "OCTET STRING";
    case Type::ObjectId:
        return "OBJECT IDENTIFIER";
    case Type::IpAddress:
        return "IpAddress";
    case Type::Counter32:
        return "Counter32";
    case Type::Gauge32:
        return "Gauge32";
    case Type::TimeTicks:
        return "TimeTicks";
    case Type::Opaque:
        return "Opaque";
    case Type::Counter64:
        return "Counter64";
    case Type::NoSuchObject:
        return "noSuchObject";
    case Type::NoSuchInstance:
        return "noSuchInstance";
    case Type::EndOfMibView:
        return "endOfMibView";
    default:
        return "?";
    }
}

// Each field is reset by hand to its initial value in the struct; a field added there needs a line
// here, or its old value survives.
void Message::clear()
{
    community.clear();
    kind = Kind::V1Get;
    requestId = 0;
    errorStatus = 0;
    errorIndex = 0;
    enterprise.clear();
    genericTrap = 0;
    specificTrap = 0;
    timeStamp = 0;
    agentAddress.clear();
    variables.clear();
}

} // namespace tavrel::snmp
