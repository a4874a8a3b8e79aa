#pragma once
// The new-test dialog frmAddPollTest ("Add Test": a name and a template to copy) and the
// new-template dialog frmAddPollTestTemp ("Add Template": a name only). OK hands the name back
// in gNewTestName exactly as typed; Cancel and the close box leave it empty.

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;

namespace tavrel::console {
struct ConsoleContext;
}

namespace tavrel::console::snmp {

class AddDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Test, Template };

    // A new-test dialog lists the templates of the table gNewTestKind names ("single":
    // Poll_Single_Temp, else Poll_Table_Temp), after "None". Throws tavrel::Error when they
    // cannot be read.
    AddDialog(ConsoleContext &context, Kind kind, QWidget *parent = nullptr);
    ~AddDialog() override;

    // The template chosen on OK, by rowid; nothing for "None" (always the first entry).
    std::optional<qint64> templateRow() const { return m_templateRow; }

    void accept() override;
    void reject() override;

private:
    ConsoleContext &m_context;
    QLineEdit *m_name = nullptr;
    QComboBox *m_templates = nullptr; // cboCopyTemplate (new-test dialog only)
    std::optional<qint64> m_templateRow;
};

} // namespace tavrel::console::snmp
