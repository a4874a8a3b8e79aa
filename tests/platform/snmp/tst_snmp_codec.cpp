// The BER codec: whole messages against byte fixtures worked out by hand from the encoding rules,
// every type code with its edge values, what the encoder refuses, and malformed datagrams that the
// decoder must reject without reading past them.

#include "platform/snmp/codec.h"
#include "platform/snmp/message.h"

#include "support/servicetestmain.h"

#include <QTest>

using namespace tavrel::snmp;

// Lets a Message be held in a QVariant, which is how a QTest data table stores the column that
// fixtures_data() adds and QFETCH takes out again.
Q_DECLARE_METATYPE(tavrel::snmp::Message)

namespace {

// Spaces only group the octets for the reader and are dropped before decoding. The result carries
// its own length, so zero octets such as those in "02 01 00" survive, which a plain C string would
// cut short.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A definite-length TLV, for building malformed datagrams (the golden fixtures are written out).
QByteArray tlv(quint8 tag, const QByteArray &content)
{
    // The length takes the shortest form that fits: 127 octets give 7f, 128 give 81 80 and 300
    // give 82 01 2c. Two length octets are the most written here, so the content must stay below
    // 65536 octets.
    QByteArray out(1, char(tag));
    const qsizetype n = content.size();
    if (n < 0x80) {
        out += char(n);
    } else if (n < 0x100) {
        out += char(0x81);
        out += char(n);
    } else {
        out += char(0x82);
        out += char(n >> 8);
        out += char(n & 0xff);
    }
    return out + content;
}

const QByteArray publicStr = tlv(0x04, "public");
// A whole INTEGER element holding 0, not just its content. It stands for error status and error
// index in the PDUs below, and for the generic and specific trap numbers in the v1 traps.
const QByteArray int0 = hex("02 01 00");
const QByteArray sysDescr = hex("06 08 2b 06 01 02 01 01 01 00");

// The version field counts from zero, so v1 goes out as 0 and v2Message() writes 1. The outer
// length is computed from the parts, so a spoiled PDU passed in stays the only fault in the
// datagram.
QByteArray v1Message(const QByteArray &pdu)
{
    return tlv(0x30, hex("02 01 00") + publicStr + pdu);
}
QByteArray v2Message(const QByteArray &pdu)
{
    return tlv(0x30, hex("02 01 01") + publicStr + pdu);
}
// A Get PDU with request id 1 and the given variable bindings (already wrapped).
QByteArray getPdu(const QByteArray &varbindList, quint8 tag = 0xa0)
{
    // The tag can be replaced because Get, GetNext, Response and the v2c PDUs share this body. A
    // row can thus turn the same content into a Response (a2) or into a tag that must be refused
    // (a9).
    return tlv(tag, hex("02 01 01") + int0 + int0 + varbindList);
}
// The inner sequence is the variable binding and the outer one is the list that holds it. With the
// default OID of 10 octets and a value of 05 00, this gives 30 0e 30 0c followed by the 12 octets.
QByteArray oneVarbind(const QByteArray &value, const QByteArray &oid = sysDescr)
{
    return tlv(0x30, tlv(0x30, oid + value));
}

// Sets only what most PDUs need. The other fields keep the defaults of a new Message, which
// matters because the tests compare whole messages after decoding.
Message make(int kind, const QString &community, qint32 requestId)
{
    Message m;
    m.kind = kind;
    m.community = community;
    m.requestId = requestId;
    return m;
}

// Latin-1 maps each octet to the character of the same number, so 00 and 80 to ff pass through the
// text unchanged. This is the form in which the tests expect octet strings that are not plain
// text.
QString latin1Of(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

// QTest runs the private slots as test cases, and a slot whose name ends in _data fills the table
// for the slot it is named after, which then runs once for each row. Q_OBJECT in a source file is
// why the generated .moc file is included at the very end.
class TestSnmpCodec : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void truncatedFixturesAreRejected_data() { fixtures_data(); }
    void truncatedFixturesAreRejected();
    void typeRoundTrip_data();
    void typeRoundTrip();
    void lenientValues_data();
    void lenientValues();
    void encodeErrors_data();
    void encodeErrors();
    void malformed_data();
    void malformed();
    void kinds();
    void clearEmptiesEverything();
    void decodeReusesMessage();
    void decodedOidsSentAgain();
};

// Each row pairs a message with its complete datagram. The octets are written out instead of built
// with tlv(), so an error in the helpers cannot hide one in the codec. The same rows serve
// fixtures() in both directions and supply the datagrams that truncatedFixturesAreRejected() cuts.
void TestSnmpCodec::fixtures_data()
{
    // clang-format off
    QTest::addColumn<Message>("message");
    QTest::addColumn<QByteArray>("bytes");

    {
        Message m = make(Kind::V1Get, "public", 1);
        // A variable added with only an OID carries NULL, which is the closing 05 00. The outer
        // length 26 is 38 octets: 3 for the version, 8 for the community and 27 for the PDU with
        // its header.
        m.addVariable("1.3.6.1.2.1.1.1.0");
        QTest::newRow("v1 Get sysDescr.0")
            << m
            << hex("30 26 02 01 00 04 06 70 75 62 6c 69 63 a0 19 02 01 01 02 01 00 02 01 00"
                   " 30 0e 30 0c 06 08 2b 06 01 02 01 01 01 00 05 00");
    }
    {
        // Request id 300 needs two octets, 01 2c, since 1 * 256 + 44 = 300.
        Message m = make(Kind::V2cGetNext, "public", 300);
        m.addVariable("1.3.6.1.2.1.1");
        QTest::newRow("v2c GetNext system")
            << m
            << hex("30 25 02 01 01 04 06 70 75 62 6c 69 63 a1 18 02 02 01 2c 02 01 00 02 01 00"
                   " 30 0c 30 0a 06 06 2b 06 01 02 01 01 05 00");
    }
    {
        Message m = make(Kind::V2cResponse, "public", 300);
        // 123456 is 01 e2 40. The top bit of the first octet is clear, so no zero octet is needed
        // in front, unlike the Counter32 and TimeTicks maxima in typeRoundTrip_data().
        m.addVariable("1.3.6.1.2.1.1.3.0", Type::TimeTicks, "123456");
        QTest::newRow("v2c Response sysUpTime.0")
            << m
            << hex("30 2a 02 01 01 04 06 70 75 62 6c 69 63 a2 1d 02 02 01 2c 02 01 00 02 01 00"
                   " 30 11 30 0f 06 08 2b 06 01 02 01 01 03 00 43 03 01 e2 40");
    }
    {
        Message m = make(Kind::V1Set, "private", 2);
        // Arc 87311 spans three octets of seven bits each, 85 aa 0f: 5 * 16384 + 42 * 128 + 15.
        // The top bit marks each octet that has another one after it.
        m.addVariable("1.3.6.1.4.1.87311.1.12.1.2.3.0", Type::Integer, "2");
        QTest::newRow("v1 Set srvCommand.0")
            << m
            << hex("30 2e 02 01 00 04 07 70 72 69 76 61 74 65 a3 20 02 01 02 02 01 00 02 01 00"
                   " 30 15 30 13 06 0e 2b 06 01 04 01 85 aa 0f 01 0c 01 02 03 00 02 01 02");
    }
    {
        Message m = make(Kind::V1Response, "public", 7);
        m.errorStatus = 2;
        m.errorIndex = 1;
        m.addVariable("1.3.6.1.2.1.1.1.0");
        QTest::newRow("v1 Response noSuchName")
            << m
            << hex("30 26 02 01 00 04 06 70 75 62 6c 69 63 a2 19 02 01 07 02 01 02 02 01 01"
                   " 30 0e 30 0c 06 08 2b 06 01 02 01 01 01 00 05 00");
    }
    {
        // The v1 trap has a body of its own: enterprise, agent address, generic and specific trap,
        // time-stamp, then the variables. It has no request id, so the message must keep 0 there
        // to equal the decoded one. Time-stamp 4200 is 10 68, that is 16 * 256 + 104.
        Message m = make(Kind::V1Trap, "public", 0);
        m.enterprise = "1.3.6.1.4.1.87311.1.12.2";
        m.agentAddress = "10.0.0.5";
        m.genericTrap = 6;
        m.specificTrap = 1;
        m.timeStamp = 4200;
        m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.1", Type::Integer, "7");
        m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.2", Type::OctetString, "Ping");
        QTest::newRow("v1 Trap alarmNew")
            << m
            << hex("30 57 02 01 00 04 06 70 75 62 6c 69 63 a4 4a"
                   " 06 0b 2b 06 01 04 01 85 aa 0f 01 0c 02 40 04 0a 00 00 05"
                   " 02 01 06 02 01 01 43 02 10 68"
                   " 30 2b 30 12 06 0d 2b 06 01 04 01 85 aa 0f 01 0c 01 03 01 02 01 07"
                   " 30 15 06 0d 2b 06 01 04 01 85 aa 0f 01 0c 01 03 02 04 04 50 69 6e 67");
    }
    {
        // A v2c trap uses the ordinary PDU layout with a request id. The time and the trap's
        // identity travel as the first two variables instead of as header fields.
        Message m = make(Kind::V2cTrap, "public", 5);
        m.addVariable("1.3.6.1.2.1.1.3.0", Type::TimeTicks, "100");
        m.addVariable("1.3.6.1.6.3.1.1.4.1.0", Type::ObjectId, "1.3.6.1.6.3.1.1.5.1");
        QTest::newRow("v2c Trap coldStart")
            << m
            << hex("30 40 02 01 01 04 06 70 75 62 6c 69 63 a7 33 02 01 05 02 01 00 02 01 00"
                   " 30 28 30 0d 06 08 2b 06 01 02 01 01 03 00 43 01 64"
                   " 30 17 06 0a 2b 06 01 06 03 01 01 04 01 00 06 09 2b 06 01 06 03 01 01 05 01");
    }
    {
        // GetBulk keeps the common layout and puts its two numbers where other PDUs have error
        // status and error index. The 10 therefore goes out as 02 01 0a just before the list.
        Message m = make(Kind::V2cGetBulk, "public", 1);
        m.errorStatus = 0;  // non-repeaters
        m.errorIndex = 10;  // max-repetitions
        m.addVariable("1.3.6.1.2.1.1");
        QTest::newRow("v2c GetBulk")
            << m
            << hex("30 24 02 01 01 04 06 70 75 62 6c 69 63 a5 17 02 01 01 02 01 00 02 01 0a"
                   " 30 0c 30 0a 06 06 2b 06 01 02 01 01 05 00");
    }
    {
        // The smallest forms together: an empty community is still present as 04 00, an empty list
        // as 30 00, and request id -1 takes the single octet ff.
        Message m = make(Kind::V2cGet, "", -1);
        QTest::newRow("v2c Get, empty community, request id -1, no variables")
            << m << hex("30 12 02 01 01 04 00 a0 0b 02 01 ff 02 01 00 02 01 00 30 00");
    }
    // clang-format on
}

void TestSnmpCodec::fixtures()
{
    QFETCH(Message, message);
    QFETCH(QByteArray, bytes);

    QString error;
    // Encoding and decoding are each checked against the handwritten octets and not against each
    // other, so a mistake made the same way in both cannot cancel out.
    const QByteArray encoded = encodeMessage(message, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Compared as spaced hex so that a mismatch prints readable octets.
    QCOMPARE(encoded.toHex(' '), bytes.toHex(' '));

    Message decoded;
    QVERIFY2(decodeMessage(bytes, decoded, &error), qPrintable(error));
    QCOMPARE(decoded, message);
}

void TestSnmpCodec::truncatedFixturesAreRejected()
{
    QFETCH(QByteArray, bytes);
    Message m;
    // Tries each proper prefix, from the empty datagram to the one lacking only its last octet.
    // The outer length always promises more than is there, so none of them may decode.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so that a read past it is caught by the sanitizers.
        const QByteArray cut(bytes.constData(), n);
        QVERIFY2(!decodeMessage(cut, m), qPrintable(QString::number(n)));
        // A refused datagram must leave a default message behind, not the fields read before the
        // fault was found.
        QCOMPARE(m, Message());
    }
    // The opposite case: one octet more than the outer length accounts for must be refused too.
    QByteArray longer = bytes + char(0);
    QVERIFY(!decodeMessage(longer, m));
}

// Each value is paired with the exact element it must become, mostly at the points where the
// encoding changes length. Rows use a v1 Response where v1 allows the type. Counter64 and the
// three exception values need v2c, as encodeErrors_data() and malformed_data() show for v1.
void TestSnmpCodec::typeRoundTrip_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("tlv");

