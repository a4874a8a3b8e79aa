// Opening and closing the service's endpoints on loopback: the bind rule of the agent, the Status
// texts and events of the socket errors, the event filter, and the debug trace.
#include "service/core/endpoints.h"
#include "service/core/gensettings.h"

#include "support/databaselock.h"
#include "support/servicefixture.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

// Tests drive ServiceOpen, ServiceClose and ReadGenSettings on a fresh fixture and compare three
// views of the outcome: the endpoint objects, the shared state record and the database rows. init
// writes free UDP ports into the agent's and the receiver's rows, a test then edits further rows
// or takes a lock, and openAll opens the endpoints from what the rows hold at that moment. Row
// changes therefore have to come before openAll, unless the test is about a change to a running
// service. Failures are read from the error counter and from the events with id 106.
class tst_srv_endpoints : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;
    // Chosen anew for each test by init and written to the database; the expected "Port=" lines
    // are built from the same values.
    quint16 agentPort = 0;
    quint16 trapPort = 0;

    // Queries the database at each call, so a row fetched before a re-read of the settings does
    // not show what that re-read wrote. Call it again after each step.
    db::Record agentRow() { return f->db().firstRow(QStringLiteral("Settings_SNMP_Agent")); }
    db::Record trapRow() { return f->db().firstRow(QStringLiteral("Event_SNMP_TrapServer")); }

    // The order shows in the results: the trace blocks come out as manager, agent, receiver, and
    // the waits spent on one endpoint move the clock for the time stamps of the next.
    void openAll()
    {
        ServiceOpen(f->ctx, QStringLiteral("snmpManager"));
        ServiceOpen(f->ctx, QStringLiteral("snmpAgent"));
        ServiceOpen(f->ctx, QStringLiteral("snmpTrapSrv"));
    }

