/*
 * Shows the MIB tree and fills the detail boxes for the node clicked. load() builds a model only
 * while m_reload is set. When the shared database signals that it is closing, dropTree() discards
 * the model and sets the flag again, so the next load() reads the tree afresh.
 */
#include "console/mib/mibtreepane.h"

#include "common/error.h"
#include "console/mib/mibtreemodel.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneheader.h"
#include "ui_mibtreepane.h"

namespace tavrel::console {

namespace {

// Read-only detail boxes on the button face, as the other panes show values they only show.
void buttonFace(QWidget *box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
}

} // namespace

MibTreePane::MibTreePane(ConsoleContext &context, MibShared &shared)
    : m_ctx(context), m_shared(shared), m_ui(std::make_unique<Ui::MibTreePane>())
{
    m_ui->setupUi(this);
    setPaneHeader(m_ui->txtHeader, m_ui->txtHeader->text());
    for (QWidget *box :
         {static_cast<QWidget *>(m_ui->txtName), static_cast<QWidget *>(m_ui->txtOid),
          static_cast<QWidget *>(m_ui->txtType), static_cast<QWidget *>(m_ui->txtInternalType),
          static_cast<QWidget *>(m_ui->txtDescription)})
        buttonFace(box);
    connect(m_ui->treeView, &MibTreeView::nodeClicked, this, &MibTreePane::showNode);
    connect(&m_shared.db, &mibdb::MibDb::closing, this, &MibTreePane::dropTree);
}

MibTreePane::~MibTreePane() = default;

void MibTreePane::load()
{
    if (!m_reload)
        return;
    try {
        // Kept in a local until the view has it: if reading throws, the present model stays in
        // place and m_reload stays set, so the next load() tries again.
        auto model = std::make_unique<MibTreeModel>(m_shared.db);
        connect(model.get(), &MibTreeModel::readFailed, this,
                [this] { m_ctx.showModuleError(QStringLiteral("frmMibTree_treeView_Expand")); });
        // The view changes over before the assignment below destroys the old model, so it is not
        // left pointing at a deleted one.
        m_ui->treeView->setTreeModel(model.get());
        m_model = std::move(model);
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_FormStartUp_frmMibTree"));
        return;
    }
    m_reload = false;
}

void MibTreePane::dropTree()
{
    // The view lets go of the model before it is destroyed.
    m_ui->treeView->setTreeModel(nullptr);
    m_model.reset();
    m_reload = true;
}

void MibTreePane::showNode(const QModelIndex &index)
{
    MibNodeDetails d;
    try {
        d = mibNodeDetails(m_shared.db.reader(), MibTreeModel::levelOf(index),
                           MibTreeModel::keyOf(index), MibTreeModel::captionOf(index));
    } catch (const Error &) {
        // The assignment did not take place, so d still has its defaults and the other boxes are
        // emptied below.
        d.name = MibTreeModel::captionOf(index);
        m_ctx.showModuleError(QStringLiteral("frmMibTree_treeView_NodeClick"));
    }
    // A node whose row is gone shows its name alone, never another node's values.
    m_ui->txtName->setText(d.name);
    m_ui->txtOid->setText(d.oid);
    m_ui->txtType->setPlainText(d.syntaxText);
    m_ui->txtInternalType->setText(d.internalType);
    m_ui->txtDescription->setPlainText(d.description);
    // setText() leaves the cursor at the end; moving it to 0 shows a long value from its
    // beginning.
    for (QLineEdit *box : {m_ui->txtName, m_ui->txtOid, m_ui->txtInternalType})
        box->setCursorPosition(0);
}

} // namespace tavrel::console
