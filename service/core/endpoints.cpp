/*
 * Opens and closes the manager, agent and trap-receiver endpoints by control name, and records the
 * outcome for the last two in their database rows. An open reads its row, tries the socket, builds
 * a Status text and stores it; when the store fails, the values wait in ctx.state until
 * catchUpEndpointRows writes them. A close searches the stored Status for the line that the open
 * put there, so both sides must use the same wording. The agent may take its bind address from the
 * manager, so the manager has to be open first for that to work.
 */
#include "service/core/endpoints.h"

#include "service/core/debugtrace.h"

#include "common/dateformat.h"
#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"

namespace tavrel::srv {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Four CR LF separated lines: the time, `what`, "IP=" and "Port=", for example "Port=162" last.
// closeWithRow looks for `what` inside this text, so changing the wording at one caller means
// changing it at the close too.
QString startedText(ServiceContext &ctx, const char *what, const snmp::Endpoint &ep)
{
    return startedTime(ctx) + CRLF + QLatin1String(what) + CRLF + QStringLiteral("IP=")
           + ep.localAddress() + CRLF + QStringLiteral("Port=") + QString::number(ep.localPort());
}

// The endpoint's name in the texts of the two socket errors that have texts of their own.
enum class Which { Manager, Agent, TrapSrv };

QString endpointWords(Which w)
{
    switch (w) {
    case Which::Manager:
        return QStringLiteral("SNMP Manager");
    case Which::Agent:
        return QStringLiteral("SNMP Agent");
    case Which::TrapSrv:
        return QStringLiteral("SNMP Trap Server");
    }
    // Each enumerator has returned by now; this only gives a value outside the enum a null string.
    return {};
}

// A failed open: 10048 and 10049 have texts and Status values of their own, and the status text is
// the event's text as it stands; any other error is an ordinary error report. Returns the Status
// value to store, or a null string to leave it.
QString reportOpenFailure(ServiceContext &ctx, Which w, int number, const QString &description)
{
    QString event;
    QString reason;
    if (number == snmp::SocketError::AddressInUse) {
        event = endpointWords(w) + QStringLiteral(" Port was in use");
        reason = QStringLiteral("Port was in use");
    } else if (number == snmp::SocketError::AddressNotValid) {
        event = endpointWords(w) + QStringLiteral(" IP Address is not valid");
        reason = QStringLiteral("IP Address is not valid");
    } else {
        // The null string returned after this makes rowValues leave out Status, so the column
        // keeps its old text.
        ctx.errorReport(number, description, QStringLiteral("ServiceOpen"));
        return QString();
    }
    ctx.errorEventText(event, false);
    countError(ctx.state);
    ctx.state.StatusText = event;
    // This text must not contain a "... Started" line such as "SNMP Agent Started", or
    // closeWithRow would take the failed open for a successful one.
    return startedTime(ctx) + CRLF + QStringLiteral("Failed to Start") + CRLF + reason;
}

bool isIpv4Any(const QString &address)
{
    return address == QLatin1String("0.0.0.0");
}

// Null means "leave the column alone", while an empty but non-null string would be written. A row
// of {"Not Started", null} therefore gives one pair and updates Status only.
db::ColumnValues rowValues(const PendingEndpointRow &row)
{
    db::ColumnValues values;
    if (!row.IpAddress.isNull())
        values.append({QStringLiteral("IpAddress"), row.IpAddress});
    if (!row.Status.isNull())
        values.append({QStringLiteral("Status"), row.Status});
    return values;
}

// Writes an endpoint's Status row after its open. While the database is locked the row stays
// as it was: the open is not undone for it, and the next settings re-read writes the row.
// No connection is held over the open's wait, so that none stands in another program's way.
void writeEndpointRow(ServiceContext &ctx, const QString &table, qint64 rowid,
                      const PendingEndpointRow &row, PendingEndpointRow &pending)
{
    // Both fields are null after an open error without a text of its own; there is then nothing to
    // update, and `pending` is left untouched.
    const db::ColumnValues values = rowValues(row);
    if (values.isEmpty())
        return;
    try {
        // The connection is a temporary and is gone at the end of this statement.
        db::Connection(ctx.databasePath()).updateRow(table, rowid, values);
        // The database now holds the newest values; an older pending row left here would overwrite
        // them at the next catch-up.
        pending = {};
    } catch (const Error &e) {
        // Replaces whatever was pending before, since only the latest outcome matters. The error
        // is reported here and does not reach the caller, which can go on with the rest of its
        // open.
        pending = row;
        ctx.errorReport(e, QStringLiteral("ServiceOpen"));
    }
}

// The relay's five type flags, each from `flag` of its column.
template<typename Flag>
void takeEventFilter(EventFilterSettingsRec &f, Flag flag)
{
    f.TypeError = flag("TypeError");
    f.TypeWarning = flag("TypeWarning");
    f.TypeInformation = flag("TypeInformation");
    f.TypeSuccessAudit = flag("TypeSuccessAudit");
    f.TypeFailureAudit = flag("TypeFailureAudit");
}

// A null flag counts as false; the null test comes first so that toBool is not asked to convert
// it.
void takeEventFilter(EventFilterSettingsRec &f, const db::Record &filter)
{
    takeEventFilter(f, [&](const char *column) {
        return !filter.isNull(column) && filter.toBool(column);
    });
}

// The filter that comes with a new database.
void takeShippedEventFilter(EventFilterSettingsRec &f)
{
    // Stays empty when the shipped data has no row for the filter table, and all five flags then
    // become false.
    db::ColumnValues shipped;
    for (const db::ShippedTable &t : db::shippedRows(QString())) {
        if (t.table == QLatin1String(db::tables::Event_Filter) && !t.rows.isEmpty())
            shipped = t.rows.first();
    }
    takeEventFilter(f, [&](const char *column) {
        for (const db::ColumnValue &v : shipped) {
            if (v.column == QLatin1String(column))
                return v.value.toBool();
        }
        return false;
    });
}

// The manager has no row in the database here, so the Status text from reportOpenFailure is
// dropped and only its reports remain.
void openManager(ServiceContext &ctx)
{
    if (!ctx.snmpManager.open()) {
        reportOpenFailure(ctx, Which::Manager, ctx.snmpManager.errorCode(),
                          ctx.snmpManager.errorString());
        return;
    }
    ctx.sleepWithEvents(500);
    if (ctx.state.GenSettings.DebugMode) {
        appendDebugLines(ctx, QStringLiteral("Services.txt"),
                         {QStringLiteral("########## SNMP Manager Started ##########"),
                          startedText(ctx, "SNMP Manager Started", ctx.snmpManager), QString()});
    }
}

// A disabled row, a port out of range, a failed open and a successful one all come together at the
// single writeEndpointRow call, with `status` and `opened` carrying the outcome.
void openAgent(ServiceContext &ctx)
{
    const QString table = QLatin1String(db::tables::Settings_SNMP_Agent);
    const db::Record row = db::Connection(ctx.databasePath()).firstRow(table);
    QString status;
    QString boundAddress;
    bool opened = false;
    if (row.toBool("Enabled")) {
        QString bind = row.text("IpAddress");
        if (isIpv4Any(bind)) {
            // "Any" is swapped for one concrete address: the manager's own, or loopback when the
            // manager reports none.
            bind = ctx.snmpManager.localAddress();
            if (bind.isEmpty())
                bind = QStringLiteral("127.0.0.1");
        }
        const qint32 port = row.toLong("UdpPort");
        // The test has to come before the cast to quint16, which would wrap: 65697 would become
        // 161 and open the wrong port. A bad port shares the text of an invalid address.
        if (port < 1 || port > 65535) {
            status = reportOpenFailure(ctx, Which::Agent, snmp::SocketError::AddressNotValid,
                                       QString());
        } else if (!ctx.snmpAgent.open(quint16(port), bind)) {
            status = reportOpenFailure(ctx, Which::Agent, ctx.snmpAgent.errorCode(),
                                       ctx.snmpAgent.errorString());
        } else {
            ctx.sleepWithEvents(500);
            boundAddress = ctx.snmpAgent.localAddress();
            // The communities and system fields are taken only once the socket is open, so a
            // failed or disabled agent leaves the earlier values in place.
            AgentSettingsRec &a = ctx.state.AgentSettings;
            a.GetComm = row.text("GetComm");
            a.SetComm = row.text("SetComm");
            a.SysContact = row.text("SysContact");
            a.SysName = row.text("SysName");
            a.SysLocation = row.text("SysLocation");
            status = startedText(ctx, "SNMP Agent Started", ctx.snmpAgent);
            opened = true;
        }
    } else {
        status = QLatin1String(NotStarted);
    }
    // The address is null unless the open succeeded, which keeps the configured one in the row.
    // After a success the bound address replaces it, and the next open reads that.
    writeEndpointRow(ctx, table, row.rowid(), {status, opened ? boundAddress : QString()},
                     ctx.state.PendingAgentRow);
    // A failed open ends here, as the error would have ended the open; a disabled agent still
    // leaves its header with an empty middle line.
    if (ctx.state.GenSettings.DebugMode && (opened || !row.toBool("Enabled"))) {
        appendDebugLines(ctx, QStringLiteral("Services.txt"),
                         {QStringLiteral("############ SNMP Agent Started ###########"),
                          opened ? status : QString(), QString()});
    }
}

void openTrapReceiver(ServiceContext &ctx)
{
    const QString table = QLatin1String(db::tables::Event_SNMP_TrapServer);
    const db::Record row = db::Connection(ctx.databasePath()).firstRow(table);
    QString status;
    bool opened = false;
    QString boundAddress;
    if (row.toBool("Enabled")) {
        const QString address = row.text("IpAddress");
        const qint32 port = row.toLong("UdpPort");
        bool ok = false;
        // `ok` stays false for a bad port, so the code after a successful open is skipped without
        // a second report.
        if (port < 1 || port > 65535) {
            status = reportOpenFailure(ctx, Which::TrapSrv, snmp::SocketError::AddressNotValid,
                                       QString());
        } else {
            // The overload without an address is the one that binds to any; a specific address is
            // passed on as it stands.
            ok = isIpv4Any(address) ? ctx.snmpTrapSrv.open(quint16(port))
                                    : ctx.snmpTrapSrv.open(quint16(port), address);
            if (!ok) {
                status = reportOpenFailure(ctx, Which::TrapSrv, ctx.snmpTrapSrv.errorCode(),
                                           ctx.snmpTrapSrv.errorString());
            }
        }
        if (ok) {
            ctx.sleepWithEvents(500);
            boundAddress = ctx.snmpTrapSrv.localAddress();
            ctx.state.TrapServerSettings.Community = row.text("Community");
            status = startedText(ctx, "Trap Server Started", ctx.snmpTrapSrv);
            opened = true;
        }
    } else {
        status = QLatin1String(NotStarted);
    }
    // An open on any address reports no local address; "0.0.0.0" keeps saying "any".
    const QString storedAddress = !opened                  ? QString()
                                  : boundAddress.isEmpty() ? QStringLiteral("0.0.0.0")
                                                           : boundAddress;
    writeEndpointRow(ctx, table, row.rowid(), {status, storedAddress}, ctx.state.PendingTrapSrvRow);
    // The row is already written; the filter and the trace are only needed by a receiver that is
    // listening.
    if (!opened)
        return;

    // Without its filter the relay would drop every Windows-event trap of this run.
    try {
        takeEventFilter(
            ctx.state.EventFilterSettings,
            db::Connection(ctx.databasePath()).firstRow(QLatin1String(db::tables::Event_Filter)));
        // Reached only when the read did not throw, so a failed read cannot clear the flag.
        ctx.state.EventFilterPending = false;
    } catch (const Error &e) {
        // The shipped flags serve for now, and the pending flag makes catchUpEndpointRows replace
        // them with the stored ones.
        takeShippedEventFilter(ctx.state.EventFilterSettings);
        ctx.state.EventFilterPending = true;
        ctx.errorReport(e, QStringLiteral("ServiceOpen"));
    }
    if (ctx.state.GenSettings.DebugMode) {
        appendDebugLines(ctx, QStringLiteral("Services.txt"),
                         {QStringLiteral("########## SNMP Trap Server Started ##########"), status,
                          QString()});
    }
}

// Shared by the agent and the trap receiver. The socket is closed only when the row is enabled and
// its Status contains `startedLine`; a Status of "Failed to Start" or "Not Started" skips that
// step.
void closeWithRow(ServiceContext &ctx, const char *table, snmp::Endpoint &endpoint,
                  const char *startedLine)
{
    db::Connection conn(ctx.databasePath());
    const db::Record row = conn.firstRow(QLatin1String(table));
    // The stored Status, not a flag in memory, tells whether the open succeeded.
    if (row.toBool("Enabled") && !row.isNull("Status")
        && row.text("Status").contains(QLatin1String(startedLine))) {
        endpoint.close();
        runPendingEvents({});
    }
    // Written whether or not a socket was closed, so a second close no longer finds the started
    // line.
    conn.updateRow(QLatin1String(table), row.rowid(),
                   {{QStringLiteral("Status"), QLatin1String(NotStarted)}});
}

} // namespace

