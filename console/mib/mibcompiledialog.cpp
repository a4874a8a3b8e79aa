/*
 * Puts a compile run on screen: the run is given this window as its view, and what it reports ends
 * in the window's widgets or, for the log, in the CompileLog the caller passed in. The first show
 * event queues the start, so the run begins from the event loop. Both buttons and the close box
 * only ask the run, which decides when the window may go.
 */
#include "console/mib/mibcompiledialog.h"

#include "common/widgets/messagebox.h"
#include "console/shell/consolecontext.h"
#include "ui_mibcompiledialog.h"

#include <QApplication>
#include <QTimer>

namespace tavrel::console {

MibCompileDialog::MibCompileDialog(ConsoleContext &context, mibdb::MibDb &mibDb,
                                   mib::MibParser &parser, CompileLog &log,
                                   std::function<void()> markTreeForReload, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_log(log), m_ui(std::make_unique<Ui::MibCompileDialog>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    CompileRun::Setup setup;
    setup.appPath = context.state.gAppPath;
    setup.debugMode = context.state.gDebugMode;
    m_run = std::make_unique<CompileRun>(mibDb, parser, context.messageBoxes, *this, setup,
                                         std::move(markTreeForReload));
    connect(m_ui->cmdDone, &QPushButton::clicked, this, [this] { m_run->done(); });
    connect(m_ui->cmdAbort, &QPushButton::clicked, this, [this] { m_run->abort(); });
}

// Defaulted here, where the Ui class is complete. m_run is declared after m_ui and so is destroyed
// first, while the widgets it reports to still exist.
MibCompileDialog::~MibCompileDialog() = default;

void MibCompileDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window that is hidden and shown again gets this event again; the flag keeps it to one run.
    if (m_started)
        return;
    m_started = true;
    m_ctx.editState.SetUndoUpdateEnabled(false);
    // The run starts once the window is on screen (its activation).
    QTimer::singleShot(0, this, [this] { m_run->run(); });
}

void MibCompileDialog::setStatus(const QString &text)
{
    m_ui->txtCompileInfo->setText(text);
    m_ui->txtCompileInfo->repaint();
}

void MibCompileDialog::showCounters(qint32 mgmt, qint32 priv, qint32 total)
{
    m_ui->txtMgmtSubTree->setText(QString::number(mgmt));
    m_ui->txtPrivSubTree->setText(QString::number(priv));
    m_ui->txtTotObjects->setText(QString::number(total));
}

void MibCompileDialog::setProgressRange(int maximum)
{
    m_ui->pbr->setRange(0, maximum);
    m_ui->pbr->setValue(0);
}

void MibCompileDialog::advanceProgress()
{
    m_ui->pbr->setValue(m_ui->pbr->value() + 1);
}

void MibCompileDialog::beep()
{
    QApplication::beep();
}

void MibCompileDialog::showPrepareError()
{
    m_ctx.message(QStringLiteral("Error in Module: Compile_Prepare."), widgets::MsgIcon::Critical);
}

void MibCompileDialog::idle()
{
    QCoreApplication::processEvents();
}

void MibCompileDialog::setButtons(bool done, bool abort)
{
    m_ui->cmdDone->setEnabled(done);
    m_ui->cmdAbort->setEnabled(abort);
    // Done wins the focus when both are enabled; with neither, the focus stays where it is.
    if (done)
        m_ui->cmdDone->setFocus();
    else if (abort)
        m_ui->cmdAbort->setFocus();
}

void MibCompileDialog::closeWindow()
{
    QDialog::done(QDialog::Accepted);
}

void MibCompileDialog::reject()
{
    // closeWindow() may have hidden the window during requestClose(); rejecting it then would
    // replace its Accepted result.
    if (m_run->requestClose() && isVisible())
        QDialog::reject();
}

} // namespace tavrel::console
