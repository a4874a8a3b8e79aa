/*
 * Installs, uninstalls, starts and stops the service from two buttons whose captions say what the
 * next press does. Showing the window queues Form_Activate(), which reads the state and sets
 * captions and buttons. A click then runs beginAction(), one call to ServiceControl through
 * runAction(), and showOutcome() with the result; after an accepted start or stop, settle()
 * watches the state first. The working state lives in the captions and in whether cmdDone is
 * enabled.
 */
#include "console/service/servicecontrolwindow.h"

#include "common/servicecontrol.h"
#include "console/shell/consolecontext.h"
#include "console/shell/mainwindow.h"
#include "platform/clock/clock.h"

#include "ui_servicecontrolwindow.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QShowEvent>

namespace tavrel::console {

namespace {

// Every wait of the window but the one after a stop.
constexpr int StepWaitMs = 300;
// A service must still be in the state asked for this long after the request was accepted.
constexpr int SettleMs = 2000;
// How long the window watches for that state at most.
constexpr int SettleLimitMs = 30000;

constexpr int Stopped = int(ServiceState::Stopped);
constexpr int Running = int(ServiceState::Running);

// These captions are compared as well as shown: the click handlers choose their action by the
// button's text.
const QString InstallCaption = QStringLiteral("Install Service");
const QString UninstallCaption = QStringLiteral("Uninstall Service");
const QString StartCaption = QStringLiteral("Start Service");
const QString StopCaption = QStringLiteral("Stop Service");
const QString UnknownText = QStringLiteral("The service is installed. Status unknown.");

QString errorText(int result, const char *what)
{
    return QStringLiteral("Error [%1]  when %2 the service.").arg(result).arg(QLatin1String(what));
}

} // namespace

ServiceControlWindow::ServiceControlWindow(ConsoleContext &context, ServiceControl &control,
                                           QWidget *parent)
    : QDialog(parent), m_ctx(context), m_control(control), ui(std::make_unique<Ui::frmNtService>())
{
    ui->setupUi(this);
    connect(ui->cmdInstall, &QPushButton::clicked, this, &ServiceControlWindow::cmdInstall_Click);
    connect(ui->cmdStart, &QPushButton::clicked, this, &ServiceControlWindow::cmdStart_Click);
    connect(ui->cmdDone, &QPushButton::clicked, this, &ServiceControlWindow::cmdDone_Click);
}

ServiceControlWindow::~ServiceControlWindow() = default;

bool ServiceControlWindow::isBusy() const
{
    // cmdDone is disabled for as long as work runs, so a path that did not enable it again would
    // leave the window impossible to close.
    return !ui->cmdDone->isEnabled();
}

void ServiceControlWindow::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and do not start a refresh.
    QDialog::showEvent(event);
    // Once the window is on the screen, so that the operator sees the refresh.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &ServiceControlWindow::Form_Activate, Qt::QueuedConnection);
}

