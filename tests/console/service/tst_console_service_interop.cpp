// The console's link against the real TavrelSrv started by the test: the status panels after
// its start, the broken link after it stops (three unanswered ticks), Clear Error Info resetting
// the service's error count, Restart Polling leading to a rebuilt "PollList.txt", and a forged
// answer from another port that the link does not believe.
#include "console/shell/mainwindow.h"
#include "console/service/servicelink.h"

#include "platform/snmp/codec.h"
#include "support/consolefixture.h"
#include "support/serviceprogram.h"
#include "support/testrows.h"
#include "console/shell/testpanes.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

// Both OIDs end in .0, the instance of a scalar, because the net-snmp tools get and set instances.
// The error test writes to the first and reads the second.
const QString CommandOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.2.3.0");
const QString ErrorCountOid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.1.0");
// Compared with the whole text of panel 1, so it has to match what the console writes character
// for character.
const QString ErrorText = QStringLiteral(
    "Error: See the system log (journalctl -t Tavrel) for info.");

// Members are destroyed in reverse order: the window goes before the fixture whose context it was
// built with, and the service program goes last. The port is chosen before the constructor body
// runs, which writes it to the database.
struct Setup {
    ServiceProgram srv;
    quint16 agentPort = test::freeUdpPort();
    QString getComm;
    QString setComm;
    ConsoleFixture f;
    PaneLog log;
    std::unique_ptr<MainWindow> w;
    ServiceLink *link = nullptr;

    // Prepares the database and the window but neither opens the link nor starts the service; each
    // test does that itself, after its own changes. The port must be stored before the service
    // starts. Both communities are read back from the same row the service is configured with, so
    // the two sides agree.
    Setup()
    {
        srv.db().updateFirstRow("Settings_SNMP_Agent", {{"UdpPort", agentPort}});
        srv.db().updateFirstRow("Settings_General", {{"SnmpcMapDbSync", false}});
        const db::Record agent = srv.db().firstRow("Settings_SNMP_Agent");
        getComm = agent.text("GetComm");
        setComm = agent.text("SetComm");
        f.state.gGetComm = getComm;
        f.state.gSetComm = setComm;
        registerRecordingPanes(f.panes, log);
        w = std::make_unique<MainWindow>(f.context);
        link = &connectServiceLink(*w, f.context);
        w->exitProgram = [] {};
        w->buildPanes();
        w->startPaneDispatch();
        // A starting text that differs from the ones awaited later, so a wait for "is running."
        // cannot succeed before the panel has really been written.
        w->setPanelText(1, "Establish contact with Tavrel Service...");
    }
    bool openLink() { return link->open("0.0.0.0", agentPort); }

    // One second and no retries: an unanswered request ends quickly, and a set is sent only once.
    // The caller's arguments follow the agent's address, where the tools expect OIDs, types and
    // values.
    ToolResult snmp(const QString &tool, const QString &community, const QStringList &args)
    {
        return runNetSnmpToolWithEvents(tool,
                                        QStringList{"-v1", "-c", community, "-t", "1", "-r", "0",
                                                    QStringLiteral("127.0.0.1:%1").arg(agentPort)}
                                            + args);
    }
};