void catchUpEndpointRows(ServiceContext &ctx)
{
    SrvState &s = ctx.state;
    // With nothing pending no connection is opened, which is the usual case at a settings re-read.
    if (!s.EventFilterPending && !s.PendingAgentRow.isPending() && !s.PendingTrapSrvRow.isPending())
        return;
    db::Connection conn(ctx.databasePath());
    if (s.EventFilterPending) {
        takeEventFilter(s.EventFilterSettings,
                        conn.firstRow(QLatin1String(db::tables::Event_Filter)));
        // Cleared only after the read. If that read throws, the two rows below are not tried
        // either and everything stays pending.
        s.EventFilterPending = false;
    }
    // `pending` is a reference, so clearing it in the loop clears the member of ctx.state and not
    // a copy.
    const struct {
        const char *table;
        PendingEndpointRow &pending;
    } rows[] = {{db::tables::Settings_SNMP_Agent, s.PendingAgentRow},
                {db::tables::Event_SNMP_TrapServer, s.PendingTrapSrvRow}};
    for (const auto &r : rows) {
        if (!r.pending.isPending())
            continue;
        // Each row is cleared right after its own update: if the agent's succeeds and the trap
        // receiver's throws, only the latter is tried again.
        conn.updateFirstRow(QLatin1String(r.table), rowValues(r.pending));
        r.pending = {};
    }
}

