/*
 * Takes the service process from its launch to its stop. Form_Load claims the single-instance
 * lock, then installs, uninstalls or hands over to the service host, whose State signal drives the
 * rest: Start runs startUpSequence, Stop runs stopSequence. The start reads the settings, opens
 * the SNMP endpoints and starts the two timers last; the stop sets Stopping before it closes
 * anything. The steps share m_state, where a filled DbConnect marks that a start was made, and
 * errors of the endpoints and the host are reported through m_ctx.
 */
#include "service/core/tavrelsrv.h"

#include "service/core/agent.h"
#include "service/core/debugtrace.h"
#include "service/core/endpoints.h"
#include "service/core/gensettings.h"
#include "service/core/nodelist.h"
#include "service/core/relay.h"
#include "service/core/textfiles.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "platform/eventlog/eventlog.h"
#include "platform/service/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace tavrel::srv {

namespace {

const QString ServiceNameText = QLatin1String(ServiceName);

// The data-access message of a failed database check, pointing at what a Linux machine needs.
QString dataAccessMessage()
{
    return QStringList{
        QStringLiteral("Error when accessing the Database."),
        QString(),
        QStringLiteral("The Qt 6 SQLite driver (Debian package libqt6sql6-sqlite) must be"),
        QStringLiteral("installed on the computer, and Tavrel.mdb must be readable and"),
        QStringLiteral("writable by the service."),
    }
        .join(QLatin1Char('\n'));
}

void printLine(std::FILE *stream, const QString &text)
{
    // The text goes out in the locale's encoding and is flushed at once, so a reader on a pipe
    // need not wait for the buffer to fill.
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stream, "%s\n", bytes.constData());
    std::fflush(stream);
}

} // namespace

MessageSink consoleMessages()
{
    return {[](const QString &t) { printLine(stdout, t); },
            [](const QString &t) { printLine(stderr, t); }};
}

// Sets up intervals and signal connections only; the timers stay idle until startUpSequence has
// finished its work.
frmTavrelSrv::frmTavrelSrv(Clock &clock, ServiceHost &host, QObject *parent)
    : QObject(parent), m_clock(clock), m_host(host),
      m_ctx(m_state, clock, host.eventLog(), snmpManager, snmpAgent, snmpTrapSrv),
      m_messages(consoleMessages())
{
    timer1.setInterval(2000);
    timer2.setInterval(10000);
    // The handler is looked up at each timeout, so it may be set or replaced after construction;
    // with none set, the tick does nothing.
    connect(&timer1, &QTimer::timeout, this, [this] {
        if (m_timer1Handler)
            m_timer1Handler();
    });
    connect(&timer2, &QTimer::timeout, this, [this] {
        if (m_timer2Handler)
            m_timer2Handler();
    });
    connect(&snmpManager, &snmp::Manager::Error, this, &frmTavrelSrv::snmpManager_Error);
    connect(&snmpAgent, &snmp::Agent::Error, this, &frmTavrelSrv::snmpAgent_Error);
    connect(&snmpTrapSrv, &snmp::Manager::Error, this, &frmTavrelSrv::snmpTrapSrv_Error);
    connect(&snmpAgent, &snmp::Agent::Request, this,
            [this](snmp::Message &m) { snmpAgent_Request(m_ctx, m); });
    connectTrapReceiver(m_ctx, snmpTrapSrv, this);
    connect(&m_host, &ServiceHost::State, this, &frmTavrelSrv::dartSvc_State);
    connect(&m_host, &ServiceHost::Error, this, &frmTavrelSrv::dartSvc_Error);
}

frmTavrelSrv::~frmTavrelSrv() = default;

