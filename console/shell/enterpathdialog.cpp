/*
 * Asks for a folder and keeps the result in m_answer for the caller to read after exec() returns.
 * OK tidies and checks the text and closes only if it passes; Cancel stores an empty text.
 */
#include "console/shell/enterpathdialog.h"

#include "ui_enterpathdialog.h"

#include "common/widgets/placement.h"
#include "console/shell/consolecontext.h"
#include "console/shell/snmpcpath.h"

namespace tavrel::console {

EnterPathDialog::EnterPathDialog(ConsoleContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_ui(std::make_unique<Ui::EnterPathDialog>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmEnterPath"));
    setWindowTitle(QStringLiteral("  Enter the Path to SNMPc"));
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &EnterPathDialog::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &EnterPathDialog::cmdCancel_Click);
    // Sized first, so that the centring uses the final size.
    adjustSize();
    widgets::centreOnScreen(this);
}

EnterPathDialog::~EnterPathDialog() = default;

void EnterPathDialog::cmdOK_Click()
{
    // Blanks go first so that the separator comes last: " /opt/snmpc/ " becomes "/opt/snmpc".
    const QString text = withoutTrailingSeparator(m_ui->txtName->text().trimmed());
    m_ui->txtName->setText(text);
    if (!isStorableFolder(text)) {
        // The folder is stored and the service starts a program from it: a full path only.
        m_ctx.message(QStringLiteral(
                          "Enter the full path of the SNMPc folder, starting with \"/\"."),
                      widgets::MsgIcon::Exclamation);
        m_ui->txtName->setFocus();
        return;
    }
    m_answer = text;
    accept();
}

void EnterPathDialog::cmdCancel_Click()
{
    // An empty QString still gives the optional a value, unlike the close box, which leaves it
    // unset.
    m_answer = QString();
    reject();
}

} // namespace tavrel::console