// Runs events until `done` (bounded).
template<class F>
bool waitFor(F done, int timeoutMs = 5000)
{
    // The condition is tested before the deadline, so one that already holds returns true at once,
    // even with a timeout of 0. qWait keeps the event loop running between tries, which sockets
    // and timers need. A slow condition can overrun the limit by its own duration.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class TestConsoleServiceInterop : public QObject {
    Q_OBJECT
private slots:
    void statusWhileRunningAndBrokenLinkAfterStop()
    {
        Setup s;
        // Opening succeeds although the service is not started yet; only the ticks find out
        // whether somebody answers.
        QVERIFY(s.openLink());
        QVERIFY(s.srv.start());

        // One link writing into a recording display shows the order of panel 1's texts.
        RecordingDisplay display;
        ServiceLink watcher(s.f.context, display);
        QVERIFY(watcher.open("127.0.0.1", s.agentPort));
        watcher.GetServerInfo();
        QVERIFY(waitFor([&] { return display.panel1Writes.size() >= 2; }));
        QCOMPARE(display.panel1Writes.mid(0, 2),
                 QStringList({"Tavrel Service is Running", "Tavrel Service is running."}));
        QCOMPARE(display.panels[1], QString("Polled SNMP Devices = 0"));
        // Only the prefix is fixed, as the seconds vary: "0 days 00:00:07" passes, "0 days
        // 00:01:00" would not.
        QVERIFY2(display.panels[2].startsWith("0 days 00:00:"), qPrintable(display.panels[2]));

        // The main window's tick.
        s.w->timer1_Timer();
        QVERIFY(waitFor([&] { return s.w->panelText(1) == "Tavrel Service is running."; }));
        QCOMPARE(s.w->indicator(), StatusDisplay::Indicator::Recv);
        // The three ticks after the stop are counted from here, so no request may still be
        // outstanding.
        QCOMPARE(s.f.state.gUnanswered, 0);

        QCOMPARE(s.srv.stop(), 0);
        s.w->timer1_Timer();
        QTest::qWait(300);
        // One missed answer leaves the text alone and shows only in the indicator: Send after the
        // first tick, ReSend after the second. The third tick replaces the text itself, hence no
        // wait after it.
        QCOMPARE(s.w->panelText(1), QString("Tavrel Service is running."));
        QCOMPARE(s.w->indicator(), StatusDisplay::Indicator::Send);
        s.w->timer1_Timer();
        QTest::qWait(300);
        QCOMPARE(s.w->panelText(1), QString("Tavrel Service is running."));
        QCOMPARE(s.w->indicator(), StatusDisplay::Indicator::ReSend);
        s.w->timer1_Timer();
        QCOMPARE(s.w->panelText(1), QString(LinkFailedText));
        // Commands are refused now.
        s.w->mnuFileRestartPoll_Click();
        QCOMPARE(s.f.messageBoxes.lastText(),
                 QString("Communication with Tavrel Service is broken."));
    }

    void clearErrorInfoResetsTheErrorCount()
    {
        Setup s;
        QVERIFY(s.openLink());
        QVERIFY(s.srv.start());
        // A command that is no number counts as an error of the service.
        s.snmp("snmpset", s.setComm, {CommandOid, "s", "two"});
        s.w->timer1_Timer();
        QVERIFY(waitFor([&] { return s.w->panelText(1) == ErrorText; }));
        // ReSend also goes with an answer that reports errors, not just with a missing one.
        QCOMPARE(s.w->indicator(), StatusDisplay::Indicator::ReSend);

        s.w->mnuFileClearError_Click();
        QCOMPARE(s.f.messageBoxes.count(), 0);
        // Asks the agent directly, past the console, and waits for zero before the next tick. A
        // tick sent earlier could still fetch the old count and leave the error text standing.
        // "INTEGER: 10" does not match.
        QVERIFY(waitFor([&] {
            return s.snmp("snmpget", s.getComm, {ErrorCountOid}).out.contains("INTEGER: 0");
        }));
        s.w->timer1_Timer();
        QVERIFY(waitFor([&] { return s.w->panelText(1) == "Tavrel Service is running."; }));
        QCOMPARE(s.w->indicator(), StatusDisplay::Indicator::Recv);
    }

    void restartPollingRebuildsThePollList()
    {
        Setup s;
        // A process receives its environment when it starts, so this has to precede start().
        s.srv.setEnv("TAVREL_TEST_START_DELAY_MS", "0");
        // The service's own agent is the one node; one test polls its up-time.
        QFile nodes(s.srv.path("Kelvo.txt"));
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write(QStringLiteral("self;127.0.0.1.%1;self.bmp;%2;public;2;1\r\n")
                        .arg(s.agentPort)
                        .arg(s.getComm)
                        .toUtf8());
        // Closing flushes the buffered line to disk before the service is started.
        nodes.close();
        // Up-time is never negative, so ">= 0" holds for whatever value is read.
        s.srv.db().insertRow("Poll_Single", test::newTestRow("Poll_Single", "Up",
                                                             {{"Enabled", true},
                                                              {"Icon", "self.bmp"},
                                                              {"Interval", 60},
                                                              {"ObjName1", "sysUpTime"},
                                                              {"Oid1", "1.3.6.1.2.1.1.3"},
                                                              {"Syntax1", 1},
                                                              {"OkExp1", ">="},
                                                              {"OkVal1", "0"}}));
        QVERIFY(s.openLink());
        QVERIFY(s.srv.start());
        const QString pollList = s.srv.path("PollList.txt");
        // The result is kept rather than verified at once, so that the service's events can be
        // collected for the failure message.
        const bool built = waitFor([&] { return QFile::exists(pollList); }, 20000);
        QStringList events;
        for (const EventLogEntry &e : s.srv.events())
            events << QString::number(e.id) + " " + e.text;
        QVERIFY2(built, qPrintable(events.join("\n")));
        // With the first list gone, the file's return shows that it was built again.
        QVERIFY(QFile::remove(pollList));
        s.w->timer1_Timer();
        QVERIFY(waitFor([&] { return s.w->panelText(1) == "Tavrel Service is running."; }));

        // File > Restart Polling..., Hard Reset, OK.
        QTimer::singleShot(0, s.w.get(), [] {
            // Runs inside the dialog's own event loop, while the menu call below is blocked. A
            // failed check leaves only this lambda.
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->objectName(), QString("frmRestartPoll"));
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        s.w->mnuFileRestartPoll_Click();
        QCOMPARE(s.f.messageBoxes.texts(),
                 QStringList({"Polling will be restarted within 1 minute."}));
        QVERIFY(waitFor([&] { return QFile::exists(pollList); }, 40000));
        QFile f(pollList);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The tab-separated name and kind show that the new list holds the inserted test and is
        // not merely present.
        QVERIFY(QString::fromUtf8(f.readAll()).contains("\tUp\tSingle"));
    }

    void restartPollingRefusedWithAWrongSetCommunity()
    {
        Setup s;
        // Only the set community is wrong. Ticks use the get community and are still answered, so
        // the link counts as working and the command is really sent.
        s.f.state.gSetComm = "not-the-set-community";
        QVERIFY(s.openLink());
        QVERIFY(s.srv.start());
        s.w->timer1_Timer();
        QVERIFY(waitFor([&] { return s.w->panelText(1) == "Tavrel Service is running."; }));
        QTimer::singleShot(0, s.w.get(), [] {
            qobject_cast<QDialog *>(QApplication::activeModalWidget())
                ->findChild<QPushButton *>("cmdOK")
                ->click();
        });
        s.w->mnuFileRestartPoll_Click();
        // The agent drops a request with another community: no answer, no confirmation.
        QCOMPARE(s.f.messageBoxes.texts(),
                 QStringList({"The Tavrel Service did not answer the command."}));
    }

    void forgedAnswerFromAnotherPort()
    {
        Setup s;
        QVERIFY(s.srv.start());
        RecordingDisplay display;
        ServiceLink link(s.f.context, display);
        QVERIFY(link.open("127.0.0.1", s.agentPort));
        // The forgery waits in the link's socket before the request goes out, with the id the
        // request will carry.
        snmp::Message forged;
        // Version, community and request id all fit the coming request: with gRequestId at 7, both
        // carry 8. Only the sending port differs. No other request may go out in between, or the
        // ids would no longer meet.
        forged.kind = snmp::Kind::V1Response;
        forged.community = s.getComm;
        forged.requestId = s.f.state.gRequestId + 1;
        forged.addVariable("1.3.6.1.2.1.1.3.0", snmp::Type::TimeTicks, "100");
        forged.addVariable("1.3.6.1.4.1.87311.1.12.1.1.2.0", snmp::Type::OctetString, "forged");
        QUdpSocket attacker;
        QVERIFY(attacker.bind(QHostAddress::LocalHost, 0));
        attacker.writeDatagram(snmp::encodeMessage(forged), QHostAddress::LocalHost,
                               link.snmpManager().localPort());
        QTest::qWait(50);
        link.GetServerInfo();
        // The genuine answer must still get through after the foreign one. The recorded writes
        // then show that "forged" was not displayed even briefly.
        QVERIFY(waitFor([&] { return display.panels[0] == "Tavrel Service is running."; }));
        QVERIFY(!display.panel1Writes.contains("forged"));
    }
};

QTEST_MAIN(TestConsoleServiceInterop)
#include "tst_console_service_interop.moc"
