/*
 * Runs net-snmp tools and daemons as child processes, keeping their configuration and state in
 * temporary folders. Tool calls go through one runner, which either blocks or keeps the test's own
 * event loop turning, and hand back exit code and output. A daemon start writes the configuration,
 * picks a port and launches the process; the daemon's log file is then the only channel through
 * which received traps are read. A launched process is not yet a listening one, so snmpd needs
 * waitReady() after start(), while the snmptrapd start waits for this itself.
 */
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>

namespace tavrel::test {

quint16 freeUdpPort()
{
    // Binding to port 0 lets the system choose; the socket closes on return, which frees the port
    // for the daemon. A result of 0 means that the bind failed.
    QUdpSocket s;
    if (!s.bind(QHostAddress::LocalHost, 0))
        return 0;
    return s.localPort();
}

QString programPath(const QString &name)
{
    return QStringLiteral(TAVREL_BIN_DIR) + QLatin1Char('/') + name;
}

static QString daemonPath(const QString &name)
{
    // The sbin folders come first because an ordinary user's PATH often lacks them. An empty
    // result means not found, which startDaemon() turns into false.
    for (const QString &dir : {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")}) {
        const QString p = dir + QLatin1Char('/') + name;
        if (QFile::exists(p))
            return p;
    }
    return QStandardPaths::findExecutable(name);
}

QProcessEnvironment netSnmpEnvironment(const QString &stateDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir(stateDir).mkpath(QStringLiteral("mibs"));
    QDir(stateDir).mkpath(QStringLiteral("persist"));
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), stateDir + QStringLiteral("/mibs"));
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), stateDir + QStringLiteral("/persist"));
    env.insert(QStringLiteral("SNMPCONFPATH"), stateDir);
    return env;
}

namespace {

// Runs the tool to its end or the limit; with `pumpEvents`, this process's events run meanwhile
// (an endpoint of the test answering the tool).
ToolResult runTool(const QString &tool, const QStringList &args, int timeoutMs, bool pumpEvents)
{
    // One folder serves every tool run of this process and is removed when the process exits.
    static QTemporaryDir state;
    ToolResult r;
    QProcess p;
    p.setProcessEnvironment(netSnmpEnvironment(state.path()));
    p.start(tool, QStringList{QStringLiteral("-On")} + args);
    // A tool that cannot start leaves finished false and exitCode -1, with the reason in err.
    if (!p.waitForStarted(5000)) {
        r.err = p.errorString();
        return r;
    }
    if (pumpEvents) {
        QDeadlineTimer deadline(timeoutMs);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            p.waitForFinished(5);
        }
        // Taken from the state, since the tool may have ended inside processEvents(), after which
        // waitForFinished() returns false.
        r.finished = p.state() == QProcess::NotRunning;
    } else {
        r.finished = p.waitForFinished(timeoutMs);
    }
    // Reaping the killed tool lets its output so far still be read below. Its exit code then says
    // nothing, so callers test finished first.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

ToolResult runNetSnmpTool(const QString &tool, const QStringList &args, int timeoutMs)
{
    return runTool(tool, args, timeoutMs, false);
}

ToolResult runNetSnmpToolWithEvents(const QString &tool, const QStringList &args, int timeoutMs)
{
    return runTool(tool, args, timeoutMs, true);
}

NetSnmpDaemon::~NetSnmpDaemon()
{
    // The body runs before the members are destroyed, so the daemon has ended before m_dir deletes
    // its files.
    stop();
}

bool NetSnmpDaemon::isRunning() const
{
    return m_proc && m_proc->state() == QProcess::Running;
}

qint64 NetSnmpDaemon::pid() const
{
    return isRunning() ? m_proc->processId() : 0;
}

QString NetSnmpDaemon::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString NetSnmpDaemon::logPath() const
{
    return m_dir.filePath(QStringLiteral("daemon.log"));
}

QString NetSnmpDaemon::logText() const
{
    QFile f(logPath());
    // A log not yet created reads as empty, so polling callers simply try again.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void NetSnmpDaemon::stop()
{
    if (!m_proc)
        return;
    // Asks politely for 3 s, then kills and waits up to 2 s more. Port and log file remain, so
    // lines can still be read after a stop.
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(2000);
        }
    }
    m_proc.reset();
}

