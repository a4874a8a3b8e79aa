#pragma once
// The prompt `frmEnterPath` for SNMPc's folder.

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class EnterPathDialog;
}

namespace tavrel::console {

struct ConsoleContext;

class EnterPathDialog : public QDialog {
    Q_OBJECT
public:
    explicit EnterPathDialog(ConsoleContext &context, QWidget *parent = nullptr);
    ~EnterPathDialog() override;

    // OK: the typed folder without blanks around it and without one trailing separator; it
    // must be empty or an absolute path without control characters (else the dialog says so
    // and stays open). Cancel: the empty text. The close box: no answer.
    std::optional<QString> answer() const { return m_answer; }

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::EnterPathDialog> m_ui;
    std::optional<QString> m_answer;
};

} // namespace tavrel::console