// Returns the exit status when the process is finished, 0 for a completed install or uninstall and
// 1 for a refusal or failure, or -1 when the host has taken over and the process is to go on.
int frmTavrelSrv::Form_Load(const QStringList &arguments)
{
    if (m_state.AppPath.isEmpty())
        m_state.AppPath = appPath();

    // The lock is claimed before the arguments are looked at, so -install and -uninstall are
    // refused too while another instance holds it.
    switch (m_instance.acquire(m_state.AppPath, QStringLiteral("TavrelSrv"))) {
    case SingleInstance::Result::Acquired:
        break;
    case SingleInstance::Result::Running:
        m_messages.information(QStringLiteral("The Tavrel Service is already running."));
        return 1;
    case SingleInstance::Result::Failed:
        // A lock file that cannot be made (a read-only folder) must not keep the service down.
        m_ctx.errorEvent(5, m_instance.errorText(), QStringLiteral("Form_Load"));
        break;
    }

    // The original took the command line as one text; the arguments joined by blanks are that.
    const QString commandLine = arguments.join(QLatin1Char(' '));
    // Matching by prefix lets "-install_noMsg" in as well; installService compares the full text
    // again to decide on the success message.
    if (commandLine.startsWith(QLatin1String("-install")))
        return installService(commandLine);
    if (commandLine == QLatin1String("-uninstall"))
        return uninstallService();
    if (!commandLine.isEmpty()) {
        m_messages.information(QStringLiteral("Invalid command option."));
        return 1;
    }
    if (!m_host.run())
        return 1;
    return -1;
}

int frmTavrelSrv::installService(const QString &commandLine)
{
    QDir::setCurrent(m_state.AppPath);
    if (!QFile::exists(m_ctx.databasePath())) {
        m_messages.error(QStringLiteral("Tavrel.mdb does not exits."));
        return 1;
    }
    // The settings table is read once as a trial, so a missing driver or an unreadable database
    // stops the installation before anything is registered.
    try {
        db::Connection conn(m_ctx.databasePath());
        conn.readTable(QLatin1String(db::tables::Settings_General));
    } catch (const Error &e) {
        m_ctx.errorEvent(e, QStringLiteral("Form_Load"));
        m_messages.error(dataAccessMessage());
        return 1;
    }
    // A nonzero result doubles as the number of the error event, with the host's last error text
    // beside it.
    const int rc = m_host.install(ServiceNameText);
    if (rc != 0) {
        m_ctx.errorEvent(rc, m_host.lastErrorText(), QStringLiteral("Form_Load"));
        m_messages.error(QStringLiteral("The Tavrel Service failed to install."));
        return 1;
    }
    m_host.writeEvent(EventType::Information, 107, QStringLiteral("The service was installed."));
    // The quiet option drops this success message only; failures above are still shown.
    if (commandLine != QLatin1String("-install_noMsg"))
        m_messages.information(QStringLiteral("Tavrel Service installed successfully."));
    return 0;
}

// Needs no database, unlike the installation, so a service whose Tavrel.mdb is gone can still be
// removed.
int frmTavrelSrv::uninstallService()
{
    const int rc = m_host.uninstall(ServiceNameText);
    if (rc != 0) {
        m_ctx.errorEvent(rc, m_host.lastErrorText(), QStringLiteral("Form_Load"));
        m_messages.error(QStringLiteral("The Tavrel Service failed to uninstall."));
        return 1;
    }
    m_host.writeEvent(EventType::Information, 107, QStringLiteral("The service was uninstalled."));
    m_messages.information(QStringLiteral("Tavrel Service uninstalled successfully."));
    return 0;
}

void frmTavrelSrv::dartSvc_State()
{
    switch (m_host.state()) {
    case ServiceHost::Stop:
        stopSequence();
        break;
    case ServiceHost::Pause:
        m_host.writeEvent(EventType::Warning, 107, QStringLiteral("Pause is not implemented."));
        break;
    case ServiceHost::Start:
        // startUpSequence fills DbConnect early on, so a repeated Start does nothing, even after a
        // start that failed later than that.
        if (m_state.DbConnect.isEmpty())
            startUpSequence();
        break;
    case ServiceHost::Continue:
        m_host.writeEvent(EventType::Warning, 107, QStringLiteral("Resume is not implemented."));
        break;
    default:
        break;
    }
}