    const int v1 = Kind::V1Response, v2 = Kind::V2cResponse;
    QTest::newRow("NULL") << v1 << int(Type::Null) << QString() << hex("05 00");
    QTest::newRow("INTEGER 0") << v1 << int(Type::Integer) << "0" << hex("02 01 00");
    QTest::newRow("INTEGER 127") << v1 << int(Type::Integer) << "127" << hex("02 01 7f");
    // Integers are two's complement, so 128 needs a zero octet in front: 80 alone is -128, two
    // rows below. In the same way -129 is the first negative value that needs two octets, ff 7f.
    QTest::newRow("INTEGER 128") << v1 << int(Type::Integer) << "128" << hex("02 02 00 80");
    QTest::newRow("INTEGER -1") << v1 << int(Type::Integer) << "-1" << hex("02 01 ff");
    QTest::newRow("INTEGER -128") << v1 << int(Type::Integer) << "-128" << hex("02 01 80");
    QTest::newRow("INTEGER -129") << v1 << int(Type::Integer) << "-129" << hex("02 02 ff 7f");
    QTest::newRow("INTEGER max") << v1 << int(Type::Integer) << "2147483647"
                                 << hex("02 04 7f ff ff ff");
    QTest::newRow("INTEGER min") << v1 << int(Type::Integer) << "-2147483648"
                                 << hex("02 04 80 00 00 00");
    QTest::newRow("OCTET STRING empty") << v1 << int(Type::OctetString) << QString()
                                        << hex("04 00");
    QTest::newRow("OCTET STRING text") << v1 << int(Type::OctetString) << "Tavrel"
                                       << hex("04 06 54 61 76 72 65 6c");
    QTest::newRow("OCTET STRING bytes 00 7f 80 ff")
        << v1 << int(Type::OctetString) << latin1Of(hex("00 7f 80 ff")) << hex("04 04 00 7f 80 ff");
    {
        // 128 octets is the first size that does not fit the short length form and needs 81 80.
        // The 300 octets below need two length octets, 82 01 2c.
        QByteArray high;
        for (int b = 0x80; b <= 0xff; ++b)
            high += char(b);
        QTest::newRow("OCTET STRING bytes 80..ff (long length)")
            << v1 << int(Type::OctetString) << latin1Of(high) << hex("04 81 80") + high;
        const QByteArray big(300, 'x');
        QTest::newRow("OCTET STRING of 300 bytes")
            << v1 << int(Type::OctetString) << latin1Of(big) << hex("04 82 01 2c") + big;
    }
    // The first two arcs share one number, 40 * first + second. So 1.39 is 79, or 4f, and 2.999 is
    // 80 + 999 = 1079, which takes two octets: 88 37 is 8 * 128 + 55.
    QTest::newRow("OID 0.0") << v1 << int(Type::ObjectId) << "0.0" << hex("06 01 00");
    QTest::newRow("OID 1.39") << v1 << int(Type::ObjectId) << "1.39" << hex("06 01 4f");
    QTest::newRow("OID 2.999") << v1 << int(Type::ObjectId) << "2.999" << hex("06 02 88 37");
    // The first byte 40 is 1.0, the first of the arcs under 1; 80 is 2.0.
    QTest::newRow("OID 1.0.8802.1.1.2") << v1 << int(Type::ObjectId) << "1.0.8802.1.1.2"
                                        << hex("06 06 28 c4 62 01 01 02");
    QTest::newRow("OID 2.0") << v1 << int(Type::ObjectId) << "2.0" << hex("06 01 50");
    // The largest arc accepted, 32 bits spread over five octets: 4 bits in 8f and 7 in each of the
    // other four.
    QTest::newRow("OID arc 2^32-1") << v1 << int(Type::ObjectId) << "1.3.6.1.4.1.4294967295"
                                    << hex("06 0a 2b 06 01 04 01 8f ff ff ff 7f");
    QTest::newRow("OID arc 128") << v1 << int(Type::ObjectId) << "1.3.128"
                                 << hex("06 03 2b 81 00");
    {
        // The longest OID accepted. The first two arcs share the octet 2b and the loop adds 126
        // more, so 128 arcs take 127 octets of content. encodeErrors_data() has the row with one
        // arc more.
        QString oid = "1.3";
        QByteArray content = hex("2b");
        for (int i = 2; i < 128; ++i) {
            oid += ".5";
            content += char(5);
        }
        QTest::newRow("OID of 128 arcs") << v1 << int(Type::ObjectId) << oid << tlv(0x06, content);
    }
    QTest::newRow("IpAddress") << v1 << int(Type::IpAddress) << "192.168.1.255"
                               << hex("40 04 c0 a8 01 ff");
    QTest::newRow("IpAddress 0.0.0.0") << v1 << int(Type::IpAddress) << "0.0.0.0"
                                       << hex("40 04 00 00 00 00");
    QTest::newRow("Counter32 0") << v1 << int(Type::Counter32) << "0" << hex("41 01 00");
    // Unsigned types use the same integer content, so a value with its top bit set gets a zero
    // octet in front to keep it from reading as negative. Four octets of value become five here,
    // and the Counter64 maximum becomes nine.
    QTest::newRow("Counter32 max") << v1 << int(Type::Counter32) << "4294967295"
                                   << hex("41 05 00 ff ff ff ff");
    QTest::newRow("Gauge32 128") << v1 << int(Type::Gauge32) << "128" << hex("42 02 00 80");
    QTest::newRow("Gauge32 2^31") << v1 << int(Type::Gauge32) << "2147483648"
                                  << hex("42 05 00 80 00 00 00");
    QTest::newRow("TimeTicks max") << v1 << int(Type::TimeTicks) << "4294967295"
                                   << hex("43 05 00 ff ff ff ff");
    // Opaque content is carried octet for octet, like an OCTET STRING, and its text is again one
    // character per octet.
    QTest::newRow("Opaque") << v1 << int(Type::Opaque) << latin1Of(hex("9f 78 04 00"))
                            << hex("44 04 9f 78 04 00");
    QTest::newRow("Counter64 0") << v2 << int(Type::Counter64) << "0" << hex("46 01 00");
    QTest::newRow("Counter64 2^32") << v2 << int(Type::Counter64) << "4294967296"
                                    << hex("46 05 01 00 00 00 00");
    QTest::newRow("Counter64 max") << v2 << int(Type::Counter64) << "18446744073709551615"
                                   << hex("46 09 00 ff ff ff ff ff ff ff ff");
    // The exception values have a tag and no content. Their text is the name itself, and it must
    // come back from the decoder in the same spelling.
    QTest::newRow("noSuchObject") << v2 << int(Type::NoSuchObject) << "noSuchObject"
                                  << hex("80 00");
    QTest::newRow("noSuchInstance") << v2 << int(Type::NoSuchInstance) << "noSuchInstance"
                                    << hex("81 00");
    QTest::newRow("endOfMibView") << v2 << int(Type::EndOfMibView) << "endOfMibView"
                                  << hex("82 00");
    // clang-format on
}

