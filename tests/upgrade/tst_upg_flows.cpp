// The upgrade and installation runs against a scripted service manager: for each state of the
// service and each refusal of the manager, the calls, waits, progress, texts and messages in
// the order they happen, and what was done to the files and the database.
#include "upgfixture.h"

#include "common/db/connection.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::test;
using upg::RunKind;

// Runs whole upgrades and installations through UpgFixture and compares what it recorded with the
// expected sequence. The log mixes manager calls, waits, progress steps, texts and message boxes
// as strings in one list, so a changed order, pause or wording fails a test. The data table covers
// the service states and refusals, with its expected lists put together from the helper functions;
// the single tests after it look at files, database version and message details. A test prepares
// the installation first, then sets the service state and failures, and only then runs the flow.
Q_DECLARE_METATYPE(tavrel::upg::RunKind)
Q_DECLARE_METATYPE(tavrel::ServiceState)

namespace {

// The constants hold whole log entries: "info " marks a text shown during the run, "box " a
// message box. They are compared in full, so a change of wording in the program has to be repeated
// here.
const QString Stop = QStringLiteral("info Attempting to stop the service...");
const QString Uninstall = QStringLiteral("info Attempting to uninstall the service...");
const QString Install = QStringLiteral("info Attempting to install the service...");
const QString Start = QStringLiteral("info Attempting to start the service...");
const QString Upgraded = QStringLiteral(
    "info Tavrel upgraded successfully. The service is started.");
const QString Installed = QStringLiteral("info The Tavrel Service started successfully.");

const QString ManualStop = QStringLiteral(
    "box Failed to stop the Tavrel Service.\n\n"
    "1. Stop the Tavrel Service (as root: systemctl stop Tavrel).\n\n"
    "2. Make sure no TavrelSrv process is left (NB! Important).\n\n"
    "3. Click the OK button to continue with the upgrade...");
// Expected only when the service program cannot be started for its own removal; see
// noServiceAndNoServiceProgram().
const QString ManualUninstall = QStringLiteral(
    "box Failed to uninstall the Tavrel Service.\n\n"
    "1. Open a terminal in the Tavrel directory.\n\n"
    "2. Type ./TavrelSrv -uninstall\n\n"
    "3. Click the OK button to continue with the upgrade...");

QString wait(int ms)
{
    return QStringLiteral("wait %1").arg(ms);
}
QString progress(int n)
{
    return QStringLiteral("progress %1").arg(n);
}

// Files and database of an upgrade from 3.07 (its one schema change paced at 200 ms).
QStringList filesAndDatabase()
{
    // Progress 3 comes twice, once before the "Copy program files" text and once for the first of
    // the four files. Steps 3 to 6 take one file each with 500 ms after it, and step 7 is the
    // database. The 200 ms is the pause of the single schema change, so an older starting version
    // would need a different list.
    return {progress(3), QStringLiteral("info Copy program files..."),
            progress(3), wait(500),
            progress(4), wait(500),
            progress(5), wait(500),
            progress(6), wait(500),
            progress(7), QStringLiteral("info Upgrading database..."),
            wait(200),   wait(1000)};
}

// Registration at `at` and its first check, then the state read after it.
QStringList registration(int at)
{
    // Takes up three progress steps: registration(8) gives 8, 9 and 10, registration(3) gives 3, 4
    // and 5. The step that follows, passed to started(), is therefore at + 3, that is 11 or 6. The
    // single wait of 1000 and "readConfig" mean that the first check already finds the service.
    return {progress(at),
            Install,
            wait(3000),
            progress(at + 1),
            wait(1000),
            QStringLiteral("readConfig"),
            QStringLiteral("query"),
            progress(at + 2)};
}

QStringList started(int at)
{
    // The progress step comes after the query, so it is reached only once the service has been
    // seen running.
    return {Start, QStringLiteral("start"), wait(500), QStringLiteral("query"), progress(at)};
}

} // namespace

