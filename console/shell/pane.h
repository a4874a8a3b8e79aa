#pragma once
// The pane contract: what every pane of the navigation bar offers the shell, whatever library
// it comes from. The shell keys everything by form name (gPaneForm, gEditForm, the Undo
// dispatch, the commit, the loader and help-topic tables) and never reaches into a pane's
// widgets.
//
//   Pane              every pane: its form name, its window(s), its loader, its help topic
//   EditorPane        the 17 editors: Undo, the commit of the row being edited
//   SnmpEditorPane    the four SNMP test editors: DisableAllControls / EnableAllControls
//
// A pane is usually a QWidget that also derives from one of these (widget() returns this); a
// two-form pane (the viewers) gives its lower form as secondWidget().

#include <QString>

class QWidget;

namespace tavrel::console {

class Pane {
public:
    virtual ~Pane() = default;

    // "frmPollSingle", "frmSettingsGeneral", ...: exact, case included.
    virtual QString formName() const = 0;
    // The pane's window (the upper form); the shell hosts it in the result area.
    virtual QWidget *widget() = 0;
    // The lower form of a two-form pane ("frmPollList2", ...); nullptr for the others.
    virtual QWidget *secondWidget() { return nullptr; }

    // The pane loader (FormStartUp_<form>), run each time the pane is shown, after the shell
    // has turned the edit state off. It binds the pane to its data and shows it. A loader that
    // traps its own errors shows its message and returns; an exception that leaves load()
    // reaches the shell, which shows "An Error Occured in Module:
    // frmMain_outLookBar_BeforeDisplayResultPane" and leaves the help topic alone.
    virtual void load() = 0;

    // The pane's topic in the help file; by default the one of the pane table.
    virtual int helpTopic() const;
};

class EditorPane : public Pane {
public:
    // Puts the Undo snapshot back into the inputs and ends with the edit state off (a list
    // editor re-runs its record load; a single-row editor turns the state off itself).
    virtual void Undo() = 0;

    // Whether the commit has a row to act on: a list editor with entries in lbxTestName; a
    // single-row editor always.
    virtual bool hasRecords() const = 0;

    // Writes the changed inputs of the row being edited (only the changed columns, by rowid).
    // Throws tavrel::Error when the database refuses; the pane keeps the edits then.
    virtual void commit() = 0;
};

class SnmpEditorPane : public EditorPane {
public:
    virtual void DisableAllControls() = 0;
    virtual void EnableAllControls() = 0;
};

} // namespace tavrel::console
