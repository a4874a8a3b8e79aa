#pragma once
// The SNMP test editor: one pane class for the four forms frmPollSingle, frmPollSingleTemp,
// frmPollTable and frmPollTableTemp, driven by their EditorKind. A list of the table's test
// names on the left, the selected row's fields, its seven object slots with their conditions
// and the calculation on slots 6 and 7.
//
// The row lives in the shell's RecordEditor (found by rowid, committed by changed columns).
// The pane adds the rules that keep the conditions consistent with the object slots, convert
// the separators of a value list when its operator changes, keep the poll interval a whole
// number of seconds within its range, and the icon chooser, the object picker launch and the
// value-list dialogs. Showing a row runs no rule on the values shown; only the reset of empty
// slots applies when a row is shown, as it always has.

#include "common/db/connection.h"
#include "console/shell/pane.h"
#include "console/shell/recordeditor.h"
#include "console/snmp_editors/editorkinds.h"
#include "console/snmp_editors/objectpicker.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavrel::console::snmp {

class PollEditor final : public QWidget, public SnmpEditorPane {
    Q_OBJECT
public:
    PollEditor(ConsoleContext &context, const EditorKind &kind, ObjectPickerFactory pickers,
               QWidget *parent = nullptr);
    ~PollEditor() override;

    const EditorKind &kind() const { return m_kind; }

    // The pane contract.
    QString formName() const override { return m_kind.form; }
    QWidget *widget() override { return this; }
    void load() override;
    void Undo() override;
    bool hasRecords() const override;
    void commit() override;
    void DisableAllControls() override;
    void EnableAllControls() override;

    // The seven slots as the editor shows them (what a picker starts from).
    ObjectSlots objectSlots() const;
    // Writes slots a picker handed back into the editor: the objects, and the conditions of
    // the slots that hold none reset and disabled.
    void applyPickedSlots(const ObjectSlots &objects);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls of slot n (1 to 7, conditions 1 to 5); nullptr where the kind has none.
    struct Slot {
        QComboBox *object = nullptr;      // cboObjNameN
        QLineEdit *name = nullptr;        // txtObjNameN (hidden)
        QLineEdit *oid = nullptr;         // txtOidN (hidden)
        QLineEdit *syntax = nullptr;      // txtSyntaxN (hidden)
        QComboBox *op = nullptr;          // cboOkExpN
        QLineEdit *value = nullptr;       // txtOkValN
        QPushButton *condition = nullptr; // cmdCondObjN (table kinds, 1-3)
        QComboBox *count = nullptr;       // cboOkCountN (table kinds, 4-5)
    };

    void findControls();
    void bindColumns();
    void connectRules();
    void setAccessibleNames();
    void setTabOrder();

    void fillLookups();
    void recordShown();
    void rebuildSlot(int n);
    void showIconPreview();

    // Rules run when a control changes, by the operator or by another rule.
    void objectRule(int n);
    void emptySlot(int n); // the slot's name "None", its object out of the list
    void calculationRule(int n);
    void operatorRule(int n);
    void intervalEdited();
    void applyIntervalRange();

    // Writes a hidden slot box and its column; a changed slot is an edit, except while a picker's
    // slots are written back.
    void setHidden(QLineEdit *box, const QString &column, const QVariant &value);
    // Selects the lookup row whose stored value is `token` (added when the lookup lacks it).
    void setToken(QComboBox *combo, const QVariant &token);
    void resetCalculation();
    void setCalculationEnabled(bool enabled);

    void chooseIcon();
    void launchPicker();
    void openValueList(int n);

    // Add and Remove (cmdAdd_Click, cmdRemove_Click).
    void addRow();
    void removeRow();
    // The new row named `name`: the kind's defaults, or a copy of the template row `templateRow`;
    // nothing when that template is gone.
    std::optional<db::ColumnValues> newRow(const QString &name, std::optional<qint64> templateRow);
    void showEmpty();

    Slot &slot(int n) { return m_slots[n - 1]; }
    const Slot &slot(int n) const { return m_slots[n - 1]; }

    ConsoleContext &m_ctx;
    const EditorKind &m_kind;
    ObjectPickerFactory m_pickers;
    RecordEditor m_editor;
    bool m_writingBack = false; // applyPickedSlots() runs

    QLineEdit *txtHeader = nullptr;
    QListWidget *lbxTestName = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdRemove = nullptr;
    QLineEdit *txtIcon = nullptr;
    QPushButton *cmdIcon = nullptr;
    QLabel *imgIcon = nullptr;
    QLineEdit *txtInterval = nullptr;
    QComboBox *cboDownSeverity = nullptr;
    QLineEdit *txtTrapInfo = nullptr;
    QPushButton *cmdAddObj = nullptr;
    QComboBox *cboComputeExp = nullptr;
    QComboBox *cboComputeOkExp = nullptr;
    QLineEdit *txtComputeOkVal = nullptr;
    QPlainTextEdit *txtComments = nullptr;
    QLineEdit *txtButton = nullptr;
    std::array<Slot, 7> m_slots;

    QList<QWidget *> m_inputs; // what DisableAllControls / EnableAllControls walk
};

} // namespace tavrel::console::snmp
