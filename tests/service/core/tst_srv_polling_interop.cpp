// The real TavrelSrv program polling real net-snmp peers: snmpd as the polled device (its
// sysLocation changed between polls with snmpset, its interface table walked), a node without
// an agent until a second snmpd appears on its port, and snmptrapd as the trap receiver whose
// log is read. The start delay is shortened through TAVREL_TEST_START_DELAY_MS; the poll
// interval is one tick. Also: two instance slots on one column of a real snmpd table, a table
// whose middle column the device leaves empty, and a flood of 10,000 datagrams at the agent or
// the trap receiver while the polling goes on.

#include "polltestutil.h"

#include "support/servicetestmain.h"
#include "support/snmpdservice.h"
#include "support/testenv.h"

#include "common/db/schema.h"
#include "platform/snmp/codec.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;

namespace {

// One trap as snmptrapd logged it with the format below.
struct LoggedTrap {
    QString enterprise;
    int specific = 0;
    QString agent;
    QString community;
    int id = 0;
    QString test;
    int severity = 0;
    QString info;
    QString line;
};

const QString ErrorCountOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.1.0");
const QString SysDescrOid = QStringLiteral("1.3.6.1.2.1.1.1.0");

// enterprise|specific|generic|agent|time-stamp|community text|varbinds (TAB-separated)
const QString Format = QStringLiteral("%N|%q|%w|%A|%T|%P|%v\n");

LoggedTrap parseTrap(const QString &line)
{
    LoggedTrap t;
    t.line = line;
    const QStringList f = line.split(QLatin1Char('|'));
    if (f.size() < 7)
        return t;
    t.enterprise = f[0];
    t.specific = f[1].mid(1).toInt();
    t.agent = f[3];
    t.community = f[5].section(QLatin1String("community "), 1);
    const QStringList vars = f.mid(6).join(QLatin1Char('|')).split(QLatin1Char('\t'));
    static const QRegularExpression value(
        QStringLiteral("^\\S+ = (?:INTEGER|STRING): \"?(.*?)\"?$"));
    QStringList values;
    for (const QString &v : vars)
        values << value.match(v).captured(1);
    if (values.size() == 4) {
        t.id = values[0].toInt();
        t.test = values[1];
        t.severity = values[2].toInt();
        t.info = values[3];
    }
    return t;
}

} // namespace

class tst_srv_polling_interop : public QObject {
    Q_OBJECT

    test::Snmptrapd trapd;

    QList<LoggedTrap> traps() const
    {
        QList<LoggedTrap> out;
        for (const QString &l : trapd.lines())
            out << parseTrap(l);
        return out;
    }

    // Waits (bounded) for a trap of `test` with `specific`, and returns it.
    LoggedTrap waitForTrap(const QString &test, int specific, int timeoutMs = 45000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            for (const LoggedTrap &t : traps()) {
                if (t.test == test && t.specific == specific)
                    return t;
            }
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return {};
    }