QString startedTime(ServiceContext &ctx)
{
    return formatDateTime(ctx.clock.now(), ctx.state.GenSettings.DateFormat);
}

void ServiceOpen(ServiceContext &ctx, const QString &controlName)
{
    trapErrors(ctx, QStringLiteral("ServiceOpen"), [&] {
        if (controlName == QLatin1String("snmpManager"))
            openManager(ctx);
        else if (controlName == QLatin1String("snmpAgent"))
            openAgent(ctx);
        else if (controlName == QLatin1String("snmpTrapSrv"))
            openTrapReceiver(ctx);
    });
}

// The manager has no Status row to consult and is closed unconditionally; the other two go through
// closeWithRow.
void ServiceClose(ServiceContext &ctx, const QString &controlName)
{
    trapErrors(ctx, QStringLiteral("ServiceClose"), [&] {
        if (controlName == QLatin1String("snmpManager")) {
            ctx.snmpManager.close();
        } else if (controlName == QLatin1String("snmpAgent")) {
            closeWithRow(ctx, db::tables::Settings_SNMP_Agent, ctx.snmpAgent, "SNMP Agent Started");
        } else if (controlName == QLatin1String("snmpTrapSrv")) {
            closeWithRow(ctx, db::tables::Event_SNMP_TrapServer, ctx.snmpTrapSrv,
                         "Trap Server Started");
        }
    });
}

} // namespace tavrel::srv
