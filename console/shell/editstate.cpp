#include "console/shell/editstate.h"

#include <QAction>

namespace tavrel::console {

EditState::EditState(QObject *parent)
    : QObject(parent),
      m_undo(new QAction(QStringLiteral("&Undo"), this)),
      m_update(new QAction(QStringLiteral("U&pdate"), this))
{
    m_undo->setObjectName(QStringLiteral("mnuEditUndo"));
    m_update->setObjectName(QStringLiteral("mnuEditUpdate"));
    SetUndoUpdateEnabled(false);
}

void EditState::SetUndoUpdateEnabled(bool enabled)
{
    m_undo->setEnabled(enabled);
    m_update->setEnabled(enabled);
}

bool EditState::isEnabled() const
{
    return m_undo->isEnabled() && m_update->isEnabled();
}

} // namespace tavrel::console
