/*
 * Lets the operator choose between a hard and a soft rebuild and reports the choice as a command
 * word; it sends nothing itself.
 */
#include "console/service/restartpolldialog.h"

#include "ui_restartpolldialog.h"

#include "common/agentmib.h"

namespace tavrel::console {

RestartPollDialog::RestartPollDialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::RestartPollDialog>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmRestartPoll"));
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog opens on Hard Reset, which the focus selects.
    m_ui->optResetPollHard->setFocus();
}

RestartPollDialog::~RestartPollDialog() = default;

int RestartPollDialog::command() const
{
    // Reads the button as it stands, whether the dialog ended with OK or Cancel, so the result of
    // exec() has to be checked first.
    return m_ui->optResetPollHard->isChecked() ? agentmib::CommandHardRebuild
                                               : agentmib::CommandSoftRebuild;
}

} // namespace tavrel::console
