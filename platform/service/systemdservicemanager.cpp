/*
 * Turns service operations into work on a unit file plus runs of systemctl. install() writes the
 * file, then reloads and enables it; remove() goes the opposite way. query(), start(), stop() and
 * remove() call readConfig() first, so an invalid name or a missing or unreadable unit file ends
 * them before systemctl runs. Each systemctl() call replaces the stored last error, success
 * included. start() also notes a time in m_started, without which exitReason() returns nothing.
 */
#include "platform/service/systemdservicemanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrel {

namespace {

// A double-quoted unit-file word: backslash escapes, "%%" for a literal "%", and for command
// lines "$$" for a literal "$".
QString quoted(const QString &value, bool commandLine)
{
    // With commandLine true, /opt/50%/a$b becomes "/opt/50%%/a$$b". In an Environment= value the
    // "$" stays single, because systemd expands variables in command lines but not there.
    QString s;
    for (QChar c : value) {
        if (c == u'\\' || c == u'"')
            s += u'\\';
        else if (c == u'%')
            s += u'%';
        else if (c == u'$' && commandLine)
            s += u'$';
        s += c;
    }
    return u'"' + s + u'"';
}

// Reverses quoted() for a command line: the backslash escapes go first, then the doubled "%" and
// "$". A word without surrounding quotes skips the first step.
QString unquoted(const QString &word)
{
    QString s = word.trimmed();
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) {
        QString out;
        // Runs from after the opening quote to before the closing one. The i + 2 test lets a
        // backslash skip ahead only while the next character is still inside the quotes.
        for (qsizetype i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == u'\\' && i + 2 < s.size())
                ++i;
            out += s[i];
        }
        s = out;
    }
    return s.replace(QStringLiteral("%%"), QStringLiteral("%"))
        .replace(QStringLiteral("$$"), QStringLiteral("$"));
}

// systemctl's exit code does not tell these cases apart well enough, so the message text decides.
// The access checks come first and win when a message matches both groups.
int classify(const QString &message)
{
    const QString m = message.toLower();
    if (m.contains(QLatin1String("access denied"))
        || m.contains(QLatin1String("authentication required"))
        || m.contains(QLatin1String("permission denied"))
        || m.contains(QLatin1String("not permitted")))
        return ServiceError::AccessDenied;
    if (m.contains(QLatin1String("not found")) || m.contains(QLatin1String("not loaded")))
        return ServiceError::DoesNotExist;
    return ServiceError::Failed;
}

} // namespace

SystemdServiceManager::SystemdServiceManager() : SystemdServiceManager(Options{}) {}

SystemdServiceManager::SystemdServiceManager(Options options) : m_options(std::move(options)) {}

QString SystemdServiceManager::unitPath(const QString &name) const
{
    return m_options.unitDir + u'/' + unitName(name);
}

// Builds text only and touches no file. The program must be an absolute path, and a control
// character in any value gives nothing, as a newline could add a setting of its own.
std::optional<QString> SystemdServiceManager::unitFileText(const ServiceConfig &config,
                                                           const QString &tavrelHome)
{
    const QString display = config.displayName.isEmpty() ? config.name : config.displayName;
    if (!isValidServiceName(config.name) || !QDir::isAbsolutePath(config.program)
        || hasControlCharacters(config.program) || hasControlCharacters(display)
        || hasControlCharacters(tavrelHome))
        return std::nullopt;
    // Description= is not a quoted word, so only "%" needs care, which systemd would otherwise
    // read as a specifier: "100% up" is written as "100%% up", and readConfig() turns it back.
    QString description = display;
    description.replace(QStringLiteral("%"), QStringLiteral("%%"));

    QString t;
    t += QStringLiteral("[Unit]\n");
    t += QStringLiteral("Description=") + description + u'\n';
    t += QStringLiteral("After=network-online.target\n");
    t += QStringLiteral("Wants=network-online.target\n");
    t += QStringLiteral("\n[Service]\n");
    // With "exec", systemctl start succeeds once the program has been executed. A program that
    // quits right afterwards is therefore not a start failure; exitReason() is there to tell why
    // it ended.
    t += QStringLiteral("Type=exec\n");
    t += QStringLiteral("ExecStart=") + quoted(config.program, true) + u'\n';
    if (!tavrelHome.isEmpty())
        t += QStringLiteral("Environment=")
             + quoted(QStringLiteral("TAVREL_HOME=") + tavrelHome, false) + u'\n';
    t += QStringLiteral("KillSignal=SIGTERM\n");
    // Half of the default commandTimeoutMs of 60000, so that systemd can give up on a slow program
    // and kill it while systemctl() is still waiting for the stop.
    t += QStringLiteral("TimeoutStopSec=30\n");
    t += QStringLiteral("Restart=no\n");
    t += QStringLiteral("\n[Install]\n");
    t += QStringLiteral("WantedBy=multi-user.target\n");
    return t;
}