void TestSnmpCodec::typeRoundTrip()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, value);
    // This local hides the helper function tlv() for the rest of the test.
    QFETCH(QByteArray, tlv);

    Message m = make(kind, "public", 42);
    m.addVariable("1.3.6.1.2.1.1.1.0", type, value);
    QString error;
    const QByteArray bytes = encodeMessage(m, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The value is the last element of the message.
    QVERIFY2(bytes.endsWith(tlv), qPrintable(bytes.toHex(' ')));

    Message back;
    QVERIFY2(decodeMessage(bytes, back, &error), qPrintable(error));
    QCOMPARE(back.variables.size(), 1);
    QCOMPARE(back.variables[0].type, type);
    QCOMPARE(back.variables[0].value, value);
    // Compares the whole message, so that a value which decodes correctly but disturbs a header
    // field is caught as well.
    QCOMPARE(back, m);
    // Re-sent unchanged, it is the same datagram.
    QCOMPARE(encodeMessage(back), bytes);
}

// Encodings that are not minimal or carry a common agent fault, yet say one value plainly.
void TestSnmpCodec::lenientValues_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("value");
    // These rows are only decoded. The encoder writes the minimal form, so encoding them again
    // would not give the same octets.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("INTEGER with a redundant zero octet") << hex("02 02 00 05") << int(Type::Integer)
                                                         << "5";
    // Five octets are accepted as long as the value itself fits 32 bits. malformed_data() has the
    // other side: five octets holding 2^31, and six octets of any value, are refused.
    QTest::newRow("INTEGER -1 in 5 octets") << hex("02 05 ff ff ff ff ff") << int(Type::Integer)
                                            << "-1";
    // Read as signed, ff ff ff ff would be -1. For the unsigned types the octets are taken as they
    // are, giving 4294967295, and 80 gives 128 in the next row.
    QTest::newRow("Counter32 without its zero octet") << hex("41 04 ff ff ff ff")
                                                      << int(Type::Counter32) << "4294967295";
    QTest::newRow("TimeTicks 0x80 without zero octet") << hex("43 01 80") << int(Type::TimeTicks)
                                                       << "128";
    QTest::newRow("Counter64 without its zero octet") << hex("46 08 80 00 00 00 00 00 00 00")
                                                      << int(Type::Counter64)
                                                      << "9223372036854775808";
    // Length 2 would fit in one octet, yet the longer form 81 02 is accepted.
    QTest::newRow("long-form length") << hex("04 81 02 41 42") << int(Type::OctetString) << "AB";
    // clang-format on
}