// Each test function call builds its own UpgFixture, so no files, database or service state carry
// over from one row to the next.
class tst_upg_flows : public QObject {
    Q_OBJECT

private slots:
    void runs_data()
    {
        // clang-format off
        QTest::addColumn<RunKind>("kind");
        // When false, serviceIs() is not called and the state column has no effect.
        QTest::addColumn<bool>("installed");
        QTest::addColumn<ServiceState>("state");
        // A manager call refused with 5, or "unregistered": TavrelSrv never registers.
        QTest::addColumn<QString>("failCall");
        QTest::addColumn<bool>("succeeds");
        // The complete log of the run, compared entry by entry, including where it stops after a
        // failure.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("serviceCalls");

        const QStringList installOnly{QStringLiteral("-install_noMsg")};
        const QString query = QStringLiteral("query");

        QTest::newRow("upgrade, service running")
            << RunKind::Upgrade << true << ServiceState::Running << QString() << true
            << (QStringList{query, progress(1), Stop, QStringLiteral("stop"), wait(3000),
                            progress(2), Uninstall, QStringLiteral("remove"), wait(5000)}
                + filesAndDatabase() + registration(8) + started(11) + QStringList{Upgraded})
            << installOnly;
        // Without a running service, progress 1 is followed directly by 2: no stop text, no stop
        // call and no 3000 ms wait.
        QTest::newRow("upgrade, service stopped")
            << RunKind::Upgrade << true << ServiceState::Stopped << QString() << true
            << (QStringList{query, progress(1), progress(2), Uninstall, QStringLiteral("remove"),
                            wait(5000)}
                + filesAndDatabase() + registration(8) + started(11) + QStringList{Upgraded})
            << installOnly;
        // StopPending is handled like Stopped. Only Running leads to a stop call, so the expected
        // list is the same as in the row before.
        QTest::newRow("upgrade, service in a passing state")
            << RunKind::Upgrade << true << ServiceState::StopPending << QString() << true
            << (QStringList{query, progress(1), progress(2), Uninstall, QStringLiteral("remove"),
                            wait(5000)}
                + filesAndDatabase() + registration(8) + started(11) + QStringList{Upgraded})
            << installOnly;
        // With no service to ask the manager about, neither "stop" nor "remove" is called. The
        // user gets the manual stop message, and TavrelSrv is started with -uninstall instead,
        // which is why the last column has two entries. Progress 2 comes after the 5000 ms here,
        // not before the removal.
        QTest::newRow("upgrade, no service")
            << RunKind::Upgrade << false << ServiceState::Unknown << QString() << true
            << (QStringList{query, progress(1), Stop, ManualStop, Uninstall, wait(5000),
                            progress(2)}
                + filesAndDatabase() + registration(8) + started(11) + QStringList{Upgraded})
            << QStringList{QStringLiteral("-uninstall"), QStringLiteral("-install_noMsg")};
        // The run ends at the refusal, before progress 2, and the service program is not started
        // at all.
        QTest::newRow("upgrade, stop refused")
            << RunKind::Upgrade << true << ServiceState::Running << QStringLiteral("stop") << false
            << QStringList{query, progress(1), Stop, QStringLiteral("stop"),
                           QStringLiteral("box Error [5]  when stop the service")}
            << QStringList{};
        QTest::newRow("upgrade, removal refused")
            << RunKind::Upgrade << true << ServiceState::Stopped << QStringLiteral("remove")
            << false
            << QStringList{query,
                           progress(1),
                           progress(2),
                           Uninstall,
                           QStringLiteral("remove"),
                           QStringLiteral("box Error [5]  when uninstall the service")}
            << QStringList{};
        // Start is the last action, so by the time it is refused the files, database and
        // registration are already done. The log ends with the box, without the 500 ms wait and
        // the second query.
        QTest::newRow("upgrade, start refused")
            << RunKind::Upgrade << true << ServiceState::Stopped << QStringLiteral("start") << false
            << (QStringList{query, progress(1), progress(2), Uninstall, QStringLiteral("remove"),
                            wait(5000)}
                + filesAndDatabase() + registration(8)
                + QStringList{Start, QStringLiteral("start"),
                              QStringLiteral("box Error [5]  when start the service")})
            << installOnly;

        // An installation has no file or database steps, so registration begins at 3 and the run
        // ends at 6 instead of 11. A missing service is normal here and brings no manual message.
        QTest::newRow("installation, no service")
            << RunKind::NewInstall << false << ServiceState::Unknown << QString() << true
            << (QStringList{query, progress(1), progress(2)} + registration(3) + started(6)
                + QStringList{Installed})
            << installOnly;
        // Same order as the upgrade, but with 2000 ms after both the stop and the removal, where
        // the upgrade waits 3000 and 5000.
        QTest::newRow("installation, service running")
            << RunKind::NewInstall << true << ServiceState::Running << QString() << true
            << (QStringList{query, progress(1), Stop, QStringLiteral("stop"), wait(2000),
                            progress(2), Uninstall, QStringLiteral("remove"), wait(2000)}
                + registration(3) + started(6) + QStringList{Installed})
            << installOnly;
        // Ten checks, each a 1000 ms wait and then a read of the configuration. After them the run
        // gives up, with no query and no start.
        QStringList checks;
        for (int i = 0; i < 10; ++i)
            checks << wait(1000) << QStringLiteral("readConfig");
        QTest::newRow("installation, never registered")
            << RunKind::NewInstall << false << ServiceState::Unknown
            << QStringLiteral("unregistered") << false
            << (QStringList{query, progress(1), progress(2), progress(3), Install, wait(3000),
                            progress(4)}
                + checks
                + QStringList{QStringLiteral(
                    "box Error when install the service\r\n\r\n"
                    "Exit now, and try run to TavrelUpg from a terminal.")})
            << installOnly;
        // The files and database are already upgraded when registration fails. The box text is not
        // word for word that of the installation row, so the two cannot share a constant.
        QTest::newRow("upgrade, never registered")
            << RunKind::Upgrade << true << ServiceState::Stopped << QStringLiteral("unregistered")
            << false
            << (QStringList{query, progress(1), progress(2), Uninstall, QStringLiteral("remove"),
                            wait(5000)}
                + filesAndDatabase() + QStringList{progress(8), Install, wait(3000), progress(9)}
                + checks
                + QStringList{QStringLiteral(
                    "box Error when install the service\r\n\r\n"
                    "Exit now, and try to run TavrelUpg from a terminal.")})
            << installOnly;
        // clang-format on
    }
    void runs()
    {
        QFETCH(RunKind, kind);
        QFETCH(bool, installed);
        QFETCH(ServiceState, state);
        QFETCH(QString, failCall);
        QFETCH(bool, succeeds);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, serviceCalls);