// Takes the first ExecStart= line; 10 is the length of that prefix. Text without such a line gives
// an empty string.
QString SystemdServiceManager::programFromUnitText(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(QLatin1String("ExecStart=")))
            return unquoted(line.mid(10));
    }
    return QString();
}

// Runs one command to its end and blocks the caller meanwhile. The start and the finish each get
// the full commandTimeoutMs, so a call can take longer than one such period.
int SystemdServiceManager::systemctl(const QStringList &args, QString *out)
{
    QString program = m_options.systemctl;
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty())
        return fail(ServiceError::FileNotFound, QStringLiteral("systemctl"));

    QProcess p;
    p.setProgram(program);
    // Nobody may be there to answer a password prompt, so prompting is turned off and standard
    // input is the null device; missing rights then show up as an error.
    p.setArguments(QStringList{QStringLiteral("--no-ask-password")} + args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(m_options.commandTimeoutMs)) {
        const int e = QFileInfo::exists(program) ? ServiceError::Failed
                                                 : ServiceError::FileNotFound;
        return fail(e, program + QStringLiteral(": ") + p.errorString());
    }
    if (!p.waitForFinished(m_options.commandTimeoutMs)) {
        // This ends only the systemctl client. A job it has already handed to systemd may still
        // complete, so the state after RequestTimeout is open and has to be queried again.
        p.kill();
        p.waitForFinished(1000);
        return fail(ServiceError::RequestTimeout, QStringLiteral("systemctl ") + args.join(u' '));
    }
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    // Filled before the exit code is checked, so a caller may find output here even when the
    // result is an error.
    if (out)
        *out = stdOut;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Standard output stands in when standard error is blank. classify() sees the whole
        // message, while the stored detail keeps just its first line.
        const QString message = stdErr.trimmed().isEmpty() ? stdOut : stdErr;
        return fail(classify(message), message.trimmed().section(u'\n', 0, 0));
    }
    return succeed();
}

int SystemdServiceManager::install(const ServiceConfig &config)
{
    if (!isValidServiceName(config.name))
        return fail(ServiceError::InvalidName, config.name);
    const auto text = unitFileText(config, qEnvironmentVariable("TAVREL_HOME"));
    if (!text)
        return fail(ServiceError::InvalidName, config.program);
    const QString path = unitPath(config.name);
    if (QFileInfo::exists(path))
        return fail(ServiceError::Exists, config.name);

    const QByteArray fsPath = QFile::encodeName(path);
    // O_EXCL settles the race with another installer that creates the file after the check above.
    // It also refuses a dangling link, which QFileInfo::exists() reports as missing.
    const int fd = ::open(fsPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int e = errno;
        if (e == EEXIST)
            return fail(ServiceError::Exists, config.name);
        return fail(serviceErrorFromErrno(e),
                    path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e)));
    }
    const QByteArray bytes = text->toUtf8();
    // A short write counts as a failure too, and the file is then deleted, so systemd never loads
    // a truncated unit.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(fsPath.constData());
        return fail(ServiceError::Failed, path + QStringLiteral(": ")
                                              + QString::fromLocal8Bit(std::strerror(writeErrno)));
    }

    // systemd has to reread its unit files before it is asked to enable the new one. A failed
    // reload skips the enable step.
    int e = systemctl({QStringLiteral("daemon-reload")});
    if (e == 0)
        e = systemctl({QStringLiteral("enable"), unitName(config.name)});
    if (e != 0) {
        // Leave no half-registered service behind.
        const QString reason = lastErrorText();
        ::unlink(fsPath.constData());
        // This run overwrites the stored error, even when it succeeds. The text was copied
        // beforehand so that the first failure is the one reported.
        systemctl({QStringLiteral("daemon-reload")});
        return fail(e, reason);
    }
    return succeed();
}

// Reads the unit file directly, without systemctl. With a null `config` it serves as the check
// that the service is registered and readable.
int SystemdServiceManager::readConfig(const QString &name, ServiceConfig *config)
{
    if (!isValidServiceName(name))
        return fail(ServiceError::InvalidName, name);
    QFile f(unitPath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        if (!f.exists())
            return fail(ServiceError::DoesNotExist, name);
        return fail(ServiceError::AccessDenied, f.fileName());
    }
    const QString text = QString::fromUtf8(f.readAll());
    if (config) {
        config->name = name;
        config->program = programFromUnitText(text);
        config->displayName.clear();
        // The last Description= line wins, whereas the program comes from the first ExecStart=
        // line. Files from unitFileText() hold one of each.
        for (const QString &line : text.split(u'\n')) {
            if (line.startsWith(QLatin1String("Description=")))
                config->displayName = line.mid(12).replace(QStringLiteral("%%"),
                                                           QStringLiteral("%"));
        }
    }
    return succeed();
}

