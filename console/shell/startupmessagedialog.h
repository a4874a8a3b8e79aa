#pragma once
// The getting-started dialog `frmStartupMessage`, shown at start-up while StartupMessage is set:
// it points to "Tavrel.pdf" and can switch itself off.

#include <QDialog>

#include <memory>

namespace Ui {
class StartupMessageDialog;
}

namespace tavrel::console {

struct ConsoleContext;

class StartupMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartupMessageDialog(ConsoleContext &context, QWidget *parent = nullptr);
    ~StartupMessageDialog() override;

    void cmdReadPdf_Click();
    // Stores "do not show again" when it is checked (a failed write is reported and the dialog
    // closes all the same), then closes.
    void cmdContinue_Click();

private:
    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::StartupMessageDialog> m_ui;
};

} // namespace tavrel::console
