/*
 * Converts SNMP messages between their in-memory form, where values and OIDs are texts, and BER
 * datagrams. Encoder::encode() drives a Writer that fills a buffer from its end towards its start,
 * so it emits the last field first and each header after its content. decodeMessage() runs
 * decodeInto(), which narrows nested Readers from the whole message down to each value and passes
 * error texts up as plain pointers, null meaning success. DecodedOids links the two directions:
 * decodeMessage() fills it with OID bytes, and a later encode() can copy them instead of parsing
 * the texts again.
 */
#include "platform/snmp/codec.h"

#include <cstring>

namespace tavrel::snmp {

namespace {

using uchar = unsigned char;

// BER tags of SNMP.
enum : uchar {
    TagInteger = 0x02,
    TagOctetString = 0x04,
    TagNull = 0x05,
    TagOid = 0x06,
    TagSequence = 0x30,
    // The tags from here to TagTimeTicks, and the three exception tags from TagNoSuchObject on,
    // must stay consecutive and in the order of the matching Type codes, because value() and
    // decodeValue() convert between them by offset.
    TagIpAddress = 0x40,
    TagCounter32 = 0x41,
    TagGauge32 = 0x42,
    TagTimeTicks = 0x43,
    TagOpaque = 0x44,
    TagCounter64 = 0x46,
    TagNoSuchObject = 0x80,
    TagNoSuchInstance = 0x81,
    TagEndOfMibView = 0x82,
    TagPduBase = 0xa0,
};

constexpr quint32 MaxArc = 0xffffffffu;

// ---------------------------------------------------------------------------------------------
// Text to numbers (encoding side). Strict: digits only, an optional '-' for signed values.

bool parseUnsigned(QStringView s, quint64 max, quint64 &out)
{
    // An empty text is an error, not zero; this also rejects a lone "-" handed on by
    // parseSigned32().
    if (s.isEmpty())
        return false;
    quint64 v = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        const unsigned d = u - u'0';
        // Tests before multiplying, so v never passes max and cannot overflow. With max 2147483647
        // and v 214748364, a digit 7 gives (max - 7) / 10 = 214748364 and passes, while a digit 8
        // gives 214748363 and fails.
        if (v > (max - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

bool parseSigned32(QStringView s, qint32 &out)
{
    // The sign is taken off first and the magnitude is limited by it: 2147483648 is accepted after
    // a '-' but not without one. The negation goes through 64 bits because that magnitude has no
    // positive qint32.
    const bool negative = !s.isEmpty() && s.front() == u'-';
    quint64 magnitude = 0;
    if (!parseUnsigned(negative ? s.mid(1) : s, negative ? 0x80000000ull : 0x7fffffffull,
                       magnitude))
        return false;
    out = negative ? static_cast<qint32>(-static_cast<qint64>(magnitude))
                   : static_cast<qint32>(magnitude);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Encoding writes backwards from the end of the buffer, so that every length is known when its
// header is written and nothing is moved or measured twice.

constexpr char TooBigText[] = "message too big for one datagram";

// Fills the buffer downwards: the octets from m_pos up to the capacity are the output so far.
// Errors are sticky, so a caller may go on writing after a failure and ask failed() once at the
// end; the result is then to be discarded.
class Writer {
public:
    Writer(uchar *buf, qsizetype cap) : m_buf(buf), m_pos(cap) {}

    qsizetype pos() const { return m_pos; }
    const char *error() const { return m_error; }
    bool failed() const { return m_error != nullptr; }
    void fail(const char *why)
    {
        // The first error is kept, so a later one caused by carrying on does not hide the real
        // reason.
        if (!m_error)
            m_error = why;
    }

    bool room(qsizetype n)
    {
        // m_pos is also the number of free octets, since writing goes down to index 0.
        if (m_pos < n) {
            fail(TooBigText);
            return false;
        }
        return true;
    }
    void byte(uchar b)
    {
        if (room(1))
            m_buf[--m_pos] = b;
    }

    void header(uchar tag, qsizetype len)
    {
        // A length below 128 is a single octet. A longer one is its octets, lowest first because
        // writing goes backwards, then 0x80 plus their number: 300 (0x12c) is written as 2c, 01,
        // 82 and reads 82 01 2c on the wire. The tag comes last, so it stands first.
        if (len < 0x80) {
            byte(static_cast<uchar>(len));
        } else {
            uchar n = 0;
            for (qsizetype l = len; l; l >>= 8, ++n)
                byte(static_cast<uchar>(l & 0xff));
            byte(0x80 | n);
        }
        byte(tag);
    }
    // Header of the element whose content runs from pos() to `contentEnd`.
    void wrap(uchar tag, qsizetype contentEnd) { header(tag, contentEnd - m_pos); }

    void signedInt(uchar tag, qint64 v)
    {
        // Writes the shortest two's complement form, lowest octet first. It stops when what is
        // left is pure sign and the last octet's top bit agrees with it: 128 gives 80, whose top
        // bit would read as negative, so a 00 follows, while -128 stops after 80.
        const qsizetype end = m_pos;
        uchar b;
        do {
            b = static_cast<uchar>(v & 0xff);
            byte(b);
            v >>= 8; // arithmetic shift (C++20)
        } while (!((v == 0 && !(b & 0x80)) || (v == -1 && (b & 0x80))));
        wrap(tag, end);
    }

    void unsignedInt(uchar tag, quint64 v)
    {
        const qsizetype end = m_pos;
        uchar b;
        do {
            b = static_cast<uchar>(v & 0xff);
            byte(b);
            v >>= 8;
        } while (v);
        // The content is read as signed, so a set top bit needs a zero octet in front: 255 goes
        // out as 00 ff. b still holds the most significant octet here.
        if (b & 0x80)
            byte(0);
        wrap(tag, end);
    }

    void latin1(uchar tag, QStringView s)
    {
        const qsizetype n = s.size();
        // Asks for the content and more than its header can take, so the loop below may store
        // without checking each octet.
        if (!room(n + 6))
            return;
        const char16_t *d = s.utf16();
        for (qsizetype i = n; i-- > 0;) {
            const char16_t u = d[i];
            m_buf[--m_pos] = u > 0xff ? uchar('?') : static_cast<uchar>(u);
        }
        header(tag, n);
    }

    // Dotted OID text, checked as it is read (the rules of the first two arcs too) and written
    // in the same pass, forward into a buffer of its own, then put in place whole.
    bool oid(QStringView text)
    {
        // One leading dot is allowed, so ".1.3.6" and "1.3.6" give the same bytes.
        if (!text.isEmpty() && text.front() == u'.')
            text = text.mid(1);
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        // An arc of 32 bits takes at most five octets of seven bits each, so this holds the most
        // arcs allowed and the loop needs no bounds check on w.
        uchar wire[MaxOidArcs * 5];
        uchar *w = wire;
        quint32 first = 0;
        int count = 0;
        while (true) {
            // Reached at the start of each arc, so this catches an empty text, a trailing dot and
            // an arc beyond the limit alike.
            if (count == MaxOidArcs || p == end)
                return invalidOid();
            quint64 v = 0;
            const char16_t *const start = p;
            for (; p != end && *p != u'.'; ++p) {
                // A character below '0' wraps round to a huge unsigned number, so the one
                // comparison rejects both sides of the digit range.
                const unsigned d = unsigned(*p) - u'0';
                if (d > 9)
                    return invalidOid();
                v = v * 10 + d;
                // Checked after each digit, so v is at most 32 bits wide before the next
                // multiplication and the 64-bit sum cannot overflow.
                if (v > MaxArc)
                    return invalidOid();
            }
            // No digit was read, as between the dots of "1..3".
            if (p == start)
                return invalidOid();
            if (count == 0) {
                if (v > 2)
                    return invalidOid();
                first = quint32(v);
            } else {
                if (count == 1) {
                    // Under a first arc of 0 or 1 the second may be at most 39, or the merged
                    // number could not be split again. Under 2 it may be larger, but 80 is added
                    // to it and the sum must stay within 32 bits. For "1.3" the merged number is 1
                    // * 40 + 3 = 43, one octet 2b.
                    if (first < 2 ? v > 39 : v > MaxArc - 80)
                        return invalidOid();
                    v += first * 40; // the first two arcs travel as one
                }
                w = putBase128(w, quint32(v));
            }
            ++count;
            if (p == end)
                break;
            ++p; // the dot; a trailing dot leaves p at the end and fails above
        }
        if (count < 2)
            return invalidOid();
        raw(TagOid, wire, w - wire);
        return !failed();
    }
    // An element whose content is `bytes` as they are.
    void raw(uchar tag, const uchar *bytes, qsizetype n)
    {
        // Checks the content alone; header() checks its own octets one by one through byte(), so a
        // failure there also lands in the sticky error.
        if (!room(n))
            return;
        m_pos -= n;
        std::memcpy(m_buf + m_pos, bytes, std::size_t(n));
        header(tag, n);
    }
    bool invalidOid()
    {
        fail("invalid object identifier");
        return false;
    }
    static uchar *putBase128(uchar *w, quint32 v)
    {
        if (v < 0x80) {
            *w++ = uchar(v);
            return w;
        }
        // Finds the highest group of seven bits that is not zero, so no leading 0x80 is written; v
        // is at least 0x80 here, which ends the search at a shift of 7 or more. For 311 the shift
        // is 7, giving 82 and then 37.
        int shift = 28;
        while (!(v >> shift))
            shift -= 7;
        for (; shift > 0; shift -= 7)
            *w++ = uchar(0x80 | ((v >> shift) & 0x7f));
        *w++ = uchar(v & 0x7f);
        return w;
    }

    void ipv4(QStringView text)
    {
        quint32 a = 0;
        if (!text.isEmpty() && !parseDottedQuad(text, a)) {
            fail("invalid IP address");
            return;
        }
        for (int i = 0; i < 4; ++i, a >>= 8)
            byte(uchar(a));
        header(TagIpAddress, 4);
    }

    void value(const VarBind &vb, bool v2c)
    {
        // Writes one variable's value from its text. Failures go to the sticky error rather than a
        // result, so the caller must ask failed() afterwards.
        quint64 u = 0;
        switch (vb.type) {
        case Type::Null:
            if (!vb.value.isEmpty())
                fail("value given for a NULL variable");
            // The zero length goes before the tag because writing runs backwards.
            byte(0);
            byte(TagNull);
            return;
        case Type::Integer: {
            qint32 v = 0;
            if (!parseSigned32(vb.value, v))
                return fail("invalid INTEGER value");
            return signedInt(TagInteger, v);
        }
        case Type::OctetString:
            return latin1(TagOctetString, vb.value);
        case Type::Opaque:
            return latin1(TagOpaque, vb.value);
        case Type::ObjectId:
            oid(vb.value);
            return;
        case Type::IpAddress:
            if (vb.value.isEmpty())
                return fail("invalid IpAddress value");
            return ipv4(vb.value);
        case Type::Counter32:
        case Type::Gauge32:
        case Type::TimeTicks:
            if (!parseUnsigned(vb.value, 0xffffffffull, u))
                return fail("invalid unsigned 32-bit value");
            return unsignedInt(TagIpAddress + static_cast<uchar>(vb.type - Type::IpAddress), u);
        case Type::Counter64:
            if (!v2c)
                return fail("Counter64 in an SNMPv1 message");
            if (!parseUnsigned(vb.value, ~0ull, u))
                return fail("invalid Counter64 value");
            return unsignedInt(TagCounter64, u);
        case Type::NoSuchObject:
        case Type::NoSuchInstance:
        case Type::EndOfMibView:
            if (!v2c)
                return fail("SNMPv2c exception in an SNMPv1 message");
            // An exception has no content; whatever text the variable holds is ignored.
            byte(0);
            byte(static_cast<uchar>(TagNoSuchObject + (vb.type - Type::NoSuchObject)));
            return;
        default:
            return fail("unknown type code");
        }
    }

private:
    uchar *m_buf;
    qsizetype m_pos;
    const char *m_error = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Decoding.

struct Reader {
    // A cursor over octets owned by someone else: p moves forward as elements are taken and end
    // stays fixed. Nothing is copied, so the datagram must outlive its Readers.
    const uchar *p;
    const uchar *end;
};

// Reads a tag and a definite length; the content must lie within `r`.
const char *header(Reader &r, uchar &tag, qsizetype &len)
{
    // On success r stands at the first content octet, and len never exceeds what is left in r, so
    // callers can form r.p + len without a check of their own.
    if (r.end - r.p < 2)
        return "truncated element";
    tag = r.p[0];
    const uchar first = r.p[1];
    r.p += 2;
    // Low five bits all set announce a tag number that continues in further octets, a form not
    // handled here.
    if ((tag & 0x1f) == 0x1f)
        return "unexpected tag";
    if (first < 0x80) {
        len = first;
    } else if (first == 0x80) {
        return "indefinite length";
    } else {
        const int n = first & 0x7f;
        // At most four length octets are taken, so the sum below fits its 64 bits easily. Leading
        // zeros are accepted: 82 00 05 is read as a length of 5.
        if (n > 4)
            return "length too long";
        if (r.end - r.p < n)
            return "truncated length";
        quint64 l = 0;
        for (int i = 0; i < n; ++i)
            l = (l << 8) | r.p[i];
        r.p += n;
        if (l > quint64(r.end - r.p))
            return "length past the end";
        len = static_cast<qsizetype>(l);
        return nullptr;
    }
    if (len > r.end - r.p)
        return "length past the end";
    return nullptr;
}

const char *expect(Reader &r, uchar wanted, Reader &content)
{
    // Takes one whole element: content covers its inside and r moves behind it. After an error r
    // may already have passed the header, so the caller has to give up rather than try another
    // tag.
    uchar tag = 0;
    qsizetype len = 0;
    if (const char *e = header(r, tag, len))
        return e;
    if (tag != wanted)
        return "unexpected tag";
    content = Reader{r.p, r.p + len};
    r.p += len;
    return nullptr;
}

// Two's complement content of at most `maxOctets` octets.
const char *integerContent(const Reader &c, int maxOctets, qint64 &hi, quint64 &bits,
                           bool &negative)
{
    const qsizetype n = c.end - c.p;
    if (n < 1)
        return "empty integer";
    if (n > maxOctets)
        return "integer too long";
    // The sign is spread over v and top before any octet is shifted in, so a short content comes
    // out sign-extended: a lone ff gives bits of all ones and hi of -1.
    negative = c.p[0] & 0x80;
    quint64 v = negative ? ~0ull : 0;
    qint64 top = negative ? -1 : 0; // what was shifted out above 64 bits
    for (qsizetype i = 0; i < n; ++i) {
        // The top octet of v moves into top before v is shifted, which keeps the ninth octet of a
        // 64-bit unsigned value visible: 01 followed by eight zeros gives hi 1 and bits 0.
        top = static_cast<qint64>((static_cast<quint64>(top) << 8) | (v >> 56));
        v = (v << 8) | c.p[i];
    }
    hi = top;
    bits = v;
    return nullptr;
}

const char *signed32(const Reader &c, qint32 &out)
{
    qint64 hi;
    quint64 bits;
    bool negative;
    // One octet beyond the four needed is tolerated, and the value decides: 00 7f ff ff ff passes,
    // while 00 80 00 00 00 is 2147483648 and is refused. Five octets fit into bits, so hi need not
    // be looked at.
    if (const char *e = integerContent(c, 5, hi, bits, negative))
        return e;
    const qint64 v = static_cast<qint64>(bits);
    if (v < -0x80000000ll || v > 0x7fffffffll)
        return "INTEGER out of range";
    out = static_cast<qint32>(v);
    return nullptr;
}

// Unsigned of `width` bits (32 or 64).
const char *unsignedN(const Reader &c, int width, quint64 &out)
{
    qint64 hi;
    quint64 bits;
    bool negative;
    const int octets = width / 8;
    // The extra octet is for the leading zero that a value with its top bit set needs: 00 ff ff ff
    // ff is 4294967295.
    if (const char *e = integerContent(c, octets + 1, hi, bits, negative))
        return e;
    if (negative) {
        // Some agents leave out the leading zero octet; take the bits as they stand.
        if (c.end - c.p > octets)
            return "negative unsigned value";
        // Rebuilt from the octets because bits is sign-extended: a single 80 must give 128, and ff
        // ff ff ff must give 4294967295.
        quint64 v = 0;
        for (const uchar *p = c.p; p < c.end; ++p)
            v = (v << 8) | *p;
        out = v;
        return nullptr;
    }
    if (hi != 0 || (width == 32 && bits > 0xffffffffull))
        return "unsigned value out of range";
    out = bits;
    return nullptr;
}

// ---- QString fill helpers that keep a string's storage when it is not shared.

void setUtf16(QString &s, const char16_t *d, qsizetype n)
{
    // Writing in place is allowed only when no other QString shares the storage; otherwise a new
    // one is made and the other holder, such as a text kept in DecodedOids, keeps its characters.
    // The source d must not lie in s itself.
    if (s.isDetached() && s.capacity() >= n)
        s.resize(n);
    else
        s = QString(n, Qt::Uninitialized);
    std::memcpy(static_cast<void *>(s.data()), d, size_t(n) * sizeof(char16_t));
}

void setLatin1(QString &s, const uchar *d, qsizetype n)
{
    if (s.isDetached() && s.capacity() >= n)
        s.resize(n);
    else
        s = QString(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < n; ++i)
        o[i] = d[i];
}

void setAscii(QString &s, const char *d, qsizetype n)
{
    setLatin1(s, reinterpret_cast<const uchar *>(d), n);
}

// Writes `v` in decimal ending just before `end`; returns the start.
char16_t *decimal(char16_t *end, quint64 v)
{
    // The loop body runs at least once, so zero gives "0". The caller must leave room for 20
    // characters before end, the length of the largest 64-bit number.
    do {
        *--end = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

void setUnsigned(QString &s, quint64 v)
{
    char16_t buf[24];
    char16_t *start = decimal(buf + 24, v);
    setUtf16(s, start, buf + 24 - start);
}

void setSigned(QString &s, qint64 v)
{
    char16_t buf[24];
    // Subtracting from an unsigned zero gives the magnitude without negating a signed value, which
    // would overflow for the lowest one.
    char16_t *start = decimal(buf + 24, v < 0 ? 0ull - static_cast<quint64>(v) : quint64(v));
    if (v < 0)
        *--start = u'-';
    setUtf16(s, start, buf + 24 - start);
}

// Writes `v` in decimal at `out`; returns the digits written. Most arcs of an OID have
// up to three digits: those are written straight away.
qsizetype appendDecimal(char16_t *out, quint64 v)
{
    if (v < 10) {
        out[0] = char16_t(u'0' + v);
        return 1;
    }
    if (v < 100) {
        out[0] = char16_t(u'0' + v / 10);
        out[1] = char16_t(u'0' + v % 10);
        return 2;
    }
    if (v < 1000) {
        out[0] = char16_t(u'0' + v / 100);
        out[1] = char16_t(u'0' + v / 10 % 10);
        out[2] = char16_t(u'0' + v % 10);
        return 3;
    }
    char16_t digits[20];
    const char16_t *start = decimal(digits + 20, v);
    const qsizetype n = digits + 20 - start;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = start[i];
    return n;
}

const char *oidText(const Reader &c, QString &out)
{
    // Turns OID content into dotted text. The text is built in a local buffer and stored at the
    // end, so out is untouched when an error is returned.
    const qsizetype n = c.end - c.p;
    if (n < 1)
        return "empty object identifier";
    // 128 arcs of at most 10 digits and a dot each.
    char16_t buf[MaxOidArcs * 11];
    qsizetype len = 0;
    int arcs = 0;
    const uchar *p = c.p;
    while (p < c.end) {
        // Most sub-identifiers are one byte.
        quint64 v = *p++;
        if (v & 0x80) {
            // A first octet of 80 adds only leading zero bits, so the same arc would have a second
            // spelling. Later octets of a sub-identifier may be 80.
            if (v == 0x80)
                return "non-minimal sub-identifier";
            v &= 0x7f;
            while (true) {
                if (p == c.end)
                    return "truncated sub-identifier";
                const uchar b = *p++;
                // Each octet adds seven bits: 82 37 gives 2 * 128 + 55 = 311. The limit is checked
                // after each one, so v cannot outgrow 64 bits however long the chain is.
                v = (v << 7) | (b & 0x7f);
                if (v > MaxArc)
                    return "object identifier arc too large";
                if (!(b & 0x80))
                    break;
            }
        }
        if (arcs == 0) {
            // The first number holds two arcs: below 40 they are 0.v, below 80 they are 1.(v -
            // 40), otherwise 2.(v - 80). So 43 becomes "1.3" and 180 becomes "2.100".
            const quint64 first = v < 40 ? 0 : v < 80 ? 1 : 2;
            len = appendDecimal(buf, first);
            buf[len++] = u'.';
            len += appendDecimal(buf + len, v - first * 40);
            arcs = 2;
        } else {
            if (arcs == MaxOidArcs)
                return "object identifier of more than 128 arcs";
            buf[len++] = u'.';
            len += appendDecimal(buf + len, v);
            ++arcs;
        }
    }
    setUtf16(out, buf, len);
    return nullptr;
}

const char *ipv4Text(const Reader &c, QString &out)
{
    if (c.end - c.p != 4)
        return "IpAddress not of 4 octets";
    char16_t buf[16];
    char16_t *end = buf + 16;
    char16_t *p = end;
    for (int i = 3; i >= 0; --i) {
        p = decimal(p, c.p[i]);
        if (i)
            *--p = u'.';
    }
    setUtf16(out, p, end - p);
    return nullptr;
}

void clearText(QString &s)
{
    if (!s.isEmpty())
        s.resize(0);
}

const char *decodeValue(Reader &r, VarBind &vb, bool v2c)
{
    uchar tag = 0;
    qsizetype len = 0;
    // Takes one value element from r and sets both type and text of vb. The caller still has to
    // check that nothing follows in r.
    if (const char *e = header(r, tag, len))
        return e;
    const Reader c{r.p, r.p + len};
    r.p += len;
    quint64 u = 0;
    switch (tag) {
    case TagInteger: {
        qint32 v = 0;
        if (const char *e = signed32(c, v))
            return e;
        vb.type = Type::Integer;
        setSigned(vb.value, v);
        return nullptr;
    }
    case TagOctetString:
    case TagOpaque:
        vb.type = tag == TagOctetString ? Type::OctetString : Type::Opaque;
        setLatin1(vb.value, c.p, len);
        return nullptr;
    case TagNull:
        if (len != 0)
            return "NULL with content";
        vb.type = Type::Null;
        clearText(vb.value);
        return nullptr;
    case TagOid:
        vb.type = Type::ObjectId;
        return oidText(c, vb.value);
    case TagIpAddress:
        vb.type = Type::IpAddress;
        return ipv4Text(c, vb.value);
    case TagCounter32:
    case TagGauge32:
    case TagTimeTicks:
        if (const char *e = unsignedN(c, 32, u))
            return e;
        vb.type = Type::IpAddress + (tag - TagIpAddress);
        setUnsigned(vb.value, u);
        return nullptr;
    case TagCounter64:
        if (!v2c)
            return "Counter64 in an SNMPv1 message";
        if (const char *e = unsignedN(c, 64, u))
            return e;
        vb.type = Type::Counter64;
        setUnsigned(vb.value, u);
        return nullptr;
    case TagNoSuchObject:
    case TagNoSuchInstance:
    case TagEndOfMibView: {
        if (!v2c)
            return "SNMPv2c exception in an SNMPv1 message";
        if (len != 0)
            return "exception with content";
        vb.type = Type::NoSuchObject + (tag - TagNoSuchObject);
        // An exception carries no data, so the name of its type stands as the value's text.
        const char *name = typeName(vb.type);
        setAscii(vb.value, name, qsizetype(std::strlen(name)));
        return nullptr;
    }
    default:
        return "unknown value tag";
    }
}

// Where the OIDs of the first variables lie in a datagram.
struct OidBytes {
    // Points into the datagram, so it is good only while those octets are; decodeMessage() copies
    // them before it returns.
    const uchar *p = nullptr;
    qsizetype size = 0;
};

const char *decodeInto(Reader r, Message &m, OidBytes *oids, int &oidCount, int oidsKept)
{
    // Fills m as it reads, so after an error m is a mix of old and new fields; decodeMessage()
    // clears it then. Since m may hold an earlier message, each field must be set or reset on
    // every successful path.
    Reader msg;
    if (const char *e = expect(r, TagSequence, msg))
        return e;
    if (r.p != r.end)
        return "bytes after the message";

    Reader c;
    qint32 version = 0;
    if (const char *e = expect(msg, TagInteger, c))
        return e;
    if (const char *e = signed32(c, version))
        return e;
    if (version != 0 && version != 1)
        return "unknown version";
    const bool v2c = version == 1;

    if (const char *e = expect(msg, TagOctetString, c))
        return e;
    setLatin1(m.community, c.p, c.end - c.p);

    if (msg.end - msg.p < 1)
        return "truncated element";
    // The tag is looked at without being taken, because it tells which PDU this is; expect() below
    // then takes the element with that same tag. The difference is an int, so a tag below the base
    // gives a negative number and fails the range check.
    const uchar pduTag = *msg.p;
    const int pdu = pduTag - TagPduBase;
    if (pdu < Pdu::Get || pdu > Pdu::Report)
        return "unexpected tag";
    m.kind = makeKind(v2c ? Version::V2c : Version::V1, pdu);
    if (!isValidKind(m.kind))
        return "PDU not of this version";
    Reader body;
    if (const char *e = expect(msg, pduTag, body))
        return e;
    if (msg.p != msg.end)
        return "bytes after the PDU";

    if (pdu == Pdu::Trap) {
        if (const char *e = expect(body, TagOid, c))
            return e;
        if (const char *e = oidText(c, m.enterprise))
            return e;
        if (const char *e = expect(body, TagIpAddress, c))
            return e;
        if (const char *e = ipv4Text(c, m.agentAddress))
            return e;
        if (const char *e = expect(body, TagInteger, c))
            return e;
        if (const char *e = signed32(c, m.genericTrap))
            return e;
        if (const char *e = expect(body, TagInteger, c))
            return e;
        if (const char *e = signed32(c, m.specificTrap))
            return e;
        quint64 ticks = 0;
        if (const char *e = expect(body, TagTimeTicks, c))
            return e;
        if (const char *e = unsignedN(c, 32, ticks))
            return e;
        m.timeStamp = static_cast<quint32>(ticks);
        // A trap does not carry these fields, so they are reset lest values of an earlier message
        // remain; the other branch does the same for the trap's fields.
        m.requestId = m.errorStatus = m.errorIndex = 0;
    } else {
        for (qint32 *field : {&m.requestId, &m.errorStatus, &m.errorIndex}) {
            if (const char *e = expect(body, TagInteger, c))
                return e;
            if (const char *e = signed32(c, *field))
                return e;
        }
        clearText(m.enterprise);
        clearText(m.agentAddress);
        m.genericTrap = m.specificTrap = 0;
        m.timeStamp = 0;
    }

    Reader list;
    if (const char *e = expect(body, TagSequence, list))
        return e;
    if (body.p != body.end)
        return "bytes after the variable bindings";

    qsizetype count = 0;
    while (list.p < list.end) {
        Reader item;
        if (const char *e = expect(list, TagSequence, item))
            return e;
        // Variables left from an earlier message are overwritten in place, which lets their
        // strings keep their storage; new ones are added only when those run out.
        if (count == m.variables.size())
            m.variables.emplace_back();
        VarBind &vb = m.variables[count++];
        if (const char *e = expect(item, TagOid, c))
            return e;
        if (const char *e = oidText(c, vb.oid))
            return e;
        // Recorded from the first variable on without gaps, so entry i belongs to variable i;
        // decodeMessage() relies on that.
        if (oids && oidCount < oidsKept)
            oids[oidCount++] = {c.p, c.end - c.p};
        if (const char *e = decodeValue(item, vb, v2c))
            return e;
        if (item.p != item.end)
            return "bytes after a variable binding";
    }
    // Drops the variables left over when this message has fewer than the one before.
    m.variables.resize(count);
    return nullptr;
}

} // namespace

bool parseDottedQuad(QStringView text, quint32 &address)
{
    quint32 ip = 0;
    int parts = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (parts < 4) {
        unsigned v = 0;
        int digits = 0;
        while (i < n && text[i] != u'.') {
            // Three digits at most keep v below 1000, so it cannot overflow. Leading zeros are
            // allowed and the part is still decimal: "010" is 10.
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9' || ++digits > 3)
                return false;
            v = v * 10 + (c - u'0');
            ++i;
        }
        if (digits == 0 || v > 255)
            return false;
        ip = (ip << 8) | v;
        // A dot must follow each of the first three parts but not the fourth, so "1.2.3" fails
        // here and "1.2.3.4." fails at the length check after the loop.
        if (++parts < 4) {
            if (i >= n)
                return false;
            ++i;
        }
    }
    if (i != n)
        return false;
    // Stored only on success; after a failure the caller's value is unchanged.
    address = ip;
    return true;
}

// -------------------------------------------------------------------------------------------------

Encoder::Encoder() : m_buf(new unsigned char[MaxMessageSize]) {}
Encoder::~Encoder() = default;

bool Encoder::encode(const Message &m, const DecodedOids *known)
{
    m_error = nullptr;
    // An empty result until the end is reached, so size() is 0 after a failed call.
    m_pos = MaxMessageSize;
    if (!isValidKind(m.kind)) {
        m_error = "invalid message kind";
        return false;
    }
    const bool v2c = m.version() == Version::V2c;
    const int pdu = m.pdu();
    Writer w(m_buf.get(), MaxMessageSize);
    const qsizetype end = w.pos();

    const qsizetype listEnd = w.pos();
    // Everything goes in reverse: the last variable first, and within each one the value before
    // the OID.
    for (qsizetype i = m.variables.size(); i-- > 0 && !w.failed();) {
        const VarBind &vb = m.variables.at(i);
        const qsizetype itemEnd = w.pos();
        w.value(vb, v2c);
        if (w.failed())
            break;
        qsizetype size = 0;
        // A kept OID is copied as it came. One that is not kept, or whose text has other storage,
        // is encoded from its text, with the same checks as without known.
        if (const uchar *bytes = known ? known->find(vb.oid, size) : nullptr)
            w.raw(TagOid, bytes, size);
        else if (!w.oid(vb.oid))
            break;
        w.wrap(TagSequence, itemEnd);
    }
    w.wrap(TagSequence, listEnd);

    if (pdu == Pdu::Trap) {
        // The trap's fields, last to first: on the wire they read enterprise, agent address,
        // generic trap, specific trap, time stamp.
        w.unsignedInt(TagTimeTicks, m.timeStamp);
        w.signedInt(TagInteger, m.specificTrap);
        w.signedInt(TagInteger, m.genericTrap);
        w.ipv4(m.agentAddress);
        w.oid(m.enterprise);
    } else {
        w.signedInt(TagInteger, m.errorIndex);
        w.signedInt(TagInteger, m.errorStatus);
        w.signedInt(TagInteger, m.requestId);
    }
    // The PDU is the last element of the message, so its content and that of the outer sequence
    // share the same end.
    w.wrap(static_cast<uchar>(TagPduBase + pdu), end);
    w.latin1(TagOctetString, m.community);
    w.signedInt(TagInteger, v2c ? 1 : 0);
    w.wrap(TagSequence, end);

    // Results of the calls above are not checked one by one; the Writer's sticky error covers them
    // all.
    if (w.failed()) {
        m_error = w.error();
        m_pos = MaxMessageSize;
        return false;
    }
    m_pos = w.pos();
    return true;
}

const char *Encoder::data() const
{
    return reinterpret_cast<const char *>(m_buf.get() + m_pos);
}

qsizetype Encoder::size() const
{
    return MaxMessageSize - m_pos;
}

bool Encoder::tooBig() const
{
    // Compares addresses, not characters: it holds because Writer::room() passes this very array
    // to fail(). Another copy of the same text would not match.
    return m_error == TooBigText;
}

QString Encoder::errorString() const
{
    return m_error ? QString::fromLatin1(m_error) : QString();
}

QByteArray encodeMessage(const Message &message, QString *error)
{
    Encoder e;
    if (!e.encode(message)) {
        if (error)
            *error = e.errorString();
        return {};
    }
    if (error)
        error->clear();
    return e.toByteArray();
}

bool decodeMessage(QByteArrayView datagram, Message &message, QString *error, DecodedOids *oids)
{
    // The texts kept go first, so that the message's own can take the new ones in place.
    if (oids)
        oids->clear();
    const auto *p = reinterpret_cast<const unsigned char *>(datagram.data());
    std::array<OidBytes, DecodedOids::Kept> bytes;
    int count = 0;
    // On a nonzero error text the message is cleared, so a half-read one never reaches the caller.
    if (const char *e = decodeInto(Reader{p, p + datagram.size()}, message,
                                   oids ? bytes.data() : nullptr, count, DecodedOids::Kept)) {
        message.clear();
        if (error)
            *error = QString::fromLatin1(e);
        return false;
    }
    // Done after decoding has succeeded, so a failure leaves oids empty. When oids is null nothing
    // was recorded and count is 0, so the loop does not touch it.
    for (int i = 0; i < count; ++i)
        oids->add(message.variables.at(i).oid, bytes[std::size_t(i)].p, bytes[std::size_t(i)].size);
    if (error)
        error->clear();
    return true;
}

void DecodedOids::clear()
{
    // Letting go of the texts gives up the shared storage, not just the count; otherwise the
    // message's strings could not be rewritten in place.
    for (int i = 0; i < m_count; ++i)
        m_oids[std::size_t(i)].text = QString();
    m_count = 0;
    m_used = 0;
}

void DecodedOids::add(const QString &text, const unsigned char *bytes, qsizetype size)
{
    // An OID that does not fit is left out, yet a shorter one after it may still be kept. The
    // number of entries is not checked here: the caller clears first and adds at most Kept of
    // them.
    if (size > KeptBytes - m_used)
        return;
    Oid &o = m_oids[std::size_t(m_count++)];
    // The copy shares its storage with the message's own string, which is what find() recognises
    // it by.
    o.text = text;
    o.offset = m_used;
    o.size = size;
    std::memcpy(m_bytes.data() + m_used, bytes, std::size_t(size));
    m_used += size;
}

const unsigned char *DecodedOids::find(QStringView text, qsizetype &size) const
{
    for (int i = 0; i < m_count; ++i) {
        const Oid &o = m_oids[std::size_t(i)];
        // Compares the storage address and length, which costs the same for any OID. Equal
        // characters elsewhere are not found, which merely sends the encoder to the text. A match
        // can be relied on because the held copy keeps that storage from being freed or rewritten
        // in place.
        if (o.text.constData() == text.data() && o.text.size() == text.size()) {
            size = o.size;
            return m_bytes.data() + o.offset;
        }
    }
    return nullptr;
}

} // namespace tavrel::snmp
