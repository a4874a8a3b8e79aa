/*
 * Carries out a run as one straight chain in Run::exec: stop and remove the service, for an
 * upgrade replace the files and the database, then register, start and confirm. A failing step
 * shows its message and returns false, which ends the chain; the steps before it are not undone.
 * TavrelSrv is launched detached, so exec learns what came of a registration by pausing and asking
 * the service manager again.
 */
#include "upgrade/upgraderun.h"

#include "upgrade/schemaupgrade.h"

#include "common/fileerror.h"
#include "common/servicecontrol.h"
#include "platform/installer/installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrel::upg {

namespace {

using widgets::MsgIcon;

// Other status values count as passing states: exec does not stop such a service but still deletes
// it.
constexpr int ServiceRunning = 4;
constexpr int ServiceStopped = 1;
constexpr int ServiceUnknown = 0;
// How long a started service may take to be seen running: 30 checks, 1 s apart.
constexpr int RunningChecks = 30;

QString joinedLines(std::initializer_list<const char *> lines)
{
    QStringList l;
    for (const char *s : lines)
        l << QString::fromUtf8(s);
    return l.join(QStringLiteral("\n\n"));
}

QString manualStopMessage()
{
    return joinedLines({"Failed to stop the Tavrel Service.",
                        "1. Stop the Tavrel Service (as root: systemctl stop Tavrel).",
                        "2. Make sure no TavrelSrv process is left (NB! Important).",
                        "3. Click the OK button to continue with the upgrade..."});
}

QString manualUninstallMessage()
{
    return joinedLines({"Failed to uninstall the Tavrel Service.",
                        "1. Open a terminal in the Tavrel directory.",
                        "2. Type ./TavrelSrv -uninstall",
                        "3. Click the OK button to continue with the upgrade..."});
}

class Run {
public:
    Run(RunKind kind, UpgContext &ctx, RunView &view) : m_kind(kind), m_ctx(ctx), m_view(view) {}

    bool exec()
    {
        const bool upgrade = m_kind == RunKind::Upgrade;
        // Checked before the service is touched, so a missing file ends the run with the old
        // installation still working as it did.
        if (upgrade && !sourcesPresent())
            return false;

        // Read once for both the stop and the removal below, and not renewed after the stop.
        // ServiceUnknown therefore still means, at the removal, that the service could not be
        // identified at the start.
        int state = m_ctx.service.ServiceStatus();
        m_view.setProgress(1);
        if (state == ServiceRunning) {
            m_view.setInfo(QStringLiteral("Attempting to stop the service..."));
            if (const int e = m_ctx.service.ServiceStop())
                return fail(QStringLiteral("Error [%1]  when stop the service").arg(e));
            m_ctx.sleep(upgrade ? 3000 : 2000);
        } else if (state == ServiceUnknown && upgrade) {
            m_view.setInfo(QStringLiteral("Attempting to stop the service..."));
            m_ctx.message(manualStopMessage(), MsgIcon::Critical);
            m_view.setInfo(QStringLiteral("Attempting to uninstall the service..."));
            // True says only that the process was started, not that the service is gone; the pause
            // below gives it time. When the start fails, the operator gets the manual steps and
            // the run goes on.
            if (!runServiceProgram(m_ctx.state, QStringLiteral("-uninstall"), nullptr))
                m_ctx.message(manualUninstallMessage(), MsgIcon::Critical);
            m_ctx.sleep(5000);
        }

        m_view.setProgress(2);
        // An unknown service was handled above in an upgrade, and has nothing to delete in a new
        // installation.
        if (state != ServiceUnknown) {
            m_view.setInfo(QStringLiteral("Attempting to uninstall the service..."));
            if (const int e = m_ctx.service.ServiceDelete())
                return fail(QStringLiteral("Error [%1]  when uninstall the service").arg(e));
            m_ctx.sleep(upgrade ? 5000 : 2000);
        }

        // The base for the remaining progress values. An upgrade has used 3 to 6 for the files and
        // 7 for the database, so it goes on at 8; the last step, base + 3, gives 11 or 6, as
        // lastProgress says.
        int progress = 3;
        if (upgrade) {
            // The database is upgraded only after all files are in place; a failed copy leaves it
            // untouched.
            if (!copyProgramFiles() || !upgradeDatabase())
                return false;
            progress = 8;
        }

        m_view.setProgress(progress);
        m_view.setInfo(QStringLiteral("Attempting to install the service..."));
        QString launchError;
        if (!runServiceProgram(m_ctx.state, QStringLiteral("-install_noMsg"), &launchError))
            return fail(QStringLiteral("Error [0]  when install the service\r\n\r\n")
                        + launchError);
        m_ctx.sleep(3000);
        m_view.setProgress(progress + 1);
        bool registered = false;
        // Ends at the first check that returns 0. With the 3 s before it, the service gets about
        // 13 s to register itself.
        for (int i = 0; i < 10 && !registered; ++i) {
            m_ctx.sleep(1000);
            registered = m_ctx.service.ServiceConfigCheck() == 0;
        }
        if (!registered) {
            return fail(
                QStringLiteral("Error when install the service\r\n\r\n")
                + (upgrade
                       ? QStringLiteral("Exit now, and try to run TavrelUpg from a terminal.")
                       : QStringLiteral("Exit now, and try run to TavrelUpg from a terminal.")));
        }

        // A new reading, since the service was registered again in the meantime. One that is
        // already running or on its way is not started a second time.
        state = m_ctx.service.ServiceStatus();
        m_view.setProgress(progress + 2);
        if (state == ServiceStopped) {
            m_view.setInfo(QStringLiteral("Attempting to start the service..."));
            if (const int e = m_ctx.service.ServiceStart())
                return fail(QStringLiteral("Error [%1]  when start the service").arg(e));
            // `state` still says stopped here, so the loop below reads the status at least once
            // after a start.
            m_ctx.sleep(500);
        }
        // Accepted is not running: a service that ends at once, or one that stays in a passing
        // state, is no success.
        for (int i = 0; state != ServiceRunning && i < RunningChecks; ++i) {
            state = m_ctx.service.ServiceStatus();
            if (state != ServiceRunning)
                m_ctx.sleep(1000);
        }
        if (state != ServiceRunning)
            return fail(QStringLiteral("The service could not be started."));

        m_view.setProgress(progress + 3);
        m_view.setInfo(upgrade
                           ? QStringLiteral("Tavrel upgraded successfully. The service is started.")
                           : QStringLiteral("The Tavrel Service started successfully."));
        return true;
    }

private:
    // Returns false so that a step can show its message and end the run in one statement.
    bool fail(const QString &message)
    {
        m_ctx.message(message, MsgIcon::Critical);
        return false;
    }

