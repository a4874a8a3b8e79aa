/*
 * Shows the product name with the version found in the shared state when the dialog is built, and
 * switches Undo and Update off each time it is shown.
 */
#include "console/shell/aboutdialog.h"

#include "ui_aboutdialog.h"

#include "console/shell/consolecontext.h"

#include <QStyle>

namespace tavrel::console {

AboutDialog::AboutDialog(ConsoleContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmVirudiAbout"));
    m_ui->imgLogo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    // Read once here: a dialog built before start-up has filled gVersion shows no number.
    m_ui->lblRow1->setText(QStringLiteral("Tavrel, ver. ") + m_ctx.state.gVersion);
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_ctx.editState.SetUndoUpdateEnabled(false);
}

} // namespace tavrel::console
