#pragma once
// The progress windows of the two runs: frmUpgrading ("Upgrade in Progress", progress 0 to 11)
// and frmNewInst ("Service Installation", 0 to 6). The run starts when the window is first
// shown; its button stays disabled until the run has ended, then reads "&Done", or "Exit"
// after a failure, and closes the window.

#include "upgrade/upgraderun.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ProgressWindow;
}

namespace tavrel::upg {

// Moves a window to the middle of its screen.
void centreOnScreen(QWidget &window);

class ProgressWindow : public QDialog, public RunView {
    Q_OBJECT
public:
    ProgressWindow(RunKind kind, UpgContext &ctx, QWidget *parent = nullptr);
    ~ProgressWindow() override;

    RunKind kind() const { return m_kind; }
    bool running() const { return m_running; }
    bool finished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }

    void setInfo(const QString &text) override;
    void setProgress(int value) override;

signals:
    void runFinished(bool succeeded);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void run();

    std::unique_ptr<Ui::ProgressWindow> ui;
    RunKind m_kind;
    UpgContext &m_ctx;
    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_succeeded = false;
};

} // namespace tavrel::upg