void TestSnmpCodec::lenientValues()
{
    QFETCH(QByteArray, value);
    QFETCH(int, type);
    QFETCH(QString, text);
    Message m;
    QString error;
    // Wrapped in a v2c Response because one of the rows is a Counter64, which v1 does not allow.
    QVERIFY2(decodeMessage(v2Message(getPdu(oneVarbind(value), 0xa2)), m, &error),
             qPrintable(error));
    QCOMPARE(m.variables.size(), 1);
    QCOMPARE(m.variables[0].type, type);
    QCOMPARE(m.variables[0].value, text);
}

// Each value is wrong for its type or its version, and the encoder must refuse it instead of
// sending something close to it. Number texts must be plain digits with at most a leading minus:
// blanks, a plus sign and a decimal point are errors.
void TestSnmpCodec::encodeErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");

    const int v1 = Kind::V1Set, v2 = Kind::V2cSet;
    QTest::newRow("INTEGER empty") << v1 << int(Type::Integer) << "";
    QTest::newRow("INTEGER text") << v1 << int(Type::Integer) << "abc";
    QTest::newRow("INTEGER blank") << v1 << int(Type::Integer) << " 1";
    QTest::newRow("INTEGER decimal point") << v1 << int(Type::Integer) << "1.5";
    QTest::newRow("INTEGER plus sign") << v1 << int(Type::Integer) << "+1";
    QTest::newRow("INTEGER lone minus") << v1 << int(Type::Integer) << "-";
    // One past each end of the 32-bit range, here and in the next row. A silent wrap would send
    // -2147483648 for 2147483648.
    QTest::newRow("INTEGER 2^31") << v1 << int(Type::Integer) << "2147483648";
    QTest::newRow("INTEGER -2^31-1") << v1 << int(Type::Integer) << "-2147483649";
    QTest::newRow("Counter32 negative") << v1 << int(Type::Counter32) << "-1";
    QTest::newRow("Counter32 2^32") << v1 << int(Type::Counter32) << "4294967296";
    QTest::newRow("TimeTicks empty") << v1 << int(Type::TimeTicks) << "";
    // Larger than 64 bits as well, so a parser that lets its accumulator wrap before checking the
    // range could take it for a small number.
    QTest::newRow("Gauge32 huge") << v1 << int(Type::Gauge32) << "99999999999999999999999";
    QTest::newRow("Counter64 2^64") << v2 << int(Type::Counter64) << "18446744073709551616";
    // The text is a valid number, so only the version can be the reason for refusing it.
    QTest::newRow("Counter64 in v1") << v1 << int(Type::Counter64) << "1";
    QTest::newRow("noSuchObject in v1") << v1 << int(Type::NoSuchObject) << "noSuchObject";
    QTest::newRow("IpAddress 3 parts") << v1 << int(Type::IpAddress) << "1.2.3";
    QTest::newRow("IpAddress 5 parts") << v1 << int(Type::IpAddress) << "1.2.3.4.5";
    QTest::newRow("IpAddress 256") << v1 << int(Type::IpAddress) << "256.1.1.1";
    QTest::newRow("IpAddress empty") << v1 << int(Type::IpAddress) << "";
    QTest::newRow("OID empty") << v1 << int(Type::ObjectId) << "";
    QTest::newRow("OID one arc") << v1 << int(Type::ObjectId) << "1";
    QTest::newRow("OID first arc 3") << v1 << int(Type::ObjectId) << "3.1";
    // Under first arcs 0 and 1 the second arc ends at 39. 1.40 would become 40 + 40 = 80, the same
    // octet as 2.0, and the receiver would read a different OID.
    QTest::newRow("OID 1.40") << v1 << int(Type::ObjectId) << "1.40";
    QTest::newRow("OID empty arc") << v1 << int(Type::ObjectId) << "1.3..6";
    QTest::newRow("OID trailing dot") << v1 << int(Type::ObjectId) << "1.3.6.";
    QTest::newRow("OID arc 2^32") << v1 << int(Type::ObjectId) << "1.3.4294967296";
    QTest::newRow("OID letters") << v1 << int(Type::ObjectId) << "1.3.six";
    {
        QString oid = "1.3";
        for (int i = 2; i < 129; ++i)
            oid += ".1";
        QTest::newRow("OID of 129 arcs") << v1 << int(Type::ObjectId) << oid;
    }
    QTest::newRow("NULL with a value") << v1 << int(Type::Null) << "x";
    QTest::newRow("unknown type code") << v1 << 9 << "1";
    // 70000 octets are more than the 16-bit length field of UDP can state, so the message could
    // not be sent even though the value itself is well formed.
    QTest::newRow("OCTET STRING too big for a datagram")
        << v1 << int(Type::OctetString) << QString(70000, QLatin1Char('x'));
}

