/*
 * Ties one run to one dialog: the first show event queues the run, the run works on the GUI thread
 * and reports through setInfo and setProgress, and its end enables the button. Until m_finished is
 * set, closeEvent and reject both refuse to end the dialog, so the user cannot close it under a
 * run.
 */
#include "upgrade/progresswindow.h"

#include "ui_progresswindow.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

namespace tavrel::upg {

void centreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    // The screen's origin counts too: a window 400 pixels wide on a 1920 pixel screen that starts
    // at x = 1920 goes to 1920 + 760 = 2680.
    const QRect area = screen->geometry();
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
}

ProgressWindow::ProgressWindow(RunKind kind, UpgContext &ctx, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProgressWindow>()), m_kind(kind), m_ctx(ctx)
{
    ui->setupUi(this);
    const bool upgrade = kind == RunKind::Upgrade;
    setObjectName(upgrade ? QStringLiteral("frmUpgrading") : QStringLiteral("frmNewInst"));
    setWindowTitle(upgrade ? QStringLiteral("Upgrade in Progress")
                           : QStringLiteral("Service Installation"));
    ui->pgbUpgrade->setRange(0, lastProgress(kind));
    ui->pgbUpgrade->setValue(0);
    ui->pgbUpgrade->setAccessibleName(windowTitle());
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Sized first, because the centring uses the window's width and height.
    adjustSize();
    centreOnScreen(*this);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::setInfo(const QString &text)
{
    ui->lblInfo->setText(text);
}

void ProgressWindow::setProgress(int value)
{
    ui->pgbUpgrade->setValue(value);
}

void ProgressWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Hiding and showing the window again sends another show event, which must not start a second
    // run.
    if (m_started)
        return;
    m_started = true;
    // After the window has appeared, as the first activation.
    QTimer::singleShot(0, this, &ProgressWindow::run);
}

void ProgressWindow::run()
{
    m_running = true;
    m_succeeded = runFlow(m_kind, m_ctx, *this);
    m_running = false;
    m_finished = true;
    if (!m_succeeded)
        ui->cmdOK->setText(QStringLiteral("Exit"));
    ui->cmdOK->setEnabled(true);
    ui->cmdOK->setFocus();
    emit runFinished(m_succeeded);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // Only the button ends the window, and only once the run is over.
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so it needs its own check.
void ProgressWindow::reject()
{
    if (m_finished)
        QDialog::reject();
}

} // namespace tavrel::upg