// Throws an Error on each failure and leaves reporting to the caller. Until commit() the data goes
// to a temporary file, which QSaveFile discards when it is destroyed, so a throw on the way leaves
// the previous copy as it was.
void frmTavrelSrv::copyExportTool()
{
    // The copy is run with the service's rights: never into a folder that others may change.
    const QString fault = exportFolderFault(m_state.SnmpcDir);
    if (!fault.isEmpty())
        throw unsafeExportFolderError(m_state.SnmpcDir, fault);
    // Replace the copy in SNMPc's folder as a whole: a half-written program is never left there.
    const QString source = m_ctx.appFile(QStringLiteral("Kelvo"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(53, QStringLiteral("File not found: ") + source);
    QSaveFile out(m_state.SnmpcDir + QStringLiteral("/Kelvo"));
    if (!out.open(QIODevice::WriteOnly))
        throw Error(70, QStringLiteral("Permission denied: ") + out.fileName());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // read() gives an empty chunk at the end of the file as well as on an error; only error()
        // tells them apart.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw Error(57, QStringLiteral("Device I/O error: ") + source);
        if (out.write(chunk) != chunk.size())
            throw Error(57, QStringLiteral("Device I/O error: ") + out.fileName());
    }
    // The end of the program sits in the write buffer until the flush, which commit() would not
    // check: a full disk must not leave a cut program in place of the old copy.
    if (!out.flush())
        throw Error(57, QStringLiteral("Device I/O error: ") + out.fileName());
    // Set before the commit, so the program is executable as soon as it appears under its name:
    // full rights for the owner, read and execute for the group, none for others.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    if (!out.commit())
        throw Error(70, QStringLiteral("Permission denied: ") + out.fileName());
}

// Runs the start in a fixed order: folders and leftovers, settings, SNMPc folder, endpoints, old
// logs, fresh counters, timers. A failed settings read, a null fallback folder or an old log that
// cannot be deleted ends the process through endFailedStart; trouble with the export tool does
// not.
void frmTavrelSrv::startUpSequence()
{
    const QString module = QStringLiteral("dartSvc_State");
    // The folders come with an installation, but a missing one must not silence every trace
    // and alarm-log copy.
    QDir(m_state.AppPath).mkpath(QStringLiteral("Backup"));
    QDir(m_state.AppPath).mkpath(QStringLiteral("Debug"));
    // What a kill left of a rewrite or a database copy.
    removeLeftOverTemporaries(m_state.AppPath);
    removeLeftOverTemporaries(m_ctx.backupFile(QString()));

    ClearDebugDir(m_ctx);
    // Set before the first database access because the settings read below opens this path.
    m_state.DbConnect = m_ctx.databasePath();

    QString storedSnmpcDir;
    bool storedSnmpcDirNull = false;
    // A null SnmpcDir is only noted here, not treated as an error, since the stored folder matters
    // only if the search below finds no snmpc.ini.
    const bool settingsRead = trapErrors(m_ctx, module, [&] {
        db::Connection conn(m_state.DbConnect);
        const db::Record row = conn.firstRow(QLatin1String(db::tables::Settings_General));
        takeStartSettings(m_state.GenSettings, row);
        storedSnmpcDirNull = row.isNull("SnmpcDir");
        if (!storedSnmpcDirNull)
            storedSnmpcDir = row.text("SnmpcDir");
    });
    if (!settingsRead) {
        endFailedStart();
        return;
    }

    GetSnmpcPath(m_ctx);
    // Asked twice, because SnmpcDir may change in between: first for the folder GetSnmpcPath left,
    // then for the stored one.
    const auto hasIni = [this] {
        return !m_state.SnmpcDir.isEmpty()
               && QFileInfo::exists(m_state.SnmpcDir + QStringLiteral("/snmpc.ini"));
    };
    if (!hasIni()) {
        // Only a null ends the start. A stored empty text is taken over, fails the second hasIni()
        // and lets the service run without an SNMPc folder.
        if (storedSnmpcDirNull) {
            m_ctx.errorReport(94, QStringLiteral("Invalid use of Null"), module);
            endFailedStart();
            return;
        }
        m_state.SnmpcDir = storedSnmpcDir;
    }
    if (hasIni()) {
        // A failed copy is reported, and the start goes on: the old copy still serves.
        trapErrors(m_ctx, module, [&] { copyExportTool(); });
    } else if (m_state.GenSettings.SnmpcMapDbSync) {
        // Worth an event only when the map synchronisation is switched on; without it the missing
        // folder goes unmentioned.
        m_ctx.errorEventText(QStringLiteral(
                                 "Could not find the path to SNMPc.(Module: dartSvc_State)"),
                             false);
    }

    m_state.StartTime = m_clock.now();

    ServiceOpen(m_ctx, QStringLiteral("snmpManager"));
    ServiceOpen(m_ctx, QStringLiteral("snmpAgent"));
    ServiceOpen(m_ctx, QStringLiteral("snmpTrapSrv"));

    static const char *const oldLogs[] = {"SnmpErr.txt",          "FileSysErr.txt",
                                          "PollList.txt",         "LogFiles-Snmp.txt",
                                          "LogFiles-FileSys.txt", "LogFiles-WinEvent.txt"};
    // All deletions share one trapErrors block, so the first that fails skips the remaining names
    // and ends the start.
    const bool deleted = trapErrors(m_ctx, module, [&] {
        for (const char *name : oldLogs) {
            removeIfExists(m_ctx.appFile(QLatin1String(name)));
        }
    });
    if (!deleted) {
        endFailedStart();
        return;
    }

    // The counters and flags are reset before the timers run, so the first tick finds a clean
    // state; errors counted during the start are not carried over.
    m_state.ErrorCount = 0;
    m_state.StatusText = QLatin1String(RunningText);
    m_state.PollListCount = 0;
    m_state.CommandWord = 0;
    m_state.TraceTick = m_clock.tickCount();
    m_state.NodeFileReady = false;
    m_state.FileTestsBuilt = false;
    m_state.FileTestResetHard = false;
    m_state.FileTestResetSoft = false;

    timer1.start();
    timer2.start();
    m_host.writeEvent(EventType::Information, 101);
}

// exit() only asks the event loop to end and then returns, so callers must return right after this
// call or the start would carry on. It has an effect only while the event loop is running.
void frmTavrelSrv::endFailedStart()
{
    // A process left running without its timers would look like a working service: ending
    // with status 1 shows the service manager a failed service instead.
    QCoreApplication::exit(1);
}

void frmTavrelSrv::stopSequence()
{
    // A tick waiting under this sequence ends when it returns; no tick starts from now on.
    m_state.Stopping = true;
    // The trap receiver goes first, then the manager, then the agent, with a pause of 500 ms after
    // each. The timers are stopped only after the last close, so it is Stopping that holds off
    // tick work during the earlier pauses.
    ServiceClose(m_ctx, QStringLiteral("snmpTrapSrv"));
    m_ctx.sleepThroughStop(500);
    ServiceClose(m_ctx, QStringLiteral("snmpManager"));
    m_ctx.sleepThroughStop(500);
    ServiceClose(m_ctx, QStringLiteral("snmpAgent"));
    timer1.stop();
    timer2.stop();
    m_ctx.sleepThroughStop(500);
    // Written last, so the stop event stands in the log only after the endpoints were closed and
    // the timers stopped.
    m_host.writeEvent(EventType::Information, 102);
}

// Drops two kinds of socket error before reporting: a connection reset at any time, and "not
// connected" while the service is stopping, when the manager's socket is being closed. At other
// times "not connected" is reported.
void frmTavrelSrv::snmpManager_Error(int number, const QString &description)
{
    if (number == snmp::SocketError::ConnectionReset)
        return;
    // Either sign of a stop is enough: the host's state may already say Stop before stopSequence
    // has set the flag.
    if (number == snmp::SocketError::NotConnected
        && (m_state.Stopping || m_host.state() == ServiceHost::Stop))
        return;
    m_ctx.errorReport(number, description, QStringLiteral("snmpManager_Error"));
}

// Unlike the manager's handler, this one and the two below filter nothing, so resets and errors
// during a stop are reported too, each under its own module name.
void frmTavrelSrv::snmpAgent_Error(int number, const QString &description)
{
    m_ctx.errorReport(number, description, QStringLiteral("snmpAgent_Error"));
}

void frmTavrelSrv::snmpTrapSrv_Error(int number, const QString &description)
{
    m_ctx.errorReport(number, description, QStringLiteral("snmpTrapSrv_Error"));
}

void frmTavrelSrv::dartSvc_Error(int number, const QString &description)
{
    m_ctx.errorReport(number, description, QStringLiteral("dartSvc_Error"));
}

} // namespace tavrel::srv
