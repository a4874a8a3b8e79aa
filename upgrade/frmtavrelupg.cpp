/*
 * Decides from the command line, the stored database version and the console check whether the
 * program uninstalls, installs the service, shows the start-up window or stops.
 * runUpgradeProgram() acts on the Next value that Form_Load() returns and turns the outcome into
 * the process's exit status. Both paths that do work hand the context, and with it the state
 * filled by Form_Load(), to a ProgressWindow, so Form_Load() has to come first.
 */
#include "upgrade/frmtavrelupg.h"

#include "ui_frmtavrelupg.h"

#include "upgrade/commandline.h"
#include "upgrade/progresswindow.h"
#include "upgrade/schemaupgrade.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/error.h"
#include "common/servicecontrol.h"
#include "platform/installer/installer.h"

#include <QApplication>

namespace tavrel::upg {

namespace {

using widgets::MsgAnswer;
using widgets::MsgButtons;
using widgets::MsgIcon;

// UnInstallService() tells these two states apart; any other value means a registered service that
// needs no stop but is still removed.
constexpr int ServiceRunning = 4;
constexpr int ServiceUnknown = 0;

} // namespace

frmTavrelUpg::frmTavrelUpg(UpgContext &ctx, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmTavrelUpg>()), m_ctx(ctx)
{
    ui->setupUi(this);
    connect(ui->cmdContinue, &QPushButton::clicked, this, &frmTavrelUpg::cmdContinue_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &QWidget::close);
}

frmTavrelUpg::~frmTavrelUpg() = default;

frmTavrelUpg::Next frmTavrelUpg::Form_Load(const QStringList &arguments,
                                           const QString &programFolder)
{
    const UpgCommand command = parseCommandLine(arguments, programFolder);
    if (command.kind == UpgCommand::Kind::Refused) {
        m_ctx.message(command.message, MsgIcon::Critical);
        return end(1);
    }
    if (command.kind == UpgCommand::Kind::Uninstall) {
        if (!UnInstallService())
            return end(1);
        QString error;
        if (!m_ctx.installer.startUninstall(command.productCode, &error)) {
            m_ctx.message(QStringLiteral("Error when running %1.\r\n\r\nTry to remove Tavrel with "
                                         "the system's package manager.")
                              .arg(m_ctx.installer.programName()),
                          MsgIcon::Exclamation);
            return end(1);
        }
        return end(0);
    }

    setWindowTitle(QStringLiteral("  Tavrel Upgrade  ") + QLatin1String(ReleaseVersion));
    UpgState &st = m_ctx.state;
    st.gInstallPath = command.folder;
    st.gDbConnect = st.gInstallPath + QStringLiteral("Tavrel.mdb");
    try {
        db::Connection conn(st.gDbConnect, db::Connection::Mode::ReadOnly);
        st.gVersion = conn.firstRow(QLatin1String(db::tables::Settings_General)).text("Version");
    } catch (const Error &e) {
        m_ctx.runTimeError(e);
        return end(1);
    }
    try {
        // Called only for its exception: a text that is not a version, or a version newer than
        // this program, such as "3.11" against 3.10, ends the start-up.
        storedVersion(st.gVersion);
    } catch (const Error &e) {
        m_ctx.message(e.description(), MsgIcon::Critical);
        return end(1);
    }

    // The console holds the database and its program file: the work starts once it is closed.
    while (m_ctx.consoleRunning && m_ctx.consoleRunning()) {
        const MsgAnswer a = m_ctx.messages.show(QStringLiteral("Tavrel"),
                                                QStringLiteral("Tavrel Console is running.\n\n"
                                                               "Exit the Console now and\n"
                                                               "press Retry to continue..."),
                                                MsgIcon::Critical, MsgButtons::RetryCancel);
        // Retry runs the check again; any other answer ends the start-up with exit code 1, before
        // the service or a file is touched.
        if (a != MsgAnswer::Retry)
            return end(1);
    }

    if (st.gVersion == QLatin1String(ReleaseVersion))
        return Next::NewInstallation;
    adjustSize();
    centreOnScreen(*this);
    return Next::ShowWindow;
}

// Stops a running service, then removes any registered one; false means that a box has told the
// operator the error number and the uninstaller must not start. `state` is read once, before the
// stop, so after a successful stop the removal still follows.
bool frmTavrelUpg::UnInstallService()
{
    const int state = m_ctx.service.ServiceStatus();
    if (state == ServiceRunning) {
        if (const int e = m_ctx.service.ServiceStop()) {
            m_ctx.message(QStringLiteral("Error [%1]  when stop the service").arg(e),
                          MsgIcon::Critical);
            return false;
        }
        m_ctx.sleep(2000);
    }
    if (state != ServiceUnknown) {
        if (const int e = m_ctx.service.ServiceDelete()) {
            m_ctx.message(QStringLiteral("Error [%1]  when uninstall the service").arg(e),
                          MsgIcon::Critical);
            return false;
        }
        m_ctx.sleep(2000);
    }
    return true;
}

void frmTavrelUpg::cmdContinue_Click()
{
    // exec() returns once the upgrade window is closed, so succeeded() has its final value when it
    // becomes this form's exit code. Closing the form then lets the event loop in
    // runUpgradeProgram() end.
    ProgressWindow upgrading(RunKind::Upgrade, m_ctx, this);
    upgrading.exec();
    // An installer that runs the program learns from its exit status how the upgrade went.
    m_exitCode = upgrading.succeeded() ? 0 : 1;
    close();
}

int runUpgradeProgram(UpgContext &ctx, const QStringList &arguments, const QString &programFolder)
{
    frmTavrelUpg form(ctx);
    switch (form.Form_Load(arguments, programFolder)) {
    case frmTavrelUpg::Next::End:
        return form.exitCode();
    case frmTavrelUpg::Next::NewInstallation: {
        ProgressWindow newInst(RunKind::NewInstall, ctx);
        newInst.exec();
        return newInst.succeeded() ? 0 : 1;
    }
    case frmTavrelUpg::Next::ShowWindow: {
        form.show();
        const int status = QApplication::exec();
        // A non-zero status of the event loop wins; otherwise the form's own code counts, which is
        // 1 after a failed upgrade.
        return status != 0 ? status : form.exitCode();
    }
    }
    return 1;
}

} // namespace tavrel::upg
