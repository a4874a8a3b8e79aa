// The address check of the console's address boxes: dotted addresses valid and invalid, host
// names, and a long last part judged without overflow.

#include "common/validateipaddress.h"

#include <QTest>

using namespace tavrel;

// Feeds texts to ValidateIpAddress and compares the flag it hands back, where true means that the
// text is invalid. The table holds accepted texts first and refused ones after them, and check()
// runs once for each row. A further test calls the function with the flag preset to the wrong
// answer in both directions, and with a very long first part. Both tests rest on one rule: the
// function must write its result on each of these calls, whatever the caller's variable held
// before.
class TestValidateIpAddress : public QObject {
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void resultAlwaysSet();
};

void TestValidateIpAddress::check_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("invalid");

    QTest::newRow("plain") << "10.1.2.3" << false;
    QTest::newRow("zeros") << "0.0.0.0" << false;
    QTest::newRow("all 255") << "255.255.255.255" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("three-digit parts") << "192.168.100.200" << false;
    // Leading zeros do not make a part octal or invalid: 010 is within the three characters a part
    // may have and within 255.
    QTest::newRow("leading zeros in a part") << "010.001.02.3" << false;
    // The fourth part may be longer than three characters as long as its number fits: 0004 counts
    // as 4, and the row of zeros below as 0.
    QTest::newRow("long fourth part judged by its number") << "1.2.3.0004" << false;
    QTest::newRow("fourth part of zeros") << "1.2.3.00000000000000000000000" << false;
    // Texts that begin with a letter or "@" pass without having to be a dotted address, as the
    // next rows show.
    QTest::newRow("host name") << "snmp-host.example.org" << false;
    QTest::newRow("starts with @") << "@1.2.3.4" << false;
    QTest::newRow("capital letter") << "Router" << false;
    QTest::newRow("non-ASCII first letter") << QString::fromUtf8("\xc3\xa9tage") << false;

    QTest::newRow("empty") << "" << true;
    QTest::newRow("a part missing") << "1.2.3" << true;
    QTest::newRow("nothing after the third dot") << "1.2.3." << true;
    QTest::newRow("a fourth dot") << "1.2.3.4.5" << true;
    QTest::newRow("trailing fourth dot") << "1.2.3.4." << true;
    QTest::newRow("empty second part") << "1..2.3" << true;
    QTest::newRow("empty first part") << ".1.2.3" << true;
    QTest::newRow("empty third part") << "1.2..3" << true;
    QTest::newRow("first part of four characters") << "1234.1.1.1" << true;
    QTest::newRow("second part of four characters") << "1.1234.1.1" << true;
    QTest::newRow("third part of four characters") << "1.1.1234.1" << true;
    QTest::newRow("fourth part 256") << "1.2.3.256" << true;
    QTest::newRow("first part 300") << "300.1.1.1" << true;
    QTest::newRow("second part 256") << "1.256.1.1" << true;
    QTest::newRow("third part 999") << "1.1.999.1" << true;
    QTest::newRow("long fourth part above 255") << "1.2.3.0256" << true;
    // This number is larger than 64 bits can hold, so a sum that wrapped round could land on a
    // small value and pass.
    QTest::newRow("fourth part past 64 bits") << "1.2.3.99999999999999999999" << true;
    QTest::newRow("leading minus") << "-1.2.3.4" << true;
    QTest::newRow("leading blank") << " 1.2.3.4" << true;
    QTest::newRow("trailing letter") << "1.2.3.4a" << true;
    QTest::newRow("trailing blank") << "1.2.3.4 " << true;
    QTest::newRow("hash inside") << "1.2.#.4" << true;
    QTest::newRow("dollar inside") << "1.2.3.$" << true;
    QTest::newRow("only dots") << "..." << true;
    // A leading digit makes the text an address and not a host name, so a lone 7 lacks three
    // parts.
    QTest::newRow("a digit alone") << "7" << true;
    // The last character is a digit to Unicode but not one of the ASCII digits 0 to 9.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("1.2.3.\xd9\xa4") << true;
}

void TestValidateIpAddress::check()
{
    QFETCH(QString, address);
    QFETCH(bool, invalid);
    // Starts as the opposite of the expected answer, so a call that leaves the variable alone
    // fails the row.
    bool result = !invalid;
    ValidateIpAddress(address, result);
    QCOMPARE(result, invalid);
}

// The result never keeps the caller's value: a caller that starts with "valid" still learns
// that a text is invalid, and the other way round.
void TestValidateIpAddress::resultAlwaysSet()
{
    bool result = false;
    ValidateIpAddress(u"1.2.3", result);
    QVERIFY(result);
    result = true;
    ValidateIpAddress(u"1.2.3.4", result);
    QVERIFY(!result);
    result = false;
    // The text has 40006 characters, more than a signed 16-bit count can hold, and its first part
    // is far too long.
    ValidateIpAddress(QString(40000, u'1') + QStringLiteral(".1.1.1"), result);
    QVERIFY(result);
}

QTEST_APPLESS_MAIN(TestValidateIpAddress)
#include "tst_validateipaddress.moc"
