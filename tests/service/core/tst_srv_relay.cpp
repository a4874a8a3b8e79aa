// The trap relay in process: what passes the community and version checks, the Windows-event
// translation with its filter and log, the re-sent foreign traps, and the trap dumps in "Debug".
// Relayed traps are caught by a receiver of our own on loopback; a case that must relay nothing
// is followed by a marker trap, and the marker must be the first thing that arrives.
#include "service/core/relay.h"

#include "support/servicefixture.h"
#include "support/servicetestmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using snmp::VarBind;
namespace Type = snmp::Type;

// Lets whole messages stand as a column of the data tables dropped_data and foreign_data and be
// read back with QFETCH.
Q_DECLARE_METATYPE(snmp::Message)

namespace {

// Mixed case on purpose: one row of dropped_data sends the same letters in lower case and must be
// refused.
const QString Community = QStringLiteral("relay-Comm");
// Ends with a dot, so a coded source can be appended directly; foreign_data cuts that dot off to
// get an enterprise that no longer counts as the translator's.
const QString Prefix = QLatin1String(WinEventEnterprisePrefix);
const QString DescOid = QLatin1String(translatorOids::description);
const QString ComputerOid = QLatin1String(translatorOids::computer);
const QString TypeOid = QLatin1String(translatorOids::eventType);
// Lies outside Prefix, so the marker is relayed as a foreign trap, and no data row uses it, so its
// arrival cannot be mistaken for the trap under test.
const QString MarkerEnterprise = QStringLiteral("1.3.6.1.4.1.99999.7");

// Agent address and time-stamp are fixed so that the tests can tell them apart afterwards: the
// address must survive the relay, while 987654 must be replaced by the service's own time.
snmp::Message v1Trap(const QString &enterprise, qint32 generic, qint32 specific,
                     const QList<VarBind> &vars, const QString &community = Community)
{
    snmp::Message m;
    m.kind = snmp::Kind::V1Trap;
    m.community = community;
    m.enterprise = enterprise;
    m.genericTrap = generic;
    m.specificTrap = specific;
    m.agentAddress = QStringLiteral("10.1.2.3");
    m.timeStamp = 987654;
    m.variables = vars;
    return m;
}

// A translator trap of the source "ABC" (length 3, codes 65 66 67).
snmp::Message translatorTrap(const QList<VarBind> &vars,
                             const QString &coded = QStringLiteral("3.65.66.67"))
{
    // The pair matters together with the enterprise: with generic-trap 1 the same enterprise is
    // passed on as a foreign trap, as a row of foreign_data shows.
    return v1Trap(Prefix + coded, 6, 1, vars);
}

// The variables a translated trap must carry, in the order sent; the lists are compared element by
// element, so order and types count as well as values. The type here is the outgoing number 1 to
// 5, not the incoming code 1, 2, 4, 8 or 16.
QList<VarBind> winEventVars(const QString &type, const QString &source, const QString &computer,
                            const QString &description)
{
    return {{QLatin1String(winEventOids::winEventType), Type::Integer, type},
            {QLatin1String(winEventOids::winEventSource), Type::OctetString, source},
            {QLatin1String(winEventOids::winEventComputer), Type::OctetString, computer},
            {QLatin1String(winEventOids::winEventDescription), Type::OctetString, description}};
}

// Gives OIDs and values that count up together, so a lost, doubled or shifted variable shows in
// the comparison: a count of 2 makes ...1.1.0 with "1" and ...1.2.0 with "2".
QList<VarBind> numberedVars(int count)
{
    QList<VarBind> out;
    for (int i = 1; i <= count; ++i)
        out.append(
            {QStringLiteral("1.3.6.1.4.1.99999.1.%1.0").arg(i), Type::Integer, QString::number(i)});
    return out;
}

// A missing file yields a text of its own rather than an empty string, so comparing it with an
// empty dump fails and the message names the reason.
QString fixture(const QString &name)
{
    QFile f(QStringLiteral(TAVREL_FIXTURES_DIR "/service/relay/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                       : QStringLiteral("<missing fixture>");
}

} // namespace

// Most tests hand a message straight to snmpTrapSrv_Trap and look at what reaches the sink, the
// log files, the event texts and ErrorCount. Qt Test runs init and cleanup around each data row,
// so no row sees the traps, settings or files counted by the one before it.
class tst_srv_relay : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;
    // Plays the destination of the relay: init writes its port into the settings as the trap
    // receiver's port.
    std::unique_ptr<snmp::Manager> sink;
    // Filled in order of arrival by the lambda connected in init, and only while events are
    // processed; a test that calls the relay must go through waitForTraps before reading it.
    QList<snmp::Message> received;

    // Waits (bounded) until `count` traps have arrived at the trap receiver.
    bool waitForTraps(int count)
    {
        // One deadline covers all the traps waited for, not each of them. Events are processed
        // instead of sleeping, because the Trap signal needs this thread's event loop to be
        // delivered.
        QDeadlineTimer deadline(5000);
        while (received.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // More traps than asked for also count as success, so a test that must rule out an extra
        // one has to check the order or the size itself.
        return received.size() >= count;
    }

    // Carries the default community, so it gets through only while the settings still hold
    // Community; a test that changes the setting needs its own way to show that something was
    // dropped.
    void sendMarker() { snmpTrapSrv_Trap(f->ctx, v1Trap(MarkerEnterprise, 6, 77, {})); }

    QString winEventLog() const { return f->readAppFile(QLatin1String(WinEventLogName)); }

private slots:
    void init()
    {
        f = std::make_unique<test::ServiceFixture>();
        sink = std::make_unique<snmp::Manager>();
        received.clear();
        // Port 0 lets the system pick a free one, so the sink must be open before localPort is
        // copied into the settings below.
        QVERIFY(sink->open(0, QStringLiteral("127.0.0.1")));
        connect(sink.get(), &snmp::Manager::Trap, this,
                [this](const snmp::Message &m) { received.append(m); });
        QVERIFY(f->manager.open());
        QVERIFY(f->agent.open(0, QStringLiteral("127.0.0.1")));
        f->state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        f->state.GenSettings.TrapRecvPort = sink->localPort();
        f->state.TrapServerSettings.Community = Community;
        // All five event types are let through, so in the other tests a translator trap is dropped
        // for its content and not by the filter; filteredTypes turns off one switch per row.
        f->state.EventFilterSettings = {true, true, true, true, true};
        // The odd milliseconds show the rounding: 12345 ms become 12 s, which is 1200 in the
        // hundredths of an SNMP time-stamp and not 1234, and the seconds of the log rows read 12.
        f->clock.advanceMs(12'345); // the relayed traps carry 12 whole seconds
    }

    // Runs after a failed row too, so the sockets of that row are closed before init opens new
    // ones.
    void cleanup()
    {
        sink.reset();
        f.reset();
    }

    // A coded source is a length followed by character codes, all joined by dots. The rows fix two
    // kinds of failure: error 13 for an empty part and error 5 for a number above 255.
    void decodeSource_data()
    {
        // clang-format off
        QTest::addColumn<QString>("coded");
        QTest::addColumn<QString>("name");  // empty: not decodable
        QTest::addColumn<int>("error");
        QTest::newRow("length and three codes") << "3.65.66.67" << "ABC" << 0;
        // The first of several numbers is skipped without being compared: 9 announces nine codes,
        // two follow, and both are taken.
        QTest::newRow("length is not checked") << "9.65.66" << "AB" << 0;
        // Without a dot there is no length to skip, so the single number is itself the code: 72 is
        // "H".
        QTest::newRow("one number alone") << "72" << "H" << 0;
        // The dot makes a second part, which is empty; this is an error and not an empty name.
        QTest::newRow("a length without codes") << "5." << "" << 13;
        // Leading zeros do not mean octal: 065 is 65, "A", and 0255 is 255, the highest code
        // accepted.
        QTest::newRow("leading zeros") << "2.065.0255" << QStringLiteral("A\u00ff") << 0;
        // The result is a string of one NUL character, not an empty one; it is built from a QChar
        // because a plain literal would end at the NUL.
        QTest::newRow("code 0") << "1.0" << QString(QChar(0)) << 0;
        QTest::newRow("empty after the prefix") << "" << "" << 13;
        // The first value past the range; 255 in the row "leading zeros" is the last that passes.
        QTest::newRow("code 256") << "2.65.256" << "" << 5;
        // Too large for a signed 32-bit integer; it must give the same error as 256 rather than
        // wrap round to some valid or negative code.
        QTest::newRow("huge code") << "1.4294967295" << "" << 5;
        QTest::newRow("empty part") << "2.65..66" << "" << 13;
        // clang-format on
    }

    void decodeSource()
    {
        QFETCH(QString, coded);
        QFETCH(QString, name);
        QFETCH(int, error);
        if (error == 0) {
            QCOMPARE(decodeWinEventSource(coded), name);
            return;
        }
        // The error number is compared as well, so a decoder that fails for the wrong reason does
        // not pass.
        try {
            decodeWinEventSource(coded);
            QFAIL("decoded what cannot be decoded");
        } catch (const Error &e) {
            QCOMPARE(e.number(), error);
        }
    }

    // Each row gives the variables received, those to be sent and the log cells that go with them.
    // The source is "ABC" throughout, since it comes from the enterprise and not from a variable.
    void winEvent_data()
    {
        // clang-format off
        QTest::addColumn<QList<VarBind>>("in");
        QTest::addColumn<QList<VarBind>>("out");
        QTest::addColumn<QString>("logCells"); // the row after its time-stamp

        // The order is part of the test: incoming codes are powers of two, outgoing ones are
        // positions counted from 1, so code 4 goes out as 3 and 16 as 5, while the log has the
        // word.
        const QList<std::pair<QString, QString>> kinds = {
            {"1", "Error"}, {"2", "Warning"}, {"4", "Information"}, {"8", "Success Audit"}, {"16", "Failure Audit"}};
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QTest::addRow("type %s", qPrintable(kinds[i].first))
                << QList<VarBind>{{ComputerOid, Type::OctetString, "HOST1"},
                                  {DescOid, Type::OctetString, "Disk full"},
                                  {TypeOid, Type::Integer, kinds[i].first}}
                << winEventVars(QString::number(i + 1), "ABC", "HOST1", "Disk full")
                << QStringLiteral("%1\tABC\tHOST1\tDisk full").arg(kinds[i].second);
        }
        // Variables are found by their OID, not by position or type: the type code comes second
        // and as an octet string, and the unknown first one leaves no trace. A missing computer is
        // sent and logged as the text "Null".
        QTest::newRow("type code as a string, other variables ignored")
            << QList<VarBind>{{"1.3.6.1.2.1.1.3.0", Type::TimeTicks, "5"},
                              {TypeOid, Type::OctetString, "2"},
                              {DescOid, Type::OctetString, "x"}}
            << winEventVars("2", "ABC", "Null", "x") << "Warning\tABC\tNull\tx";
        QTest::newRow("no computer, no description")
            << QList<VarBind>{{TypeOid, Type::Integer, "2"}}
            << winEventVars("2", "ABC", "Null", "Null") << "Warning\tABC\tNull\tNull";
        // The pairs vanish without a blank in their place, hence "oneline", and in the trap as
        // well as in the log.
        QTest::newRow("CR LF pairs are removed")
            << QList<VarBind>{{TypeOid, Type::Integer, "1"}, {DescOid, Type::OctetString, "line one\r\nline two\r\n"}}
            << winEventVars("1", "ABC", "Null", "line oneline two")
            << "Error\tABC\tNull\tline oneline two";
        // The trap carries them; the log line must stay one line of five cells.
        QTest::newRow("TAB and lone LF: sent as they are, blanks in the log")
            << QList<VarBind>{{TypeOid, Type::Integer, "1"},
                              {ComputerOid, Type::OctetString, "PC\t7"},
                              {DescOid, Type::OctetString, "a\nb\rc"}}
            << winEventVars("1", "ABC", "PC\t7", "a\nb\rc") << "Error\tABC\tPC 7\ta b c";
        // clang-format on
    }

    void winEvent()
    {
        QFETCH(QList<VarBind>, in);
        QFETCH(QList<VarBind>, out);
        QFETCH(QString, logCells);
        snmpTrapSrv_Trap(f->ctx, translatorTrap(in));
        QVERIFY(waitForTraps(1));
        // A reference into the list: it holds only as long as no further trap is appended, so no
        // events may be processed while it is in use.
        const snmp::Message &m = received[0];
        QCOMPARE(m.kind, int(snmp::Kind::V1Trap));
        QCOMPARE(m.community, Community);
        // A translated trap goes out under an enterprise of its own with specific-trap 4, whatever
        // the event type; of the header, the agent address is what remains of the trap received.
        QCOMPARE(m.enterprise, QStringLiteral("1.3.6.1.4.1.87311.1.12.2"));
        QCOMPARE(m.genericTrap, 6);
        QCOMPARE(m.specificTrap, 4);
        QCOMPARE(m.agentAddress, QStringLiteral("10.1.2.3"));
        QCOMPARE(m.timeStamp, 1200u);
        QCOMPARE(m.variables, out);

        const QString row = QStringLiteral("2026-01-05 09:00:12\t") + logCells
                            + QStringLiteral("\r\n");
        // Compared as whole files, so a second row or a missing line end would fail here too; the
        // copy in "Backup" must be identical.
        QCOMPARE(winEventLog(), row);
        QCOMPARE(f->readAppFile(QStringLiteral("Backup/") + QLatin1String(WinEventLogName)), row);
        QCOMPARE(f->state.ErrorCount, 0);
    }

    // Each row breaks one condition and keeps the others valid, so that the drop can be put down
    // to that condition alone.
    void dropped_data()
    {
        // clang-format off
        QTest::addColumn<snmp::Message>("trap");
        QTest::addColumn<bool>("reported"); // an error report follows

        const QList<VarBind> warning = {{TypeOid, Type::Integer, "2"}};
        // A foreign enterprise, which the relay would pass on if the community matched.
        const QString other = QStringLiteral("1.3.6.1.4.1.99999.6");
        QTest::newRow("wrong community") << v1Trap(other, 6, 1, {}, "public") << false;
        QTest::newRow("community differing in case")
            << v1Trap(other, 6, 1, {}, Community.toLower()) << false;
        QTest::newRow("empty community") << v1Trap(other, 6, 1, {}, "") << false;
        snmp::Message v2;
        v2.kind = snmp::Kind::V2cTrap;
        // The right community, so only the version check can stop the two SNMPv2c messages.
        v2.community = Community;
        v2.variables = {{"1.3.6.1.2.1.1.3.0", Type::TimeTicks, "100"},
                        {"1.3.6.1.6.3.1.1.4.1.0", Type::ObjectId, "1.3.6.1.4.1.99999.6.0.1"}};
        QTest::newRow("SNMPv2c trap") << v2 << false;
        v2.kind = snmp::Kind::V2cInform;
        QTest::newRow("SNMPv2c inform") << v2 << false;
        QTest::newRow("translator trap without a type code")
            << translatorTrap({{DescOid, Type::OctetString, "d"}}) << false;
        // 3 would be 1 and 2 together if the code were read as a bit mask; it must match one of
        // the five codes exactly. 32 in the next row is the power of two after the last one known.
        QTest::newRow("translator trap of an unknown type")
            << translatorTrap({{TypeOid, Type::Integer, "3"}}) << false;
        QTest::newRow("translator trap of type 32")
            << translatorTrap({{TypeOid, Type::Integer, "32"}}) << false;
        // The type code is valid in this row and the next, so the failure comes from decoding the
        // source. That one is reported as an error, while the drops above are silent.
        QTest::newRow("source code above 255") << translatorTrap(warning, "1.300") << true;
        QTest::newRow("enterprise ends after the prefix") << translatorTrap(warning, "") << true;
        // clang-format on
    }

    void dropped()
    {
        QFETCH(snmp::Message, trap);
        QFETCH(bool, reported);
        snmpTrapSrv_Trap(f->ctx, trap);
        // Sent after the trap under test: had that one been relayed, it would stand first in the
        // list. This avoids waiting out a timeout to prove that nothing came.
        sendMarker();
        QVERIFY(waitForTraps(1));
        QCOMPARE(received[0].enterprise, MarkerEnterprise);
        QCOMPARE(received[0].specificTrap, 77);
        QVERIFY(!QFile::exists(f->ctx.appFile(QLatin1String(WinEventLogName))));
        QCOMPARE(f->state.ErrorCount, reported ? 1 : 0);
        // The decoding error surfaces in snmpTrapSrv_Trap, whose name ends the reported text, so
        // the source is decoded before the sending function takes over reporting.
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY2(errors[0].endsWith(QLatin1String(" (Module: snmpTrapSrv_Trap)")),
                     qPrintable(errors[0]));
    }

    // The row index does double duty: it picks the code here and the switch of the same type in
    // filteredTypes, so both arrays must keep the same order.
    void filteredTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("switchOff"); // index of the switch turned off
        const char *codes[] = {"1", "2", "4", "8", "16"};
        for (int i = 0; i < 5; ++i)
            QTest::addRow("code %s", codes[i]) << QString::fromLatin1(codes[i]) << i;
    }

    void filteredTypes()
    {
        QFETCH(QString, code);
        QFETCH(int, switchOff);
        EventFilterSettingsRec &e = f->state.EventFilterSettings;
        // Pointers into the live settings, so that a row can turn off a switch by its index.
        bool *switches[] = {&e.TypeError, &e.TypeWarning, &e.TypeInformation, &e.TypeSuccessAudit,
                            &e.TypeFailureAudit};
        *switches[switchOff] = false;
        // Its own code is dropped; the next code (its switch still on) passes.
        snmpTrapSrv_Trap(f->ctx, translatorTrap({{TypeOid, Type::Integer, code}}));
        // Needs a code whose switch is still on: "1", except in the row that has turned that one
        // off.
        const QString next = switchOff == 0 ? QStringLiteral("2") : QStringLiteral("1");
        snmpTrapSrv_Trap(f->ctx, translatorTrap({{TypeOid, Type::Integer, next}}));
        QVERIFY(waitForTraps(1));
        // The outgoing number can be compared with the incoming code only because the two agree
        // for 1 and 2; code 4 would arrive as 3.
        QCOMPARE(received[0].variables[0].value,
                 next == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2"));
        // One row for two traps: the filtered type must be missing from the log as well.
        QCOMPARE(winEventLog().count(QStringLiteral("\r\n")), 1);
    }

    void foreign_data()
    {
        // clang-format off
        QTest::addColumn<snmp::Message>("trap");
        QTest::addColumn<QList<VarBind>>("out");

        // Nine variables, one for each type, with limits such as the largest Counter32 and the
        // smallest Integer, so that a conversion through a narrower type would show.
        QList<VarBind> typed = {
            {"1.3.6.1.4.1.99999.2.1.0", Type::Counter32, "4294967295"},
            {"1.3.6.1.4.1.99999.2.2.0", Type::IpAddress, "192.168.7.9"},
            {"1.3.6.1.4.1.99999.2.3.0", Type::Gauge32, "123456"},
            {"1.3.6.1.4.1.99999.2.4.0", Type::TimeTicks, "360000"},
            {"1.3.6.1.4.1.99999.2.5.0", Type::ObjectId, "1.3.6.1.4.1.99999.5"},
            {"1.3.6.1.4.1.99999.2.6.0", Type::OctetString, QStringLiteral("bytes\xff\x01")},
            {"1.3.6.1.4.1.99999.2.7.0", Type::Integer, "-2147483648"},
            {"1.3.6.1.4.1.99999.2.8.0", Type::Opaque, "op"},
            {"1.3.6.1.4.1.99999.2.9.0", Type::Null, ""},
        };
        // Twelve in, nine out: the three numbered ones at the end fall away.
        QList<VarBind> twelve = typed + numberedVars(3);
        QTest::newRow("twelve variables: the first nine, types kept")
            << v1Trap("1.3.6.1.4.1.99999.2", 6, 17, twelve) << typed;

        // The limit of nine counts the variables sent, not those read: of ten, the fourth is left
        // out for its empty OID, and the tenth still goes along.
        QList<VarBind> withEmpty = numberedVars(10);
        withEmpty[3].oid.clear();
        QList<VarBind> expected = numberedVars(10);
        expected.removeAt(3);
        QTest::newRow("an empty OID is skipped and its slot filled by the next")
            << v1Trap("1.3.6.1.4.1.99999.3", 6, 1, withEmpty) << expected;
        QTest::newRow("no variables")
            << v1Trap("1.3.6.1.4.1.99999.4", 3, 0, {}) << QList<VarBind>{};
        // 40000 does not fit a signed 16-bit integer; the next row takes the largest signed 32-bit
        // value.
        QTest::newRow("specific-trap above 32767")
            << v1Trap("1.3.6.1.4.1.99999.5", 6, 40000, numberedVars(1)) << numberedVars(1);
        QTest::newRow("largest specific-trap")
            << v1Trap("1.3.6.1.4.1.99999.5", 6, 2147483647, {}) << QList<VarBind>{};
        // The enterprise alone does not make a translator trap. With generic-trap 1 it is passed
        // on with its type code still "2" and its enterprise as it came.
        QTest::newRow("translator enterprise with generic-trap 1")
            << v1Trap(Prefix + "3.65.66.67", 1, 0, {{TypeOid, Type::Integer, "2"}})
            << QList<VarBind>{{TypeOid, Type::Integer, "2"}};
        QTest::newRow("translator enterprise without the last dot")
            << v1Trap(Prefix.chopped(1), 6, 5, numberedVars(2)) << numberedVars(2);
        // clang-format on
    }

    // A foreign trap keeps its header and its variables apart from the limit of nine; only the
    // time-stamp is the service's, and the Windows-event log is not even created.
    void foreign()
    {
        QFETCH(snmp::Message, trap);
        QFETCH(QList<VarBind>, out);
        snmpTrapSrv_Trap(f->ctx, trap);
        QVERIFY(waitForTraps(1));
        const snmp::Message &m = received[0];
        QCOMPARE(m.kind, int(snmp::Kind::V1Trap));
        QCOMPARE(m.community, Community);
        QCOMPARE(m.enterprise, trap.enterprise);
        QCOMPARE(m.genericTrap, trap.genericTrap);
        QCOMPARE(m.specificTrap, trap.specificTrap);
        QCOMPARE(m.agentAddress, trap.agentAddress);
        QCOMPARE(m.timeStamp, 1200u); // the service's own, not the 987654 received
        QCOMPARE(m.variables, out);
        QVERIFY(!QFile::exists(f->ctx.appFile(QLatin1String(WinEventLogName))));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    // The relay's community is a text of the settings, which a trap carries as its UTF-8
    // bytes: those pass and go on as they came; the Latin-1 byte of the same letter is another
    // community. The texts of a translator trap reach the winEvent trap and the log as one text.
    void nonAsciiCommunityAndTexts()
    {
        f->state.TrapServerSettings.Community = QStringLiteral("f\u00e4lt-\u00f6");
        // Messages hold one character per byte, so each of the two letters takes two characters
        // here: U+00E4 becomes C3 A4 and U+00F6 becomes C3 B6.
        const QString wire = QString::fromLatin1("f\xc3\xa4lt-\xc3\xb6");
        // Sent first, with specific-trap 5; the next one carries 6 and must be the first to
        // arrive, which shows that this one was dropped.
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.3", 6, 5, numberedVars(1),
                                        QString::fromLatin1("f\xe4lt-\xf6")));
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.3", 6, 6, numberedVars(1), wire));
        QVERIFY(waitForTraps(1));
        QCOMPARE(received[0].specificTrap, 6);
        QCOMPARE(received[0].community, wire);

        // The three texts come in three forms: the source as codes 65 and 246, the computer as
        // UTF-8 bytes, the description with a lone E4 byte that is not valid UTF-8. All must leave
        // as UTF-8.
        snmpTrapSrv_Trap(
            f->ctx, v1Trap(Prefix + "2.65.246", 6, 1,
                           {{ComputerOid, Type::OctetString, QString::fromLatin1("v\xc3\xa4rd")},
                            {DescOid, Type::OctetString, QString::fromLatin1("Disk \xe4r full")},
                            {TypeOid, Type::Integer, "2"}},
                           wire));
        QVERIFY(waitForTraps(2));
        QCOMPARE(received[1].community, wire);
        // The source's code 246 and the description's Latin-1 byte read as their letters.
        QCOMPARE(received[1].variables, winEventVars("2", QString::fromLatin1("A\xc3\xb6"),
                                                     QString::fromLatin1("v\xc3\xa4rd"),
                                                     QString::fromLatin1("Disk \xc3\xa4r full")));
        // Skips the time-stamp cell. The log is read back as text, so each letter is one character
        // here and not two as in the trap.
        QCOMPARE(winEventLog().section('\t', 1),
                 QStringLiteral("Warning\tA\u00f6\tv\u00e4rd\tDisk \u00e4r full\r\n"));
        // waitForTraps is content with more than two, so the size is checked to rule out an extra
        // trap.
        QCOMPARE(received.size(), 2);
    }

    void throughTheReceiverEndpoint()
    {
        // The same path as in the program: a datagram at the trap port reaches the handler.
        QVERIFY(f->trapReceiver.open(0, QStringLiteral("127.0.0.1")));
        // Takes the place of the direct call to snmpTrapSrv_Trap in the other tests; from here the
        // trap has two hops on loopback, sender to trapReceiver and relay to sink.
        connectTrapReceiver(f->ctx, f->trapReceiver, this);
        snmp::Manager sender;
        QVERIFY(sender.open());
        QVERIFY(sender.sendTo(v1Trap("1.3.6.1.4.1.99999.8", 6, 9, numberedVars(2)),
                              QHostAddress::LocalHost, f->trapReceiver.localPort()));
        QVERIFY(waitForTraps(1));
        QCOMPARE(received[0].enterprise, QStringLiteral("1.3.6.1.4.1.99999.8"));
        QCOMPARE(received[0].variables, numberedVars(2));
    }

    void otherKindsAtTheReceiverAreDumpedAndDropped()
    {
        f->state.GenSettings.DebugMode = true;
        QVERIFY(f->trapReceiver.open(0, QStringLiteral("127.0.0.1")));
        connectTrapReceiver(f->ctx, f->trapReceiver, this);
        snmp::Manager sender;
        QVERIFY(sender.open());
        // Requests and a response, no traps, but with the right community, so it is their kind
        // that stops them.
        for (int kind : {snmp::Kind::V1Get, snmp::Kind::V1Set, snmp::Kind::V2cResponse}) {
            snmp::Message m;
            m.kind = kind;
            m.community = Community;
            m.variables = {{"1.3.6.1.2.1.1.5.0", Type::OctetString, "x"}};
            QVERIFY(sender.sendTo(m, QHostAddress::LocalHost, f->trapReceiver.localPort()));
        }
        // Reads the dump afresh on each call, as the retrying comparison below needs; one such
        // line is written per message.
        const auto kinds = [&] {
            return f->readAppFile(QStringLiteral("Debug/") + QLatin1String(TrapDumpInName))
                .split(QStringLiteral("\r\n"))
                .filter(QStringLiteral("SNMP Version"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(kinds().size(), 3, 10000);
        // Checked before the marker is sent, because the marker passes the same handler and would
        // add an entry of its own. The numbers are the kinds, in the order sent.
        QCOMPARE(kinds(), (QStringList{"SNMP Version       = 32", "SNMP Version       = 35",
                                       "SNMP Version       = 66"}));
        // Dumped, then dropped: nothing relayed, nothing counted.
        sendMarker();
        QVERIFY(waitForTraps(1));
        QCOMPARE(received[0].enterprise, MarkerEnterprise);
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void logWriteFailures()
    {
        // Without "Backup" the trap is sent and the first line stands; the error is reported.
        QVERIFY(QDir(f->ctx.backupFile(QString())).removeRecursively());
        // Fixes the order of the steps: send, write the log, write the copy in "Backup". A failure
        // in the last one undoes nothing before it and counts as a single error.
        snmpTrapSrv_Trap(f->ctx, translatorTrap({{TypeOid, Type::Integer, "2"}}));
        QVERIFY(waitForTraps(1));
        QCOMPARE(winEventLog(),
                 QStringLiteral("2026-01-05 09:00:12\tWarning\tABC\tNull\tNull\r\n"));
        QCOMPARE(f->state.ErrorCount, 1);
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].endsWith(QLatin1String("(Module: SendSnmpTrapWinEvent)")));
    }

    void sendFailureIsReported()
    {
        f->state.GenSettings.TrapRecvPort = 0; // no destination can be made of it
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.9", 6, 1, {}));
        snmpTrapSrv_Trap(f->ctx, translatorTrap({{TypeOid, Type::Integer, "2"}}));
        // No waiting is needed, since the failure is reported within the call. Each of the two
        // sending functions reports its own, told apart by the module name at the end.
        QCOMPARE(f->state.ErrorCount, 2);
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].endsWith(QLatin1String("(Module: SendSnmpTrapNoWinEvent)")));
        QVERIFY(errors[1].endsWith(QLatin1String("(Module: SendSnmpTrapWinEvent)")));
        // Nothing was sent, so nothing is logged.
        QVERIFY(!QFile::exists(f->ctx.appFile(QLatin1String(WinEventLogName))));
    }

    void trapDumps()
    {
        f->state.GenSettings.DebugMode = true;
        // An SNMPv2c trap carries neither enterprise nor agent address nor generic-trap.
        snmp::Message wrong;
        wrong.kind = snmp::Kind::V2cTrap;
        // Refused for its community and its version, yet it must appear in the In dump, which is
        // written before those checks, without this text.
        wrong.community = QStringLiteral("secret-of-another");
        wrong.requestId = 5;
        wrong.variables = {{"1.3.6.1.2.1.1.3.0", Type::TimeTicks, "100"},
                           {"1.3.6.1.6.3.1.1.4.1.0", Type::ObjectId, "1.3.6.1.4.1.99999.10.0.3"}};
        snmpTrapSrv_Trap(f->ctx, wrong);
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.11", 6, 5,
                                        {{"1.3.6.1.4.1.99999.11.1", Type::Counter32, "42"},
                                         {"1.3.6.1.4.1.99999.11.2", Type::OctetString, "text"}}));
        snmpTrapSrv_Trap(f->ctx, translatorTrap({{TypeOid, Type::Integer, "4"},
                                                 {ComputerOid, Type::OctetString, "HOST"}}));
        // Three traps come in and two go out, so the In dump has an entry more than the Out dump.
        QVERIFY(waitForTraps(2));
        QCOMPARE(f->readAppFile(QStringLiteral("Debug/") + QLatin1String(TrapDumpInName)),
                 fixture(QStringLiteral("Event_SnmpTrap-In.txt")));
        QCOMPARE(f->readAppFile(QStringLiteral("Debug/") + QLatin1String(TrapDumpOutName)),
                 fixture(QStringLiteral("Event_SnmpTrap-Out.txt")));
        const QString all = f->readAppFile(QStringLiteral("Debug/") + QLatin1String(TrapDumpInName))
                            + f->readAppFile(QStringLiteral("Debug/")
                                             + QLatin1String(TrapDumpOutName));
        // Neither the accepted community nor the refused one may reach the disk through the dumps.
        QVERIFY(!all.contains(Community));
        QVERIFY(!all.contains(QLatin1String("secret-of-another")));
        for (const char *name : {TrapDumpInName, TrapDumpOutName}) {
            // Others may neither read nor write the dumps, and the group may not write them;
            // reading by the group is left open by this check.
            const auto mode = QFile::permissions(f->ctx.debugFile(QLatin1String(name)));
            QVERIFY(
                !(mode
                  & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup)));
        }
    }

    void noDumpsWithoutDebug()
    {
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.12", 6, 5, numberedVars(1)));
        QVERIFY(waitForTraps(1));
        // Looked at only after the trap has arrived, when the relay has passed both places that
        // would write a dump.
        QCOMPARE(QDir(f->ctx.debugFile(QString())).entryList(QDir::Files), QStringList());
    }

    // Dumping is a side matter: a dump that cannot be written is reported by the function that
    // tried, and the trap goes on to the receiver.
    void missingDebugFolderCostsNoTrap()
    {
        f->state.GenSettings.DebugMode = true;
        QVERIFY(QDir(f->ctx.debugFile(QString())).removeRecursively());
        snmpTrapSrv_Trap(f->ctx, v1Trap("1.3.6.1.4.1.99999.13", 6, 5, numberedVars(1)));
        QVERIFY(waitForTraps(1));
        // The In dump and the Out dump failed, each reported.
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].endsWith(QLatin1String("(Module: snmpTrapSrv_Trap)")));
        QVERIFY(errors[1].endsWith(QLatin1String("(Module: SendSnmpTrapNoWinEvent)")));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here,
// after the class, or its meta-object code would be missing at link time.
TAVREL_SERVICE_TEST_MAIN(tst_srv_relay)
#include "tst_srv_relay.moc"
