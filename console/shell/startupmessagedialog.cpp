/*
 * Shows two fixed texts and acts on two buttons, one that opens the PDF and one that closes the
 * dialog. The constructor fills and sizes the text boxes before it fits and centres the window.
 * The handlers take the program folder, the database and the message boxes from the
 * ConsoleContext, which is held by reference and must outlive the dialog.
 */
#include "console/shell/startupmessagedialog.h"

#include "ui_startupmessagedialog.h"

#include "common/db/connection.h"
#include "common/widgets/placement.h"
#include "console/shell/consolecontext.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::console {

StartupMessageDialog::StartupMessageDialog(ConsoleContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_ui(std::make_unique<Ui::StartupMessageDialog>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmStartupMessage"));
    m_ui->txtInfo->setPlainText(
        QStringLiteral("The Getting Started PDF provides a quick tutorial (only 5 pages) of\n"
                       "common features. It includes detailed examples for the most frequently \n"
                       "asked questions.\n"));
    m_ui->txtInfo2->setPlainText(
        QStringLiteral("We strongly recommend that you print the Getting Started document \n"
                       "and read it before using Tavrel.\n"));
    // Each box as high as its lines.
    const int line = m_ui->txtInfo->fontMetrics().lineSpacing();
    for (QPlainTextEdit *box : {m_ui->txtInfo, m_ui->txtInfo2}) {
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With wrapping and scroll bars off, the box must be wide enough by itself. The first line
        // sets the width, plus 24 pixels for frame and margins.
        box->setMinimumWidth(
            box->fontMetrics().horizontalAdvance(box->toPlainText().section('\n', 0, 0)) + 24);
    }
    // Each text ends in a line break, which adds an empty last line: three lines of text make 4
    // here and two make 3 below. At a line spacing of 16 the boxes are 76 and 60 pixels high.
    m_ui->txtInfo->setFixedHeight(line * 4 + 12);
    m_ui->txtInfo2->setFixedHeight(line * 3 + 12);
    connect(m_ui->cmdReadPdf, &QPushButton::clicked, this, &StartupMessageDialog::cmdReadPdf_Click);
    connect(m_ui->cmdContinue, &QPushButton::clicked, this,
            &StartupMessageDialog::cmdContinue_Click);
    // The window takes its final size first, so that it is centred with that size.
    adjustSize();
    widgets::centreOnScreen(this);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
StartupMessageDialog::~StartupMessageDialog() = default;

void StartupMessageDialog::cmdReadPdf_Click()
{
    // The document ships with no installation here: a press that opens nothing says why.
    const QString pdf = QDir::toNativeSeparators(m_ctx.state.gAppPath
                                                 + QStringLiteral("/Tavrel.pdf"));
    // A missing file and a missing viewer get different messages, and the opener is tried only
    // when the file exists.
    if (!QFileInfo(pdf).isFile()) {
        m_ctx.message(QStringLiteral("The Getting Started PDF was not found:\n") + pdf,
                      widgets::MsgIcon::Information);
    } else if (!widgets::openDocument(m_ctx.shellOpener, pdf)) {
        m_ctx.message(QStringLiteral("No program to open the Getting Started PDF was found:\n")
                          + pdf,
                      widgets::MsgIcon::Exclamation);
    }
}

void StartupMessageDialog::cmdContinue_Click()
{
    // An unchecked box leaves the database untouched; this dialog only ever switches the message
    // off.
    if (m_ui->chkNotShowMessage->isChecked()) {
        try {
            db::Connection db(m_ctx.state.gDbConnect);
            db.updateFirstRow(QStringLiteral("Settings_General"),
                              {{QStringLiteral("StartupMessage"), false}});
        } catch (const std::exception &) {
            m_ctx.showModuleError(QStringLiteral("frmStartupMessage_cmdContinue_Click"));
        }
    }
    accept();
}

} // namespace tavrel::console
