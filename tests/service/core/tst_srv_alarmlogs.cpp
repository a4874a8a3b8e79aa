// The SNMP and Windows-event alarm logs on a full disk: every trap still goes out; every line that
// cannot be appended counts in ErrorCount, and its event is written once per file until an
// append to that file succeeds again.
#include "pollfixture.h"
#include "support/fullfilesystem.h"
#include "support/servicetestmain.h"

#include "service/core/alarmtraps.h"
#include "service/core/relay.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

// Each row raises numbered alarms through one of the two routines while the disk is full, then
// with room, then full again. The fixture's ErrorCount starts at 0 here, so the totals 3, 3 and 5
// are the numbers of failed lines so far.
class tst_srv_alarmlogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;
    // Receives the traps on a local port. Its waitFor() takes the total since the start of the
    // run, hence 3, 4 and 6 and not the number sent in each phase.
    std::unique_ptr<test::TrapSink> sink;

    // Raises alarm `id` through `routine`; its line goes to `log`.
    void send(const QString &routine, qint32 id)
    {
        // The name serves both to choose the branch and as the module name in the expected event.
        // Any other name takes the Windows-event branch.
        if (routine == QLatin1String("SendSnmpTrapNoResp")) {
            PollListEntry e;
            e.NodeName = QStringLiteral("core1");
            e.TestName = QStringLiteral("up");
            e.IpAddress = QStringLiteral("10.0.0.1");
            e.TrapComm = QStringLiteral("trp");
            SendSnmpTrapNoResp(f->ctx, e, id, QLatin1String(AlarmNew));
        } else {
            RelaySlots vars;
            vars[0] = {QLatin1String(winEventOids::winEventType), snmp::Type::Integer,
                       QStringLiteral("2")};
            vars[1] = {QLatin1String(winEventOids::winEventSource), snmp::Type::OctetString,
                       QStringLiteral("ABC")};
            vars[2] = {QLatin1String(winEventOids::winEventComputer), snmp::Type::OctetString,
                       QStringLiteral("pc")};
            // The id has no field of its own in this branch, so it travels in the description: id
            // 4 gives "event 4", which the log line must end with.
            vars[3] = {QLatin1String(winEventOids::winEventDescription), snmp::Type::OctetString,
                       QStringLiteral("event %1").arg(id)};
            SendSnmpTrapWinEvent(f->ctx, vars, QStringLiteral("10.0.0.2"));
        }
    }

private slots:
    void init()
    {
        f = std::make_unique<test::ServiceFixture>();
        sink = std::make_unique<test::TrapSink>();
        QVERIFY(sink->receiver.isOpen());
        QVERIFY(f->agent.open(0, QStringLiteral("127.0.0.1")));
        f->state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        // The port is known once the sink is open, so the sink has to be created before the
        // settings are filled in.
        f->state.GenSettings.TrapRecvPort = sink->port();
        f->state.TrapServerSettings.Community = QStringLiteral("public");
    }

    void cleanup()
    {
        sink.reset();
        f.reset();
    }

    void fullDisk_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("log");
        QTest::newRow("SNMP alarm")
            << "SendSnmpTrapNoResp" << QString::fromLatin1(SnmpAlarmLogName);
        QTest::newRow("Windows event")
            << "SendSnmpTrapWinEvent" << QString::fromLatin1(WinEventLogName);
    }

    void fullDisk()
    {
        QFETCH(QString, routine);
        QFETCH(QString, log);
        test::FullFileSystem disk;
        qInfo("full disk: %s", disk.kindName());
        // The backup folder is made while there is still room; on a full disk it might not be
        // possible.
        QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("Backup")));
        // The path must be set before the two file names are asked for, or they would not lie on
        // the small disk.
        f->state.AppPath = disk.path();
        const QString appLog = f->ctx.appFile(log);
        const QString backupLog = f->ctx.backupFile(log);
        const QString event =
            QStringLiteral("[61] Disk full: %1 (Module: %2)").arg(appLog, routine);

        QVERIFY(disk.fill());
        // Three alarms fail to be logged in both files, yet the count is 3 and not 6: an alarm
        // counts once, and its event names the main log.
        for (qint32 id = 1; id <= 3; ++id)
            send(routine, id);
        QVERIFY(sink->waitFor(3)); // the traps go out all the same
        // QFileInfo gives size 0 for a missing file too, so this holds whether or not an empty
        // file was created.
        QCOMPARE(QFileInfo(appLog).size(), 0);
        QCOMPARE(QFileInfo(backupLog).size(), 0);
        QCOMPARE(f->state.ErrorCount, 3);
        QCOMPARE(f->eventTexts(106), QStringList{event});
        QCOMPARE(f->state.StatusText, QStringLiteral("2026-01-05: Disk full: ") + appLog);

        // With room again the next line is written to both, and no event is due.
        disk.release();
        send(routine, 4);
        QVERIFY(sink->waitFor(4));
        QCOMPARE(f->state.ErrorCount, 3);
        const QByteArray line = test::readFile(appLog);
        // Exactly one line: the three that failed earlier are lost and not written later.
        QCOMPARE(line.count("\r\n"), 1);
        QVERIFY2(line.contains(routine == QLatin1String("SendSnmpTrapNoResp")
                                   ? "\t4\talarmNew\tup\tcore1\t"
                                   : "\tevent 4\r\n"),
                 line.constData());
        QCOMPARE(test::readFile(backupLog), line);

        // Full again: the failure is told again, once.
        QVERIFY(QFile::remove(appLog));
        // The main log was removed before the disk is filled, so the next line needs a new file
        // with new space. A block that the old file already held could still have taken a short
        // line.
        QVERIFY(disk.fill());
        send(routine, 5);
        send(routine, 6);
        QVERIFY(sink->waitFor(6));
        QCOMPARE(f->state.ErrorCount, 5);
        // Alarms 5 and 6 add two to the count but one event to the log, because the successful
        // append of alarm 4 ended the first run of failures. The outer brackets keep the macro
        // from splitting the list at its comma.
        QCOMPARE(f->eventTexts(106), (QStringList{event, event}));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_alarmlogs)
#include "tst_srv_alarmlogs.moc"