    // Joined without a separator, so gInstallPath has to end with a slash: "/opt/tavrel/" and
    // "Temp/Tavrel" give "/opt/tavrel/Temp/Tavrel".
    QString file(const QString &name) const { return m_ctx.state.gInstallPath + name; }

    // Every new file must be there before anything is stopped, removed or replaced.
    bool sourcesPresent()
    {
        for (const ProgramFile &f : programFiles()) {
            if (!QFileInfo(file(f.source)).isFile())
                return fail(
                    QStringLiteral("The new program file %1 is missing. Nothing was changed.")
                        .arg(file(f.source)));
        }
        return true;
    }

    bool copyProgramFiles()
    {
        m_view.setProgress(3);
        m_view.setInfo(QStringLiteral("Copy program files..."));
        try {
            for (const ProgramFile &f : programFiles()) {
                m_view.setProgress(f.progress);
                for (const QString &old : f.removed) {
                    const QFileInfo info(file(old));
                    // An old file that is already gone is no error, so a repeated run gets past
                    // this point.
                    if (!info.isFile())
                        continue;
                    if (!QFile::remove(file(old)))
                        throw pathFileAccessError(file(old));
                    m_ctx.sleep(200);
                }
                // The source is copied, not moved. It stays in "Temp/", so sourcesPresent still
                // finds it when the upgrade is run again after a failure.
                replaceFile(file(f.source), file(f.target));
                m_ctx.sleep(500);
            }
        } catch (const Error &e) {
            // Files replaced before the failing one stay replaced.
            m_ctx.runTimeError(e);
            return false;
        }
        return true;
    }

    bool upgradeDatabase()
    {
        m_view.setProgress(7);
        m_view.setInfo(QStringLiteral("Upgrading database..."));
        try {
            // A failure here takes back the database changes but not the program files, which are
            // already the new ones.
            UpgradeDatabase(m_ctx.state, m_ctx.wait);
        } catch (const Error &e) {
            m_ctx.runTimeError(e);
            return false;
        }
        m_ctx.sleep(1000);
        return true;
    }

    RunKind m_kind;
    UpgContext &m_ctx;
    RunView &m_view;
};

} // namespace

const QList<ProgramFile> &programFiles()
{
    // The progress values lie between the removal's 2 and the database's 7. Another entry with its
    // own value would mean moving the numbers in upgradeDatabase, exec and lastProgress as well.
    static const QList<ProgramFile> files{
        {3, {}, QStringLiteral("Temp/Tavrel"), QStringLiteral("Tavrel")},
        {4, {}, QStringLiteral("Temp/TavrelSrv"), QStringLiteral("TavrelSrv")},
        {5,
         {QStringLiteral("Tavrel.hlp")},
         QStringLiteral("Temp/Tavrel.ch_"),
         QStringLiteral("Tavrel.chm")},
        {6,
         {QStringLiteral("Readme.doc")},
         QStringLiteral("Temp/Readme.tx_"),
         QStringLiteral("Readme.txt")},
    };
    return files;
}

int lastProgress(RunKind kind)
{
    // Must match the last setProgress of exec, or the bar ends short of full or is given a value
    // outside its range.
    return kind == RunKind::Upgrade ? 11 : 6;
}

bool runServiceProgram(const UpgState &state, const QString &switchText, QString *error)
{
    // cleanPath drops a trailing slash, so the program's path below gets exactly one.
    const QString folder = QDir::cleanPath(state.gInstallPath);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in a copy of the environment: the started program sees it, this process keeps its own.
    env.insert(QStringLiteral("TAVREL_HOME"), folder);
    return startDetachedProgram(folder + u'/' + QLatin1String(TavrelServiceProgram), {switchText},
                                folder, env, error);
}

void replaceFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw pathFileAccessError(source, in.errorString());
    // QSaveFile writes to a temporary file and discards it unless commit succeeds, so each throw
    // below leaves the old target in place.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw pathFileAccessError(target, out.errorString());
    while (!in.atEnd()) {
        // Copied in pieces of 65536 bytes, so a large program file is not held in memory whole.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        // A short write just leaves the loop: QSaveFile remembers the write error, and commit
        // below then fails and reports it.
        if (out.write(chunk) != chunk.size())
            break;
    }
    // A read error has to be caught before commit, which knows nothing of the source and would put
    // a truncated file in place.
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        throw pathFileAccessError(source, in.errorString());
    }
    // The new file takes the source's permissions (a program stays executable) before it
    // replaces the old one.
    out.setPermissions(in.permissions());
    if (!out.commit())
        throw pathFileAccessError(target, out.errorString());
}

bool runFlow(RunKind kind, UpgContext &ctx, RunView &view)
{
    return Run(kind, ctx, view).exec();
}

} // namespace tavrel::upg
