#pragma once
// The Restart Polling dialog `frmRestartPoll`: hard or soft reset of the service's poll list.

#include <QDialog>

#include <memory>

namespace Ui {
class RestartPollDialog;
}

namespace tavrel::console {

class RestartPollDialog : public QDialog {
    Q_OBJECT
public:
    explicit RestartPollDialog(QWidget *parent = nullptr);
    ~RestartPollDialog() override;

    // The command word chosen: 2 for Hard Reset, else 3.
    int command() const;

private:
    std::unique_ptr<Ui::RestartPollDialog> m_ui;
};

} // namespace tavrel::console
