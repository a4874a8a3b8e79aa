// The relay of the running TavrelSrv program between real peers: snmptrap sends into the
// service's trap receiver, and a real snmptrapd stands as the trap receiver the service relays to.
#include "support/serviceprogram.h"
#include "support/servicetestmain.h"

#include <QFile>
#include <QtTest>

using namespace tavrel;

namespace {

// Drives a running service from both ends and compares what comes out as printed text. Before each
// test, init() starts a real snmptrapd, writes its port and the service's own ports into the
// settings tables, and then starts the service. A test sends through trap(), waits for lines from
// snmptrapd and splits them with cells(), then reads the log and debug files the service wrote.
// Format and Cells must agree field by field, because the split goes by position.
const QString Community = QStringLiteral("relay-7Comm");
// enterprise|specific|generic|agent|time-stamp|community|variables (TAB-separated)
const QString Format = QStringLiteral("%N|%q|%w|%A|%T|%P|%v\n");
const QString Translator = QStringLiteral(".1.3.6.1.4.1.311.1.13.1.");
const QString TypeOid = QStringLiteral(".1.3.6.1.4.1.311.1.13.1.9999.4.0");
const QString ComputerOid = QStringLiteral(".1.3.6.1.4.1.311.1.13.1.9999.3.0");
const QString DescOid = QStringLiteral(".1.3.6.1.4.1.311.1.13.1.9999.1.0");
const QString Marker = QStringLiteral(".1.3.6.1.4.1.99999.77");

// The fields stand in the order of Format, since cells() fills them by position. All are kept as
// text, so a test also checks how snmptrapd prints the type of a value, such as Counter32 or
// Gauge32.
struct Cells {
    QString enterprise, specific, generic, agent, timeStamp, community;
    QStringList variables;
};

Cells cells(const QString &line)
{
    const QStringList c = line.split(QLatin1Char('|'));
    // A line with fewer or more than seven parts gives empty Cells, so the comparisons that follow
    // fail instead of reading shifted fields. A '|' inside a sent text would do this too: "a|b" in
    // a variable makes eight parts.
    if (c.size() != 7)
        return {};
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6].split(QLatin1Char('\t'))};
}

} // namespace

