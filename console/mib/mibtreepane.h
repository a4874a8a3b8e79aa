#pragma once
// frmMibTree, the tab "Tree" of "MIB Database": the compiled MIB database as a tree of roots,
// subtrees and objects, and the details of the node clicked. It only reads.
//
// The tree is bound on the first showing and again whenever it is shown after a compile run
// marked it for a reload. A compile run closes every connection to the database first; the
// pane then lets go of its tree at once and binds anew when next shown.

#include "console/mib/mibnodedetails.h"
#include "console/mib/mibpanes.h"
#include "console/shell/pane.h"

#include <QWidget>

#include <memory>

namespace Ui {
class MibTreePane;
}

namespace tavrel::console {

struct ConsoleContext;
class MibTreeModel;

class MibTreePane : public QWidget, public Pane, public MibTreeReload {
    Q_OBJECT
public:
    MibTreePane(ConsoleContext &context, MibShared &shared);
    ~MibTreePane() override;

    QString formName() const override { return QStringLiteral("frmMibTree"); }
    QWidget *widget() override { return this; }
    // FormStartUp_frmMibTree: binds the tree anew when a reload is due; a failure keeps the
    // reload due, so the next showing tries again.
    void load() override;

    // MibTreeReload (txtReload := "1").
    void markForReload() override { m_reload = true; }
    bool reloadPending() const { return m_reload; }

    // The node click: shows the details of the node at `index`.
    void showNode(const QModelIndex &index);

private:
    void dropTree();

    ConsoleContext &m_ctx;
    MibShared &m_shared;
    std::unique_ptr<Ui::MibTreePane> m_ui;
    std::unique_ptr<MibTreeModel> m_model;
    bool m_reload = true; // the first showing binds the tree
};

} // namespace tavrel::console
