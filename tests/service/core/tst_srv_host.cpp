// The start-up and stop sequences of the service object, in process on a manual clock.
#include "service/core/pollengine.h"
#include "service/core/tavrelsrv.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/shipped.h"
#include "platform/service/localservicemanager.h"
#include "support/eventtexts.h"
#include "support/fullfilesystem.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::srv;

namespace {

// Tests run frmTavrelSrv in a temporary program folder and judge it by what it leaves: timers,
// endpoints, files, database rows and the entries in events.log. Most call startUpSequence
// directly; the signal test goes through ServiceHost::run so that the host receives the signal.
// init has to build the database, the clock and the host before the form, and a test prepares its
// files and settings before the start. In the event log, 101 marks a completed start, 102 a stop
// and 106 an error.
void touch(const QString &path, const QByteArray &data = "x")
{
    QFile f(path);
    // A failure here is recorded, but QVERIFY returns only from this helper and the calling test
    // goes on. The parent folder has to exist already; opening a file does not create it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

// The members are declared in the order init builds them. The form is constructed from the clock
// and the host by reference, so both have to outlive it; cleanup and the reverse order of
// destruction keep to that.
class tst_srv_host : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Takes the place of the Windows folder through the WINDIR variable. It starts empty, and a
    // test that wants SNMPc to be found writes a win.ini into it.
    std::unique_ptr<QTemporaryDir> windir;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<frmTavrelSrv> form;
    quint16 agentPort = 0;

    QString path(const QString &name) const { return home->filePath(name); }
    // Opens a new connection for each call and closes it at the end of the statement, so the test
    // holds no database handle while the service works.
    db::Connection db() { return db::Connection(path(QStringLiteral("Tavrel.mdb"))); }
    QList<EventLogEntry> events() const
    {
        // Reads the file again at each call, so entries written since the last check are included.
        return readEventLogFile(path(QStringLiteral("events.log")));
    }
    int countEvents(int id) const
    {
        int n = 0;
        // The comparison yields 0 or 1, which makes the sum the number of matching entries.
        for (const EventLogEntry &e : events())
            n += e.id == id;
        return n;
    }
    QStringList eventTexts(int id) const { return test::entryTexts(events(), id); }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        windir = std::make_unique<QTemporaryDir>();
        qputenv("WINDIR", windir->path().toLocal8Bit()); // no win.ini: SNMPc not found
        db::createDatabase(path(QStringLiteral("Tavrel.mdb")));
        agentPort = test::freeUdpPort();
        db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"UdpPort", agentPort}});
        // With the sync on and no SNMPc present, the start would log an error, and the tests that
        // expect no 106 event would fail.
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"SnmpcMapDbSync", false}});
        clock = std::make_unique<ManualClock>();
        LocalServiceManager::Options options;
        // Keeps the registry files of the local service manager inside the temporary folder, so a
        // run leaves nothing behind on the machine.
        options.registryDir = home->filePath(QStringLiteral("registry"));
        host = std::make_unique<ServiceHost>(QStringLiteral("Tavrel"),
                                             std::make_unique<LocalServiceManager>(options));
        // The same path that events() reads; both have to change together.
        host->eventLog().setFilePath(path(QStringLiteral("events.log")));
        form = std::make_unique<frmTavrelSrv>(*clock, *host);
        // Has to be set before the start, which looks for the database, the logs and the Backup
        // folder below this path.
        form->setAppPath(home->path());
    }

    void cleanup()
    {
        // The form goes first because it was given a reference to the host.
        form.reset();
        host.reset();
        qunsetenv("WINDIR");
    }

    void startUpDoesEveryStep()
    {
        // Created by hand because the trace files are put into it before the service has run.
        QDir(home->path()).mkpath(QStringLiteral("Debug"));
        touch(path(QStringLiteral("Debug/Timer1-Snmp.txt")));
        touch(path(QStringLiteral("Debug/notes.txt")));
        for (const char *log :
             {"SnmpErr.txt", "PollList.txt", "LogFiles-Snmp.txt", "LogFiles-WinEvent.txt"})
            touch(path(QLatin1String(log)));
        // A value other than zero, so that the check for 0 below proves the start cleared it.
        form->state().ErrorCount = 9;
        form->startUpSequence();

        const SrvState &s = form->state();
        QCOMPARE(s.DbConnect, path(QStringLiteral("Tavrel.mdb")));
        // Exactly the clock's first reading, so the start time is taken before any of the start's
        // waits move the clock.
        QCOMPARE(s.StartTime, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        QCOMPARE(s.ErrorCount, 0);
        QCOMPARE(s.StatusText, QStringLiteral("Tavrel Service is running."));
        QCOMPARE(s.GenSettings.Version, QStringLiteral("3.10"));
        QVERIFY(form->timer1.isActive());
        QVERIFY(form->timer2.isActive());
        // Intervals are in milliseconds: 2 s for timer1 and 10 s for timer2.
        QCOMPARE(form->timer1.interval(), 2000);
        QCOMPARE(form->timer2.interval(), 10000);
        QVERIFY(form->snmpManager.isOpen());
        QVERIFY(form->snmpAgent.isOpen());
        QVERIFY(!form->snmpTrapSrv.isOpen()); // shipped disabled
        QVERIFY(!QFile::exists(path(QStringLiteral("Debug/Timer1-Snmp.txt"))));
        QVERIFY(QFile::exists(path(QStringLiteral("Debug/notes.txt")))); // not a trace file
        // Together with the kept notes.txt this shows that the start deletes known names and does
        // not empty the folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("PollList.txt"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("LogFiles-Snmp.txt"))));
        QVERIFY(QDir(path(QStringLiteral("Backup"))).exists());
        QCOMPARE(countEvents(101), 1);
        // No errors at all, which relies on the free agent port and the disabled sync from init.
        QCOMPARE(countEvents(106), 0);

        // Run on the same form, since the stop has to undo what the start just opened: timers off,
        // sockets closed, Status reset.
        form->stopSequence();
        QVERIFY(!form->timer1.isActive());
        QVERIFY(!form->snmpAgent.isOpen());
        QCOMPARE(countEvents(102), 1);
        QCOMPARE(db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("Status"),
                 QStringLiteral("Not Started"));
    }

    // What a kill -9 leaves of a rewrite (a hidden temporary file beside the file it would
    // replace) and of a database copy (its journal too) is removed at start; other files stay.
    void leftOversOfAKillAreRemovedAtStart()
    {
        // The shape that is removed: a leading dot, the name of a file the service writes, a dot
        // and six letters or digits. A database copy may have "-journal" after that.
        const QStringList leftOvers = {".LogFiles-Snmp.txt.a1B2c3",
                                       ".PollList.txt.Zz9Yy8",
                                       ".Kelvo.tmp.Qq1Ww2",
                                       "Backup/.Tavrel_Wed.mdb.k3J4l5",
                                       "Backup/.Tavrel_Wed.mdb.k3J4l5-journal",
                                       "Backup/.TavrelMib.mdb.m6N7o8"};
        // Near misses, each breaking the pattern in one way: an ending of three characters, no
        // target name, no leading dot, a finished copy, and a random part of five characters
        // (k3J4l) where six are needed.
        const QStringList others = {"notes.txt",
                                    ".LogFiles-Snmp.txt.bak",
                                    ".profile",
                                    "LogFiles-Snmp.txt.a1B2c3",
                                    "Backup/Tavrel_Wed.mdb",
                                    "Backup/.Tavrel_Wed.mdb.k3J4l"};
        QDir(home->path()).mkpath(QStringLiteral("Backup"));
        // Both groups exist before the start, so what is left afterwards was decided by the name
        // alone.
        for (const QString &name : leftOvers + others)
            touch(path(name));
        form->startUpSequence();
        QCOMPARE(countEvents(101), 1);
        for (const QString &name : leftOvers)
            QVERIFY2(!QFile::exists(path(name)), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(path(name)), qPrintable(name));
    }

    void portInUseIsLoggedYetTheStartClearsTheCounter()
    {
        // Keeps the agent's port taken for the whole test, as the object lives until the function
        // returns.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, agentPort));
        form->startUpSequence();
        QCOMPARE(eventTexts(106), QStringList{"SNMP Agent Port was in use"});
        // The failed open raised the counter, but the start resets it after the endpoints have
        // been opened and also replaces the status text. The event log is then the one place where
        // this failure is still visible.
        QCOMPARE(form->state().ErrorCount, 0);
        QCOMPARE(form->state().StatusText, QStringLiteral("Tavrel Service is running."));
        QVERIFY(form->timer1.isActive());
        QCOMPARE(countEvents(101), 1);
    }

    void missingSettingsRowEndsTheStart()
    {
        // An empty table, not a missing one: the query works but finds no row.
        db().exec(QStringLiteral("DELETE FROM Settings_General"));
        touch(path(QStringLiteral("PollList.txt")));
        form->startUpSequence();
        QVERIFY(!form->state().DbConnect.isEmpty()); // stays set
        QVERIFY(!form->timer1.isActive());
        QVERIFY(!form->snmpManager.isOpen());
        // The old logs are deleted only after the settings have been read, so a start that ends
        // early leaves them.
        QVERIFY(QFile::exists(path(QStringLiteral("PollList.txt"))));
        QCOMPARE(countEvents(101), 0);
        // Stays at 1 because the start never reached the step that clears the counter.
        QCOMPARE(form->state().ErrorCount, 1);
        const QStringList texts = eventTexts(106);
        QCOMPARE(texts.size(), 1);
        // Only the number at the front and the module at the end are fixed; the wording between
        // them is free to change.
        QVERIFY(texts[0].startsWith(QLatin1String("[3021] ")));
        QVERIFY(texts[0].endsWith(QLatin1String("(Module: dartSvc_State)")));
    }

    // SIGTERM while the tick waits before a rebuild: the stop sequence runs, the wait ends at
    // once, and nothing of the tick runs after it (no rebuild, no request on the closed manager).
    void stopDuringARebuildWait()
    {
        // Gives the poll engine a map object to work with, so the tick has a reason to rebuild its
        // list.
        touch(path(QStringLiteral("Kelvo.txt")), "core1;127.0.0.1.9;router.bmp;pub;trp;2;1\r\n");
        const qint64 test = db().insertRow(QStringLiteral("Poll_Single"),
                                           db::newRowDefaults(QStringLiteral("Poll_Single"),
                                                              QStringLiteral("up")));
        db().updateRow(QStringLiteral("Poll_Single"), test,
                       {{"Icon", "*"}, {"ObjName1", "sysUpTime"}, {"Oid1", "1.3.6.1.2.1.1.3"}});
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"MaxPollsPerSec", 10}});
        // Started through the host, not through startUpSequence, because the signal has to reach
        // the host's own stop handling.
        QVERIFY(host->run());
        // The start runs from the event loop, so the test spins the loop until the started event
        // appears or the try times out.
        QTRY_COMPARE(countEvents(101), 1);
        PollEngine polling(form->context());
        // Without this the first tick would be subject to the engine's start delay and might not
        // reach the rebuild wait.
        polling.setStartDelayMs(0);

        // Counts the calls of the event pump. The signal is sent at the third one, when the tick
        // is already inside its wait.
        int slices = 0;
        const QDateTime before = clock->now();
        // Replaces the pump the waits use, so the test acts from within the tick. Events are still
        // processed after the signal, which gives the host its turn to stop before the wait
        // continues.
        form->context().setEventPump([&] {
            if (++slices == 3)
                std::raise(SIGTERM);
            QCoreApplication::processEvents();
        });
        // Returns only after the stop sequence has run inside it, so all checks below see the
        // state after the stop.
        polling.timer1_Timer();
        QCOMPARE(host->state(), int(ServiceHost::Stop));
        QCOMPARE(countEvents(102), 1);
        // Joined into one string so that a failed comparison prints the unexpected texts.
        QCOMPARE(eventTexts(106).join(QLatin1Char('|')), QString());
        QCOMPARE(events().last().id, 102); // nothing after the stop
        // Neither the export's temporary file nor the poll list exists, so the rebuild did not
        // begin after the wait was cut short.
        QVERIFY(!QFile::exists(path(QStringLiteral("Kelvo.tmp"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("PollList.txt"))));
        // The stop sequence's own waits ran; the 10-s wait of the rebuild did not.
        QVERIFY2(before.msecsTo(clock->now()) < RebuildWaitMs,
                 qPrintable(QString::number(before.msecsTo(clock->now()))));

        // A tick after the stop does nothing either.
        clock->advanceMs(2000);
        // The clock was moved on by 2000 ms, one timer1 interval, so this tick is due by time and
        // is held back only by the stop.
        polling.timer1_Timer();
        QVERIFY(!QFile::exists(path(QStringLiteral("PollList.txt"))));
        QCOMPARE(events().last().id, 102);
    }

    void snmpcFolder_data()
    {
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<bool>("withKelvo");
        QTest::addColumn<bool>("mapSync");
        QTest::addColumn<int>("mode");           // of SNMPc's folder
        QTest::addColumn<QStringList>("events"); // their ends, "DIR" for the folder
        QTest::addColumn<bool>("copied");
        QTest::newRow("copied") << true << true << true << 0700 << QStringList{} << true;
        // The program folder has no Kelvo to copy from, so the copy itself fails and is reported.
        QTest::newRow("copy fails, start goes on")
            << true << false << true << 0700 << QStringList{"(Module: dartSvc_State)"} << false;
        // win.ini still names the folder, but without snmpc.ini in it the folder does not count as
        // SNMPc's. With the sync on this is reported; with it off, as in the next case, it is not.
        QTest::newRow("no SNMPc, sync on")
            << false << true << true << 0700
            << QStringList{"Could not find the path to SNMPc.(Module: dartSvc_State)"} << false;
        QTest::newRow("no SNMPc, sync off")
            << false << true << false << 0700 << QStringList{} << false;
        // Mode 0777 lets any user write to the folder, and an executable is not placed there.
        QTest::newRow("folder writable by others: not copied, start goes on")
            << true << true << true << 0777
            << QStringList{"[75] Path/File access error: DIR (writable by others; not a safe "
                           "folder for Kelvo) (Module: dartSvc_State)"}
            << false;
    }

    void snmpcFolder()
    {
        QFETCH(bool, withIni);
        QFETCH(bool, withKelvo);
        QFETCH(bool, mapSync);
        QFETCH(int, mode);
        // This local list hides the member function events() for the rest of the test. eventTexts
        // still calls the member.
        QFETCH(QStringList, events);
        QFETCH(bool, copied);
        QTemporaryDir snmpc;
        // Sets the mode outright, as the temporary folder is created for its owner only and the
        // last case needs more.
        QCOMPARE(::chmod(QFile::encodeName(snmpc.path()).constData(), mode_t(mode)), 0);
        touch(windir->filePath(QStringLiteral("win.ini")),
              "[SNMPc Network Manager]\r\nDir=" + snmpc.path().toLocal8Bit() + "\r\n");
        if (withIni)
            touch(snmpc.filePath(QStringLiteral("snmpc.ini")));
        if (withKelvo)
            touch(path(QStringLiteral("Kelvo")), "#!/bin/sh\nexit 0\n");
        // Overrides the value init stored and has to come before the start.
        db().updateFirstRow(QStringLiteral("Settings_General"), {{"SnmpcMapDbSync", mapSync}});
        form->startUpSequence();

        if (withIni)
            QCOMPARE(form->state().SnmpcDir, snmpc.path());
        else
            QCOMPARE(form->state().SnmpcDir, QStringLiteral(" ")); // the stored column
        QCOMPARE(QFile::exists(snmpc.filePath(QStringLiteral("Kelvo"))), copied);
        // touch creates the source without execute permission, so the start has to add it to the
        // copy.
        if (copied)
            QVERIFY(QFileInfo(snmpc.filePath(QStringLiteral("Kelvo"))).isExecutable());
        const QStringList texts = eventTexts(106);
        QCOMPARE(texts.size(), events.size());
        // The sizes were compared first, so the index is valid for both lists. The expected text
        // is copied before the replacement because replace changes the string in place.
        for (int i = 0; i < events.size(); ++i)
            QVERIFY2(texts[i].endsWith(
                         QString(events[i]).replace(QLatin1String("DIR"), snmpc.path())),
                     qPrintable(texts[i]));
        QCOMPARE(countEvents(101), 1); // the start goes on in every case
    }

    // SNMPc's folder is full: the new copy of the export tool cannot be written whole, so the
    // old copy stays, the failure is reported, and the start goes on.
    void exportToolCopyOnAFullDisk()
    {
        // A folder on a file system that the test can fill up; the log line tells which kind this
        // machine offered.
        test::FullFileSystem snmpc;
        qInfo("full disk: %s", snmpc.kindName());
        touch(windir->filePath(QStringLiteral("win.ini")),
              "[SNMPc Network Manager]\r\nDir=" + snmpc.path().toLocal8Bit() + "\r\n");
        touch(snmpc.filePath(QStringLiteral("snmpc.ini")));
        // Recognisable content, so that a truncated or half-written copy cannot pass for the old
        // one.
        touch(snmpc.filePath(QStringLiteral("Kelvo")), "old copy");
        touch(path(QStringLiteral("Kelvo")), "#!/bin/sh\nexit 0\n");
        // Filled last, since the files above need room themselves.
        QVERIFY(snmpc.fill());
        form->startUpSequence();
        QFile copy(snmpc.filePath(QStringLiteral("Kelvo")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Compares the whole content: the old copy may be replaced only once the new one is
        // complete.
        QCOMPARE(copy.readAll(), QByteArray("old copy"));
        const QStringList texts = eventTexts(106);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].endsWith(QLatin1String("(Module: dartSvc_State)")), qPrintable(texts[0]));
        QCOMPARE(countEvents(101), 1);
    }

    void managerErrors()
    {
        form->startUpSequence();
        // A connection reset is ignored for the manager: no count and no event.
        form->snmpManager_Error(10054, QStringLiteral("reset"));
        QCOMPARE(form->state().ErrorCount, 0);
        form->snmpManager_Error(10057, QStringLiteral("not connected"));
        QCOMPARE(form->state().ErrorCount, 1);
        QCOMPARE(eventTexts(106).value(0),
                 QStringLiteral("[10057] not connected (Module: snmpManager_Error)"));
        // An error during operation puts the date before the text, unlike the message of a failed
        // open.
        QCOMPARE(form->state().StatusText, QStringLiteral("2026-01-05: not connected"));
        // The exception for 10054 is the manager's only; the same number from the agent raises the
        // count from 1 to 2.
        form->snmpAgent_Error(10054, QStringLiteral("agent reset"));
        QCOMPARE(form->state().ErrorCount, 2);
        // After the stop sequence a late socket error is dropped, so the count stays at 2 for a
        // number that was counted before.
        form->stopSequence();
        form->snmpManager_Error(10057, QStringLiteral("not connected"));
        QCOMPARE(form->state().ErrorCount, 2); // not while stopping
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_host)
#include "tst_srv_host.moc"