class tst_srv_relay_interop : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceProgram> srv;
    std::unique_ptr<test::Snmptrapd> trapd;
    quint16 trapPort = 0;

    // These shortcuts dereference srv, so they work only between init() and cleanup().
    QString path(const QString &name) const { return srv->path(name); }
    db::Connection db() { return srv->db(); }
    QStringList eventTexts(int id) const { return srv->eventTexts(id); }

    QString readFile(const QString &name) const
    {
        // A file that can't be opened reads as empty text, which lets a test poll for a file the
        // service has not written yet.
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // snmptrap into the service's trap port.
    void trap(const QStringList &args, const QString &version = QStringLiteral("1"),
              const QString &community = Community)
    {
        // The arguments after the address depend on the version. For v1 they are enterprise,
        // agent, generic, specific and time-stamp; for 2c they are the uptime and the trap OID.
        // Variables follow as OID, type and value.
        const test::ToolResult r =
            test::runNetSnmpTool(QStringLiteral("snmptrap"),
                                 QStringList{QStringLiteral("-v"), version, QStringLiteral("-c"),
                                             community,
                                             QStringLiteral("127.0.0.1:%1").arg(trapPort)}
                                     + args);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    }

    // A v1 trap that must be relayed, sent after cases that must not be.
    void marker()
    {
        // Its enterprise is used by no other trap here, so the line it causes can't be taken for
        // one of an earlier trap.
        trap({Marker, QStringLiteral("10.0.0.77"), QStringLiteral("6"), QStringLiteral("77"),
              QStringLiteral("1")});
    }

private slots:
    void init()
    {
        srv = std::make_unique<test::ServiceProgram>();

        trapd = std::make_unique<test::Snmptrapd>();
        // snmptrapd must run before the settings are written, because its port goes into
        // TrapRecvPort below.
        QVERIFY(trapd->start(Format));
        trapPort = test::freeUdpPort();
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"TrapRecvAddr", "127.0.0.1"},
                                                                 {"TrapRecvPort", trapd->port()},
                                                                 {"DebugMode", true},
                                                                 {"SnmpcMapDbSync", false}});
        db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                            {{"UdpPort", test::freeUdpPort()}});
        db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"),
                            {{"Enabled", true}, {"UdpPort", trapPort}, {"Community", Community}});
        // Error and warning events pass, the other three types don't. The tests count on both
        // sides: type 2 (warning) must come through and type 4 (information) must not.
        db().updateFirstRow(QStringLiteral("Event_Filter"), {{"TypeError", true},
                                                             {"TypeWarning", true},
                                                             {"TypeInformation", false},
                                                             {"TypeSuccessAudit", false},
                                                             {"TypeFailureAudit", false}});

        // All settings are in the database before the start, and the trap server must report
        // itself started before a test sends: a UDP trap sent to a port nobody listens on is lost.
        QVERIFY(srv->start());
        QVERIFY(db().firstRow(QStringLiteral("Event_SNMP_TrapServer"))
                    .text("Status")
                    .contains(QLatin1String("Trap Server Started")));
    }

    void cleanup()
    {
        // The service stops while snmptrapd is still there to receive, and its result must be 0.
        QCOMPARE(srv->stop(), 0);
        trapd.reset();
        srv.reset();
    }

    void windowsEventBecomesWinEvent()
    {
        // The line break in the description checks that the relay takes out CR and LF:
        // "Disk\r\nfull" must arrive as "Diskfull", in the trap and in the log.
        trap({Translator + QStringLiteral("3.65.66.67"), QStringLiteral("10.1.2.3"),
              QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("5"), TypeOid,
              QStringLiteral("i"), QStringLiteral("2"), ComputerOid, QStringLiteral("s"),
              QStringLiteral("HOST1"), DescOid, QStringLiteral("s"),
              QStringLiteral("Disk\r\nfull")});
        const QStringList lines = trapd->waitForLines(1);
        QCOMPARE(lines.size(), 1);
        const Cells c = cells(lines[0]);
        QCOMPARE(c.enterprise, QStringLiteral(".1.3.6.1.4.1.87311.1.12.2"));
        QCOMPARE(c.specific, QStringLiteral(".4"));
        QCOMPARE(c.generic, QStringLiteral("6"));
        QCOMPARE(c.agent, QStringLiteral("10.1.2.3"));
        QCOMPARE(c.community, QStringLiteral("TRAP, SNMP v1, community ") + Community);
        // The relayed variables are type, source, computer and description, numbered 1 to 4. The
        // source comes second although it was sent in the enterprise and not as a variable.
        QCOMPARE(c.variables,
                 (QStringList{".1.3.6.1.4.1.87311.1.12.1.4.1.0 = INTEGER: 2",
                              ".1.3.6.1.4.1.87311.1.12.1.4.2.0 = STRING: \"ABC\"",
                              ".1.3.6.1.4.1.87311.1.12.1.4.3.0 = STRING: \"HOST1\"",
                              ".1.3.6.1.4.1.87311.1.12.1.4.4.0 = STRING: \"Diskfull\""}));

        const QStringList log =
            readFile(QStringLiteral("LogFiles-WinEvent.txt")).split(QStringLiteral("\r\n"));
        // One entry ended by CR LF splits into two parts, the entry and an empty rest. The first
        // tab-separated field of the entry is left out of the comparison.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].section(QLatin1Char('\t'), 1),
                 QStringLiteral("Warning\tABC\tHOST1\tDiskfull"));
        QCOMPARE(readFile(QStringLiteral("Backup/LogFiles-WinEvent.txt")),
                 log.join(QStringLiteral("\r\n")));
    }

    void foreignTrapReSent()
    {
        // The specific number 40000 lies above 32767, so it would come out changed if it passed
        // through a signed 16-bit value.
        QStringList args{QStringLiteral(".1.3.6.1.4.1.99999.2"), QStringLiteral("10.9.8.7"),
                         QStringLiteral("6"), QStringLiteral("40000"), QStringLiteral("12345")};
        // Twelve variables go out and the first nine are expected back, so the last three integers
        // show where the relay cuts the list. The values include the largest unsigned 32-bit
        // number, a negative integer, bytes that aren't text and a NULL.
        const QList<QStringList> vars = {{"c", "4294967295"},
                                         {"a", "192.168.7.9"},
                                         {"u", "123456"},
                                         {"t", "360000"},
                                         {"o", ".1.3.6.1.4.1.99999.5"},
                                         {"s", "hello"},
                                         {"i", "-5"},
                                         {"x", "DEAD"},
                                         {"n", ""},
                                         {"i", "10"},
                                         {"i", "11"},
                                         {"i", "12"}};
        for (int i = 0; i < vars.size(); ++i)
            args << QStringLiteral(".1.3.6.1.4.1.99999.2.%1.0").arg(i + 1) << vars[i];
        trap(args);

        const QStringList lines = trapd->waitForLines(1);
        QCOMPARE(lines.size(), 1);
        const Cells c = cells(lines[0]);
        QCOMPARE(c.enterprise, QStringLiteral(".1.3.6.1.4.1.99999.2"));
        QCOMPARE(c.specific, QStringLiteral(".40000"));
        QCOMPARE(c.generic, QStringLiteral("6"));
        QCOMPARE(c.agent, QStringLiteral("10.9.8.7"));
        QCOMPARE(c.community, QStringLiteral("TRAP, SNMP v1, community ") + Community);
        // The service's own time-stamp: whole seconds since its start, not the 12345 sent.
        bool ok = false;
        const uint stamp = c.timeStamp.toUInt(&ok);
        // Time-stamps count hundredths of a second, so whole seconds divide by 100. The 12345 sent
        // would leave 45 and fail; the upper bound is 300 seconds.
        QVERIFY2(ok && stamp % 100 == 0 && stamp < 30000, qPrintable(c.timeStamp));
        QCOMPARE(c.variables,
                 (QStringList{".1.3.6.1.4.1.99999.2.1.0 = Counter32: 4294967295",
                              ".1.3.6.1.4.1.99999.2.2.0 = IpAddress: 192.168.7.9",
                              ".1.3.6.1.4.1.99999.2.3.0 = Gauge32: 123456",
                              ".1.3.6.1.4.1.99999.2.4.0 = Timeticks: (360000) 1:00:00.00",
                              ".1.3.6.1.4.1.99999.2.5.0 = OID: .1.3.6.1.4.1.99999.5",
                              ".1.3.6.1.4.1.99999.2.6.0 = STRING: \"hello\"",
                              ".1.3.6.1.4.1.99999.2.7.0 = INTEGER: -5",
                              ".1.3.6.1.4.1.99999.2.8.0 = Hex-STRING: DE AD ",
                              ".1.3.6.1.4.1.99999.2.9.0 = NULL"}));
        QVERIFY(!QFile::exists(path(QStringLiteral("LogFiles-WinEvent.txt"))));
    }

    void nothingRelayed()
    {
        // SNMPv2c with the right community, a wrong community, a community in other case, and a
        // Windows event of a type switched off.
        trap({QStringLiteral("0"), QStringLiteral(".1.3.6.1.4.1.99999.3"),
              QStringLiteral(".1.3.6.1.4.1.99999.3.1"), QStringLiteral("i"), QStringLiteral("1")},
             QStringLiteral("2c"));
        trap({QStringLiteral(".1.3.6.1.4.1.99999.4"), QStringLiteral("10.0.0.4"),
              QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1")},
             QStringLiteral("1"), QStringLiteral("public"));
        trap({QStringLiteral(".1.3.6.1.4.1.99999.4"), QStringLiteral("10.0.0.4"),
              QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1")},
             QStringLiteral("1"), Community.toUpper());
        // The source is one character, 65, and type 4 is an information event, which init()
        // switched off in Event_Filter.
        trap({Translator + QStringLiteral("1.65"), QStringLiteral("10.0.0.5"), QStringLiteral("6"),
              QStringLiteral("1"), QStringLiteral("1"), TypeOid, QStringLiteral("i"),
              QStringLiteral("4")});
        // Sent last, so that its arrival shows the service has got past the four traps before it.
        // Without it, an empty result could also mean that nothing had been handled yet.
        marker();

        const QStringList lines = trapd->waitForLines(1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(cells(lines[0]).enterprise, Marker);
        QVERIFY(!QFile::exists(path(QStringLiteral("LogFiles-WinEvent.txt"))));
        QCOMPARE(eventTexts(106), QStringList());

        // With the debug setting on, every message that arrived is dumped, and no community.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(QStringLiteral("Debug/Event_SnmpTrap-Out.txt"))
                                      .count(QLatin1String("********** SNMP Trap")),
                                  1, 5000);
        const QString in = readFile(QStringLiteral("Debug/Event_SnmpTrap-In.txt"));
        // Five arrived: the four refused traps and the marker. The outgoing dump above holds one,
        // the marker.
        QCOMPARE(in.count(QLatin1String("********** SNMP Trap")), 5);
        QCOMPARE(in.count(QLatin1String("SNMP Version       = 68")), 1); // v2c trap: 64 + 4
        // The two are "public" and the upper-case community. The v2c trap carried the right one,
        // so it isn't counted here.
        QCOMPARE(in.count(QLatin1String("(not the relay's community)")), 2);
        // Ignoring case makes this cover the upper-case community of the third trap as well.
        QVERIFY(!in.contains(Community, Qt::CaseInsensitive));
        QVERIFY(!in.contains(QLatin1String("public")));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_relay_interop)
#include "tst_srv_relay_interop.moc"
