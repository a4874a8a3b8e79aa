/*
 * Shows a fixed hint on how to pick an object and, when the user ticks the box, switches its own
 * flag off in the general settings. startupMibInfo() reads the very column that
 * cmdContinue_Click() writes, so both must keep using the same two constants. Neither lets a
 * database Error through: the writer reports it, the reader answers false.
 */
#include "console/mib/mibinfodialog.h"

#include "common/db/connection.h"
#include "common/error.h"
#include "common/widgets/placement.h"
#include "console/shell/consolecontext.h"
#include "ui_mibinfodialog.h"

#include <QPushButton>

namespace tavrel::console {

namespace {

const QString SettingsGeneral = QStringLiteral("Settings_General");
const QString StartupMibInfo = QStringLiteral("StartupMibInfo");

} // namespace

MibInfoDialog::MibInfoDialog(ConsoleContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_ui(std::make_unique<Ui::MibInfoDialog>())
{
    m_ui->setupUi(this);
    m_ui->txtInfo->setPlainText(
        QStringLiteral("Right-click in the MIB Tree to choose an object.\n"));
    // The box is sized from its own font: as wide as the first line of the hint plus 24 pixels,
    // and three lines high plus 12.
    const QFontMetrics fm = m_ui->txtInfo->fontMetrics();
    m_ui->txtInfo->setMinimumWidth(
        fm.horizontalAdvance(m_ui->txtInfo->toPlainText().section(QLatin1Char('\n'), 0, 0)) + 24);
    m_ui->txtInfo->setFixedHeight(fm.lineSpacing() * 3 + 12);
    connect(m_ui->cmdContinue, &QPushButton::clicked, this, &MibInfoDialog::cmdContinue_Click);
    adjustSize();
    widgets::centreOnScreen(this);
}

MibInfoDialog::~MibInfoDialog() = default;

void MibInfoDialog::cmdContinue_Click()
{
    if (m_ui->chkNotShowMessage->isChecked()) {
        try {
            db::Connection db(m_ctx.state.gDbConnect);
            db.updateFirstRow(SettingsGeneral, {{StartupMibInfo, false}});
        } catch (const Error &) {
            m_ctx.showModuleError(QStringLiteral("frmMibInfo_cmdContinue_Click"));
        }
    }
    accept();
}

bool startupMibInfo(const QString &databasePath)
{
    try {
        db::Connection db(databasePath, db::Connection::Mode::ReadOnly);
        const db::Record general = db.firstRow(SettingsGeneral);
        // The null test stands first, so an empty column is never converted to a bool.
        return !general.isNull(StartupMibInfo) && general.toBool(StartupMibInfo);
    } catch (const Error &) {
        return false;
    }
}

} // namespace tavrel::console
