// The console's start-up on a temporary program folder: the settings it reads, the order of the
// getting-started dialog and the first status request, SNMPc's folder, the failure box on a NULL
// column or a missing database, the rights warning and the one-console lock.
#include "console/service/servicelink.h"
#include "console/shell/consolestartup.h"
#include "console/shell/mainwindow.h"

#include "platform/snmp/codec.h"
#include "support/consolefixture.h"
#include "support/testenv.h"
#include "testpanes.h"

#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

// Each test builds its own Startup, so a setting changed in one never reaches another. The
// declaration order matters: members are destroyed in reverse, so the start-up object goes before
// the window it refers to, and the window before the log that the recording panes write to and the
// fixture whose context it was given.
struct Startup {
    ConsoleFixture f;
    PaneLog log;
    // A real UDP socket in the place of the service. It never replies, so a test sees the
    // console's requests but no answer to them.
    QUdpSocket agent;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<ConsoleStartup> s;
    QStringList prompts;
    // What the replaced folder prompt returns; it holds no value until a test sets one.
    std::optional<QString> promptAnswer;
    QStringList startupMessages; // panel 1 while the getting-started dialog is up

    Startup()
    {
        registerRecordingPanes(f.panes, log);
        // Port 0 lets the system choose a free port, so the bind has to come before localPort() is
        // read for the settings row below.
        agent.bind(QHostAddress::LocalHost, 0);
        f.db().updateFirstRow("Settings_SNMP_Agent",
                              {{"UdpPort", agent.localPort()}, {"GetComm", "gx"}});
        // With both switches off a plain run neither asks for SNMPc's folder nor shows the
        // getting-started dialog. Tests that want either turn it on again before they call run().
        f.db().updateFirstRow("Settings_General",
                              {{"SnmpcMapDbSync", false}, {"StartupMessage", false}});
        // What start-up sets must come from it, not from the fixture.
        f.state = ConsoleState();
        w = std::make_unique<MainWindow>(f.context);
        connectServiceLink(*w, f.context);
        w->exitProgram = [] {};
        s = std::make_unique<ConsoleStartup>(f.context, *w);
        // Default rights raise no warning, which keeps the message box counts independent of the
        // user who runs the tests.
        s->rightsOf = [](const QString &) { return Rights{}; };
        s->promptSnmpcPath = [this]() {
            prompts << "prompt";
            return promptAnswer;
        };
        // Recording panel 1 at the moment of the call proves the order: an empty entry means the
        // dialog came up before the contact text was set.
        s->showStartupMessage = [this] { startupMessages << w->panelText(1); };
    }
    ConsoleStartup::Result run() { return s->run(f.home.path()); }
    // Returns as soon as a datagram is there, and false once the time is up. Tests that expect
    // silence pass 200, because they always wait the full time.
    bool datagramArrives(int ms = 2000) { return agent.waitForReadyRead(ms); }
};

} // namespace

// The tests go through ConsoleStartup::run() and then look at the state, the database, the message
// boxes and the socket; the last two call the rights functions directly.
class TestConsoleStartup : public QObject {
    Q_OBJECT
private slots:
    // Follows one undisturbed start from the settings rows to the datagram on the wire, where the
    // community and request id must match what the state holds.
    void startsUp()
    {
        Startup t;
        QCOMPARE(t.run(), ConsoleStartup::Result::Started);
        ConsoleState &st = t.f.state;
        QCOMPARE(st.gAppPath, t.f.home.path());
        // The temporary folder may be reached through a symbolic link, while the current directory
        // is reported resolved, so the expected path is made canonical first.
        QCOMPARE(QDir::currentPath(), QDir(t.f.home.path()).canonicalPath());
        QCOMPARE(st.gDbConnect, t.f.home.filePath("Tavrel.mdb"));
        QCOMPARE(st.gMibDbConnect, t.f.home.filePath("TavrelMib.mdb"));
        QCOMPARE(st.gDateFormat, QString("YYYY-MM-DD"));
        QCOMPARE(st.gVersion, QString("3.10"));
        QCOMPARE(st.gDebugMode, false);
        QCOMPARE(st.gSnmpcDir, QString());
        QCOMPARE(st.gGetComm, QString("gx"));
        QCOMPARE(st.gSetComm, t.f.db().firstRow("Settings_SNMP_Agent").text("SetComm"));
        QCOMPARE(t.w->panelText(1), QString("Establish contact with Tavrel Service..."));
        // One request is out and nothing has answered it, hence 1 for both; the decoded message
        // below must carry the same id.
        QCOMPARE(st.gRequestId, 1);
        QCOMPARE(st.gUnanswered, 1);
        QVERIFY(t.w->timer1()->isActive());
        QCOMPARE(t.w->timer1()->interval(), 5000);
        QCOMPARE(st.gPaneForm, QString("frmPollSingle"));
        // The whole log is compared, so a second load or a stray commit during start-up would fail
        // here too.
        QCOMPARE(t.log.take(), QStringList({"load frmPollSingle"}));
        QVERIFY(t.startupMessages.isEmpty());
        QCOMPARE(t.f.messageBoxes.count(), 0);
        QVERIFY(t.datagramArrives());
        // The buffer takes the size of the waiting datagram, since readDatagram drops whatever
        // does not fit.
        QByteArray data(int(t.agent.pendingDatagramSize()), '\0');
        t.agent.readDatagram(data.data(), data.size());
        snmp::Message m;
        QVERIFY(snmp::decodeMessage(data, m));
        QCOMPARE(m.community, QString("gx"));
        QCOMPARE(m.requestId, 1);
    }

