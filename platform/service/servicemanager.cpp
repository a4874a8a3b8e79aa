/*
 * Shared ground of the service back-ends: error numbers with their texts, the stored last error,
 * name checks, and the choice between systemd and the local manager. createServiceManager() reads
 * the environment once, lets chooseServiceBackend() decide, and works out a registry folder only
 * for the local manager. A back-end records its outcome through fail() and succeed(), whose number
 * and detail lastErrorText() later joins into one message.
 */
#include "platform/service/servicemanager.h"

#include "platform/service/localservicemanager.h"
#include "platform/service/systemdservicemanager.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace tavrel {

// A number without a case still gets a text: 7 gives "Service manager error 7."
QString serviceErrorDescription(int number)
{
    switch (number) {
    case ServiceError::None:
        return QString();
    case ServiceError::FileNotFound:
        return QStringLiteral("The program file was not found.");
    case ServiceError::AccessDenied:
        return QStringLiteral("Access is denied.");
    case ServiceError::InvalidName:
        return QStringLiteral("The service name or program path cannot be used.");
    case ServiceError::RequestTimeout:
        return QStringLiteral("The service did not respond to the request in time.");
    case ServiceError::AlreadyRunning:
        return QStringLiteral("The service is already running.");
    case ServiceError::DoesNotExist:
        return QStringLiteral("The service is not installed.");
    case ServiceError::NotActive:
        return QStringLiteral("The service is not running.");
    case ServiceError::Failed:
        return QStringLiteral("The service manager reported a failure.");
    case ServiceError::Exists:
        return QStringLiteral("The service already exists.");
    default:
        return QStringLiteral("Service manager error %1.").arg(number);
    }
}

// A read-only file system (EROFS) counts as denied access. Other values, such as ENOSPC, become
// Failed, so the caller should pass the strerror() text as detail.
int serviceErrorFromErrno(int err)
{
    return (err == EACCES || err == EPERM || err == EROFS) ? ServiceError::AccessDenied
                                                           : ServiceError::Failed;
}

// Registrations are line-based text, where a newline inside a value would end its line and begin a
// new setting. Tab is refused too; characters from 0x80 up pass.
bool hasControlCharacters(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

ServiceState ServiceManager::state(const QString &name)
{
    ServiceState s = ServiceState::Unknown;
    if (query(name, &s) != 0)
        return ServiceState::Unknown;
    return s;
}

// With AccessDenied and the detail "x" this gives "Access is denied. (x)".
QString ServiceManager::lastErrorText() const
{
    if (m_lastError == 0)
        return QString();
    const QString base = serviceErrorDescription(m_lastError);
    return m_lastDetail.isEmpty() ? base : base + QStringLiteral(" (") + m_lastDetail + u')';
}

// Returns the number it stores, so that a caller can record and leave in one step with "return
// fail(...)".
int ServiceManager::fail(int number, const QString &detail)
{
    m_lastError = number;
    m_lastDetail = detail.trimmed();
    return number;
}

// Clears the detail as well, or a text from an earlier failure would stay behind.
int ServiceManager::succeed()
{
    m_lastError = 0;
    m_lastDetail.clear();
    return 0;
}

// The comparison is exact and case-sensitive; any other value, "Systemd" included, falls through
// to detection.
ServiceBackend chooseServiceBackend(const QProcessEnvironment &env, bool systemdIsRunning)
{
    const QString forced = env.value(QStringLiteral("TAVREL_SERVICE_MANAGER"));
    if (forced == QLatin1String("local"))
        return ServiceBackend::Local;
    if (forced == QLatin1String("systemd"))
        return ServiceBackend::Systemd;
    return systemdIsRunning ? ServiceBackend::Systemd : ServiceBackend::Local;
}

// Tests for a running systemd, not an installed one: the folder exists only where systemd is the
// init process.
bool systemdRunning()
{
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

QString defaultServiceRegistryDir(const QProcessEnvironment &env, bool root)
{
    const QString forced = env.value(QStringLiteral("TAVREL_SERVICE_REGISTRY"));
    // A relative override is resolved against the current folder: with /srv as that folder,
    // "reg/../svc" becomes /srv/svc.
    if (!forced.isEmpty())
        return QDir::cleanPath(QDir(forced).absolutePath());
    if (root)
        return QStringLiteral("/var/lib/tavrel/services");
    QString state = env.value(QStringLiteral("XDG_STATE_HOME"));
    // Relative values are to be ignored, as the base-directory rules say.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
        state = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(state + QStringLiteral("/tavrel/services"));
}

std::unique_ptr<ServiceManager> createServiceManager()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (chooseServiceBackend(env, systemdRunning()) == ServiceBackend::Systemd)
        return std::make_unique<SystemdServiceManager>();
    LocalServiceManager::Options o;
    // The effective user decides, since it is the one whose rights apply when the folder is
    // written.
    o.registryDir = defaultServiceRegistryDir(env, ::geteuid() == 0);
    return std::make_unique<LocalServiceManager>(o);
}

// Excluding "/" keeps the name inside its folder. At 200 ASCII characters plus the 8 of ".service"
// the file name takes 208 bytes, below the usual limit of 255.
bool isValidServiceName(const QString &name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'.'))
        return false;
    for (QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                        || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.'
                        || c == u':';
        if (!ok)
            return false;
    }
    return true;
}

QString ServiceManager::exitReason(const QString &)
{
    return QString();
}

// Walks backwards: "a\nb\n\n" splits into "a", "b" and two empty pieces, and "b" is returned.
// Output with nothing but blanks gives an empty string.
QString lastLineOf(const QByteArray &output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromLocal8Bit(*it).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QString();
}

} // namespace tavrel
