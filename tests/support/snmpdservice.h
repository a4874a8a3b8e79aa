#pragma once
// The real TavrelSrv polling a real snmpd, as the interop tests set it up: snmpd on a free port
// as the node "dev", the service on a fresh program folder polling at once and sending its traps
// to a trap receiver the test runs on 127.0.0.1. The test adds its tests and writes the node
// list, then starts the service. Header-only, so only the tests that use it link the database
// library.

#include "common/db/schema.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"
#include "support/testrows.h"

#include <QStringList>

namespace tavrel::test {

// A running service polling snmpd.
struct SnmpdService {
    Snmpd dev;
    // After dev, so that the service stops before its device.
    ServiceProgram srv;

    // Starts snmpd with `config` and waits until it answers the community "pub"; the service
    // then polls at once and sends its traps to 127.0.0.1:`trapPort` (`general` adds columns of
    // the general settings). The default config also lets "pubrw" set sysLocation.
    bool setUp(quint16 trapPort, const QStringList &config = readWriteConfig(),
               const db::ColumnValues &general = {})
    {
        if (!startDev(config))
            return false;
        srv.sendTrapsTo(trapPort, general);
        return true;
    }

    static QStringList readWriteConfig()
    {
        return {QStringLiteral("rocommunity pub 127.0.0.1"),
                QStringLiteral("rwcommunity pubrw 127.0.0.1")};
    }

    // The node-list row of "dev": read with "pub", its traps sent with "devtraps", a time-out of
    // 2 s and one retry.
    QString devNode(const QString &icon) const
    {
        return QStringLiteral("dev;127.0.0.1.%1;%2;pub;devtraps;2;1")
            .arg(QString::number(dev.port()), icon);
    }

    // Leaves no SNMP test in the database but those the test adds.
    void removeSnmpTests()
    {
        srv.db().exec(QStringLiteral("DELETE FROM Poll_Single"));
        srv.db().exec(QStringLiteral("DELETE FROM Poll_Table"));
    }

    // Adds a test to `table`: the new-row values of `name` with `changes` laid over them.
    void addTest(const char *table, const QString &name, const db::ColumnValues &changes = {})
    {
        srv.db().insertRow(QLatin1String(table), newTestRow(QLatin1String(table), name, changes));
    }

    struct TrapRun {
        QString failure; // empty when the service ran, stopped cleanly and the text came
        QString log;     // the lines the trap receiver logged by then
    };
    // Runs the service until `trapd` logged a line holding `text` (bounded), then stops it.
    TrapRun runUntilTrap(const Snmptrapd &trapd, const QString &text)
    {
        TrapRun run;
        if (!srv.start()) {
            run.failure = QStringLiteral("TavrelSrv did not start");
            return run;
        }
        run.log = trapd.waitForText(text).join(QLatin1Char('\n'));
        if (const int status = srv.stop(); status != 0)
            run.failure = QStringLiteral("TavrelSrv ended with status %1").arg(status);
        else if (!run.log.contains(text))
            run.failure = QStringLiteral("no trap holds \"%1\":\n%2").arg(text, trapd.logText());
        return run;
    }

protected:
    bool startDev(const QStringList &config)
    {
        return dev.start(config) && dev.waitReady(QStringLiteral("pub"));
    }
};

// A running service with test rows: "dev" as above (its sysLocation set through "pubrw"),
// "ghost" a node whose port no agent answers, the service sending its no-response traps and
// polling up to 100 times a second, and the tests the viewers and the polling tests share.
struct ServiceWithTestRows : SnmpdService {
    quint16 ghostPort = 0;

    bool setUp(quint16 trapPort)
    {
        if (!startDev(readWriteConfig()))
            return false;
        ghostPort = freeUdpPort();
        srv.sendTrapsTo(trapPort, {{QStringLiteral("SendNoRespTrap"), true},
                                   {QStringLiteral("MaxPollsPerSec"), 100}});
        return true;
    }

    // "Location": sysLocation of the nodes with the icon "snmpd.bmp" every 2 s, an alarm of
    // severity 2 unless it reads "ok*"; the trap tells the value read.
    void addLocationTest()
    {
        addTest(db::tables::Poll_Single, QStringLiteral("Location"),
                {{QStringLiteral("Icon"), QStringLiteral("snmpd.bmp")},
                 {QStringLiteral("Interval"), 2},
                 {QStringLiteral("DownSeverity"), 2},
                 {QStringLiteral("TrapInfo"), QStringLiteral("Location $1 // Location fine: $1")},
                 {QStringLiteral("ObjName1"), QStringLiteral("sysLocation")},
                 {QStringLiteral("Oid1"), QStringLiteral("1.3.6.1.2.1.1.6")},
                 {QStringLiteral("Syntax1"), 3},
                 {QStringLiteral("OkExp1"), QStringLiteral("=")},
                 {QStringLiteral("OkVal1"), QStringLiteral("ok*")}});
    }

    // "Ghost Up": sysUpTime of the nodes with the icon "ghost.bmp" every `interval` s.
    void addGhostUpTest(int interval)
    {
        addTest(db::tables::Poll_Single, QStringLiteral("Ghost Up"),
                {{QStringLiteral("Icon"), QStringLiteral("ghost.bmp")},
                 {QStringLiteral("Interval"), interval},
                 {QStringLiteral("TrapInfo"), QStringLiteral("down//up")},
                 {QStringLiteral("ObjName1"), QStringLiteral("sysUpTime")},
                 {QStringLiteral("Oid1"), QStringLiteral("1.3.6.1.2.1.1.3")},
                 {QStringLiteral("Syntax1"), 1},
                 {QStringLiteral("OkExp1"), QStringLiteral(">=")},
                 {QStringLiteral("OkVal1"), QStringLiteral("0")}});
    }

    // The node list: "dev" with the icon "snmpd.bmp", and "ghost" with "ghost.bmp", read with
    // "pub", its traps sent with "ghosttraps", without time-out or retry.
    bool writeDevAndGhost() const
    {
        return srv.writeNodeList(
            {devNode(QStringLiteral("snmpd.bmp")),
             QStringLiteral("ghost;127.0.0.1.%1;ghost.bmp;pub;ghosttraps;0;0").arg(ghostPort)});
    }
};

} // namespace tavrel::test