private slots:
    void init()
    {
        // Any Qt warning is a fault: on the service's dispatcher, a second notifier on an
        // endpoint's socket is one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // The new fixture is built before the assignment drops the one of the previous test, so
        // the two exist side by side for a moment. The ports below have to be picked and stored
        // before a test calls openAll.
        f = std::make_unique<test::ServiceFixture>();
        agentPort = test::freeUdpPort();
        trapPort = test::freeUdpPort();
        f->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"UdpPort", agentPort}});
        // The receiver needs Enabled set here because it ships disabled. The agent's row gets only
        // a port, which leaves its address as shipped for the bind rule test.
        f->db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"), {{"UdpPort", trapPort},
                                                                         {"IpAddress", "127.0.0.1"},
                                                                         {"Enabled", true}});
    }

    void agentOnAnyAddressBindsLoopbackAndStoresIt()
    {
        openAll();
        QVERIFY(f->agent.isOpen());
        QCOMPARE(f->manager.localAddress(), QString()); // any address reports none
        const db::Record row = agentRow();
        QCOMPARE(row.text("IpAddress"), QStringLiteral("127.0.0.1"));
        // Status is one text column whose parts are joined by CR LF: time stamp, result, address,
        // port.
        const QStringList lines = row.text("Status").split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        // The manager's and the agent's 500-ms waits have passed on the clock.
        QCOMPARE(lines[0], QStringLiteral("2026-01-05 09:00:01"));
        QCOMPARE(lines[1], QStringLiteral("SNMP Agent Started"));
        QCOMPARE(lines[2], QStringLiteral("IP=127.0.0.1"));
        QCOMPARE(lines[3], QStringLiteral("Port=%1").arg(agentPort));
        // The communities reach the state only when the agent opens; after a failed open GetComm
        // is still empty.
        QCOMPARE(f->state.AgentSettings.GetComm, QStringLiteral("public"));
        QCOMPARE(f->state.AgentSettings.SetComm, row.text("SetComm"));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void receiverStatusAndFilter()
    {
        // The five values are mixed on purpose. TypeError off and TypeSuccessAudit on both differ
        // from the filter used when the row cannot be read, so a pass shows that the row itself
        // was taken.
        f->db().updateFirstRow(QStringLiteral("Event_Filter"), {{"TypeError", false},
                                                                {"TypeWarning", true},
                                                                {"TypeInformation", QVariant()},
                                                                {"TypeSuccessAudit", true},
                                                                {"TypeFailureAudit", false}});
        openAll();
        QVERIFY(f->trapReceiver.isOpen());
        const db::Record row = trapRow();
        QCOMPARE(row.text("IpAddress"), QStringLiteral("127.0.0.1"));
        // mid(1) drops the time stamp, leaving the three parts that do not depend on the clock.
        QCOMPARE(row.text("Status").split(QStringLiteral("\r\n")).mid(1),
                 (QStringList{"Trap Server Started", "IP=127.0.0.1",
                              QStringLiteral("Port=%1").arg(trapPort)}));
        const EventFilterSettingsRec &e = f->state.EventFilterSettings;
        QCOMPARE(e.TypeError, false);
        QCOMPARE(e.TypeWarning, true);
        QCOMPARE(e.TypeInformation, false); // empty reads as off
        QCOMPARE(e.TypeSuccessAudit, true);
        QCOMPARE(e.TypeFailureAudit, false);
        QCOMPARE(f->state.TrapServerSettings.Community, QStringLiteral("public"));
    }

    // The filter belongs to the receiver's start: with the receiver disabled, neither the
    // Event_Filter row nor the fallback filter is loaded. The fallback would turn TypeError and
    // TypeWarning on, so false for both shows that the record was left at its initial values.
    void disabledReceiverReadsNoFilter()
    {
        f->db().updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"), {{"Enabled", false}});
        openAll();
        QVERIFY(!f->trapReceiver.isOpen());
        QCOMPARE(trapRow().text("Status"), QStringLiteral("Not Started"));
        // This is the address init stored; a receiver that is not started leaves it in place.
        QCOMPARE(trapRow().text("IpAddress"), QStringLiteral("127.0.0.1"));
        QCOMPARE(f->state.EventFilterSettings.TypeError, false);
        QCOMPARE(f->state.EventFilterSettings.TypeWarning, false);
    }

    // Another program holds a write lock while the endpoints open: both endpoints run and the
    // filter is read; the Status rows are written at the next settings re-read once the lock
    // has gone, and only once.
    void databaseWriteLockedWhileTheEndpointsOpen()
    {
        // Has to be written before the lock is taken, since the lock would block this update as
        // well.
        f->db().updateFirstRow(QStringLiteral("Event_Filter"),
                               {{"TypeError", false}, {"TypeInformation", true}});
        // This kind of lock stops writers only. Reads still pass, which is why the filter arrives
        // and the rows can be queried below while the lock is held.
        test::DatabaseLock lock(f->ctx.databasePath(), test::DatabaseLock::Kind::Write);
        QVERIFY(lock.isLocked());
        openAll();
        QVERIFY(f->agent.isOpen());
        QVERIFY(f->trapReceiver.isOpen());
        QCOMPARE(f->state.EventFilterSettings.TypeError, false);
        QCOMPARE(f->state.EventFilterSettings.TypeInformation, true);
        QCOMPARE(agentRow().text("Status"), QStringLiteral("Not Started"));
        QCOMPARE(trapRow().text("Status"), QStringLiteral("Not Started"));
        // One event for each Status row that could not be written, the agent's and the receiver's.
        // The endpoints themselves opened, so no socket error is among them.
        const QStringList events = f->eventTexts(106);
        QCOMPARE(events.size(), 2);
        for (const QString &e : events)
            QVERIFY2(e.endsWith(QLatin1String(" (Module: ServiceOpen)")), qPrintable(e));

        // Still locked: the re-read tries and fails again.
        ReadGenSettings(f->ctx);
        QCOMPARE(agentRow().text("Status"), QStringLiteral("Not Started"));
        lock.release();
        // The Status texts were kept as pending after the failed writes; this re-read is the first
        // one able to store them, together with the agent's address.
        ReadGenSettings(f->ctx);
        QCOMPARE(agentRow().text("Status").split(QStringLiteral("\r\n")).mid(1),
                 (QStringList{"SNMP Agent Started", "IP=127.0.0.1",
                              QStringLiteral("Port=%1").arg(agentPort)}));
        QCOMPARE(agentRow().text("IpAddress"), QStringLiteral("127.0.0.1"));
        QCOMPARE(trapRow().text("Status").split(QStringLiteral("\r\n")).mid(1),
                 (QStringList{"Trap Server Started", "IP=127.0.0.1",
                              QStringLiteral("Port=%1").arg(trapPort)}));
        // Written: the next re-read leaves the rows to the console.
        f->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"Status", "edited"}});
        // A pending text that was not cleared after its write would overwrite "edited" here.
        ReadGenSettings(f->ctx);
        QCOMPARE(agentRow().text("Status"), QStringLiteral("edited"));
    }

    // The lock hardens while the receiver opens, so the filter cannot be read: the relay works
    // with the shipped filter, the failure is reported, and the next re-read takes the filter.
    void eventFilterLockedAway()
    {
        // Each of the three values is the opposite of the fallback filter, so the checks before
        // and after the re-read cannot be satisfied by the same set.
        f->db().updateFirstRow(QStringLiteral("Event_Filter"), {{"TypeError", false},
                                                                {"TypeWarning", false},
                                                                {"TypeInformation", true}});
        // Held through a pointer because the event pump creates the lock in the middle of openAll
        // and the test drops it later.
        std::unique_ptr<test::DatabaseLock> lock;
        // The pump runs while the service waits, which gives the test a way in between the
        // receiver's bind and the reading of the filter. The check on lock makes this happen once;
        // later calls only process events.
        f->ctx.setEventPump([&] {
            if (f->trapReceiver.isOpen() && !lock) {
                lock = std::make_unique<test::DatabaseLock>(f->ctx.databasePath(),
                                                            test::DatabaseLock::Kind::Hard);
                // QVERIFY leaves only the lambda when it fails, so the test body checks the lock
                // again after openAll.
                QVERIFY(lock->isLocked());
            }
            QCoreApplication::processEvents();
        });
        openAll();
        QVERIFY(lock);
        QVERIFY(f->trapReceiver.isOpen());
        // A reference into the shared state, so the comparisons after the re-read see the new
        // values without fetching the record again.
        const EventFilterSettingsRec &e = f->state.EventFilterSettings;
        QCOMPARE(e.TypeError, true);
        QCOMPARE(e.TypeWarning, true);
        QCOMPARE(e.TypeInformation, false);
        QCOMPARE(e.TypeSuccessAudit, false);
        QCOMPARE(e.TypeFailureAudit, false);
        // The exact number is left open; what matters is that the failed read was counted.
        QVERIFY(f->state.ErrorCount >= 1);

        lock.reset();
        ReadGenSettings(f->ctx);
        QCOMPARE(e.TypeError, false);
        QCOMPARE(e.TypeWarning, false);
        QCOMPARE(e.TypeInformation, true);
        // The same re-read also stores the Status text. value(1) gives an empty string when the
        // text has fewer parts, so a missing write fails the comparison and does not index past
        // the end.
        QCOMPARE(trapRow().text("Status").split(QStringLiteral("\r\n")).value(1),
                 QStringLiteral("Trap Server Started"));
    }

    void socketErrors_data()
    {
        // clang-format off
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("takePort");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port in use") << "127.0.0.1" << true << "SNMP Agent Port was in use"
                                     << "Port was in use";
        // The address is from a block reserved for documentation, so no interface of the test
        // machine has it and the bind has to fail.
        QTest::newRow("address not ours") << "192.0.2.77" << false
                                          << "SNMP Agent IP Address is not valid"
                                          << "IP Address is not valid";
        // clang-format on
    }

    void socketErrors()
    {
        QFETCH(QString, address);
        QFETCH(bool, takePort);
        QFETCH(QString, event);
        QFETCH(QString, reason);
        // Declared at function level so that the port stays taken until the test ends. In the
        // address case it is never bound.
        QUdpSocket other;
        if (takePort)
            QVERIFY(other.bind(QHostAddress::LocalHost, agentPort));
        f->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"IpAddress", address}});
        // Switched on before opening, because the last check needs the trace that the starts
        // write.
        f->state.GenSettings.DebugMode = true;
        openAll();
        QVERIFY(!f->agent.isOpen());
        QVERIFY(f->trapReceiver.isOpen()); // the start goes on with the next endpoint
        const db::Record row = agentRow();
        QCOMPARE(row.text("IpAddress"), address); // kept
        // The stamp is still 09:00:00, while a good start shows 09:00:01: less than a full second
        // of waits had passed when the failure was recorded. The reason takes the place of the
        // address and port lines.
        QCOMPARE(row.text("Status"),
                 QStringLiteral("2026-01-05 09:00:00\r\nFailed to Start\r\n") + reason);
        QCOMPARE(f->eventTexts(106), QStringList{event});
        QCOMPARE(f->state.ErrorCount, 1);
        QCOMPARE(f->state.StatusText, event);                // the event's text, no date before it
        QCOMPARE(f->state.AgentSettings.GetComm, QString()); // stays empty
        // The failed open writes nothing to the trace: the manager's and the receiver's blocks.
        const QStringList trace =
            f->readAppFile(QStringLiteral("Debug/Services.txt")).split(QStringLiteral("\r\n"));
        // Only the heading lines contain five hash signs in a row, so the filter reduces the trace
        // to the list of blocks and their order.
        QCOMPARE(trace.filter(QStringLiteral("#####")),
                 (QStringList{"########## SNMP Manager Started ##########",
                              "########## SNMP Trap Server Started ##########"}));
    }

    void closeAfterANormalStart()
    {
        openAll();
        // The closing order differs from the opening order, and each endpoint still ends closed
        // with its row reset.
        ServiceClose(f->ctx, QStringLiteral("snmpTrapSrv"));
        ServiceClose(f->ctx, QStringLiteral("snmpManager"));
        ServiceClose(f->ctx, QStringLiteral("snmpAgent"));
        QVERIFY(!f->agent.isOpen());
        QVERIFY(!f->trapReceiver.isOpen());
        QVERIFY(!f->manager.isOpen());
        QCOMPARE(agentRow().text("Status"), QStringLiteral("Not Started"));
        QCOMPARE(trapRow().text("Status"), QStringLiteral("Not Started"));
    }

    void agentDisabledWhileRunningIsNotClosedButNotStarted()
    {
        openAll();
        f->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"Enabled", false}});
        // ServiceClose goes by the Enabled value in the row at the time of the call. With it off,
        // the socket is left open, yet the row is still set to "Not Started".
        ServiceClose(f->ctx, QStringLiteral("snmpAgent"));
        QVERIFY(f->agent.isOpen());
        QCOMPARE(agentRow().text("Status"), QStringLiteral("Not Started"));
    }

    // Fixes the layout of Services.txt line by line. A started endpoint gives six lines: heading,
    // stamp, result, address, port, blank. The disabled agent gives three, so the receiver's
    // heading is at index 6 + 3 = 9.
    void servicesTraceWithTheAgentDisabled()
    {
        f->state.GenSettings.DebugMode = true;
        f->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"Enabled", false}});
        openAll();
        const QString trace = f->readAppFile(QStringLiteral("Debug/Services.txt"));
        const QStringList lines = trace.split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], QStringLiteral("########## SNMP Manager Started ##########"));
        QCOMPARE(lines[1], QStringLiteral("2026-01-05 09:00:00"));
        QCOMPARE(lines[2], QStringLiteral("SNMP Manager Started"));
        // Empty because the manager is bound to any address and reports none.
        QCOMPARE(lines[3], QStringLiteral("IP="));
        // Only the prefix is compared, as the test does not set the manager's port.
        QVERIFY(lines[4].startsWith(QLatin1String("Port=")));
        QCOMPARE(lines[5], QString());
        QCOMPARE(lines[6], QStringLiteral("############ SNMP Agent Started ###########"));
        QCOMPARE(lines[7], QString()); // the middle line stays empty
        QCOMPARE(lines[8], QString());
        QCOMPARE(lines[9], QStringLiteral("########## SNMP Trap Server Started ##########"));
        // One second after the manager's stamp even though the agent was not started: the waits of
        // the other endpoints add up to it.
        QCOMPARE(lines[10], QStringLiteral("2026-01-05 09:00:01"));
        QCOMPARE(lines[11], QStringLiteral("Trap Server Started"));
        QCOMPARE(agentRow().text("Status"), QStringLiteral("Not Started"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output included after this line is
// needed for the test to link.
TAVREL_SERVICE_TEST_MAIN(tst_srv_endpoints)
#include "tst_srv_endpoints.moc"