void TestSnmpCodec::encodeErrors()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, value);
    Message m = make(kind, "private", 1);
    // A good variable goes in beside the bad one. It shows that one refused value fails the whole
    // message, and it leaves something to send once the bad one is removed.
    m.addVariable("1.3.6.1.2.1.1.6.0", Type::OctetString, "before");
    m.addVariable("1.3.6.1.2.1.1.6.0", type, value);
    QString error;
    QVERIFY(encodeMessage(m, &error).isEmpty());
    QVERIFY(!error.isEmpty());

    Encoder encoder;
    QVERIFY(!encoder.encode(m));
    QVERIFY(!encoder.errorString().isEmpty());
    // The encoder is usable again after a failure.
    m.variables.removeLast();
    QVERIFY2(encoder.encode(m), qPrintable(encoder.errorString()));
    Message back;
    // The view borrows the encoder's buffer without copying it, so the encoder has to stay alive
    // and unchanged until the decoding is done.
    QVERIFY(decodeMessage(QByteArrayView(encoder.data(), encoder.size()), back));
    QCOMPARE(back, m);
}

void TestSnmpCodec::malformed_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("datagram");

    // Most rows below take this valid message and spoil one thing, so a rejection can be put down
    // to that fault. Should the base stop decoding, the QVERIFY returns before any row is added,
    // since the rows would then prove nothing.
    const QByteArray goodVb = oneVarbind(hex("05 00"));
    const QByteArray good = v1Message(getPdu(goodVb));
    {
        Message m;
        QVERIFY(decodeMessage(good, m)); // the base the rows below spoil
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << hex("30");
    QTest::newRow("wrong outer tag") << QByteArray(good).replace(0, 1, "\x31");
    QTest::newRow("indefinite outer length") << hex("30 80") + good.mid(2) + hex("00 00");
    // The valid message is 40 octets, a header of 2 and a content of 38. This row claims 39, one
    // past the end, and the next claims 37, which leaves one octet over.
    QTest::newRow("outer length past the end")
        << good.left(1) + char(good.size() - 1) + good.mid(2);
    QTest::newRow("outer length short (trailing bytes)")
        << good.left(1) + char(good.size() - 3) + good.mid(2);
    QTest::newRow("trailing byte") << good + char(0);
    QTest::newRow("second message after the first") << good + good;
    // The length value 5 matches the octets that follow, so the row fails only because the length
    // is spread over five octets.
    QTest::newRow("length of 5 octets") << hex("30 85 00 00 00 00 05 02 01 00 04 00");
    // 7fffffff is the largest signed 32-bit number. A bounds check that adds it to an offset in 32
    // bits would overflow, so the claim has to be measured against the octets that remain.
    QTest::newRow("long length past the end") << hex("30 84 7f ff ff ff 02 01 00");
    QTest::newRow("long length truncated") << hex("30 82 01");
    QTest::newRow("reserved length octet ff") << hex("30 ff 02 01 00");
    // With its five low bits all set, the tag 1f says that the tag number continues in the
    // following octets.
    QTest::newRow("high tag number form")
        << tlv(0x30, hex("1f 81 01 00") + publicStr + getPdu(goodVb));
    QTest::newRow("version 2") << tlv(0x30, hex("02 01 02") + publicStr + getPdu(goodVb));
    QTest::newRow("version 3") << tlv(0x30, hex("02 01 03") + publicStr + getPdu(goodVb));
    QTest::newRow("version -1") << tlv(0x30, hex("02 01 ff") + publicStr + getPdu(goodVb));
    QTest::newRow("version missing") << tlv(0x30, publicStr + getPdu(goodVb));
    QTest::newRow("version empty integer") << tlv(0x30, hex("02 00") + publicStr + getPdu(goodVb));
    QTest::newRow("community as INTEGER") << tlv(0x30, hex("02 01 00 02 01 05") + getPdu(goodVb));
    // Tag 24 is an OCTET STRING with the constructed bit 20 set, its content being another
    // element. The value rows repeat this case for a variable.
    QTest::newRow("community constructed") << tlv(0x30, hex("02 01 00") + tlv(0x24, publicStr)
                                                      + getPdu(goodVb));
    QTest::newRow("no PDU") << tlv(0x30, hex("02 01 00") + publicStr);
    QTest::newRow("PDU tag a9") << v1Message(getPdu(goodVb, 0xa9));
    QTest::newRow("PDU tag 30") << v1Message(getPdu(goodVb, 0x30));
    // The tag is valid on its own and the version is too; only the combination is refused. The
    // next two rows do the same with the two kinds of trap.
    QTest::newRow("GetBulk in v1") << v1Message(getPdu(goodVb, 0xa5));
    QTest::newRow("SNMPv2-Trap in v1") << v1Message(getPdu(goodVb, 0xa7));
    QTest::newRow("v1 Trap-PDU in v2c") << v2Message(tlv(0xa4, hex("06 01 2b 40 04 7f 00 00 01")
                                                          + int0 + int0 + hex("43 01 00")
                                                          + tlv(0x30, {})));
    QTest::newRow("bytes after the PDU") << tlv(0x30, hex("02 01 00") + publicStr + getPdu(goodVb)
                                                     + hex("05 00"));
    QTest::newRow("request id of 6 octets")
        << v1Message(tlv(0xa0, hex("02 06 00 00 00 00 00 01") + int0 + int0 + goodVb));
    QTest::newRow("request id 2^31")
        << v1Message(tlv(0xa0, hex("02 05 00 80 00 00 00") + int0 + int0 + goodVb));
    // With one integer left out, the remaining zero is read as error status and the list turns up
    // where the error index is expected.
    QTest::newRow("error status missing") << v1Message(tlv(0xa0, hex("02 01 01") + int0 + goodVb));
    QTest::newRow("error index as OCTET STRING")
        << v1Message(tlv(0xa0, hex("02 01 01") + int0 + hex("04 01 00") + goodVb));
    QTest::newRow("varbind list missing") << v1Message(tlv(0xa0, hex("02 01 01") + int0 + int0));
    QTest::newRow("varbind list as SET")
        << v1Message(getPdu(tlv(0x31, tlv(0x30, sysDescr + hex("05 00")))));
    QTest::newRow("bytes after the varbind list")
        << v1Message(tlv(0xa0, hex("02 01 01") + int0 + int0 + goodVb + int0));
    // The middle sequence is missing, so the list begins directly with the OID.
    QTest::newRow("varbind not a sequence")
        << v1Message(getPdu(tlv(0x30, sysDescr + hex("05 00"))));
    QTest::newRow("varbind without value") << v1Message(getPdu(tlv(0x30, tlv(0x30, sysDescr))));
    QTest::newRow("varbind with a third element")
        << v1Message(getPdu(tlv(0x30, tlv(0x30, sysDescr + hex("05 00 05 00")))));
    QTest::newRow("varbind name not an OID")
        << v1Message(getPdu(tlv(0x30, tlv(0x30, hex("04 01 2b 05 00")))));
    // The inner length 10 claims 16 octets where only 12 remain in the list of 14.
    QTest::newRow("varbind length past its list")
        << v1Message(getPdu(hex("30 0e 30 10") + sysDescr + hex("05 00")));
    QTest::newRow("OID empty") << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 00"))));
    // 90 80 80 80 00 is 16 * 2^28 = 2^32, one more than the largest arc in typeRoundTrip_data().
    QTest::newRow("OID arc 2^32")
        << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 06 2b 90 80 80 80 00"))));
    // Less the 80 that stands for first arc 2, the second arc would fit 32 bits. The limit applies
    // to the encoded number, so it is refused.
    QTest::newRow("OID first sub-identifier 2^32")
        << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 05 90 80 80 80 00"))));
    // Ten octets carry 70 bits, so even a 64-bit accumulator would overflow. The range must be
    // checked while the octets are read, not at the end.
    QTest::newRow("OID huge sub-identifier")
        << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 0b 2b ff ff ff ff ff ff ff ff ff 7f"))));
    // The leading 80 adds only zero bits, so 80 01 is a second spelling of arc 1. Integers may be
    // padded, as lenientValues_data() shows, but OIDs may not.
    QTest::newRow("OID non-minimal sub-identifier")
        << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 03 2b 80 01"))));
    // 81 announces another octet but the OID ends there. A decoder that ignored that end would
    // take the 05 of the value that follows and read arc 133.
    QTest::newRow("OID last sub-identifier unterminated")
        << v1Message(getPdu(oneVarbind(hex("05 00"), hex("06 02 2b 81"))));
    {
        // One octet for the first two arcs and 127 more make 129 arcs in 128 octets, one arc over
        // the limit.
        QByteArray content = hex("2b");
        for (int i = 2; i < 129; ++i)
            content += char(1);
        QTest::newRow("OID of 129 arcs")
            << v1Message(getPdu(oneVarbind(hex("05 00"), tlv(0x06, content))));
    }
    QTest::newRow("NULL with content") << v1Message(getPdu(oneVarbind(hex("05 01 00"))));
    QTest::newRow("INTEGER empty") << v1Message(getPdu(oneVarbind(hex("02 00"))));
    QTest::newRow("INTEGER of 6 octets")
        << v1Message(getPdu(oneVarbind(hex("02 06 00 00 00 00 00 05"))));
    QTest::newRow("INTEGER 2^31") << v1Message(getPdu(oneVarbind(hex("02 05 00 80 00 00 00"))));
    QTest::newRow("INTEGER -2^31-1") << v1Message(getPdu(oneVarbind(hex("02 05 ff 7f ff ff ff"))));
    QTest::newRow("IpAddress of 3 octets") << v1Message(getPdu(oneVarbind(hex("40 03 01 02 03"))));
    QTest::newRow("IpAddress of 5 octets")
        << v1Message(getPdu(oneVarbind(hex("40 05 01 02 03 04 05"))));
    QTest::newRow("Counter32 2^32") << v1Message(getPdu(oneVarbind(hex("41 05 01 00 00 00 00"))));
    QTest::newRow("Counter32 of 6 octets")
        << v1Message(getPdu(oneVarbind(hex("41 06 00 00 00 00 00 01"))));
    // The same five octets are accepted as -1 for an INTEGER in lenientValues_data(). An unsigned
    // type has no such value.
    QTest::newRow("Gauge32 negative in 5 octets")
        << v1Message(getPdu(oneVarbind(hex("42 05 ff ff ff ff ff"))));
    QTest::newRow("TimeTicks empty") << v1Message(getPdu(oneVarbind(hex("43 00"))));
    QTest::newRow("Counter64 in v1") << v1Message(getPdu(oneVarbind(hex("46 01 01"))));
    // 01 and eight zero octets is 2^64. Nine octets are allowed as such, but only when the first
    // is the zero in front of a full 64-bit value, as in the Counter64 maximum.
    QTest::newRow("Counter64 2^64")
        << v2Message(getPdu(oneVarbind(hex("46 09 01 00 00 00 00 00 00 00 00"))));
    QTest::newRow("Counter64 of 10 octets")
        << v2Message(getPdu(oneVarbind(hex("46 0a 00 00 00 00 00 00 00 00 00 01"))));
    QTest::newRow("noSuchObject in v1") << v1Message(getPdu(oneVarbind(hex("80 00"))));
    QTest::newRow("endOfMibView with content") << v2Message(getPdu(oneVarbind(hex("82 01 00"))));
    QTest::newRow("unknown application tag 47") << v1Message(getPdu(oneVarbind(hex("47 01 00"))));
    QTest::newRow("NsapAddress") << v1Message(getPdu(oneVarbind(hex("45 01 00"))));
    QTest::newRow("context tag 83") << v2Message(getPdu(oneVarbind(hex("83 00"))));
    QTest::newRow("constructed OCTET STRING")
        << v1Message(getPdu(oneVarbind(hex("24 03 04 01 41"))));
    // The length says 5 while a single octet is left in the variable binding.
    QTest::newRow("value length past the varbind")
        << v1Message(getPdu(oneVarbind(hex("04 05 41"))));
    {
        // The enterprise and the fields after the agent address are valid and shared, so that each
        // trap row changes one field. The tail holds generic trap, specific trap, time-stamp and
        // an empty variable list.
        const QByteArray ent = hex("06 03 2b 06 01");
        const QByteArray tail = int0 + int0 + hex("43 01 00") + tlv(0x30, {});
        QTest::newRow("trap agent address of 0 octets")
            << v1Message(tlv(0xa4, ent + hex("40 00") + tail));
        QTest::newRow("trap agent address as OCTET STRING")
            << v1Message(tlv(0xa4, ent + hex("04 04 7f 00 00 01") + tail));
        QTest::newRow("trap enterprise empty")
            << v1Message(tlv(0xa4, hex("06 00 40 04 7f 00 00 01") + tail));
        QTest::newRow("trap time-stamp as INTEGER")
            << v1Message(tlv(0xa4, ent + hex("40 04 7f 00 00 01") + int0 + int0 + int0 + tlv(0x30, {})));
        QTest::newRow("trap time-stamp 2^32")
            << v1Message(tlv(0xa4, ent + hex("40 04 7f 00 00 01") + int0 + int0
                                   + hex("43 05 01 00 00 00 00") + tlv(0x30, {})));
        QTest::newRow("trap specific-trap missing")
            << v1Message(tlv(0xa4, ent + hex("40 04 7f 00 00 01") + int0 + hex("43 01 00") + tlv(0x30, {})));
    }
    // clang-format on
}