    void gettingStartedDialog_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        // A NULL here counts as False and start-up goes on, unlike the columns in failureOnNull,
        // where a NULL ends it.
        QTest::newRow("NULL") << QVariant() << false;
        QTest::newRow("False") << QVariant(false) << false;
        QTest::newRow("True") << QVariant(true) << true;
    }
    // For the True row the expected list holds one empty string, meaning shown once with panel 1
    // still blank; the other rows expect no entry at all.
    void gettingStartedDialog()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        Startup t;
        t.f.db().updateFirstRow("Settings_General", {{"StartupMessage", stored}});
        QCOMPARE(t.run(), ConsoleStartup::Result::Started);
        // Shown before the status bar says it is contacting the service.
        QCOMPARE(t.startupMessages, shown ? QStringList{QString()} : QStringList());
    }

    void snmpcFolder_data()
    {
        // clang-format off
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<QString>("answer"); // "<close>": closed by its close box
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("stored");
        // The temporary folder's path is known only at run time, so $S stands for it until
        // snmpcFolder replaces it.
        QTest::newRow("stored folder holds snmpc.ini") << true << "" << 0 << "$S";
        QTest::newRow("no snmpc.ini: the answer is stored")
            << false << "/opt/snmpc" << 1 << "/opt/snmpc";
        // An empty answer is still a value in the optional, so it overwrites the stored folder
        // with the empty text.
        QTest::newRow("no snmpc.ini: Cancel stores the empty text") << false << "" << 1 << "";
        // clang-format on
    }
    void snmpcFolder()
    {
        QFETCH(bool, withIni);
        QFETCH(QString, answer);
        Startup t;
        const QString snmpc = t.f.home.filePath("snmpc");
        QDir().mkpath(snmpc);
        // The file is created but left empty: its presence alone must be enough to avoid the
        // prompt.
        if (withIni) {
            QFile ini(snmpc + "/snmpc.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        // WINDIR points to a folder that is never created while run() works, so the machine's own
        // value cannot influence the result. It is put back straight afterwards.
        const QByteArray windir = qgetenv("WINDIR");
        qputenv("WINDIR", t.f.home.filePath("no-windows").toUtf8());
        t.f.db().updateFirstRow("Settings_General",
                                {{"SnmpcMapDbSync", true}, {"SnmpcDir", snmpc}});
        t.promptAnswer = answer;
        QCOMPARE(t.run(), ConsoleStartup::Result::Started);
        qputenv("WINDIR", windir);
        QTEST(int(t.prompts.size()), "prompts");
        QFETCH(QString, stored);
        stored.replace("$S", snmpc);
        QCOMPARE(t.f.state.gSnmpcDir, stored);
        QCOMPARE(t.f.db().firstRow("Settings_General").text("SnmpcDir"), stored);
    }

    void failureOnNull_data()
    {
        // clang-format off
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("sync");
        for (const char *c : {"DateFormat", "Version", "DebugMode", "SnmpcMapDbSync"})
            QTest::newRow(c) << "Settings_General" << c << false;
        // SnmpcDir is tested with the synchronisation on, so this row sets the sync flag that
        // failureOnNull writes before it clears the column.
        QTest::newRow("SnmpcDir with sync") << "Settings_General" << "SnmpcDir" << true;
        for (const char *c : {"IpAddress", "UdpPort", "GetComm", "SetComm"})
            QTest::newRow(c) << "Settings_SNMP_Agent" << c << false;
        // clang-format on
    }
    void failureOnNull()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, sync);
        Startup t;
        if (sync)
            t.f.db().updateFirstRow("Settings_General", {{"SnmpcMapDbSync", true}});
        t.f.db().updateFirstRow(table, {{column, QVariant()}});
        QCOMPARE(t.run(), ConsoleStartup::Result::Failed);
        QCOMPARE(t.f.messageBoxes.count(), 1);
        const QStringList lines = t.f.messageBoxes.lastText().split('\n');
        QCOMPARE(lines.value(0), QString("Error when accessing the Database."));
        QCOMPARE(lines.value(2), t.f.home.filePath("Tavrel.mdb"));
        QVERIFY2(lines.value(3).contains("Null"), qPrintable(lines.value(3)));
        QCOMPARE(t.f.messageBoxes.last().icon, widgets::MsgIcon::Information);
        QCOMPARE(t.f.messageBoxes.last().title, QString("Tavrel"));
        // A failed start must leave no trace of contact: no running timer, no request id used and
        // nothing sent.
        QVERIFY(!t.w->timer1()->isActive());
        QCOMPARE(t.f.state.gRequestId, 0);
        QVERIFY(!t.datagramArrives(200));
    }

    void failureWithoutDatabase()
    {
        Startup t;
        QVERIFY(QFile::remove(t.f.home.filePath("Tavrel.mdb")));
        QCOMPARE(t.run(), ConsoleStartup::Result::Failed);
        QVERIFY(t.f.messageBoxes.lastText().startsWith("Error when accessing the Database.\n\n"));
    }

    // The lock is held by a second object in the same process, which is enough to make run() see
    // another console.
    void secondInstance()
    {
        Startup t;
        SingleInstance first;
        QCOMPARE(first.acquire(t.f.home.path(), "Tavrel"), SingleInstance::Result::Acquired);
        // The database is not writable but the service is controllable. The warning therefore
        // comes as the first box and the lock message as the second, which shows that missing
        // rights warn without ending the start.
        t.s->rightsOf = [](const QString &) { return Rights{false, true}; };
        QCOMPARE(t.run(), ConsoleStartup::Result::AlreadyRunning);
        QCOMPARE(t.f.messageBoxes.count(), 2);
        QVERIFY(t.f.messageBoxes.texts()[0].startsWith(
            "The Tavrel Console should be started with the rights it needs."));
        QCOMPARE(t.f.messageBoxes.shown[0].request.icon, widgets::MsgIcon::Exclamation);
        QCOMPARE(t.f.messageBoxes.texts()[1], QString("Tavrel is already running."));
        QCOMPARE(t.f.messageBoxes.shown[1].request.icon, widgets::MsgIcon::Information);
        // Nothing after the check happened.
        QCOMPARE(t.f.state.gDbConnect, QString());
        QVERIFY(!t.datagramArrives(200));
        // Once the first console has ended, the next one starts.
        first.release();
        // This object has a folder of its own, but run() is given the first one's, whose lock has
        // just been released.
        Startup again;
        QCOMPARE(again.s->run(t.f.home.path()), ConsoleStartup::Result::Started);
    }

    void lockLeftByACrashedConsole()
    {
        Startup t;
        // The lock file of a console that was killed: a file nobody holds a lock on.
        QFile stale(t.f.home.filePath("Tavrel.lock"));
        // Neither the file's existence nor the number in it may count as a running console.
        // isHeld() below confirms that the lock was really taken over.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("4242\n");
        stale.close();
        QCOMPARE(t.run(), ConsoleStartup::Result::Started);
        QVERIFY(t.s->instance().isHeld());
        QCOMPARE(t.f.messageBoxes.count(), 0);
    }

    void rightsWarning_data()
    {
        // clang-format off
        QTest::addColumn<bool>("db");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("all there") << true << true << QStringList{};
        QTest::newRow("database") << false << true
                                  << QStringList{"This user cannot write the database \"/x/Tavrel.mdb\"."};
        QTest::newRow("service") << true << false
                                 << QStringList{"This user cannot control the Tavrel Service."};
        QTest::newRow("both") << false << false
                              << QStringList{"This user cannot write the database \"/x/Tavrel.mdb\".",
                                             "This user cannot control the Tavrel Service."};
        // clang-format on
    }
    void rightsWarning()
    {
        QFETCH(bool, db);
        QFETCH(bool, service);
        QFETCH(QStringList, parts);
        // Only the text is built here, so the path need not exist.
        const QString text = rightsWarningText(Rights{db, service}, "/x/Tavrel.mdb");
        if (parts.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        // The expected text is heading, blank line, one line for each missing right with the
        // database first, blank line, then the advice. With both rights missing, two lines stand
        // in the middle.
        QString expected = "The Tavrel Console should be started with the rights it needs.\r\n\r\n";
        for (const QString &p : parts)
            expected += p + "\r\n";
        expected += "\r\nStart the console as a user who may write the program folder and control "
                    "the service (root, or a member of the group that owns them).";
        QCOMPARE(text, expected);
    }

    void rightsOfThisUser()
    {
        // The tests run with the local service manager; its registry folder decides.
        QTemporaryDir dir;
        // The folder is new and empty: neither a database nor the registry folder exists in it,
        // yet both rights are expected to be there.
        const QByteArray before = qgetenv("TAVREL_SERVICE_REGISTRY");
        qputenv("TAVREL_SERVICE_REGISTRY", dir.filePath("registry/services").toUtf8());
        const Rights r = checkRights(dir.path());
        qputenv("TAVREL_SERVICE_REGISTRY", before);
        QVERIFY(r.databaseWritable);
        QVERIFY(r.serviceControllable);
    }
};

// QTEST_MAIN also creates the application object the widgets need. The include after it brings in
// the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestConsoleStartup)
#include "tst_consolestartup_gui.moc"
