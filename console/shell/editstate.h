#pragma once
// The edit state: whether the pane shown holds a change that can still be undone or saved. It
// is nothing but the enabled flag of two actions, Undo and Update, each feeding its Edit menu
// item and its toolbar button. Field changes of the editors turn it on; loads, Undo and
// commits turn it off.

#include <QAction>
#include <QObject>
#include <QPointer>

namespace tavrel::console {

class EditState : public QObject {
    Q_OBJECT
public:
    explicit EditState(QObject *parent = nullptr);

    // The two actions. The state starts with actions of its own; the main window hands over
    // the ones of its Edit menu and toolbar, which then carry the state.
    QAction *undoAction() const { return m_undo; }
    QAction *updateAction() const { return m_update; }
    void useActions(QAction *undo, QAction *update);

    // True enables Undo and Update; false disables both.
    void SetUndoUpdateEnabled(bool enabled);
    // For tests and the shell's own checks; the console's logic never reads it back.
    bool isEnabled() const;

private:
    QPointer<QAction> m_undo;
    QPointer<QAction> m_update;
};

} // namespace tavrel::console
