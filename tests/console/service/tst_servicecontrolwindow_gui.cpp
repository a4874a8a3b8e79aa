// The service control window over a scripted service manager (every answer, the progress
// steps, the button left with the focus, the watch after a start or a stop on a manual clock)
// and over the systemd back-end with a recording systemctl (the unit written for a program path
// with blanks).
#include "console/service/servicecontrolwindow.h"

#include "common/servicecontrol.h"
#include "platform/service/systemdservicemanager.h"
#include "support/consolefixture.h"
#include "support/fakeservicemanager.h"
#include "support/systemctlstub.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::ConsoleFixture;
using tavrel::test::FakeServiceManager;

namespace {

// Drives the service control window as a user would and compares its label, button captions,
// progress steps and focus with what the service manager was set to answer. A test sets the fake
// manager's state, then calls makeWindow(), openWindow() and, for an action, press(), in that
// order, because the last two work on the window the first one builds. The progress list is
// emptied at each opening and press, so it holds the steps of one operation. Time spent in the
// window is read from the fixture's clock, not from real time. The last test puts the systemd
// back-end in place of the fake.
enum class Press { None, Install, Start };

// What the window shows: the info line, and each button's caption and whether it is enabled
// ("+" enabled, "-" disabled), e.g. "+Uninstall Service".
struct Shown {
    QString info;
    QString install;
    QString start;
};

} // namespace

// Gives Press a meta type, which QTest::addColumn and QFETCH need for the "button" column of
// actions_data(). The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Press)

class TestServiceControlWindow : public QObject {
    Q_OBJECT
private:
    // Each object is built from ones above it: the control from the manager, the window from the
    // control and the fixture's context. They must therefore go in the reverse order, as cleanup()
    // does.
    std::unique_ptr<ConsoleFixture> f;
    std::unique_ptr<FakeServiceManager> manager;
    std::unique_ptr<ServiceControl> control;
    std::unique_ptr<ServiceControlWindow> w;
    // Every value the bar signals, in order. QProgressBar does not signal a value it already
    // holds, so a step set twice in a row appears once.
    QList<int> progress;