void ServiceControlWindow::closeEvent(QCloseEvent *event)
{
    if (isBusy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void ServiceControlWindow::reject()
{
    // Esc arrives here without a close event, so it needs the same guard as closeEvent().
    if (!isBusy())
        QDialog::reject();
}

void ServiceControlWindow::setInfo(const QString &text)
{
    ui->lblInfo->setText(text);
}

// An empty caption keeps the button's present text, and so the action it stands for; the enabled
// states are set on each call.
void ServiceControlWindow::showOutcome(const QString &info, const QString &install, bool installOn,
                                       const QString &start, bool startOn)
{
    setInfo(info);
    if (!install.isEmpty())
        ui->cmdInstall->setText(install);
    ui->cmdInstall->setEnabled(installOn);
    if (!start.isEmpty())
        ui->cmdStart->setText(start);
    ui->cmdStart->setEnabled(startOn);
}

void ServiceControlWindow::step(int progress)
{
    m_ctx.sleepWithEvents(StepWaitMs);
    ui->pgbInfo->setValue(progress);
}

void ServiceControlWindow::Form_Activate()
{
    // The call was queued, so the window may be hidden or at work by the time it runs.
    if (!isVisible() || isBusy())
        return;
    ui->pgbInfo->setValue(0);
    ShowServiceStatus();
}

void ServiceControlWindow::ShowServiceStatus()
{
    ui->cmdDone->setEnabled(false);
    step(1);
    setInfo(QStringLiteral("Checking service status..."));

    step(2);
    // 0 means the service is installed; any other result is shown as not installed.
    const int config = m_control.ServiceConfigCheck();
    step(3);
    if (config != 0) {
        step(6);
        showOutcome(QStringLiteral("The service is not installed."), InstallCaption, true, {},
                    false);
    } else {
        // Set before the status is known, because the outcomes below pass no install caption and
        // rely on this one.
        ui->cmdInstall->setText(UninstallCaption);
        step(4);
        const int state = m_control.ServiceStatus();
        step(5);
        step(6);
        // Uninstalling is offered here only for a stopped service. In a state that is neither
        // stopped nor running both action buttons go off, leaving cmdDone.
        if (state == Stopped)
            showOutcome(QStringLiteral("The service is stopped."), {}, true, StartCaption, true);
        else if (state == Running)
            showOutcome(QStringLiteral("The service is started."), {}, false, StopCaption, true);
        else
            showOutcome(UnknownText, {}, false, {}, false);
    }
    ui->cmdDone->setEnabled(true);
    // cmdDone has to be enabled by now, since it is the last choice for the focus.
    focusNextStep();
}

void ServiceControlWindow::focusNextStep()
{
    // The pressed button was disabled while the work ran, which took the focus away: without
    // this, Space would do nothing and a screen reader would say nothing until Tab.
    QPushButton *next = ui->cmdStart->isEnabled()     ? ui->cmdStart
                        : ui->cmdInstall->isEnabled() ? ui->cmdInstall
                                                      : ui->cmdDone;
    next->setFocus(Qt::OtherFocusReason);
    // The window moved the focus, not the operator: the style is to show where, as after Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

int ServiceControlWindow::runAction(Wrapper wrapper)
{
    // The manager is opened with the call itself, so the steps stand around it.
    step(1);
    step(2);
    // `wrapper` points to a member of ServiceControl; the click handlers take 0 as success and
    // pass other values to errorText().
    const int result = (m_control.*wrapper)();
    step(3);
    step(4);
    return result;
}

// Polls about every 300 ms and returns the last state read, which may differ from `wanted` once 30
// seconds are over. A service found running at once is still watched until 2000 ms have passed:
// with quick polls, the one near 2100 ms returns.
int ServiceControlWindow::settle(int wanted)
{
    const quint32 begin = m_ctx.clock.tickCount();
    for (;;) {
        const int state = m_control.ServiceStatus();
        // The unsigned difference survives a wrap of the tick count: from 4294967000 to 704 it
        // gives 1000.
        const quint32 elapsed = m_ctx.clock.tickCount() - begin;
        // A service that has stopped again after its start stays stopped.
        if (wanted == Running && state == Stopped)
            return state;
        if ((state == wanted && elapsed >= SettleMs) || elapsed >= SettleLimitMs)
            return state;
        m_ctx.sleepWithEvents(StepWaitMs);
    }
}

void ServiceControlWindow::beginAction()
{
    m_ctx.sleepWithEvents(StepWaitMs);
    ui->pgbInfo->setValue(0);
    ui->cmdInstall->setEnabled(false);
    ui->cmdStart->setEnabled(false);
    ui->cmdDone->setEnabled(false);
}

void ServiceControlWindow::cmdInstall_Click()
{
    beginAction();
    const QString caption = ui->cmdInstall->text();
    if (caption == UninstallCaption) {
        setInfo(QStringLiteral("Attempting to uninstall the service..."));
        const int r = runAction(&ServiceControl::ServiceDelete);
        step(6);
        if (r == 0)
            showOutcome(QStringLiteral("The service is uninstalled."), InstallCaption, true, {},
                        false);
        else
            showOutcome(errorText(r, "uninstall"), {}, true, {}, true);
    } else if (caption == InstallCaption) {
        setInfo(QStringLiteral("Attempting to install the service..."));
        const int r = runAction(&ServiceControl::ServiceInstall);
        step(6);
        if (r == 0)
            showOutcome(QStringLiteral("Service installed successfully."), UninstallCaption, true,
                        StartCaption, true);
        else
            showOutcome(errorText(r, "install"), {}, true, {}, true);
    }
    ui->cmdDone->setEnabled(true);
    focusNextStep();
}

void ServiceControlWindow::cmdStart_Click()
{
    beginAction();
    const QString caption = ui->cmdStart->text();
    if (caption == StopCaption) {
        setInfo(QStringLiteral("Attempting to stop the service..."));
        const int r = runAction(&ServiceControl::ServiceStop);
        step(6);
        // settle() runs only when the stop was accepted, because an accepted request does not yet
        // mean that the service has stopped.
        if (r != 0)
            showOutcome(errorText(r, "stop"), {}, true, StopCaption, true);
        else if (settle(Stopped) == Stopped)
            showOutcome(QStringLiteral("The service is stopped."), UninstallCaption, true,
                        StartCaption, true);
        else
            showOutcome(UnknownText, {}, false, {}, false);
    } else if (caption == StartCaption) {
        setInfo(QStringLiteral("Attempting to start the service..."));
        const int r = runAction(&ServiceControl::ServiceStart);
        step(6);
        // The 0 is never read: a refused start is handled by the first branch.
        const int state = r == 0 ? settle(Running) : 0;
        if (r != 0)
            showOutcome(errorText(r, "start"), UninstallCaption, true, StartCaption, true);
        else if (state == Running)
            showOutcome(QStringLiteral("Service started successfully."), UninstallCaption, false,
                        StopCaption, true);
        else if (state == Stopped)
            showOutcome(notStartedText(), UninstallCaption, true, StartCaption, true);
        else
            showOutcome(UnknownText, {}, false, {}, false);
    }
    ui->cmdDone->setEnabled(true);
    focusNextStep();
}

QString ServiceControlWindow::notStartedText()
{
    // With the reason, when the service manager knows it.
    const QString reason = m_control.ServiceExitReason();
    const QString text = QStringLiteral("The service could not be started.");
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void ServiceControlWindow::cmdDone_Click()
{
    accept();
}

void connectServiceControl(MainWindow &window, ConsoleContext &context, ServiceControl &control)
{
    // The lambda keeps references, so `context` and `control` must live as long as it can be
    // called.
    window.serviceControl = [&window, &context, &control] {
        // The dialog is a child of the main window and is found again at the next call; each
        // exec() shows it anew and so refreshes the status.
        auto *w = window.findChild<ServiceControlWindow *>();
        if (!w)
            w = new ServiceControlWindow(context, control, &window);
        w->exec();
    };
}

} // namespace tavrel::console
