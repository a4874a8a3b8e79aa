// The upgrade program's windows: what its start-up decides for each command line, database and
// service, the console check, the start-up window's buttons, and the progress windows with
// their button during and after a run.
#include "upgfixture.h"

#include "upgrade/frmtavrelupg.h"
#include "upgrade/progresswindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::test;
using upg::frmTavrelUpg;
using upg::RunKind;

Q_DECLARE_METATYPE(tavrel::ServiceState)
Q_DECLARE_METATYPE(tavrel::upg::frmTavrelUpg::Next)

namespace {

// Has the braced 8-4-4-4-12 form that parseCommandLine() asks for, so the uninstall rows get past
// the product code check.
const QString Code = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// Waits (bounded) for the window `name` to finish its run, checks it with `check`, then
// presses its button; runs from the event loop of a modal exec().
void finishWhenDone(const QString &name, std::function<void(QWidget *)> check)
{
    // Polling is needed because the window does not exist yet when this function returns; it
    // appears later, inside a modal exec() that blocks the test.
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(30000);
    // Everything is captured by copy, since the lambda outlives this call. Whatever `check` itself
    // refers to must live until the button has been pressed.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible())
                w = top;
        }
        auto *ok = w ? w->findChild<QPushButton *>(QStringLiteral("cmdOK")) : nullptr;
        const bool done = ok && ok->isEnabled();
        if (!done && !deadline.hasExpired())
            return;
        // Stopping first keeps a nested event loop in `check` or in the click from firing this
        // again. deleteLater() is used because the timer is the sender of the signal being
        // handled.
        timer->stop();
        timer->deleteLater();
        if (done) {
            check(w);
            ok->click();
        }
    });
    timer->start(10);
}