    template<class T>
    T *child(const char *name)
    {
        // The object names are fixed points between the window and this test: findChild gives null
        // for an unknown name or a wrong type, and the callers use the result at once.
        return w->findChild<T *>(QLatin1String(name));
    }
    static QString button(const QPushButton *b)
    {
        // The caption is taken as it is, with any "&" for a shortcut key, so an expected "+Install
        // Service" also demands that the refreshed caption has none.
        return (b->isEnabled() ? QStringLiteral("+") : QStringLiteral("-")) + b->text();
    }
    Shown shown()
    {
        return {child<QLabel>("lblInfo")->text(), button(child<QPushButton>("cmdInstall")),
                button(child<QPushButton>("cmdStart"))};
    }
    // Takes any ServiceManager, so that the same window can run over the fake or over systemd. The
    // bar is connected before the window is shown, otherwise the first steps of the opening would
    // be lost.
    void makeWindow(ServiceManager &m,
                    const QString &program = QStringLiteral("/opt/tavrel/TavrelSrv"))
    {
        control = std::make_unique<ServiceControl>(m, program);
        w = std::make_unique<ServiceControlWindow>(f->context, *control);
        connect(child<QProgressBar>("pgbInfo"), &QProgressBar::valueChanged, this,
                [this](int v) { progress << v; });
    }
    // Opens the window as File > Service Control does; the refresh runs once it is shown.
    void openWindow()
    {
        progress.clear();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Both conditions are needed. A window that is not busy may not have begun its refresh
        // yet, and one that has reached step 6, the last, may still be finishing.
        QTRY_VERIFY(progress.contains(6) && !w->isBusy());
    }
    void press(Press p)
    {
        // Dropping the steps of the opening leaves only those of the action. The action runs
        // inside the click, so the tests read its outcome directly after press() without waiting.
        progress.clear();
        if (p == Press::Install)
            QTest::mouseClick(child<QPushButton>("cmdInstall"), Qt::LeftButton);
        else if (p == Press::Start)
            QTest::mouseClick(child<QPushButton>("cmdStart"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row, so a failure or state scripted
        // for one row cannot reach the next.
        f = std::make_unique<ConsoleFixture>();
        manager = std::make_unique<FakeServiceManager>();
        progress.clear();
    }
    void cleanup()
    {
        // The window goes first, while the control, manager and context it was given still exist.
        w.reset();
        control.reset();
        manager.reset();
        f.reset();
    }

    void opening_data()
    {
        QTest::addColumn<bool>("installed");
        // Cast to ServiceState in opening(); as the rows use it, 1 is stopped, 2 starting, 3
        // stopping and 4 running.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("configError");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("install");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("focus"); // the button left with the focus

        // Steps 4 and 5 come only when the service counts as installed; otherwise the bar goes
        // from 3 straight to 6.
        const QList<int> notInstalled{1, 2, 3, 6};
        const QList<int> installed{1, 2, 3, 4, 5, 6};
        QTest::newRow("not installed") << false << 1 << 0 << "The service is not installed."
                                       << "+Install Service"
                                       << "-Start Service" << notInstalled << "cmdInstall";
        // Any failure of the check counts as not installed, a refused access too.
        QTest::newRow("check refused") << true << 1 << 5 << "The service is not installed."
                                       << "+Install Service"
                                       << "-Start Service" << notInstalled << "cmdInstall";
        QTest::newRow("stopped") << true << 1 << 0 << "The service is stopped."
                                 << "+Uninstall Service"
                                 << "+Start Service" << installed << "cmdStart";
        QTest::newRow("running") << true << 4 << 0 << "The service is started."
                                 << "-Uninstall Service"
                                 << "+Stop Service" << installed << "cmdStart";
        // In a pending state neither action is offered, so the focus falls to Done. The start
        // button reads "Start Service" in both pending states, also while the service is stopping.
        QTest::newRow("starting") << true << 2 << 0 << "The service is installed. Status unknown."
                                  << "-Uninstall Service"
                                  << "-Start Service" << installed << "cmdDone";
        QTest::newRow("stopping") << true << 3 << 0 << "The service is installed. Status unknown."
                                  << "-Uninstall Service"
                                  << "-Start Service" << installed << "cmdDone";
    }
    void opening()
    {
        QFETCH(bool, installed);
        QFETCH(int, state);
        QFETCH(int, configError);
        QFETCH(QString, info);
        QFETCH(QString, install);
        QFETCH(QString, start);
        QFETCH(QList<int>, steps);
        QFETCH(QString, focus);
        manager->installed = installed;
        manager->current = ServiceState(state);
        // 0 means that no failure is scripted and the check gets its normal answer. With 5 the
        // "check refused" row must look like a missing service although installed is true.
        if (configError)
            manager->failNext[QStringLiteral("readConfig")] = {configError};
        makeWindow(*manager);
        QCOMPARE(w->windowTitle(), QString(" Tavrel Service Control"));
        // Until the window is shown it knows nothing of the service, so both actions are disabled.
        // The caption still has its "&" here, which the refresh replaces with a plain text.
        QVERIFY(!child<QPushButton>("cmdInstall")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdStart")->isEnabled());
        QCOMPARE(child<QPushButton>("cmdInstall")->text(), QString("&Install Service"));
        openWindow();
        const Shown s = shown();
        QCOMPARE(s.info, info);
        QCOMPARE(s.install, install);
        QCOMPARE(s.start, start);
        QCOMPARE(progress, steps);
        QVERIFY(child<QPushButton>("cmdDone")->isEnabled());
        QCOMPARE(w->focusWidget(), child<QPushButton>(qPrintable(focus)));
        // Opening may only read: an install, remove, start or stop would be listed here.
        QVERIFY(manager->actions().isEmpty());
    }

    void actions_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("state");
        QTest::addColumn<Press>("button");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("error");
        // The state the fake service takes after an accepted start: 4 it runs, 1 it has ended
        // again, 2 it stays pending. The stop rows carry 4 as well, because actions() takes a 1 to
        // mean that no minimum watch is due.
        QTest::addColumn<int>("startsAs");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("install");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("focus"); // the button left with the focus

        QTest::newRow("install") << false << 1 << Press::Install << "" << 0 << 4
                                 << "Service installed successfully."
                                 << "+Uninstall Service"
                                 << "+Start Service"
                                 << "cmdStart";
        // The opening finds no service, so the button offers the install, and only then does the
        // manager refuse it with 1073. The caption stays "Install Service", yet the start button
        // is enabled and takes the focus. The two blanks after the bracket belong to the message.
        QTest::newRow("install over an existing one")
            << false << 1 << Press::Install << "install" << 1073 << 4
            << "Error [1073]  when install the service."
            << "+Install Service"
            << "+Start Service"
            << "cmdStart";
        // The install button serves both ways: with an installed, stopped service Press::Install
        // is the uninstall.
        QTest::newRow("uninstall")
            << true << 1 << Press::Install << "" << 0 << 4 << "The service is uninstalled."
            << "+Install Service"
            << "-Start Service"
            << "cmdInstall";
        QTest::newRow("uninstall refused") << true << 1 << Press::Install << "remove" << 5 << 4
                                           << "Error [5]  when uninstall the service."
                                           << "+Uninstall Service"
                                           << "+Start Service"
                                           << "cmdStart";
        QTest::newRow("start") << true << 1 << Press::Start << "" << 0 << 4
                               << "Service started successfully."
                               << "-Uninstall Service"
                               << "+Stop Service"
                               << "cmdStart";
        QTest::newRow("start refused") << true << 1 << Press::Start << "start" << 5 << 4
                                       << "Error [5]  when start the service."
                                       << "+Uninstall Service"
                                       << "+Start Service"
                                       << "cmdStart";
        QTest::newRow("start, service ends at once")
            << true << 1 << Press::Start << "" << 0 << 1 << "The service could not be started."
            << "+Uninstall Service"
            << "+Start Service"
            << "cmdStart";
        // The state stays at 2 for the whole watch, so only the time limit ends it, and the window
        // reports neither success nor failure.
        QTest::newRow("start, service never gets going")
            << true << 1 << Press::Start << "" << 0 << 2
            << "The service is installed. Status unknown."
            << "-Uninstall Service"
            << "-Start Service"
            << "cmdDone";
        // With state 4 the start button reads "Stop Service", so Press::Start is the stop.
        QTest::newRow("stop") << true << 4 << Press::Start << "" << 0 << 4
                              << "The service is stopped."
                              << "+Uninstall Service"
                              << "+Start Service"
                              << "cmdStart";
        QTest::newRow("stop refused")
            << true << 4 << Press::Start << "stop" << 5 << 4 << "Error [5]  when stop the service."
            << "+Uninstall Service"
            << "+Stop Service"
            << "cmdStart";
    }
    void actions()
    {
        QFETCH(bool, installed);
        QFETCH(int, state);
        QFETCH(Press, button);
        QFETCH(QString, failing);
        QFETCH(int, error);
        QFETCH(int, startsAs);
        QFETCH(QString, info);
        QFETCH(QString, install);
        QFETCH(QString, start);
        QFETCH(QString, focus);
        manager->installed = installed;
        manager->current = ServiceState(state);
        manager->startsAs = ServiceState(startsAs);
        makeWindow(*manager);
        openWindow();
        // Scripted after the opening, so that the failure is there for the pressed button's call
        // alone.
        if (!failing.isEmpty())
            manager->failNext[failing] = {error};
        // Taken after the opening, whose own waits must not count towards the action.
        const quint32 pressed = f->clock.tickCount();
        press(button);
        QVERIFY(!w->isBusy());
        const Shown s = shown();
        QCOMPARE(s.info, info);
        QCOMPARE(s.install, install);
        QCOMPARE(s.start, start);
        // The same steps for each row, refused or not: an action does not show step 5, and the
        // leading 0 is the bar going back from the 6 the opening left.
        QCOMPARE(progress, (QList<int>{0, 1, 2, 3, 4, 6}));
        QCOMPARE(w->focusWidget(), child<QPushButton>(qPrintable(focus)));
        // And the button shows it: it looks different once the focus has gone (Done, the default
        // button, is drawn as the one Enter presses with or without the focus).
        QWidget *focused = w->focusWidget();
        // Both pictures are of the same button in the same state, so a difference between them
        // comes from the focus.
        const QImage withFocus = focused->grab().toImage();
        focused->clearFocus();
        QVERIFY(focus == QLatin1String("cmdDone") || focused->grab().toImage() != withFocus);
        // The watch after an accepted start or stop: at least 2 s (unless the service has ended
        // again), at most about 30 s.
        const quint32 took = f->clock.tickCount() - pressed;
        // A refused call, an install, an uninstall or a service that ended at once has no minimum
        // time, only the upper limit. In milliseconds, a watched action must take 3800 to 32800,
        // since 6 * 300 is added to both limits, and a start that stays pending at least 31800.
        const bool watched = error == 0 && button == Press::Start && startsAs != 1;
        QVERIFY2(!watched || took >= 6 * 300 + 2000, qPrintable(QString::number(took)));
        QVERIFY2(took <= 6 * 300 + 31000, qPrintable(QString::number(took)));
        if (startsAs == 2)
            QVERIFY(took >= 6 * 300 + 30000);
        // Nothing is asked after an action but the state of a service it started or stopped.
        QCOMPARE(manager->actions().size(), 1);
    }

    // A start the manager accepted, after which the service ended: the manager's reason, when it
    // has one, stands on the line below.
    void notStartedWithItsReason()
    {
        manager->installed = true;
        manager->current = ServiceState::Stopped;
        // The start call itself succeeds; the service is simply found stopped afterwards, which is
        // what sends the window to look for a reason.
        manager->startsAs = ServiceState::Stopped;
        manager->reason = "The Tavrel Service is already running.";
        makeWindow(*manager);
        openWindow();
        press(Press::Start);
        QVERIFY(!w->isBusy());
        QCOMPARE(shown().info,
                 QString(
                     "The service could not be started.\nThe Tavrel Service is already running."));
        // The reason is text from the manager, of no fixed length, so the label has to wrap it.
        QVERIFY(child<QLabel>("lblInfo")->wordWrap());
        QCOMPARE(shown().start, QString("+Start Service"));
    }

    // A stop the manager accepted, after which the service still runs, is not reported as done.
    void stopAcceptedButStillRunning()
    {
        manager->installed = true;
        manager->current = ServiceState::Running;
        makeWindow(*manager);
        openWindow();
        // Sets the state back to pending before each query, whatever the stop did to it, so the
        // window does not get to see a stopped service. Installed after the opening, which must
        // still find the service running for the button to offer the stop.
        manager->beforeCall = [this](const QString &call) {
            if (call == QLatin1String("query"))
                manager->current = ServiceState::StopPending;
        };
        press(Press::Start);
        const Shown s = shown();
        QCOMPARE(s.info, QString("The service is installed. Status unknown."));
        QCOMPARE(s.install, QString("-Uninstall Service"));
        // The caption stays as it was before the press. The same state met at an opening gives
        // "-Start Service" instead, as the "stopping" row shows.
        QCOMPARE(s.start, QString("-Stop Service"));
    }

    // While an action runs the window does not close; Done closes it afterwards.
    void noCloseWhileBusy()
    {
        manager->installed = true;
        makeWindow(*manager);
        openWindow();
        // Starts as true so that the test fails if the hook is not reached.
        bool closedDuringStart = true;
        manager->beforeCall = [this, &closedDuringStart](const QString &call) {
            if (call == QLatin1String("start")) {
                // Called from within the start, while the window is busy. Both ways out are tried:
                // reject(), which Escape leads to, and close().
                w->reject();
                w->close();
                closedDuringStart = !w->isVisible();
            }
        };
        press(Press::Start);
        QVERIFY(!closedDuringStart);
        QCOMPARE(shown().info, QString("Service started successfully."));
        QTest::mouseClick(child<QPushButton>("cmdDone"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    // Opening the window again refreshes it from the manager.
    void reopeningRefreshes()
    {
        makeWindow(*manager);
        openWindow();
        QCOMPARE(shown().info, QString("The service is not installed."));
        // The window is only hidden and keeps its old texts. The manager changes meanwhile, so the
        // new texts can come only from a refresh on showing it again.
        w->hide();
        manager->installed = true;
        manager->current = ServiceState::Running;
        openWindow();
        QCOMPARE(shown().info, QString("The service is started."));
        QCOMPARE(shown().start, QString("+Stop Service"));
    }

    // Installed through systemd for a program whose path holds blanks (and characters a unit
    // file treats specially): the unit runs exactly that program, with this console's
    // program folder.
    void systemdUnitForAPathWithBlanks()
    {
        test::SystemctlStub systemctl;
        QVERIFY(systemctl.isValid());
        QTemporaryDir units;
        // A temporary unit folder and the stub program keep the test away from the units and the
        // systemctl of the machine it runs on.
        SystemdServiceManager::Options o;
        o.unitDir = units.path();
        o.systemctl = systemctl.program();
        SystemdServiceManager systemd(o);
        // The blanks would split the command line of a unit, and "%" begins a specifier there, so
        // both need treatment.
        const QString program = QStringLiteral("/opt/Tavrel Monitor/100% bin/TavrelSrv");
        const QByteArray oldHome = qgetenv("TAVREL_HOME");
        qputenv("TAVREL_HOME", "/srv/tavrel data");
        makeWindow(systemd, program);
        openWindow();
        QCOMPARE(shown().info, QString("The service is not installed."));
        // Drops the calls made while opening, so that the list compared at the end holds those of
        // the install alone.
        systemctl.takeCalls();

        press(Press::Install);
        // Put back before the checks below, because a failing check returns from the test at once.
        qputenv("TAVREL_HOME", oldHome);
        QCOMPARE(shown().info, QString("Service installed successfully."));
        QFile unit(units.filePath(QStringLiteral("Tavrel.service")));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(unit.readAll());
        // The line breaks on both sides make this a match of the whole line: the path is in quotes
        // and "100%" has become "100%%". programFromUnitText() below has to undo both and give the
        // plain path again.
        QVERIFY2(text.contains(
                     QStringLiteral("\nExecStart=\"/opt/Tavrel Monitor/100%% bin/TavrelSrv\"\n")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nEnvironment=\"TAVREL_HOME=/srv/tavrel data\"\n")));
        QVERIFY(text.contains(QStringLiteral("\nDescription=Tavrel\n")));
        QVERIFY(text.contains(QStringLiteral("\nWantedBy=multi-user.target\n")));
        QCOMPARE(SystemdServiceManager::programFromUnitText(text), program);
        const QStringList noAsk{QStringLiteral("--no-ask-password")};
        // The order counts: systemd must reread its units before it can enable the new one.
        // --no-ask-password keeps systemctl from stopping at a password prompt.
        QCOMPARE(systemctl.takeCalls(),
                 (QList<QStringList>{noAsk + QStringList{"daemon-reload"},
                                     noAsk + QStringList{"enable", "Tavrel.service"}}));
    }
};

QTEST_MAIN(TestServiceControlWindow)
#include "tst_servicecontrolwindow_gui.moc"
