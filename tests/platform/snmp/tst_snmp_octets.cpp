// The system's texts on the wire: texts go out as their UTF-8 bytes, and bytes come back as the
// text they encode, or byte for byte when they are no valid UTF-8.
#include "platform/snmp/octets.h"

#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;

class tst_snmp_octets : public QObject {
    Q_OBJECT

private slots:
    void textsAndTheirBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("public") << QByteArray("public");
        QTest::newRow("empty") << QString() << QByteArray();
        // The first character beyond ASCII: two bytes, not the one byte 80 of Latin-1.
        QTest::newRow("U+0080") << QStringLiteral("\u0080") << QByteArray("\xc2\x80");
        QTest::newRow("latin letters")
            << QStringLiteral("rd-\u00f6rebro") << QByteArray("rd-\xc3\xb6rebro");
        QTest::newRow("beyond latin-1") << QStringLiteral("\u6e29\u5ea6 \u20ac")
                                        << QByteArray("\xe6\xb8\xa9\xe5\xba\xa6 \xe2\x82\xac");
        QTest::newRow("a pair of surrogates")
            << QStringLiteral("\U0001f600") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("control characters") << QStringLiteral("a\tb\r\n") << QByteArray("a\tb\r\n");
    }
    void textsAndTheirBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QString octets = snmp::textToOctets(text);
        QCOMPARE(octets, QString::fromLatin1(bytes));
        QCOMPARE(snmp::octetsToText(octets), text);
    }

    // Bytes that are no UTF-8 come back one character per byte, whatever they hold.
    void otherBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a latin-1 letter") << QByteArray("rd-\xf6rebro");
        QTest::newRow("binary") << QByteArray("\x00\x1a\xff\x80", 4);
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80");
        QTest::newRow("cut sequence") << QByteArray("ok\xe2\x82");
    }
    void otherBytes()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(snmp::octetsToText(QString::fromLatin1(bytes)), QString::fromLatin1(bytes));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_snmp_octets)
#include "tst_snmp_octets.moc"