        UpgFixture f;
        // An upgrade starts from the older 3.07, so that there is a schema change to make; an
        // installation starts with a database already at 3.10.
        f.prepareInstallation(kind == RunKind::Upgrade ? QStringLiteral("3.07")
                                                       : QStringLiteral("3.10"));
        if (installed)
            f.serviceIs(state);
        // "unregistered" is not a manager call but a switch of the fixture. Other names, such as
        // "stop", make that call fail with 5, which shows up in the message as "Error [5]".
        if (failCall == QLatin1String("unregistered"))
            f.registerOnInstall = false;
        else if (!failCall.isEmpty())
            f.manager.failNext[failCall] = {5};
        QCOMPARE(f.runFlow(kind), succeeds);
        QCOMPARE(f.log, expected);
        // The stand-in may still be writing its last note when the run ends.
        if (!serviceCalls.isEmpty())
            QVERIFY(f.waitForServiceCalls(serviceCalls.count(QStringLiteral("-install_noMsg"))));
        // The wait above counts only the -install_noMsg notes, one in each row that expects any.
        // The full list, with a possible -uninstall before it, is compared here.
        QCOMPARE(f.serviceCalls(), serviceCalls);
    }

    void upgradeReplacesTheProgramFiles()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.07"));
        // These two files belong to the old version only. Tavrel.chm and Readme.txt take their
        // place, and the upgrade has to delete them.
        writeFile(f.file(QStringLiteral("Tavrel.hlp")), "old hlp");
        writeFile(f.file(QStringLiteral("Readme.doc")), "old doc");
        f.serviceIs(ServiceState::Stopped);
        QVERIFY(f.runFlow(RunKind::Upgrade));

        QCOMPARE(readFile(f.file(QStringLiteral("Tavrel"))), QByteArray("new console"));
        // The new service program is the same working script with one more line, so it can still
        // register the service and yet be told apart from the old one.
        QCOMPARE(readFile(f.file(QStringLiteral("TavrelSrv"))), ServiceStandIn + "# new\n");
        QCOMPARE(readFile(f.file(QStringLiteral("Tavrel.chm"))), QByteArray("new help"));
        QCOMPARE(readFile(f.file(QStringLiteral("Readme.txt"))), QByteArray("new readme"));
        // Right contents are not enough: without the execute permission neither program could be
        // started after the copy.
        QVERIFY(QFileInfo(f.file(QStringLiteral("Tavrel"))).isExecutable());
        QVERIFY(QFileInfo(f.file(QStringLiteral("TavrelSrv"))).isExecutable());
        QVERIFY(!QFile::exists(f.file(QStringLiteral("Tavrel.hlp"))));
        QVERIFY(!QFile::exists(f.file(QStringLiteral("Readme.doc"))));
        // Each removal is followed by its 200 ms, before the row's copy.
        const qsizetype help = f.log.indexOf(progress(5));
        // Without an old help file the 200 ms entry would be missing and the slice would read
        // progress 5, wait 500, progress 6, as in filesAndDatabase().
        QCOMPARE(f.log.mid(help, 3), (QStringList{progress(5), wait(200), wait(500)}));
        const qsizetype readme = f.log.indexOf(progress(6));
        QCOMPARE(f.log.mid(readme, 3), (QStringList{progress(6), wait(200), wait(500)}));
        // Nothing half-written is left beside them.
        QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 6); // Tavrel, TavrelSrv, Tavrel.chm, Readme.txt, Tavrel.mdb, srv-calls.txt
        QCOMPARE(db::Connection(f.state.gDbConnect)
                     .firstRow(QStringLiteral("Settings_General"))
                     .text("Version"),
                 QStringLiteral("3.10"));
        // The version held in memory has to follow the one in the database.
        QCOMPARE(f.state.gVersion, QStringLiteral("3.10"));
    }

    // A new file missing in Temp: nothing is stopped, removed or replaced.
    void missingNewFileChangesNothing()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.07"));
        QFile::remove(f.file(QStringLiteral("Temp/Readme.tx_")));
        f.serviceIs(ServiceState::Running);
        QVERIFY(!f.runFlow(RunKind::Upgrade));
        // The box is the only entry in the log. Not even the first query comes before it, so the
        // new files are checked ahead of any contact with the service.
        QCOMPARE(f.log, QStringList{QStringLiteral("box The new program file ")
                                    + f.file(QStringLiteral("Temp/Readme.tx_"))
                                    + QStringLiteral(" is missing. Nothing was changed.")});
        QCOMPARE(f.manager.current, ServiceState::Running);
        QCOMPARE(readFile(f.file(QStringLiteral("Tavrel"))), QByteArray("old console"));
        QCOMPARE(f.state.gVersion, QStringLiteral("3.07"));
    }

    void stopRefusedChangesNothingElse()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.07"));
        f.serviceIs(ServiceState::Running);
        f.manager.failNext[QStringLiteral("stop")] = {5};
        QVERIFY(!f.runFlow(RunKind::Upgrade));
        QVERIFY(f.manager.installed);
        QCOMPARE(readFile(f.file(QStringLiteral("TavrelSrv"))), ServiceStandIn);
        QCOMPARE(db::Connection(f.state.gDbConnect)
                     .firstRow(QStringLiteral("Settings_General"))
                     .text("Version"),
                 QStringLiteral("3.07"));
    }

    // No service and no service program to remove it: both manual messages, then on.
    void noServiceAndNoServiceProgram()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.07"));
        QFile::remove(f.file(QStringLiteral("TavrelSrv")));
        QVERIFY(f.runFlow(RunKind::Upgrade));
        // The second manual message stands between the uninstall text and its wait, because
        // -uninstall could not be started. The run goes on after both boxes.
        QCOMPARE(f.log.mid(0, 7),
                 (QStringList{QStringLiteral("query"), progress(1), Stop, ManualStop, Uninstall,
                              ManualUninstall, wait(5000)}));
        // Registration works although TavrelSrv was deleted: the upgrade has copied the new one by
        // then.
        QCOMPARE(f.serviceCalls(), QStringList{QStringLiteral("-install_noMsg")});
    }

    // The launcher's own reason follows the message of a service program that cannot start.
    void serviceProgramCannotStart()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.10"));
        // An installation copies no program files, so the deleted program is still missing when it
        // is to be started.
        QFile::remove(f.file(QStringLiteral("TavrelSrv")));
        QVERIFY(!f.runFlow(RunKind::NewInstall));
        QCOMPARE(f.boxes.count(), 1);
        const QString text = f.boxes.lastText();
        // The code is 0 because the failure comes from starting the program and not from the
        // service manager. The text is the heading, the path of the program, ": " and then the
        // reason.
        QVERIFY2(text.startsWith(QLatin1String("Error [0]  when install the service\r\n\r\n")
                                 + f.file(QStringLiteral("TavrelSrv")) + QLatin1String(": ")),
                 qPrintable(text));
        // The sum is the length of the message with an empty reason, so a longer text proves that
        // a reason was added.
        QVERIFY(text.size() > QStringLiteral("Error [0]  when install the service\r\n\r\n: ").size()
                                  + f.file(QStringLiteral("TavrelSrv")).size());
        QCOMPARE(f.boxes.last().icon, widgets::MsgIcon::Critical);
        QCOMPARE(f.boxes.last().title, QStringLiteral("Tavrel"));
        // No registration checks follow a program that did not start.
        QVERIFY(!f.log.contains(QStringLiteral("readConfig")));
    }

    void serviceRunningAfterRegistrationIsNotStartedAgain()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.10"));
        // The query after registration now finds the service running, which makes the start step
        // unnecessary.
        f.stateAfterInstall = ServiceState::Running;
        QVERIFY(f.runFlow(RunKind::NewInstall));
        QVERIFY(!f.manager.calls.contains(QStringLiteral("start")));
        QCOMPARE(f.log.last(), Installed);
        // Progress 6 follows 5 directly, without the start text, the call, the 500 ms wait or the
        // second query that started(6) would list.
        QCOMPARE(f.log.mid(f.log.size() - 4),
                 (QStringList{QStringLiteral("query"), progress(5), progress(6), Installed}));
    }

    // A start the manager accepted but after which the service is not seen running (it ended
    // at once, or stays in a passing state) is no success.
    void serviceNotSeenRunning_data()
    {
        // The state the service takes once the manager has accepted the start; the start call
        // itself does not fail in these rows.
        QTest::addColumn<ServiceState>("startsAs");
        QTest::newRow("ends at once") << ServiceState::Stopped;
        QTest::newRow("stays starting") << ServiceState::StartPending;
    }
    void serviceNotSeenRunning()
    {
        QFETCH(ServiceState, startsAs);
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("3.10"));
        f.manager.startsAs = startsAs;
        QVERIFY(!f.runFlow(RunKind::NewInstall));
        QCOMPARE(f.boxes.lastText(), QStringLiteral("The service could not be started."));
        // Both kinds of check wait 1000 ms, so they are counted together: 31 entries in total.
        // Another number of tries in either loop changes this sum.
        QCOMPARE(f.log.count(wait(1000)), 1 + 30); // one registration check, 30 running checks
        QVERIFY(!f.log.contains(Installed));
        // Progress 6 is the last step of an installation and must not be shown unless the service
        // is running.
        QVERIFY(!f.log.contains(progress(6)));
    }

    // A schema step that fails: the database is put back, the run ends with its error, and
    // what was done before it (the files) stays done.
    void databaseStepFails()
    {
        UpgFixture f;
        f.prepareInstallation(QStringLiteral("2.11"));
        // The view occupies the name Event_Filter, which makes the schema step to 3.00 fail.
        db::Connection(f.state.gDbConnect)
            .exec(QStringLiteral("CREATE VIEW Event_Filter AS SELECT 1 AS x"));
        f.serviceIs(ServiceState::Stopped);
        QVERIFY(!f.runFlow(RunKind::Upgrade));
        QCOMPARE(f.boxes.count(), 1);
        QVERIFY2(f.boxes.lastText().startsWith(QLatin1String("Run-time error '")),
                 qPrintable(f.boxes.lastText()));
        QVERIFY(f.boxes.lastText().contains(
            QLatin1String("The database upgrade to version 3.00 failed")));
        // The error box ends the log; together with the missing install text this shows that the
        // run does not go on to registration.
        QCOMPARE(f.log.last().left(4), QStringLiteral("box "));
        QVERIFY(!f.log.contains(Install));
        QCOMPARE(db::Connection(f.state.gDbConnect)
                     .firstRow(QStringLiteral("Settings_General"))
                     .text("Version"),
                 QStringLiteral("2.11"));
        // Only the database goes back to 2.11. The program files were copied before it and remain
        // the new ones.
        QCOMPARE(readFile(f.file(QStringLiteral("Tavrel"))), QByteArray("new console"));
    }
};

// No GUI application is needed, since the fixture records the message boxes for the tests to read.
QTEST_GUILESS_MAIN(tst_upg_flows)
#include "tst_upg_flows.moc"
