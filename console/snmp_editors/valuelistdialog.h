#pragma once
// The value-list dialogs of the instance conditions of table tests: frmPollTestOR ("Equal",
// values joined by "<OR>") for the operator "=", frmPollTestAND ("Not Equal", "<AND>") for any
// other. Ten boxes show the list one value each; OK joins them back and refuses a list longer
// than 250 characters.

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;

namespace Ui {
class ValueListDialog;
}

namespace tavrel::console {
struct ConsoleContext;
}

namespace tavrel::console::snmp {

class ValueListDialog final : public QDialog {
    Q_OBJECT
public:
    // `equal`: the slot's operator is "=".
    ValueListDialog(ConsoleContext &context, bool equal, QWidget *parent = nullptr);
    ~ValueListDialog() override;

    QString separator() const { return m_sep; }
    // Fills the boxes from the value box's text.
    void setValueList(const QString &list);
    // The list the boxes make now (after OK: the list to write into the value box).
    QString valueList() const;

    void accept() override;

private:
    ConsoleContext &m_context;
    std::unique_ptr<Ui::ValueListDialog> m_ui;
    QString m_sep;
    std::array<QLineEdit *, 10> m_boxes{};
};

} // namespace tavrel::console::snmp
