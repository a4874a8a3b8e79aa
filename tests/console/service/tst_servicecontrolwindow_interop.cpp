// The service control window with the real TavrelSrv as the service "Tavrel" under the local
// service manager, on a real clock: install, start (its agent answers snmpget), stop (the
// process is gone), uninstall; and a start whose service ends at once, with its reason.
#include "console/service/servicecontrolwindow.h"

#include "common/servicecontrol.h"
#include "platform/service/localservicemanager.h"
#include "platform/service/servicetestutil.h"
#include "support/consolefixture.h"
#include "support/serviceprogram.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

class TestServiceControlWindowInterop : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ServiceProgram> srv;
    std::unique_ptr<LocalServiceManager> manager;
    std::unique_ptr<ServiceControl> control;
    std::unique_ptr<test::ConsoleFixture> f;
    SystemClock clock;
    std::unique_ptr<ConsoleContext> context;
    std::unique_ptr<ServiceControlWindow> w;
    quint16 agentPort = 0;

    QString info() const { return w->findChild<QLabel *>(QStringLiteral("lblInfo"))->text(); }
    QPushButton *button(const char *name) const
    {
        return w->findChild<QPushButton *>(QLatin1String(name));
    }
    // Presses a button and waits for the window to be done with it.
    void press(const char *name)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        QVERIFY(!w->isBusy());
    }
    test::ToolResult getUpTime() const
    {
        return test::runNetSnmpTool(QStringLiteral("snmpget"),
                                    {QStringLiteral("-v1"), QStringLiteral("-c"),
                                     QStringLiteral("public"), QStringLiteral("-r"),
                                     QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("2"),
                                     QStringLiteral("-On"),
                                     QStringLiteral("127.0.0.1:%1").arg(agentPort),
                                     QStringLiteral("1.3.6.1.2.1.1.3.0")});
    }

private slots:
    void init()
    {
        srv = std::make_unique<test::ServiceProgram>();
        agentPort = test::freeUdpPort();
        srv->db().updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                 {{QStringLiteral("UdpPort"), agentPort},
                                  {QStringLiteral("GetComm"), QStringLiteral("public")}});
        // The local manager starts the service with this process's environment.
        const QProcessEnvironment env = srv->environment();
        for (const char *key : {"TAVREL_HOME", "TAVREL_EVENTLOG_FILE", "WINDIR"})
            qputenv(key, env.value(QLatin1String(key)).toUtf8());
        LocalServiceManager::Options o;
        o.registryDir = srv->path(QStringLiteral("registry"));
        manager = std::make_unique<LocalServiceManager>(o);
        control = std::make_unique<ServiceControl>(*manager,
                                                   test::programPath(QStringLiteral("TavrelSrv")));
        f = std::make_unique<test::ConsoleFixture>();
        context = std::make_unique<ConsoleContext>(ConsoleContext{f->state, f->editState,
                                                                  f->messageBoxes, f->fileDialogs,
                                                                  f->shellOpener, clock, f->panes});
        w = std::make_unique<ServiceControlWindow>(*context, *control);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_COMPARE_WITH_TIMEOUT(info(), QString("The service is not installed."), 10000);
        QVERIFY(!w->isBusy());
    }
    void cleanup()
    {
        if (control)
            control->ServiceDelete();
        w.reset();
        context.reset();
        f.reset();
        control.reset();
        manager.reset();
        srv.reset();
    }

    void installStartStopUninstall()
    {
        press("cmdInstall");
        QCOMPARE(info(), QString("Service installed successfully."));
        QCOMPARE(control->ServiceConfigCheck(), 0);

        press("cmdStart");
        QCOMPARE(info(), QString("Service started successfully."));
        QCOMPARE(button("cmdStart")->text(), QString("Stop Service"));
        QVERIFY(!button("cmdInstall")->isEnabled());
        const qint64 pid = manager->runningPid(QStringLiteral("Tavrel"));
        QVERIFY(pid > 0);
        QVERIFY(srv->waitForEvent(101)); // the program's own start event
        const test::ToolResult answer = getUpTime();
        QVERIFY2(answer.exitCode == 0 && answer.out.contains(QLatin1String("Timeticks")),
                 qPrintable(answer.out + answer.err));

        press("cmdStart");
        QCOMPARE(info(), QString("The service is stopped."));
        QVERIFY(test::processGone(pid));
        QVERIFY(srv->waitForEvent(102)); // it ended through the stop request
        QCOMPARE(button("cmdStart")->text(), QString("Start Service"));
        QVERIFY(button("cmdInstall")->isEnabled());

        press("cmdInstall");
        QCOMPARE(info(), QString("The service is uninstalled."));
        QCOMPARE(control->ServiceConfigCheck(), ServiceError::DoesNotExist);
        QCOMPARE(button("cmdInstall")->text(), QString("Install Service"));
        QVERIFY(!button("cmdStart")->isEnabled());
    }

    // A second TavrelSrv on the same program folder ends at once ("already running"): the
    // window says the service could not be started, and why, as the service manager's log has it.
    void startOfAServiceThatEndsAtOnce()
    {
        QVERIFY(srv->start());
        press("cmdInstall");
        QCOMPARE(info(), QString("Service installed successfully."));
        press("cmdStart");
        QCOMPARE(info(), QString("The service could not be started.\n"
                                 "The Tavrel Service is already running."));
        QCOMPARE(button("cmdStart")->text(), QString("Start Service"));
        QVERIFY(button("cmdStart")->isEnabled());
        QCOMPARE(button("cmdInstall")->text(), QString("Uninstall Service"));
        QVERIFY(button("cmdInstall")->isEnabled());
        QCOMPARE(control->ServiceStatus(), 1);
        QVERIFY(srv->isRunning()); // the first one goes on
    }
};

QTEST_MAIN(TestServiceControlWindowInterop)
#include "tst_servicecontrolwindow_interop.moc"
