/*
 * Probes what the current user may do and turns the answer into a warning text. checkRights fills
 * a Rights from file permissions and from the service backend in use, and rightsWarningText reads
 * only that struct and the database path it is given. The probes change nothing on disk: a missing
 * folder is judged by its nearest existing ancestor, and control of systemd units by asking
 * pkcheck.
 */
#include "console/shell/rightscheck.h"

#include "platform/service/servicemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace tavrel::console {

namespace {

// Whether `dir` is writable, or could be made: its nearest existing parent is writable.
bool canWriteOrCreate(const QString &dir)
{
    QFileInfo fi(dir);
    // With only /a existing, a query for /a/b/c tests /a/b/c, then /a/b, then stops at /a and
    // judges that.
    while (!fi.exists()) {
        const QString parent = fi.absoluteDir().absolutePath();
        // The root is its own parent, so this test ends the climb.
        if (parent == fi.absoluteFilePath())
            return false;
        fi = QFileInfo(parent);
    }
    return fi.isDir() && fi.isWritable();
}

// systemd's polkit rule for managing units: granted, or granted after authentication.
bool polkitAllowsUnitManagement()
{
    QProcess p;
    p.start(QStringLiteral("pkcheck"),
            {QStringLiteral("--action-id"), QStringLiteral("org.freedesktop.systemd1.manage-units"),
             QStringLiteral("--process"), QString::number(QCoreApplication::applicationPid())});
    // A pkcheck that cannot be started or takes longer than 3 seconds counts as a refusal. The
    // kill and the second wait end the child before the QProcess is destroyed.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // 0: authorised; 2: authorised once the user authenticates.
    return p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 2);
}

} // namespace

Rights checkRights(const QString &appPath)
{
    Rights r;
    const QString db = appPath + QStringLiteral("/Tavrel.mdb");
    const QFileInfo dbInfo(db);
    // A database that does not exist yet passes on the folder's right alone, because the folder is
    // where it would be created.
    r.databaseWritable = QFileInfo(appPath).isWritable()
                         && (!dbInfo.exists() || dbInfo.isWritable());

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool root = ::geteuid() == 0;
    // The local backend needs only its registry folder. With systemd, root passes without pkcheck
    // being started.
    if (chooseServiceBackend(env, systemdRunning()) == ServiceBackend::Local)
        r.serviceControllable = canWriteOrCreate(defaultServiceRegistryDir(env, root));
    else
        r.serviceControllable = root || polkitAllowsUnitManagement();
    return r;
}

QString rightsWarningText(const Rights &rights, const QString &databasePath)
{
    if (rights.databaseWritable && rights.serviceControllable)
        return QString();
    QString text = QStringLiteral(
        "The Tavrel Console should be started with the rights it needs.\r\n\r\n");
    if (!rights.databaseWritable)
        text += QStringLiteral("This user cannot write the database \"%1\".\r\n").arg(databasePath);
    if (!rights.serviceControllable)
        text += QStringLiteral("This user cannot control the Tavrel Service.\r\n");
    text += QStringLiteral("\r\nStart the console as a user who may write the program folder and "
                           "control the service (root, or a member of the group that owns them).");
    return text;
}

} // namespace tavrel::console