bool NetSnmpDaemon::startDaemon(const QString &program, const QStringList &configLines,
                                const QStringList &extraArgs, quint16 port)
{
    // A daemon still running from an earlier start is ended first, as both would use the same
    // configuration and log files.
    stop();
    m_port = port ? port : freeUdpPort();
    const QString conf = m_dir.filePath(QStringLiteral("daemon.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(configLines.join(QLatin1Char('\n')).toUtf8() + '\n');
    f.close();

    const QString exe = daemonPath(program);
    if (exe.isEmpty())
        return false;
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessEnvironment(netSnmpEnvironment(m_dir.path()));
    m_proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -f keeps the daemon as our direct child, so pid() and stop() reach it; -C with -c makes it
    // read only this configuration file.
    QStringList args{QStringLiteral("-f"),  QStringLiteral("-C"),
                     QStringLiteral("-c"),  conf,
                     QStringLiteral("-Lf"), logPath()};
    args += extraArgs;
    args << QStringLiteral("udp:127.0.0.1:%1").arg(m_port);
    m_proc->start(exe, args);
    return m_proc->waitForStarted(5000);
}

bool Snmpd::start(const QStringList &configLines, quint16 port)
{
    return startDaemon(QStringLiteral("snmpd"), configLines, {}, port);
}

bool Snmpd::waitReady(const QString &community, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each try gives snmpd 0.3 s without retries, then pauses 100 ms. The deadline is checked
    // between tries, so the last one can overrun it.
    while (!deadline.hasExpired() && isRunning()) {
        const ToolResult r = runNetSnmpTool(QStringLiteral("snmpget"),
                                            {QStringLiteral("-v2c"), QStringLiteral("-c"),
                                             community, QStringLiteral("-t"), QStringLiteral("0.3"),
                                             QStringLiteral("-r"), QStringLiteral("0"), address(),
                                             QStringLiteral("1.3.6.1.2.1.1.3.0")},
                                            5000);
        if (r.finished && r.exitCode == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool Snmpd::setLocation(const QString &community, const QString &value)
{
    const ToolResult r = runNetSnmpTool(QStringLiteral("snmpset"),
                                        {QStringLiteral("-v1"), QStringLiteral("-c"), community,
                                         address(), QStringLiteral("1.3.6.1.2.1.1.6.0"),
                                         QStringLiteral("s"), value});
    return r.finished && r.exitCode == 0;
}

bool Snmptrapd::start(const QString &format, quint16 port, const QStringList &extraConfig)
{
    QStringList conf{QStringLiteral("disableAuthorization yes")};
    conf += extraConfig;
    // If the banner never shows up, start() returns false but leaves the process to stop() or the
    // destructor.
    if (!startDaemon(QStringLiteral("snmptrapd"), conf,
                     {QStringLiteral("-On"), QStringLiteral("-F"), format}, port))
        return false;
    // snmptrapd writes its banner line once it listens.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && isRunning()) {
        if (logText().contains(QStringLiteral("NET-SNMP version")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList Snmptrapd::lines() const
{
    QStringList out;
    const QStringList all = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : all) {
        // The banner and the note on a first run's state folder are no traps.
        if (!l.startsWith(QStringLiteral("NET-SNMP version"))
            && !l.startsWith(QStringLiteral("Created directory:")))
            out << l;
    }
    return out;
}

QStringList Snmptrapd::waitForLines(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList got = lines();
    while (got.size() < count && !deadline.hasExpired()) {
        // Events run here so that a trap sender living in the test itself can work during the
        // wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        got = lines();
    }
    return got;
}

QStringList Snmptrapd::waitForText(const QString &text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList got;
    // Asking for one line more than already held ends a round as soon as something new arrives:
    // with 2 lines it waits for a third, at most 1 s, then searches again.
    while (!deadline.hasExpired() && !got.join(QLatin1Char('\n')).contains(text))
        got = waitForLines(int(got.size()) + 1, 1000);
    return got;
}

} // namespace tavrel::test
