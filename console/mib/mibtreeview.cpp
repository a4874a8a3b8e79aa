/*
 * Turns Qt's current-index changes and context-menu events into the two signals of the view, so
 * the mouse and the keyboard reach the same handlers.
 */
#include "console/mib/mibtreeview.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>

namespace tavrel::console {

MibTreeView::MibTreeView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true); // a subtree may hold thousands of objects
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void MibTreeView::setTreeModel(QAbstractItemModel *model)
{
    // QAbstractItemView makes a new selection model in setModel() but leaves the old one alive, so
    // it is fetched first and released here.
    QItemSelectionModel *old = selectionModel();
    setModel(model);
    if (old && old != selectionModel())
        old->deleteLater();
}

void MibTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (current.isValid())
        emit nodeClicked(current);
}

void MibTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key has no pointer position, so the current row's centre stands in for it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex index = currentIndex();
        const QRect rect = visualRect(index);
        emit nodeMenuRequested(index,
                               viewport()->mapToGlobal(index.isValid() ? rect.center() : QPoint()));
        return;
    }
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    emit nodeMenuRequested(index, event->globalPos());
}

} // namespace tavrel::console
