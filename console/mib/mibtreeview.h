#pragma once
// The tree control of the MIB browser and the object pickers: a QTreeView over a MibTreeModel
// that reports the node whose details are due (a click, or the arrow keys) and the node a
// pop-up menu is asked for (the right mouse button, or the menu key on the current node).

#include <QTreeView>

namespace tavrel::console {

class MibTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit MibTreeView(QWidget *parent = nullptr);

    // Shows `model` (nullptr: nothing). The view does not own it.
    void setTreeModel(QAbstractItemModel *model);

signals:
    // The current node changed to `index`.
    void nodeClicked(const QModelIndex &index);
    // A pop-up menu is asked for over `index` (invalid: over no node), to open at `globalPos`.
    void nodeMenuRequested(const QModelIndex &index, const QPoint &globalPos);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace tavrel::console
