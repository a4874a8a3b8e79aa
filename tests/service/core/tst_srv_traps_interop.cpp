// The envelope of every trap the service sends, as a real snmptrapd receives it.
#include "service/core/traps.h"

#include "pollfixture.h"
#include "support/servicefixture.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

// Sends traps through the service's own code and compares what a started snmptrapd prints with the
// expected fields. The end-to-end tests start the receiver first, since its port has to be in
// TrapRecvPort before anything is sent, then wait for a number of printed lines and split them
// into cells. Two of them let a PollFixture raise the alarms by polling, and one hands an envelope
// straight to sendServiceTrap. The remaining tests check the time-stamp, the reachability rule and
// a refused destination without a receiver.
class tst_srv_traps_interop : public QObject {
    Q_OBJECT

    // enterprise|specific (as ".n")|generic|agent|time-stamp|community|varbinds (TAB-separated)
    const QString format = QStringLiteral("%N|%q|%w|%A|%T|%P|%v\n");

private slots:
    // The time-stamp counts hundredths of a second since StartTime, cut to whole seconds: 1999 ms
    // is 1 s, so 100. After 250 more days it would be about 2,160,000,000, above the largest
    // signed 32-bit number, so it stays at 2147483647. A start later than the clock gives 0 and
    // not a negative count.
    void timeStampRule()
    {
        test::ServiceFixture f;
        f.clock.advanceMs(1999); // whole seconds only
        QCOMPARE(trapTimeStamp(f.ctx), 100u);
        // The qint64 keeps the product out of int arithmetic, which 21,600,000,000 ms would
        // overflow.
        f.clock.advanceMs(qint64(250) * 24 * 3600 * 1000);
        QCOMPARE(trapTimeStamp(f.ctx), 2147483647u);
        f.state.StartTime = f.clock.now().addSecs(60); // clock set back before the start
        QCOMPARE(trapTimeStamp(f.ctx), 0u);
    }

    void alarmTrapReachesTheReceiver_data()
    {
        QTest::addColumn<bool>("agentOpen");
        QTest::newRow("through the agent") << true;
        QTest::newRow("agent not opened") << false;
    }

    // Both rows expect the same seven cells, so the envelope must not depend on whether the agent
    // is open. The manager is opened in either case.
    void alarmTrapReachesTheReceiver()
    {
        QFETCH(bool, agentOpen);
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(format));
        test::ServiceFixture f;
        QVERIFY(f.manager.open());
        if (agentOpen)
            QVERIFY(f.agent.open(test::freeUdpPort(), QStringLiteral("127.0.0.1")));
        f.state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        f.state.GenSettings.TrapRecvPort = trapd.port();
        f.clock.advanceMs(12'340);

        TrapEnvelope t;
        t.community = QStringLiteral("trapcomm");
        t.specificTrap = 2;
        t.agentAddress = QStringLiteral("10.9.8.7");
        t.variables = alarmVariables(7, QStringLiteral("ifUp"), 3, QStringLiteral("Link back"));
        sendServiceTrap(f.ctx, t);

        const QStringList lines = trapd.waitForLines(1);
        QCOMPARE(lines.size(), 1);
        const QStringList cells = lines[0].split(QLatin1Char('|'));
        QCOMPARE(cells.size(), 7);
        QCOMPARE(cells[0], QStringLiteral(".1.3.6.1.4.1.87311.1.12.2"));
        QCOMPARE(cells[1], QStringLiteral(".2"));
        // 6 is the enterpriseSpecific generic trap of SNMP v1. The test does not set it, so the
        // sending code has to.
        QCOMPARE(cells[2], QStringLiteral("6"));
        QCOMPARE(cells[3], QStringLiteral("10.9.8.7"));
        QCOMPARE(cells[4], QStringLiteral("1200")); // 12 whole seconds since the start
        QCOMPARE(cells[5], QStringLiteral("TRAP, SNMP v1, community trapcomm"));
        QCOMPARE(cells[6].split(QLatin1Char('\t')),
                 (QStringList{".1.3.6.1.4.1.87311.1.12.1.3.1 = INTEGER: 7",
                              ".1.3.6.1.4.1.87311.1.12.1.3.2 = STRING: \"ifUp\"",
                              ".1.3.6.1.4.1.87311.1.12.1.3.3 = INTEGER: 3",
                              ".1.3.6.1.4.1.87311.1.12.1.3.4 = STRING: \"Link back\""}));
    }