// Looks for a label of that name first, then for a button. A missing widget gives a text that
// names it, so the comparison fails with a readable value and no null pointer is followed.
QString text(QWidget *w, const char *name)
{
    if (auto *l = w->findChild<QLabel *>(QLatin1String(name)))
        return l->text();
    if (auto *b = w->findChild<QPushButton *>(QLatin1String(name)))
        return b->text();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

// Each test function builds its own UpgFixture, so rows share no state. The start-up is tested by
// calling Form_Load() directly and comparing its Next value, and the order of side effects is read
// from the fixture's log.
class tst_upg_windows_gui : public QObject {
    Q_OBJECT

    // An installation at 3.07 whose service runs, with its start-up window shown.
    static void showStartupWindow(UpgFixture &f, frmTavrelUpg &form)
    {
        f.prepareInstallation(QStringLiteral("3.07"));
        f.serviceIs(ServiceState::Running);
        // A failed QCOMPARE or QVERIFY here only leaves this helper, not the test that called it.
        // Callers therefore ask QTest::currentTestFailed() before they use the form.
        QCOMPARE(form.Form_Load({}, f.folder()), frmTavrelUpg::Next::ShowWindow);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

private slots:
    // The "expected" column is the whole log of a run, so both the calls and their order are
    // compared: "query" comes from ServiceStatus(), "stop" from ServiceStop(), "remove" from
    // ServiceDelete() and "wait 2000" from the context's sleep.
    void uninstall_data()
    {
        // clang-format off
        QTest::addColumn<bool>("installed");
        QTest::addColumn<ServiceState>("state");
        QTest::addColumn<QString>("failCall");
        QTest::addColumn<bool>("installerFails");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("uninstallerStarted");
        const QString query = QStringLiteral("query");
        QTest::newRow("running") << true << ServiceState::Running << QString() << false
                                 << QStringList{query, QStringLiteral("stop"),
                                                QStringLiteral("wait 2000"),
                                                QStringLiteral("remove"),
                                                QStringLiteral("wait 2000")}
                                 << true;
        QTest::newRow("stopped") << true << ServiceState::Stopped << QString() << false
                                 << QStringList{query, QStringLiteral("remove"),
                                                QStringLiteral("wait 2000")}
                                 << true;
        // With no service there is nothing to stop or remove, so the query is the only call, and
        // the uninstaller still starts.
        QTest::newRow("not installed")
            << false << ServiceState::Unknown << QString() << false << QStringList{query} << true;
        // The failed stop ends UnInstallService() at once: no wait, no removal and no uninstaller.
        QTest::newRow("stop refused")
            << true << ServiceState::Running << QStringLiteral("stop") << false
            << QStringList{query, QStringLiteral("stop"),
                           QStringLiteral("box Error [5]  when stop the service")}
            << false;
        QTest::newRow("removal refused")
            << true << ServiceState::Stopped << QStringLiteral("remove") << false
            << QStringList{query, QStringLiteral("remove"),
                           QStringLiteral("box Error [5]  when uninstall the service")}
            << false;
        // FakeInstaller notes the product code before it reports failure, so "uninstallerStarted"
        // is true here although the start fails.
        QTest::newRow("uninstaller cannot start")
            << false << ServiceState::Unknown << QString() << true
            << QStringList{query, QStringLiteral(
                                      "box Error when running tavrel-uninstall.\r\n\r\n"
                                      "Try to remove Tavrel with the system's package manager.")}
            << true;
        // clang-format on
    }
    void uninstall()
    {
        QFETCH(bool, installed);
        QFETCH(ServiceState, state);
        QFETCH(QString, failCall);
        QFETCH(bool, installerFails);
        QFETCH(QStringList, expected);
        QFETCH(bool, uninstallerStarted);
        UpgFixture f;
        if (installed)
            f.serviceIs(state);
        if (!failCall.isEmpty())
            f.manager.failNext[failCall] = {5};
        f.installer.fails = installerFails;
        frmTavrelUpg form(f.ctx);
        QCOMPARE(form.Form_Load({QStringLiteral("-uninstall"), Code}, f.folder()),
                 frmTavrelUpg::Next::End);
        QCOMPARE(f.log, expected);
        QCOMPARE(f.installer.codes, uninstallerStarted ? QStringList{Code} : QStringList{});
        // Each failing row ends its log with a message box, and each successful one with a query
        // or a wait, so the last entry decides the expected exit code.
        QCOMPARE(form.exitCode(), expected.last().startsWith(QLatin1String("box")) ? 1 : 0);
        QVERIFY(!form.isVisible());
    }

    void refusedProductCodeChangesNothing()
    {
        UpgFixture f;
        // With a service running, any uninstall step begun before the code is checked would reach
        // the log, which must hold nothing but the box.
        f.serviceIs(ServiceState::Running);
        frmTavrelUpg form(f.ctx);
        QCOMPARE(form.Form_Load({QStringLiteral("-uninstall"), QStringLiteral("{1};reboot")},
                                f.folder()),
                 frmTavrelUpg::Next::End);
        QCOMPARE(f.manager.calls, QStringList{});
        QVERIFY(f.installer.codes.isEmpty());
        QCOMPARE(f.log,
                 QStringList{QStringLiteral("box \"{1};reboot\" is not the product code of an "
                                            "installation. Nothing was changed.")});
    }

    void folder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("version"); // empty: no database
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<frmTavrelUpg::Next>("next");
        QTest::addColumn<QString>("message"); // the start of the one box shown
        using N = frmTavrelUpg::Next;
        QTest::newRow("older: the start-up window")
            << "3.07" << QStringList{} << N::ShowWindow << QString();
        QTest::newRow("oldest") << "1.00" << QStringList{} << N::ShowWindow << QString();
        QTest::newRow("current: the installation window")
            << "3.10" << QStringList{} << N::NewInstallation << QString();
        QTest::newRow("newer")
            << "3.11" << QStringList{} << N::End
            << "Tavrel.mdb has the version 3.11, newer than this upgrade program (3.10). "
               "Nothing was changed.";
        // The version is judged as text: "3.1" is not taken for "3.10" but refused by
        // storedVersion().
        QTest::newRow("not a version")
            << "3.1" << QStringList{} << N::End
            << "The version \"3.1\" stored in Tavrel.mdb is not a version of Tavrel.";
        // No file is built for this row, so opening the read-only connection throws and the error
        // reaches the box through runTimeError().
        QTest::newRow("no database") << "" << QStringList{} << N::End
                                     << "Run-time error '-2147467259':\n\nCould not find file";
        // The switch is matched case-sensitively, so the whole joined line is taken for a folder,
        // and it is refused because it is not an absolute path.
        QTest::newRow("switch in capitals")
            << "3.07" << QStringList{QStringLiteral("-UNINSTALL"), Code} << N::End
            << "The folder \"-UNINSTALL " + Code + "\" is not the full path";
    }
    void folder()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, arguments);
        QFETCH(frmTavrelUpg::Next, next);
        QFETCH(QString, message);
        UpgFixture f;
        // The DbVersion passed is 1.0 for every row and only the version text changes, because
        // Form_Load() judges the database by that text alone.
        if (!version.isEmpty())
            buildDatabaseAt(f.file(QStringLiteral("Tavrel.mdb")), upg::DbVersion{1, 0}, version);
        frmTavrelUpg form(f.ctx);
        QCOMPARE(form.Form_Load(arguments, f.folder()), next);
        // An empty message marks the rows where the start-up goes on; there the state must be
        // filled for the run that follows. Otherwise exactly one critical box and exit code 1 are
        // expected.
        if (message.isEmpty()) {
            QCOMPARE(f.boxes.count(), 0);
            QCOMPARE(f.state.gInstallPath, f.folder());
            QCOMPARE(f.state.gDbConnect, f.folder() + QStringLiteral("Tavrel.mdb"));
            QCOMPARE(f.state.gVersion, version);
            QCOMPARE(form.windowTitle(), QStringLiteral("  Tavrel Upgrade  3.10"));
        } else {
            QCOMPARE(f.boxes.count(), 1);
            QVERIFY2(f.boxes.lastText().startsWith(message), qPrintable(f.boxes.lastText()));
            QCOMPARE(f.boxes.last().icon, widgets::MsgIcon::Critical);
            QCOMPARE(form.exitCode(), 1);
        }
        QVERIFY(f.manager.calls.isEmpty()); // the start-up itself leaves the service alone
    }

    void consoleCheck_data()
    {
        QTest::addColumn<int>("runningChecks");
        QTest::addColumn<QList<widgets::MsgAnswer>>("answers");
        QTest::addColumn<bool>("goesOn");
        using A = widgets::MsgAnswer;
        QTest::newRow("not running") << 0 << QList<A>{} << true;
        // The checks give true, true, false: two boxes answered with Retry, then the third check
        // lets the start-up go on.
        QTest::newRow("closed after two retries") << 2 << QList<A>{A::Retry, A::Retry} << true;
        // Five leaves more running checks than are used, so only the Cancel at the second box can
        // end the loop.
        QTest::newRow("given up") << 5 << QList<A>{A::Retry, A::Cancel} << false;
    }
    void consoleCheck()
    {
        QFETCH(int, runningChecks);
        QFETCH(QList<widgets::MsgAnswer>, answers);
        QFETCH(bool, goesOn);
        UpgFixture f;
        buildDatabaseAt(f.file(QStringLiteral("Tavrel.mdb")), upg::DbVersion{3, 7},
                        QStringLiteral("3.07"));
        f.consoleRunningChecks = runningChecks;
        f.answers = answers;
        frmTavrelUpg form(f.ctx);
        const frmTavrelUpg::Next next = form.Form_Load({}, f.folder());
        QCOMPARE(next, goesOn ? frmTavrelUpg::Next::ShowWindow : frmTavrelUpg::Next::End);
        QCOMPARE(f.boxes.count(), int(answers.size()));
        for (const FakeMessageBoxes::Shown &s : f.boxes.shown) {
            QCOMPARE(s.request.text,
                     QStringLiteral("Tavrel Console is running.\n\nExit the Console now and\n"
                                    "press Retry to continue..."));
            QCOMPARE(s.request.icon, widgets::MsgIcon::Critical);
            QCOMPARE(s.request.buttons, widgets::MsgButtons::RetryCancel);
            QCOMPARE(s.request.title, QStringLiteral("Tavrel"));
        }
        // Going on takes one more check than there were running ones, 2 + 1 = 3 in the retry row.
        // Giving up stops right after the Cancel, so checks and boxes are equal, 2 each.
        QCOMPARE(f.log.count(QStringLiteral("console?")),
                 goesOn ? runningChecks + 1 : int(answers.size()));
    }

    void exitChangesNothing()
    {
        UpgFixture f;
        frmTavrelUpg form(f.ctx);
        showStartupWindow(f, form);
        if (QTest::currentTestFailed())
            return;
        auto *exit = form.findChild<QPushButton *>(QStringLiteral("cmdExit"));
        auto *cont = form.findChild<QPushButton *>(QStringLiteral("cmdContinue"));
        QCOMPARE(exit->text(), QStringLiteral("&Exit"));
        QCOMPARE(cont->text(), QStringLiteral("&Continue"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(f.manager.calls.isEmpty());
        QCOMPARE(readFile(f.file(QStringLiteral("Tavrel"))), QByteArray("old console"));
        QCOMPARE(f.state.gVersion, QStringLiteral("3.07"));
    }

    void continueRunsTheUpgrade()
    {
        UpgFixture f;
        frmTavrelUpg form(f.ctx);
        showStartupWindow(f, form);
        if (QTest::currentTestFailed())
            return;
        QStringList seen;
        // Has to be armed before the click, because mouseClick() returns only after the upgrade
        // window's exec() has ended. `seen` can be captured by reference for the same reason: it
        // outlives that call.
        finishWhenDone(QStringLiteral("frmUpgrading"), [&](QWidget *w) {
            seen << w->windowTitle() << text(w, "lblInfo") << text(w, "cmdOK");
            auto *bar = w->findChild<QProgressBar *>(QStringLiteral("pgbUpgrade"));
            seen << QString::number(bar->value()) << QString::number(bar->maximum());
        });
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("cmdContinue")),
                          Qt::LeftButton);
        QCOMPARE(seen, (QStringList{
                           QStringLiteral("Upgrade in Progress"),
                           QStringLiteral("Tavrel upgraded successfully. The service is started."),
                           QStringLiteral("&Done"), QStringLiteral("11"), QStringLiteral("11")}));
        QVERIFY(!form.isVisible()); // the program ends with the upgrade window
        QCOMPARE(f.manager.current, ServiceState::Running);
        QCOMPARE(f.state.gVersion, QStringLiteral("3.10"));
    }

    // The button stays disabled while the run works and reads "Exit" after a failure.
    void buttonDuringAndAfterARun_data()
    {
        // clang-format off
        QTest::addColumn<RunKind>("kind");
        QTest::addColumn<QString>("failCall");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("progress");
        QTest::newRow("upgrade") << RunKind::Upgrade << QString() << "Upgrade in Progress" << 11
                                 << "&Done" << 11;
        QTest::newRow("installation")
            << RunKind::NewInstall << QString() << "Service Installation" << 6 << "&Done" << 6;
        // The "start" call fails, so the bar stays at 5 of 6 and the button reads "Exit" instead
        // of "&Done".
        QTest::newRow("failed installation") << RunKind::NewInstall << QStringLiteral("start")
                                             << "Service Installation" << 6 << "Exit" << 5;
        // clang-format on
    }
    void buttonDuringAndAfterARun()
    {
        QFETCH(RunKind, kind);
        QFETCH(QString, failCall);
        QFETCH(QString, title);
        QFETCH(int, maximum);
        QFETCH(QString, button);
        QFETCH(int, progress);
        UpgFixture f;
        // Each kind gets the database version for which the start-up would choose it: 3.07 for an
        // upgrade, 3.10 for an installation.
        f.prepareInstallation(kind == RunKind::Upgrade ? QStringLiteral("3.07")
                                                       : QStringLiteral("3.10"));
        f.serviceIs(ServiceState::Running);
        if (!failCall.isEmpty())
            f.manager.failNext[failCall] = {5};
        upg::ProgressWindow w(kind, f.ctx);
        QCOMPARE(w.objectName(), kind == RunKind::Upgrade ? QStringLiteral("frmUpgrading")
                                                          : QStringLiteral("frmNewInst"));
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(text(&w, "lblInfo"), QStringLiteral("Info"));
        auto *ok = w.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        auto *bar = w.findChild<QProgressBar *>(QStringLiteral("pgbUpgrade"));
        QCOMPARE(bar->maximum(), maximum);
        QList<bool> enabledDuringRun;
        // Samples the button at each service-manager call, a moment when the run is surely at
        // work. The init-capture copies the fixture's hook before it is replaced; it must still be
        // called, since it writes the log and registers the service after "-install_noMsg".
        f.manager.beforeCall = [&, hook = f.manager.beforeCall](const QString &call) {
            enabledDuringRun << ok->isEnabled();
            w.close(); // refused while the run works
            hook(call);
        };
        // The spy is attached before show() so that the signal cannot be missed; wait() then runs
        // the event loop until the run reports its end or 30 seconds pass.
        QSignalSpy finished(&w, &upg::ProgressWindow::runFinished);
        w.show();
        QVERIFY(finished.wait(30000));
        // Without this, a run that made no manager call would pass the next check with an empty
        // list.
        QVERIFY(!enabledDuringRun.isEmpty());
        QVERIFY(!enabledDuringRun.contains(true));
        QVERIFY(w.isVisible());
        QVERIFY(ok->isEnabled());
        QCOMPARE(ok->text(), button);
        QCOMPARE(bar->value(), progress);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

// QTEST_MAIN supplies main() with the QApplication that the widgets and finishWhenDone() need. The
// moc output is included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_upg_windows_gui)
#include "tst_upg_windows_gui.moc"
