// The general settings reach the running TavrelSrv: leaving the pane commits the row and sends
// the settings-changed command, and the service, re-reading its settings, takes the changed
// debug mode on (its timer writes its debug trace from then on).
#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"
#include "console/service/servicelink.h"
#include "console/settings/settingseditors.h"

#include "support/consolefixture.h"
#include "support/serviceprogram.h"

#include <QCheckBox>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

class TestSettingsEditorsService : public QObject {
    Q_OBJECT
private slots:
    void debugModeTakesEffectInTheRunningService()
    {
        test::ServiceProgram srv;
        const quint16 agentPort = test::freeUdpPort();
        srv.db().updateFirstRow("Settings_SNMP_Agent", {{"UdpPort", agentPort}});
        srv.db().updateFirstRow("Settings_General",
                                {{"SnmpcMapDbSync", false}, {"DebugMode", false}});
        // The service acts on commands from its first timer tick on, not 30 s after its start.
        srv.setEnv("TAVREL_TEST_START_DELAY_MS", "0");
        QVERIFY(srv.start());
        // Its first poll-list build (which reads the settings too) is done.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(srv.path("PollList.txt")), 20000);
        const QString trace = srv.path("Debug/Timer1-Snmp.txt");

        // The console on the service's program folder.
        test::ConsoleFixture f;
        f.state.gAppPath = srv.home();
        f.state.gDbConnect = srv.path("Tavrel.mdb");
        const db::Record agent = srv.db().firstRow("Settings_SNMP_Agent");
        f.state.gGetComm = agent.text("GetComm");
        f.state.gSetComm = agent.text("SetComm");
        registerSettingsPanes(f.panes);
        MainWindow w(f.context);
        ServiceLink &link = connectServiceLink(w, f.context);
        w.exitProgram = [] {};
        w.buildPanes();
        w.show();
        w.startPaneDispatch();
        QVERIFY(link.open("0.0.0.0", agentPort));
        w.setPanelText(1, "Establish contact with Tavrel Service...");

        NavBar *bar = w.outLookBar();
        bar->chooseGroup(3); // "Settings"
        bar->chooseItem("Settings_General");
        QCOMPARE(f.state.gPaneForm, QString("frmSettingsGeneral"));
        auto *debug = f.control<QCheckBox>("frmSettingsGeneral", "chkDebugMode");
        QVERIFY(debug && !debug->isChecked());
        debug->click();
        QVERIFY(f.state.gDebugMode);
        QVERIFY(!QFile::exists(trace));

        // Leaving the pane commits the row and tells the service.
        bar->chooseItem("Settings_SNMP_Agent");
        QCOMPARE(f.state.gPaneForm, QString("frmSettingsSnmpAgent"));
        QCOMPARE(f.messageBoxes.count(), 0);
        QCOMPARE(srv.db().firstRow("Settings_General").toBool("DebugMode"), true);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(trace), 15000);
        QVERIFY(srv.isRunning());
    }
};

QTEST_MAIN(TestSettingsEditorsService)
#include "tst_settingseditors_service_interop.moc"