    // Two silent nodes raise no-response alarms; a soft rebuild keeps one node and drops the
    // other, then the one kept answers. Each alarmNew id ends with exactly one alarmCleared.
    void softRebuildEndsEachAlarmOnce()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%q|%v\n")));
        test::PollFixture f;
        const QString ifNumber = QStringLiteral("1.3.6.1.2.1.2.1");
        test::FakeDevice &kept = f.device();
        test::FakeDevice &gone = f.device();
        // 5 meets the condition < 10, so the kept node raises no value alarm once it answers, and
        // the only traps are the no-response ones and their clearings.
        kept.setInt(ifNumber + QStringLiteral(".0"), 5);
        kept.silent = gone.silent = true;
        f.addTest(QStringLiteral("Ports"), false, {{1, "ifNumber", ifNumber, 1, "<", "10"}},
                  {{"Interval", 4}});
        f.nodes({f.node("kept", kept.address()), f.node("gone", gone.address())});
        f.settings({{"SendNoRespTrap", true}});
        f.state.GenSettings.TrapRecvPort = trapd.port();
        f.start();
        f.tick();
        QCOMPARE(trapd.waitForLines(2).size(), 2);

        f.nodes({f.node("kept", kept.address())});
        // The kept node is still silent in the tick that follows, so its open alarm has to pass
        // through the rebuild under its old id and be cleared only when the node answers.
        f.state.CommandWord = 3;
        f.tick();
        kept.silent = false;
        for (int n = 0; n < 5; ++n)
            f.tick();
        const QStringList lines = trapd.waitForLines(4);
        QMap<QString, QStringList> byId; // trap id: the specific-trap numbers in arrival order
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char('|'));
            QCOMPARE(cells.size(), 2);
            const QString first = cells[1].section(QLatin1Char('\t'), 0, 0);
            // The first variable ends in "INTEGER: " and the trap id, so the text after the type
            // is the key. Grouped this way, an alarm cleared twice would show as .1, .2, .2 and
            // one left open as .1 alone.
            byId[first.section(QStringLiteral("INTEGER: "), 1)] << cells[0];
        }
        QCOMPARE(byId.keys(), (QStringList{"1", "2"}));
        QCOMPARE(byId.value("1"), (QStringList{".1", ".2"}));
        QCOMPARE(byId.value("2"), (QStringList{".1", ".2"}));
        // Reads the receiver's lines once more, so a fifth trap that came in after the wait ended
        // is counted too.
        QCOMPARE(trapd.lines().size(), 4);
    }

    // A poll with non-ASCII texts raises an alarm that snmptrapd takes with the node's trap
    // community "trp-ö" (it logs only that community), and whose test name and alarm text are
    // the same UTF-8 bytes as the alarm log holds.
    void nonAsciiAlarmTextsAreTheLogsBytes()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%v\n"), 0,
                            {QStringLiteral("disableAuthorization no"),
                             QStringLiteral("authCommunity log trp-\u00f6"),
                             QStringLiteral("[snmp] hexOutputLength 0")}));
        test::PollFixture f;
        const QString sysName = QStringLiteral("1.3.6.1.2.1.1.5");
        test::FakeDevice &dev = f.device();
        // fromLatin1 makes one character of each UTF-8 byte, so the value carries the octets C3 BC
        // and not the single letter ü.
        dev.set(sysName + QStringLiteral(".0"), QString::fromLatin1("Z\xc3\xbcrich-edge"));
        // The condition describes the good value: the device says -edge and not -core, so the
        // alarm is raised. Its text is the part of TrapInfo before the //, with $1 replaced by the
        // polled value.
        f.addTest(QStringLiteral("Pr\u00fcfstand"), false,
                  {{1, "sysName", sysName, 3, "=", QStringLiteral("Z\u00fcrich-core")}},
                  {{"TrapInfo", QStringLiteral("Namn \u00e4r $1//Namn \u00e5ter $1")}});
        // The fifth cell is the trap community. If it were sent as other bytes than those in the
        // receiver's configuration, snmptrapd would log nothing and the wait for one line would
        // fail.
        f.nodes({QStringLiteral("dev;%1;dev.bmp;pub;trp-\u00f6;0;0").arg(dev.address())});
        f.state.GenSettings.TrapRecvPort = trapd.port();
        f.start();
        QCOMPARE(f.sink.traps.size(), 0); // it went to snmptrapd
        const QStringList lines = trapd.waitForLines(1);
        QCOMPARE(lines.size(), 1);
        const QStringList vars = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(vars.size(), 4);
        // One log line gives six cells. A second line would make eleven, so the size check also
        // proves that the alarm was logged once.
        const QList<QByteArray> log = test::readFile(
                                          f.ctx.appFile(QStringLiteral("LogFiles-Snmp.txt")))
                                          .trimmed()
                                          .split('\t');
        QCOMPARE(log.size(), 6);
        // The literal is in two pieces because f is a hex digit too, and \xbcf would be read as
        // one escape.
        QCOMPARE(log[3], QByteArray("Pr\xc3\xbc"
                                    "fstand"));
        QCOMPARE(log[5], QByteArray("Namn \xc3\xa4r Z\xc3\xbcrich-edge"));
        // net-snmp shows bytes beyond ASCII in hex (on one line, as configured).
        const auto bytesOf = [](const QString &var) {
            // fromHex skips the blanks between the byte pairs. A variable not printed as
            // Hex-STRING gives an empty array, which fails the compare.
            return QByteArray::fromHex(var.section(QStringLiteral("Hex-STRING: "), 1).toLatin1());
        };
        QCOMPARE(bytesOf(vars[1]), log[3]);
        QCOMPARE(bytesOf(vars[3]), log[5]);
    }

    void agentOnLoopbackReachesOnlyLoopback_data()
    {
        // clang-format off
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("loopback to loopback") << "127.0.0.1" << "127.0.0.1" << true;
        QTest::newRow("loopback to remote") << "127.0.0.1" << "192.0.2.10" << false;
        QTest::newRow("any to remote") << "" << "192.0.2.10" << true;
        QTest::newRow("own address to remote") << "192.0.2.5" << "192.0.2.10" << true;
        // clang-format on
    }

    // Only the decision is tested; nothing is sent. A socket bound to loopback can't reach another
    // host, while an empty agent address stands for any interface.
    void agentOnLoopbackReachesOnlyLoopback()
    {
        QFETCH(QString, agent);
        QFETCH(QString, receiver);
        QFETCH(bool, reaches);
        QCOMPARE(agentReaches(agent, QHostAddress(receiver)), reaches);
    }

    void unsendableDestinationThrows()
    {
        test::ServiceFixture f;
        f.state.GenSettings.TrapRecvAddr = QStringLiteral("not an address");
        f.state.GenSettings.TrapRecvPort = 162;
        TrapEnvelope t;
        t.community = QStringLiteral("c");
        // Neither the manager nor the agent has been opened, and the port is a usable one. The
        // Error has to come out of the call itself; a plain return fails the test.
        QVERIFY_THROWS_EXCEPTION(Error, sendServiceTrap(f.ctx, t));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_traps_interop)
#include "tst_srv_traps_interop.moc"
