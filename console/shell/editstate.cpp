/*
 * Keeps the edit state in the enabled flags of two actions, with no separate variable. They start
 * disabled, are switched together, and can be exchanged for others without losing the state.
 */
#include "console/shell/editstate.h"

#include <QAction>

namespace tavrel::console {

EditState::EditState(QObject *parent)
    : QObject(parent), m_undo(new QAction(QStringLiteral("&Undo"), this)),
      m_update(new QAction(QStringLiteral("U&pdate"), this))
{
    m_undo->setObjectName(QStringLiteral("mnuEditUndo"));
    m_update->setObjectName(QStringLiteral("mnuEditUpdate"));
    SetUndoUpdateEnabled(false);
}

void EditState::SetUndoUpdateEnabled(bool enabled)
{
    if (m_undo)
        m_undo->setEnabled(enabled);
    if (m_update)
        m_update->setEnabled(enabled);
}

void EditState::useActions(QAction *undo, QAction *update)
{
    // Read before the deletions: they clear the QPointers, and isEnabled() would then report
    // false.
    const bool enabled = isEnabled();
    // Only an action parented to this object is deleted; others stay with their owner.
    if (m_undo && m_undo->parent() == this)
        delete m_undo;
    if (m_update && m_update->parent() == this)
        delete m_update;
    m_undo = undo;
    m_update = update;
    SetUndoUpdateEnabled(enabled);
}

bool EditState::isEnabled() const
{
    return m_undo && m_update && m_undo->isEnabled() && m_update->isEnabled();
}

} // namespace tavrel::console