    // The Response lines of the poll trace at `path` as {InstRow, LastVal1, LastVal2}, once
    // (bounded) the row `endRow`, the answer past the table's end, was traced twice: two whole
    // walks. Empty when that did not come.
    static QList<QStringList> tracedWalks(const QString &path, const QString &endRow)
    {
        QDeadlineTimer deadline(45000);
        while (!deadline.hasExpired()) {
            QThread::msleep(200);
            const QStringList lines = test::readCrlfLines(path);
            if (lines.size() < 2)
                continue;
            const QStringList head = lines[0].split(QLatin1Char('\t'));
            const qsizetype action = head.indexOf("Action"), row = head.indexOf("InstRow");
            const qsizetype val1 = head.indexOf("LastVal1"), val2 = head.indexOf("LastVal2");
            if (action < 0 || row < 0 || val1 < 0 || val2 < 0)
                return {};
            QList<QStringList> responses;
            int walksEnded = 0;
            for (const QString &line : lines.mid(1)) {
                const QStringList c = line.split(QLatin1Char('\t'));
                if (c.size() != head.size() || c[action] != "Response")
                    continue;
                responses << QStringList{c[row], c[val1], c[val2]};
                if (c[row] == endRow)
                    ++walksEnded;
            }
            if (walksEnded >= 2)
                return responses;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"snmpd", "snmptrapd"}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
                QFAIL("the net-snmp daemons are not installed (scripts/deps installs them)");
        }
        if (QStandardPaths::findExecutable("snmpset").isEmpty())
            QFAIL("snmpset is not installed (scripts/deps installs it)");
        if (QStandardPaths::findExecutable("snmpget").isEmpty())
            QFAIL("snmpget is not installed (scripts/deps installs it)");
        if (!QFile::exists(test::programPath("TavrelSrv")))
            QFAIL("TavrelSrv is not built");
    }

    // Each test starts with an empty trap log.
    void cleanup()
    {
        trapd.stop();
        QFile::remove(trapd.logPath());
    }

    void pollsRealDevicesAndRaisesAlarms()
    {
        QVERIFY(trapd.start(Format));
        test::ServiceWithTestRows s;
        QVERIFY(s.setUp(trapd.port()));
        QVERIFY(s.dev.setLocation("pubrw", "ok"));
        s.addLocationTest();
        s.addGhostUpTest(2);
        // snmpd's own interface table: the loopback row is selected and up, so the hit count is
        // 1 and "=0" opens the row-count alarm.
        s.addTest(db::tables::Poll_Table, "Loopback",
                  {{"Icon", "snmpd.bmp"},
                   {"Interval", 2},
                   {"DownSeverity", 1},
                   {"TrapInfo", "$4 loopback interface up//no loopback interface up"},
                   {"ObjName1", "ifDescr"},
                   {"Oid1", "1.3.6.1.2.1.2.2.1.2"},
                   {"Syntax1", 3},
                   {"OkExp1", "="},
                   {"OkVal1", "lo"},
                   {"ObjName4", "ifOperStatus"},
                   {"Oid4", "1.3.6.1.2.1.2.2.1.8"},
                   {"Syntax4", 1},
                   {"OkExp4", "="},
                   {"OkVal4", "1"},
                   {"OkCount4", "=0"}});
        QVERIFY(s.writeDevAndGhost());

        QVERIFY(s.srv.start());

        // The table walk over snmpd's ifTable: the row-count alarm (row 101).
        const LoggedTrap loop = waitForTrap("Loopback", 1);
        QVERIFY2(loop.id > 0, qPrintable(trapd.logText()));
        QCOMPARE(loop.enterprise, QStringLiteral(".1.3.6.1.4.1.87311.1.12.2"));
        QCOMPARE(loop.agent, QStringLiteral("127.0.0.1"));
        QCOMPARE(loop.community, QStringLiteral("devtraps"));
        QCOMPARE(loop.severity, 1);
        QCOMPARE(loop.info, QStringLiteral("1 loopback interface up"));

        // The node without an agent: the no-response alarm, cleared when an agent appears.
        const LoggedTrap noResp = waitForTrap("Ghost Up", 1);
        QVERIFY2(noResp.id > 0, qPrintable(trapd.logText()));
        QCOMPARE(noResp.info, QStringLiteral("No Response to Device Poll"));
        QCOMPARE(noResp.community, QStringLiteral("ghosttraps"));
        test::Snmpd ghost;
        QVERIFY(ghost.start({"rocommunity pub 127.0.0.1"}, s.ghostPort));
        QVERIFY(ghost.waitReady("pub"));
        const LoggedTrap responding = waitForTrap("Ghost Up", 2);
        QCOMPARE(responding.id, noResp.id);
        QCOMPARE(responding.info, QStringLiteral("Device Responding to Poll"));

        // The single-instance test: its value changes between polls.
        QVERIFY(traps().size() >= 3);
        QVERIFY(s.dev.setLocation("pubrw", "broken"));
        const LoggedTrap broken = waitForTrap("Location", 1);
        QVERIFY2(broken.id > 0, qPrintable(trapd.logText()));
        QCOMPARE(broken.info, QStringLiteral("Location broken"));
        QCOMPARE(broken.severity, 2);
        QCOMPARE(broken.community, QStringLiteral("devtraps"));
        QVERIFY(s.dev.setLocation("pubrw", "ok again"));
        const LoggedTrap fine = waitForTrap("Location", 2);
        QCOMPARE(fine.id, broken.id);
        QCOMPARE(fine.info, QStringLiteral("Location fine: ok again"));

        QCOMPARE(s.srv.stop(), 0);

        // Every trap has its row in "LogFiles-Snmp.txt", and the Backup copy holds the same.
        const QList<LoggedTrap> all = traps();
        QFile log(s.srv.path("LogFiles-Snmp.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logData = log.readAll();
        QStringList rows = QString::fromUtf8(logData).split(QStringLiteral("\r\n"),
                                                            Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), all.size());
        for (int n = 0; n < rows.size(); ++n) {
            const QStringList c = rows[n].split(QLatin1Char('\t'));
            QCOMPARE(c.size(), 6);
            QVERIFY(QDateTime::fromString(c[0], "yyyy-MM-dd HH:mm:ss").isValid());
            QCOMPARE(c[1].toInt(), all[n].id);
            QCOMPARE(c[2], all[n].specific == 1 ? QStringLiteral("alarmNew")
                                                : QStringLiteral("alarmCleared"));
            QCOMPARE(c[3], all[n].test);
            QCOMPARE(c[4],
                     all[n].test == "Ghost Up" ? QStringLiteral("ghost") : QStringLiteral("dev"));
            QCOMPARE(c[5], all[n].info);
        }
        QFile backup(s.srv.path("Backup/LogFiles-Snmp.txt"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), logData);

        // The list the console shows: three entries.
        QFile pollList(s.srv.path("PollList.txt"));
        QVERIFY(pollList.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(pollList.readAll()).split("\r\n", Qt::SkipEmptyParts).size(),
                 2 + 3);
        QCOMPARE(s.srv.eventTexts(106), QStringList());
    }

    // Slots 1 and 2 both select on the arguments column of snmpd's extend table (one row per
    // "extend" line, indexed by its name): each slot keeps its own walk position, so each walk
    // reads every row whole and reaches the table's end, with no error and no no-response alarm.
    void twoSlotsOnOneColumnOfARealTable()
    {
        QVERIFY(trapd.start(Format));
        test::SnmpdService s;
        QVERIFY(s.setUp(trapd.port(),
                        {"rocommunity pub 127.0.0.1", "extend a /bin/true link one",
                         "extend b /bin/false link two", "extend c /bin/false link three",
                         "extend d /bin/false other four"},
                        {{"SendNoRespTrap", true}, {"DebugMode", true}}));
        const QString args = QStringLiteral("1.3.6.1.4.1.8072.1.3.2.2.1.3");
        const QString command = QStringLiteral("1.3.6.1.4.1.8072.1.3.2.2.1.2");
        // Rows "link ..." but "link three" that do not run /bin/true: only row b.
        s.addTest(db::tables::Poll_Table, "Extends",
                  {{"Icon", "snmpd.bmp"},
                   {"Interval", 2},
                   {"TrapInfo", "$1 / $2 runs $4//$1 / $2 runs $4"},
                   {"ObjName1", "nsExtendArgs"},
                   {"Oid1", args},
                   {"OkExp1", "="},
                   {"OkVal1", "link*"},
                   {"ObjName2", "nsExtendArgs"},
                   {"Oid2", args},
                   {"OkExp2", "!="},
                   {"OkVal2", "link three"},
                   {"ObjName4", "nsExtendCommand"},
                   {"Oid4", command},
                   {"OkExp4", "="},
                   {"OkVal4", "/bin/true"}});
        QVERIFY(s.srv.writeNodeList({s.devNode("snmpd.bmp")}));
        QVERIFY(s.srv.start());

        // The poll trace: a Response line per row read, with both slots' values of that row;
        // the answer past the table's end is row 5.
        const QString tracePath = s.srv.path("Debug/PollStatus-Snmp.txt");
        const QList<QStringList> responses = tracedWalks(tracePath, "5");
        QVERIFY2(!responses.isEmpty(), qPrintable(test::readCrlfLines(tracePath).join('\n')));
        QCOMPARE(responses.mid(0, 5), (QList<QStringList>{{"1", "link one", "link one"},
                                                          {"2", "link two", "link two"},
                                                          {"3", "link three", "link three"},
                                                          {"4", "other four", "other four"},
                                                          {"5", "", ""}}));

        // One row alarm, for row b alone; no no-response alarm, no error.
        const QList<LoggedTrap> all = traps();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].test, QStringLiteral("Extends"));
        QCOMPARE(all[0].specific, 1);
        QCOMPARE(all[0].info, QStringLiteral("link two / link two runs /bin/false"));
        QCOMPARE(s.srv.eventTexts(106), QStringList());
        const test::ToolResult errors = s.srv.agentGet({ErrorCountOid});
        QCOMPARE(errors.exitCode, 0);
        QVERIFY2(errors.out.contains(QLatin1String("INTEGER: 0")), qPrintable(errors.out));
        QCOMPARE(s.srv.stop(), 0);
    }

    // A table whose column 2 the device leaves empty (snmpd's "pass" program): the GetNext on
    // that column brings column 3's cell of the same row. Slot 2 is out of step in every row and
    // asks again from the row's instance, so each walk reads rows 1 to 3 and ends past the
    // table: the row alarm of row 2, no error and no no-response alarm.
    void columnTheDeviceLeavesEmpty()
    {
        QVERIFY(trapd.start(Format));
        test::SnmpdService s;
        const QString program = QStringLiteral(TAVREL_FIXTURES_DIR
                                               "/service/agents/emptycolumn.sh");
        QVERIFY(s.setUp(trapd.port(),
                        {"rocommunity pub 127.0.0.1",
                         "pass .1.3.6.1.4.1.8072.2.255 /bin/sh " + program},
                        {{"SendNoRespTrap", true}, {"DebugMode", true}}));
        const QString entry = QStringLiteral("1.3.6.1.4.1.8072.2.255.1.1.");
        s.addTest(db::tables::Poll_Table, "Rows",
                  {{"Icon", "snmpd.bmp"},
                   {"Interval", 2},
                   {"TrapInfo", "$1 reads $4//$1 reads $4 again"},
                   {"ObjName1", "rowName"},
                   {"Oid1", entry + "1"},
                   {"Syntax1", 3},
                   {"OkExp1", "="},
                   {"OkVal1", "row*"},
                   {"ObjName2", "rowEmpty"},
                   {"Oid2", entry + "2"},
                   {"Syntax2", 3},
                   {"OkExp2", "="},
                   {"OkVal2", "*"},
                   {"ObjName4", "rowNumber"},
                   {"Oid4", entry + "3"},
                   {"Syntax4", 1},
                   {"OkExp4", "!="},
                   {"OkVal4", "2"}});
        QVERIFY(s.srv.writeNodeList({s.devNode("snmpd.bmp")}));
        QVERIFY(s.srv.start());

        const QString tracePath = s.srv.path("Debug/PollStatus-Snmp.txt");
        const QList<QStringList> responses = tracedWalks(tracePath, "4");
        QVERIFY2(!responses.isEmpty(), qPrintable(test::readCrlfLines(tracePath).join('\n')));
        QCOMPARE(responses.mid(0, 4),
                 (QList<QStringList>{
                     {"1", "row1", ""}, {"2", "row2", ""}, {"3", "row3", ""}, {"4", "", ""}}));

        const QList<LoggedTrap> all = traps();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].test, QStringLiteral("Rows"));
        QCOMPARE(all[0].specific, 1);
        QCOMPARE(all[0].info, QStringLiteral("row2 reads 2"));
        QCOMPARE(s.srv.eventTexts(106), QStringList());
        const test::ToolResult errors = s.srv.agentGet({ErrorCountOid});
        QCOMPARE(errors.exitCode, 0);
        QVERIFY2(errors.out.contains(QLatin1String("INTEGER: 0")), qPrintable(errors.out));
        QCOMPARE(s.srv.stop(), 0);
    }

    void pollingGoesOnThroughAFlood_data()
    {
        QTest::addColumn<bool>("atTheAgent");
        QTest::newRow("Get requests at the agent") << true;
        QTest::newRow("traps at the trap receiver") << false;
    }

    // 10,000 datagrams at the agent or the trap receiver while sysLocation of a real snmpd is
    // polled: the polling goes on (the changed value clears the alarm) and the agent answers.
    void pollingGoesOnThroughAFlood()
    {
        QFETCH(bool, atTheAgent);
        QVERIFY(trapd.start(Format));
        test::SnmpdService s;
        QVERIFY(s.setUp(trapd.port()));
        QVERIFY(s.dev.setLocation("pubrw", "broken"));
        const quint16 receiverPort = test::freeUdpPort();
        s.srv.db().updateFirstRow(QLatin1String(db::tables::Event_SNMP_TrapServer),
                                  {{"Enabled", true}, {"UdpPort", receiverPort}});
        s.addTest(db::tables::Poll_Single, "Location",
                  {{"Icon", "snmpd.bmp"},
                   {"Interval", 2},
                   {"TrapInfo", "Location $1 // Location fine: $1"},
                   {"ObjName1", "sysLocation"},
                   {"Oid1", "1.3.6.1.2.1.1.6"},
                   {"OkExp1", "="},
                   {"OkVal1", "ok*"}});
        QVERIFY(s.srv.writeNodeList({s.devNode("snmpd.bmp")}));
        QVERIFY(s.srv.start());
        QVERIFY2(waitForTrap("Location", 1).id > 0, qPrintable(trapd.logText()));

        // A Get of sysDescr.0, or a trap whose community the relay does not take (dropped, not
        // relayed to snmptrapd).
        snmp::Message m;
        if (atTheAgent) {
            m.community = QStringLiteral("public");
            m.kind = snmp::Kind::V1Get;
            m.addVariable(SysDescrOid);
        } else {
            m.community = QStringLiteral("flood");
            m.kind = snmp::Kind::V1Trap;
            m.enterprise = QStringLiteral("1.3.6.1.4.1.99999");
            m.agentAddress = QStringLiteral("127.0.0.1");
            m.genericTrap = 6;
            m.specificTrap = 1;
            m.addVariable(SysDescrOid, snmp::Type::OctetString, QStringLiteral("flood"));
        }
        const QByteArray datagram = snmp::encodeMessage(m);
        QVERIFY(!datagram.isEmpty());
        const quint16 port = atTheAgent ? s.srv.agentPort() : receiverPort;

        QVERIFY(s.dev.setLocation("pubrw", "ok again"));
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        int sent = 0;
        QDeadlineTimer deadline(30000);
        while (sent < 10000 && !deadline.hasExpired()) {
            if (sender.writeDatagram(datagram, QHostAddress::LocalHost, port) == datagram.size())
                ++sent;
            else
                QThread::usleep(200); // the send buffer is full for a moment
        }
        QCOMPARE(sent, 10000);

        const LoggedTrap fine = waitForTrap("Location", 2);
        QVERIFY2(fine.id > 0, qPrintable(trapd.logText()));
        QCOMPARE(fine.info, QStringLiteral("Location fine: ok again"));
        const test::ToolResult r = s.srv.agentGet({SysDescrOid});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("Tavrel, ver 3.10")), qPrintable(r.out));
        QVERIFY(s.srv.isRunning());
        QCOMPARE(s.srv.stop(), 0);
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_polling_interop)
#include "tst_srv_polling_interop.moc"
