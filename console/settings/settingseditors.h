#pragma once
// The four settings panes: single-row editors of the settings tables of "Tavrel.mdb".
//
//   frmSettingsSnmpAgent   Settings_SNMP_Agent     the service's agent (address, port, communities)
//   frmSettingsGeneral     Settings_General        trap receiver, polling rate, logs, debug mode
//   frmEventSnmpTrpSrv     Event_SNMP_TrapServer   the trap relay's receiver
//   frmEventFilter         Event_Filter            which event types the relay passes on
//
// Each holds the first row of its table in a RecordEditor: the inputs show it, the operator's
// changes turn the edit state on, Undo puts back what the row held when it was shown or last
// stored, and the commit writes only the columns the operator changed (never Status, which the
// service writes). Address and port boxes take only the characters they can use, typed or
// pasted, and check their text when the operator leaves them.

#include "console/shell/boxrules.h"
#include "console/shell/pane.h"
#include "console/shell/recordeditor.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class frmSettingsSnmpAgent;
class frmSettingsGeneral;
class frmEventSnmpTrpSrv;
class frmEventFilter;
} // namespace Ui

namespace tavrel::console {

class PaneRegistry;

// Filled into an empty community box of the trap server: the community SNMP agents send their
// traps with unless told otherwise.
inline constexpr char DefaultTrapCommunity[] = "public";

// What the four editors share: the record, the loader with its error report, Undo, the commit,
// the key filters and the rules run when the operator leaves a box.
class SettingsEditor : public QWidget, public EditorPane {
    Q_OBJECT
public:
    ~SettingsEditor() override;

    QString formName() const override { return m_editor.formName(); }
    QWidget *widget() override { return this; }
    // FormStartUp_<form>: shows the table's first row; an error is reported as
    // "modGeneral_FormStartUp_<form>".
    void load() override;
    void Undo() override;
    bool hasRecords() const override { return m_editor.hasRecords(); }
    // A box the operator is still in is left first (its rule runs), then the changed columns
    // are written.
    void commit() override;

    RecordEditor &recordEditor() { return m_editor; }

protected:
    SettingsEditor(ConsoleContext &context, const char *form, const char *table);

    // The row is in the inputs: after a load (undo false) or an Undo (undo true).
    virtual void rowShown(bool undo);

    // An editable text box: bound to `column`, its whole text selected when it gets the focus.
    void bindBox(QLineEdit *box, const QString &column);
    // Only the characters of `allowed` reach `box`, at most `maxLength` of them.
    void filterKeys(QLineEdit *box, const QString &allowed, int maxLength);
    // An editable box of plain one-line text: bound to `column`, it takes no control character
    // and no more characters than the column holds.
    void bindPlainBox(QLineEdit *box, const QString &column);
    // `rule` runs when the operator leaves `box` for another input of the console, or when the
    // row is committed while the box still has the focus.
    void onLeave(QLineEdit *box, std::function<void()> rule);

    ConsoleContext &m_ctx;
    RecordEditor m_editor;

private:
    BoxRules m_rules;
    bool m_undoing = false;
};

// The agent and the trap server: a bind address, a listening port, communities masked while
// the hide box is checked, and the status the service wrote when it opened them.
class ListenerEditor : public SettingsEditor {
    Q_OBJECT
protected:
    struct Inputs {
        QCheckBox *chkEnable;
        QLineEdit *txtHostAddress;
        QLineEdit *txtListeningPort;
        QList<QLineEdit *> communities;
        QPlainTextEdit *txtStatus;
        QCheckBox *chkHidePasswords;
    };

    ListenerEditor(ConsoleContext &context, const char *form, const char *table,
                   QString defaultHost, int defaultPort);
    // Binds the inputs of the form; called once its controls exist.
    void setUp(const Inputs &inputs);
    void rowShown(bool undo) override;

private:
    void leaveHostAddress();
    void leaveListeningPort();
    void maskCommunities();

    Inputs m_in{};
    QString m_defaultHost;
    int m_defaultPort;
};

class AgentSettingsEditor final : public ListenerEditor {
    Q_OBJECT
public:
    explicit AgentSettingsEditor(ConsoleContext &context);
    ~AgentSettingsEditor() override;

private:
    std::unique_ptr<Ui::frmSettingsSnmpAgent> ui;
};

class TrapServerEditor final : public ListenerEditor {
    Q_OBJECT
public:
    explicit TrapServerEditor(ConsoleContext &context);
    ~TrapServerEditor() override;

private:
    std::unique_ptr<Ui::frmEventSnmpTrpSrv> ui;
};

class GeneralSettingsEditor final : public SettingsEditor {
    Q_OBJECT
public:
    explicit GeneralSettingsEditor(ConsoleContext &context);
    ~GeneralSettingsEditor() override;

protected:
    void rowShown(bool undo) override;

private:
    void leaveTrapRecvPort();

    std::unique_ptr<Ui::frmSettingsGeneral> ui;
};

class EventFilterEditor final : public SettingsEditor {
    Q_OBJECT
public:
    explicit EventFilterEditor(ConsoleContext &context);
    ~EventFilterEditor() override;

private:
    std::unique_ptr<Ui::frmEventFilter> ui;
};

// Registers the four settings panes.
void registerSettingsPanes(PaneRegistry &registry);

} // namespace tavrel::console
