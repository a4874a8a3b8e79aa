#pragma once
// The hint dialog `frmMibInfo` that an object picker shows at the first click on an object:
// it tells how to pick, and can switch itself off for later openings.

#include <QDialog>

#include <memory>

namespace Ui {
class MibInfoDialog;
}

namespace tavrel::console {

struct ConsoleContext;

class MibInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit MibInfoDialog(ConsoleContext &context, QWidget *parent = nullptr);
    ~MibInfoDialog() override;

    // Stores "do not show again" (StartupMibInfo off) when it is ticked, then closes. A failed
    // write is reported and the dialog closes all the same. Closing the dialog any other way
    // stores nothing.
    void cmdContinue_Click();

private:
    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::MibInfoDialog> m_ui;
};

// StartupMibInfo of the general settings: whether a picker shows the hint. An empty column, a
// missing row or an unreadable database count as off.
bool startupMibInfo(const QString &databasePath);

} // namespace tavrel::console
