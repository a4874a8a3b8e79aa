#pragma once
// The service control window `frmNtService` (File > "Service Control..."): installs,
// uninstalls, starts and stops the service "Tavrel" through the service-control wrappers of
// common/servicecontrol.h, and says what it does in an info line and a progress bar (0 to 6).
// Every step waits 300 ms with events running, so the window repaints as the work goes on.
//
// After every refresh and action the focus is on the button of the likely next step, so the
// keyboard goes on where the work left it.
//
// After a start or a stop the service manager accepted, the window watches the service's state
// (every 300 ms, for at least 2 s and at most about 30 s) before it reports the outcome, so a
// service that stops again at once is not reported as started.

#include <QDialog>

#include <memory>

namespace Ui {
class frmNtService;
}

namespace tavrel {
class ServiceControl;
}

namespace tavrel::console {

struct ConsoleContext;
class MainWindow;

class ServiceControlWindow : public QDialog {
    Q_OBJECT
public:
    ServiceControlWindow(ConsoleContext &context, ServiceControl &control,
                         QWidget *parent = nullptr);
    ~ServiceControlWindow() override;

    // Runs each time the window is shown: progress 0, then the status refresh.
    void Form_Activate();
    // Refreshes the buttons and the info line from the service manager.
    void ShowServiceStatus();
    void cmdInstall_Click();
    void cmdStart_Click();
    void cmdDone_Click();

    // While a refresh or an action runs, the window cannot be closed (Escape included).
    bool isBusy() const;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    using Wrapper = int (ServiceControl::*)();
    // Waits 300 ms, then moves the progress bar.
    void step(int progress);
    // An action's wrapper between its progress steps 1, 2 and 3, 4.
    int runAction(Wrapper wrapper);
    // The state the service settles in after an accepted start (wanted 4) or stop (wanted 1).
    int settle(int wanted);
    // "The service could not be started.", and on a line of its own why, when known.
    QString notStartedText();
    void beginAction();
    // Gives the focus to the button of the step an operator most likely takes next: Start (or
    // Stop) when it can be pressed, so Install is followed by Start and Start and Stop follow
    // each other; else Install (or Uninstall); else Done.
    void focusNextStep();
    void setInfo(const QString &text);
    // The info line and the buttons after a refresh or an action; an empty caption stays as is.
    void showOutcome(const QString &info, const QString &install, bool installOn,
                     const QString &start, bool startOn);

    ConsoleContext &m_ctx;
    ServiceControl &m_control;
    std::unique_ptr<Ui::frmNtService> ui;
};

// File > "Service Control..." of `window` opens the service control window (made on first use,
// kept for the console's run) over `control`, which must outlive the window.
void connectServiceControl(MainWindow &window, ConsoleContext &context, ServiceControl &control);

} // namespace tavrel::console