// Expects a name that readConfig() has already accepted. A word outside the list below is an
// error, not a guess, and leaves `state` at Unknown.
int SystemdServiceManager::activeState(const QString &name, ServiceState *state)
{
    *state = ServiceState::Unknown;
    QString out;
    // With --value systemctl prints the bare word, such as "active", without "ActiveState=" in
    // front.
    if (const int e = systemctl({QStringLiteral("show"), QStringLiteral("--property=ActiveState"),
                                 QStringLiteral("--value"), unitName(name)},
                                &out))
        return e;
    const QString s = out.trimmed();
    if (s == QLatin1String("active") || s == QLatin1String("reloading"))
        *state = ServiceState::Running;
    else if (s == QLatin1String("activating"))
        *state = ServiceState::StartPending;
    else if (s == QLatin1String("deactivating"))
        *state = ServiceState::StopPending;
    else if (s == QLatin1String("inactive") || s == QLatin1String("failed"))
        *state = ServiceState::Stopped;
    else
        return fail(ServiceError::Failed, QStringLiteral("unknown state \"%1\"").arg(s));
    return succeed();
}

int SystemdServiceManager::query(const QString &name, ServiceState *state)
{
    *state = ServiceState::Unknown;
    if (const int e = readConfig(name))
        return e;
    return activeState(name, state);
}

int SystemdServiceManager::start(const QString &name)
{
    if (const int e = readConfig(name))
        return e;
    ServiceState s = ServiceState::Unknown;
    if (const int e = activeState(name, &s))
        return e;
    // Anything but Stopped is refused, so a service that is still starting or stopping also gives
    // AlreadyRunning.
    if (s != ServiceState::Stopped)
        return fail(ServiceError::AlreadyRunning, name);
    // A second early, so that the journal's lines of this start are all after it.
    m_started.insert(name, QDateTime::currentSecsSinceEpoch() - 1);
    return systemctl({QStringLiteral("start"), unitName(name)});
}

// Works only for services that this same object started, as m_started is not stored anywhere. It
// runs journalctl through its own QProcess and not systemctl(), so lastError() keeps its value.
QString SystemdServiceManager::exitReason(const QString &name)
{
    const auto started = m_started.constFind(name);
    if (started == m_started.cend())
        return QString();
    QString program = m_options.journalctl;
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("journalctl"));
    if (program.isEmpty())
        return QString();
    // The lines of the unit's own processes only, not systemd's about the unit.
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("--no-pager"), QStringLiteral("--quiet"),
                    QStringLiteral("--output=cat"), QStringLiteral("--since=@%1").arg(*started),
                    QStringLiteral("_SYSTEMD_UNIT=") + unitName(name)});
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // The reason is an extra, so the wait is capped at 5000 ms even though the default command
    // bound is 60000; running out of time gives an empty text.
    if (!p.waitForFinished(std::min(m_options.commandTimeoutMs, 5000))) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return lastLineOf(p.readAllStandardOutput());
}

int SystemdServiceManager::stop(const QString &name)
{
    if (const int e = readConfig(name))
        return e;
    ServiceState s = ServiceState::Unknown;
    if (const int e = activeState(name, &s))
        return e;
    // Only Stopped is turned away: a service in StartPending can be stopped, and one in
    // StopPending is simply asked again.
    if (s == ServiceState::Stopped)
        return fail(ServiceError::NotActive, name);
    return systemctl({QStringLiteral("stop"), unitName(name)});
}

int SystemdServiceManager::remove(const QString &name)
{
    if (const int e = readConfig(name))
        return e;
    systemctl({QStringLiteral("stop"), unitName(name)}); // its outcome does not decide
    // Done while the unit file still exists, so that systemctl can find the unit and drop its boot
    // link. If it fails, the file stays and remove() can be called again.
    if (const int e = systemctl({QStringLiteral("disable"), unitName(name)}))
        return e;
    const QByteArray fsPath = QFile::encodeName(unitPath(name));
    if (::unlink(fsPath.constData()) != 0) {
        const int e = errno;
        return fail(serviceErrorFromErrno(e), unitPath(name) + QStringLiteral(": ")
                                                  + QString::fromLocal8Bit(std::strerror(e)));
    }
    // Makes systemd forget the deleted unit; the result of this reload is the result of remove().
    return systemctl({QStringLiteral("daemon-reload")});
}

} // namespace tavrel
