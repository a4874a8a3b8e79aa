// The real TavrelSrv program polling real net-snmp peers: snmpd as the polled device (its
// sysLocation changed between polls with snmpset, its interface table walked), a node without
// an agent until a second snmpd appears on its port, and snmptrapd as the trap receiver whose
// log is read. The start delay is shortened through TAVREL_TEST_START_DELAY_MS; the poll
// interval is one tick.

#include "support/serviceprogram.h"
#include "support/testenv.h"
#include "support/testrows.h"

#include "common/db/schema.h"

#include <QRegularExpression>
#include <QStandardPaths>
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

    static void addTest(test::ServiceProgram &srv, const char *table, const QString &name,
                        const db::ColumnValues &changes)
    {
        srv.db().insertRow(QLatin1String(table),
                           test::newTestRow(QLatin1String(table), name, changes));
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
        if (!QFile::exists(test::programPath("TavrelSrv")))
            QFAIL("TavrelSrv is not built");
    }

    void pollsRealDevicesAndRaisesAlarms()
    {
        QVERIFY(trapd.start(Format));
        test::Snmpd dev;
        QVERIFY(dev.start({"rocommunity pub 127.0.0.1", "rwcommunity pubrw 127.0.0.1"}));
        QVERIFY(dev.waitReady("pub"));
        QVERIFY(dev.setLocation("pubrw", "ok"));
        const quint16 ghostPort = test::freeUdpPort();

        test::ServiceProgram srv;
        srv.sendTrapsTo(trapd.port(), {{"SendNoRespTrap", true}, {"MaxPollsPerSec", 100}});
        addTest(srv, db::tables::Poll_Single, "Location",
                {{"Icon", "snmpd.bmp"},
                 {"Interval", 2},
                 {"DownSeverity", 2},
                 {"TrapInfo", "Location $1 // Location fine: $1"},
                 {"ObjName1", "sysLocation"},
                 {"Oid1", "1.3.6.1.2.1.1.6"},
                 {"Syntax1", 3},
                 {"OkExp1", "="},
                 {"OkVal1", "ok*"}});
        addTest(srv, db::tables::Poll_Single, "Ghost Up",
                {{"Icon", "ghost.bmp"},
                 {"Interval", 2},
                 {"TrapInfo", "down//up"},
                 {"ObjName1", "sysUpTime"},
                 {"Oid1", "1.3.6.1.2.1.1.3"},
                 {"Syntax1", 1},
                 {"OkExp1", ">="},
                 {"OkVal1", "0"}});
        // snmpd's own interface table: the loopback row is selected and up, so the hit count is
        // 1 and "=0" opens the row-count alarm.
        addTest(srv, db::tables::Poll_Table, "Loopback",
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
        QVERIFY(srv.writeNodeList(
            {QStringLiteral("dev;127.0.0.1.%1;snmpd.bmp;pub;devtraps;2;1").arg(dev.port()),
             QStringLiteral("ghost;127.0.0.1.%1;ghost.bmp;pub;ghosttraps;0;0").arg(ghostPort)}));

        QVERIFY(srv.start());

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
        QVERIFY(ghost.start({"rocommunity pub 127.0.0.1"}, ghostPort));
        QVERIFY(ghost.waitReady("pub"));
        const LoggedTrap responding = waitForTrap("Ghost Up", 2);
        QCOMPARE(responding.id, noResp.id);
        QCOMPARE(responding.info, QStringLiteral("Device Responding to Poll"));

        // The single-instance test: its value changes between polls.
        QVERIFY(traps().size() >= 3);
        QVERIFY(dev.setLocation("pubrw", "broken"));
        const LoggedTrap broken = waitForTrap("Location", 1);
        QVERIFY2(broken.id > 0, qPrintable(trapd.logText()));
        QCOMPARE(broken.info, QStringLiteral("Location broken"));
        QCOMPARE(broken.severity, 2);
        QCOMPARE(broken.community, QStringLiteral("devtraps"));
        QVERIFY(dev.setLocation("pubrw", "ok again"));
        const LoggedTrap fine = waitForTrap("Location", 2);
        QCOMPARE(fine.id, broken.id);
        QCOMPARE(fine.info, QStringLiteral("Location fine: ok again"));

        QCOMPARE(srv.stop(), 0);

        // Every trap has its row in "LogFiles-Snmp.txt", and the Backup copy holds the same.
        const QList<LoggedTrap> all = traps();
        QFile log(srv.path("LogFiles-Snmp.txt"));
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
        QFile backup(srv.path("Backup/LogFiles-Snmp.txt"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), logData);

        // The list the console shows: three entries.
        QFile pollList(srv.path("PollList.txt"));
        QVERIFY(pollList.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(pollList.readAll()).split("\r\n", Qt::SkipEmptyParts).size(),
                 2 + 3);
        QCOMPARE(srv.eventTexts(106), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_srv_polling_interop)
#include "tst_srv_polling_interop.moc"
