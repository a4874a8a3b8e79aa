#pragma once
// The system's texts on the wire. A message holds OCTET STRING values and communities as bytes,
// one character per byte (Latin-1), so that binary values pass unchanged. The texts of the
// system (communities, test and node names, alarm texts, the agent's values) travel as their
// UTF-8 bytes, as the database, the files and the net-snmp tools on Linux hold them; bytes that
// arrive are read back as UTF-8, or byte for byte when they are no valid UTF-8 (a peer that sends
// another code page).

#include <QString>

namespace tavrel::snmp {

// The UTF-8 bytes of `text`, one character per byte. An ASCII text is its own bytes.
QString textToOctets(const QString &text);

// The text that the bytes `octets` (one character per byte) stand for: their UTF-8 reading when
// they are valid UTF-8, else each byte as its character (Latin-1).
QString octetsToText(const QString &octets);

} // namespace tavrel::snmp
