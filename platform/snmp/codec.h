#pragma once
// BER encoding and decoding of SNMPv1 and SNMPv2c messages (RFC 1157, RFC 3416, X.690).
//
// Encoding checks every field: a value text that does not fit its type (a number out of range or
// not a number, an OID that is not dotted decimal, an address that is not a dotted quad), a kind
// that the version does not have, or an SNMPv2c-only type in an SNMPv1 message is an error;
// nothing is sent as a silent 0. OCTET STRING and Opaque texts go out one byte per character
// (Latin-1); a character above U+00FF, which no byte can hold, goes out as '?', as a conversion
// to the ANSI code page would do.
//
// Decoding takes every datagram as hostile. It accepts definite lengths only, every length within
// its enclosing element, no bytes after the message or inside a sequence after its last element,
// the expected tag at every place, version 0 (SNMPv1) or 1 (SNMPv2c), integers within their type
// (INTEGER signed 32-bit; Counter32, Gauge32 and TimeTicks unsigned 32-bit; Counter64 unsigned
// 64-bit) in at most one octet more than the type's width, OIDs of 2 to 128 arcs each at most
// 2^32-1 with minimal sub-identifiers, IpAddress of exactly 4 octets, NULL and the SNMPv2c
// exceptions of 0 octets. Anything else is rejected with an error text and never read past the
// datagram's end. An unsigned type sent in 4 octets or less with its top bit set (a fault of some
// agents) is read as the unsigned value of those bits.

#include "platform/snmp/message.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>

namespace tavrel::snmp {

// A strict dotted-quad IPv4 address ("10.0.0.1", not "10.1" or " 10.0.0.1") as a number in host
// byte order; false when the text is anything else.
bool parseDottedQuad(QStringView text, quint32 &address);

// The largest message that fits one UDP datagram over IPv4.
inline constexpr qsizetype MaxMessageSize = 65507;
// The most arcs an OID may have (RFC 2578).
inline constexpr int MaxOidArcs = 128;

// The OIDs of the variables of the last message decoded with it, kept as they came on the wire.
// A request that carries one of them again (a table walk's next GetNext carries the OIDs of the
// answer before) is encoded from these bytes instead of from its text. Each text is held, so
// that its storage stays as it is: a text is known by that storage and its length.
class DecodedOids {
public:
    void clear();

private:
    friend bool decodeMessage(QByteArrayView, Message &, QString *, DecodedOids *);
    friend class Encoder;
    // A message's first variables are kept, while their bytes fit (an OID of a table's cell
    // takes some 20); a walk's request carries at most 7.
    static constexpr int Kept = 16;
    static constexpr qsizetype KeptBytes = 1024;
    struct Oid {
        QString text;
        qsizetype offset = 0; // its bytes in m_bytes
        qsizetype size = 0;
    };
    void add(const QString &text, const unsigned char *bytes, qsizetype size);
    // The wire bytes of `text`, when it is one of the texts kept; null otherwise.
    const unsigned char *find(QStringView text, qsizetype &size) const;

    std::array<Oid, Kept> m_oids;
    int m_count = 0;
    qsizetype m_used = 0;
    std::array<unsigned char, KeptBytes> m_bytes;
};

// Encodes into a buffer of its own that every call reuses, so that sending allocates nothing.
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // False when the message cannot be encoded; errorString() then says why. OIDs that `known`
    // holds are written as the bytes it kept.
    bool encode(const Message &message, const DecodedOids *known = nullptr);
    // The bytes of the last successful encode(), valid until the next call.
    const char *data() const;
    qsizetype size() const;
    QByteArray toByteArray() const { return QByteArray(data(), size()); }
    QString errorString() const;
    // Whether the last encode() failed because the message does not fit in one datagram.
    bool tooBig() const;

private:
    std::unique_ptr<unsigned char[]> m_buf;
    qsizetype m_pos = 0;
    const char *m_error = nullptr;
};

// One-off encode; an empty array and `error` set when the message cannot be encoded.
QByteArray encodeMessage(const Message &message, QString *error = nullptr);

// Decodes one datagram into `message`, reusing the message's storage. On failure the message is
// cleared, `error` (when given) says why, and false is returned. `oids`, when given, then keeps
// the OIDs of the message's variables (none after a failure).
bool decodeMessage(QByteArrayView datagram, Message &message, QString *error = nullptr,
                   DecodedOids *oids = nullptr);

} // namespace tavrel::snmp