void TestSnmpCodec::malformed()
{
    QFETCH(QByteArray, datagram);
    Message m;
    // The message starts out filled, so the final comparison shows that a failed decode clears old
    // content, including when the fault lies in the first octet.
    m.community = "left over";
    m.addVariable("1.3.6.1", Type::Integer, "1");
    QString error;
    // A copy of exactly the datagram's size, so that any read past it shows under the sanitizers.
    const QByteArray exact(datagram.constData(), datagram.size());
    QVERIFY2(!decodeMessage(exact, m, &error), qPrintable(exact.toHex(' ')));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m, Message());
}

void TestSnmpCodec::kinds()
{
    QCOMPARE(int(Kind::V1Trap), makeKind(Version::V1, Pdu::Trap));
    // These numbers are fixed on purpose, so renumbering the enum fails here. The valid kinds form
    // two runs, 32 to 36 for v1 and 64 to 72 without 68 for v2c, and the list of invalid ones
    // probes the edges and the gap.
    QCOMPARE(int(Kind::V2cGetNext), 65);
    QCOMPARE(int(Kind::V2cResponse), 66);
    QCOMPARE(kindVersion(Kind::V2cTrap), int(Version::V2c));
    QCOMPARE(kindPdu(Kind::V2cTrap), int(Pdu::V2Trap));
    for (int k : {32, 33, 34, 35, 36, 64, 65, 66, 67, 69, 70, 71, 72})
        QVERIFY2(isValidKind(k), qPrintable(QString::number(k)));
    for (int k : {0, 4, 31, 37, 40, 68, 73, 96, 100, 128, -32})
        QVERIFY2(!isValidKind(k), qPrintable(QString::number(k)));
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 128, 129, 130})
        QVERIFY(isValidType(t));
    // The direct neighbours of the valid codes, with 9 as the gap inside them.
    for (int t : {-1, 9, 11, 127, 131})
        QVERIFY(!isValidType(t));

    // There are no variables, and fixtures_data() shows that an empty list can be encoded, so the
    // kind alone causes the refusal.
    Message bad = make(makeKind(Version::V1, Pdu::GetBulk), "public", 1);
    QString error;
    QVERIFY(encodeMessage(bad, &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestSnmpCodec::clearEmptiesEverything()
{
    // Each field set here gets a value that differs from its default, as otherwise a clear() that
    // forgot it would still pass. A field added to Message needs a line here too.
    Message m = make(Kind::V2cTrap, "c", 9);
    m.errorStatus = 1;
    m.errorIndex = 2;
    m.enterprise = "1.3.6";
    m.genericTrap = 6;
    m.specificTrap = 99;
    m.timeStamp = 5;
    m.agentAddress = "1.2.3.4";
    m.addVariable("1.3.6.1", Type::Integer, "1");
    m.clear();
    QCOMPARE(m, Message());
    QCOMPARE(m.kind, int(Kind::V1Get));
    QVERIFY(m.variables.isEmpty());
}

// Decoding writes into an existing message, so the test goes from five variables to one and back
// to five, and from PDU fields to trap fields and back. Anything not reset in between breaks one
// of the comparisons.
void TestSnmpCodec::decodeReusesMessage()
{
    // A trap decoded over a response with more variables leaves nothing of the response behind.
    Message response = make(Kind::V2cResponse, "public", 77);
    response.errorStatus = 2;
    response.errorIndex = 3;
    for (int i = 0; i < 5; ++i)
        response.addVariable(QStringLiteral("1.3.6.1.2.1.1.%1.0").arg(i + 1), Type::Integer,
                             QString::number(i));
    Message trap = make(Kind::V1Trap, "public", 0);
    trap.enterprise = "1.3.6.1.4.1.87311.1.12.2";
    trap.agentAddress = "127.0.0.1";
    trap.genericTrap = 6;
    trap.specificTrap = 2;
    trap.timeStamp = 1;
    trap.addVariable("1.3.6.1.4.1.87311.1.12.1.3.1", Type::Integer, "1");

    Message m;
    QVERIFY(decodeMessage(encodeMessage(response), m));
    QCOMPARE(m, response);
    const Message kept = m; // a handler's copy shares the strings
    QVERIFY(decodeMessage(encodeMessage(trap), m));
    QCOMPARE(m, trap);
    // Decoding the trap into m must not write through the strings or the list that the copy shares
    // with it.
    QCOMPARE(kept, response);
    QVERIFY(decodeMessage(encodeMessage(response), m));
    QCOMPARE(m, response);
}

// A decode can fill a DecodedOids, and encode() can be given it along with a new message. The
// tests compare what is sent that way with encodeMessage(), which gets only the texts, so any
// difference means that a remembered OID was used for the wrong text.
void TestSnmpCodec::decodedOidsSentAgain()
{
    // A walk's next request carries the OIDs of the answer before it, and the rows keep those
    // texts while later answers are decoded. Whatever is sent must be what its text says.
    Message answer = make(Kind::V2cResponse, "public", 5);
    answer.addVariable("1.3.6.1.2.1.2.2.1.2.7", Type::OctetString, "eth0");
    answer.addVariable("1.3.6.1.4.1.4294967295.2.999", Type::Integer, "3");
    answer.addVariable("2.999.1", Type::Counter32, "4");
    const auto request = [](const QList<QString> &oids) {
        Message m = make(Kind::V2cGetNext, "public", 6);
        for (const QString &oid : oids)
            m.addVariable(oid);
        return m;
    };
    // A refused encode gives the word "failed" instead of an empty array, because encodeMessage()
    // returns an empty one on error and two failures would otherwise compare as equal.
    const auto sentAs = [](const Message &m, const DecodedOids &known) {
        Encoder encoder;
        return encoder.encode(m, &known) ? encoder.toByteArray() : QByteArray("failed");
    };

    Message m;
    DecodedOids known;
    QVERIFY(decodeMessage(encodeMessage(answer), m, nullptr, &known));
    // These copies share the character storage of the strings in m, and they must keep their text
    // when m is decoded into again below.
    const QString first = m.variables[0].oid, second = m.variables[1].oid;
    const QString third = m.variables[2].oid;
    // In another order, and beside a text of its own.
    const Message next = request({third, QStringLiteral("1.3.6.1.2.1.1.1.0"), first, second});
    QCOMPARE(sentAs(next, known), encodeMessage(next));
    // The same storage, shorter: only what the text says.
    const Message shorter = request({QString::fromRawData(first.constData(), first.size() - 2),
                                     QString::fromRawData(third.constData(), 3)});
    // fromRawData() makes strings that point at the same characters as the decoded OIDs but end
    // sooner, so 2.999.1 is seen as 2.9. Recognising an OID by its address alone would send the
    // longer one.
    QCOMPARE(sentAs(shorter, known), encodeMessage(shorter));
    // The expected OIDs are given as literals here, so the check does not rest on the shared
    // storage being read correctly.
    QCOMPARE(sentAs(shorter, known), encodeMessage(request({"1.3.6.1.2.1.2.2.1.2", "2.9"})));

    // The next answer decoded into the same message; the texts kept from the one before still
    // go out as they read, and so do the new ones.
    Message later = answer;
    later.variables[0].oid = "1.3.6.1.2.1.2.2.1.2.8";
    later.variables[1].oid = "1.3.6.1.4.1.1.1";
    // Only two variables remain, so the third OID of the earlier answer has no counterpart in the
    // new one.
    later.variables.removeLast();
    QVERIFY(decodeMessage(encodeMessage(later), m, nullptr, &known));
    // Mixes texts of the earlier answer with those of the new one, where old and new held the same
    // position in the message. The literals further down also prove that the old texts themselves
    // have not changed.
    const Message both = request({first, m.variables[0].oid, second, m.variables[1].oid, third});
    QCOMPARE(sentAs(both, known), encodeMessage(both));
    QCOMPARE(sentAs(both, known),
             encodeMessage(request({"1.3.6.1.2.1.2.2.1.2.7", "1.3.6.1.2.1.2.2.1.2.8",
                                    "1.3.6.1.4.1.4294967295.2.999", "1.3.6.1.4.1.1.1",
                                    "2.999.1"})));

    // A datagram that does not decode keeps nothing.
    const QString kept = m.variables[0].oid;
    // The length says 3 but only two octets follow. The failed decode clears m, while the copy in
    // kept holds its own share of the text and must still be sent from it.
    QVERIFY(!decodeMessage(QByteArray("\x30\x03\x02\x01"), m, nullptr, &known));
    QCOMPARE(sentAs(request({kept}), known), encodeMessage(request({"1.3.6.1.2.1.2.2.1.2.8"})));

    // OIDs beyond the room kept go out from their texts.
    Message longOids = answer;
    // Builds OIDs with the full number of arcs, each of ten digits and five encoded octets, to be
    // as long as a valid OID can get. 4000000000 plus the index still fits 32 bits.
    for (VarBind &v : longOids.variables) {
        v.oid = QStringLiteral("1.3");
        for (int i = 2; i < MaxOidArcs; ++i)
            v.oid += QStringLiteral(".%1").arg(4000000000u + quint32(i));
    }
    // Drops two digits of the last arc, not an arc, so the OID stays valid but differs from the
    // other two.
    longOids.variables[2].oid.chop(2);
    QVERIFY(decodeMessage(encodeMessage(longOids), m, nullptr, &known));
    // Sent in reverse order, so that position in the message cannot stand in for the text.
    const Message alsoLong = request({m.variables[2].oid, m.variables[1].oid, m.variables[0].oid});
    QCOMPARE(sentAs(alsoLong, known), encodeMessage(alsoLong));
}

TAVREL_SERVICE_TEST_MAIN(TestSnmpCodec)
#include "tst_snmp_codec.moc"
