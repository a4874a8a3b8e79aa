/*
 * Passes received SNMP v1 traps on under the service's own trap settings. snmpTrapSrv_Trap takes
 * each message, dumps it in debug mode, drops those with another community or kind and sends the
 * rest down one of two paths. Windows event traps are decoded, filtered by event type, rebuilt
 * with the service's own objects and logged; other traps keep their enterprise, trap numbers and
 * variables. Both paths fill a RelaySlots array and end in sendServiceTrap. Received values are
 * octets; the Windows path turns its strings into text and back into octets just before sending.
 */
#include "service/core/relay.h"

#include "service/core/debugtrace.h"
#include "service/core/textfiles.h"
#include "service/core/traps.h"

#include "common/dateformat.h"
#include "platform/snmp/manager.h"
#include "platform/snmp/octets.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel::srv {

namespace {

// Stands in the dumps for the community, with a fixed length so that not even the length of the
// real one shows.
const QString MaskedCommunity = QStringLiteral("********");

// The relay's community as the bytes a message carries: the settings' text in UTF-8.
QString relayCommunity(const ServiceContext &ctx)
{
    return snmp::textToOctets(ctx.state.TrapServerSettings.Community);
}

// One number of the coded source name as its character: a code 0-255.
QChar sourceChar(QStringView number)
{
    // An empty part comes from two dots in a row or a dot at the end of the coded name.
    if (number.isEmpty())
        throw Error(13, QStringLiteral("Type mismatch"));
    int v = 0;
    for (QChar c : number) {
        if (c < u'0' || c > u'9')
            throw Error(13, QStringLiteral("Type mismatch"));
        v = v * 10 + (c.unicode() - u'0');
        // Tested after each digit, so a long run of digits ends here before the int can overflow.
        // "65" gives "A", "256" throws Error 5.
        if (v > 255)
            throw Error(5, QStringLiteral("Invalid procedure call or argument"));
    }
    return QChar(char16_t(v));
}

void dumpMessage(ServiceContext &ctx, const char *file, const snmp::Message &m)
{
    const QString path = ctx.debugFile(QLatin1String(file));
    // Must be read before the append, which creates the file. Permissions are set only at
    // creation, so a later change to them by hand is kept.
    const bool created = !QFileInfo::exists(path);
    appendDebugLines(ctx, QLatin1String(file), trapDumpLines(m, relayCommunity(ctx)));
    // Dumps of traps are kept from other users, as every file near a community is.
    if (created)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ReadGroup);
}

// Slots are fixed by meaning: 0 event type, 1 source, 2 computer, 3 description. The variables may
// therefore arrive in any order, and unknown ones are ignored.
void windowsEventPath(ServiceContext &ctx, const snmp::Message &m)
{
    RelaySlots vars;
    // The enterprise is the known prefix followed by the coded source name; sizeof counts the
    // closing NUL, hence the - 1. A malformed name throws here, before the event type filter is
    // consulted.
    const QString source = decodeWinEventSource(
        QStringView(m.enterprise).mid(qsizetype(sizeof WinEventEnterprisePrefix) - 1));
    vars[1] = {QLatin1String(winEventOids::winEventSource), snmp::Type::OctetString, source};

    bool relayed = false;
    for (const snmp::VarBind &vb : m.variables) {
        // The translator's texts are read as texts: they go on in the trap and in the log alike.
        if (vb.oid == QLatin1String(translatorOids::description)) {
            QString text = snmp::octetsToText(vb.value);
            text.remove(QStringLiteral("\r\n"));
            vars[3] = {QLatin1String(winEventOids::winEventDescription), snmp::Type::OctetString,
                       text};
        } else if (vb.oid == QLatin1String(translatorOids::computer)) {
            vars[2] = {QLatin1String(winEventOids::winEventComputer), snmp::Type::OctetString,
                       snmp::octetsToText(vb.value)};
        } else if (vb.oid == QLatin1String(translatorOids::eventType)) {
            vars[0].oid = QLatin1String(winEventOids::winEventType);
            vars[0].type = snmp::Type::Integer;
            // Only a type that the filter admits sets `relayed`; an unknown or switched-off type,
            // or a trap without a type variable, leaves it false and nothing is sent.
            if (const auto type = relayedWinEventType(vb.value, ctx.state.EventFilterSettings)) {
                vars[0].value = QString::number(*type);
                relayed = true;
            }
        }
    }
    if (!relayed)
        return;
    // The sender always puts out four variables, so a missing computer or description needs an
    // object and a value. Slot 0 needs no such filler: `relayed` is true only once it has been
    // filled.
    if (vars[2].oid.isEmpty())
        vars[2] = {QLatin1String(winEventOids::winEventComputer), snmp::Type::OctetString,
                   QStringLiteral("Null")};
    if (vars[3].oid.isEmpty())
        vars[3] = {QLatin1String(winEventOids::winEventDescription), snmp::Type::OctetString,
                   QStringLiteral("Null")};
    SendSnmpTrapWinEvent(ctx, vars, m.agentAddress);
}

// Packs the variables that have an OID into the slots from the front, in their order of arrival.
// Those beyond the slot count are dropped, and the values stay the octets that were received.
void foreignPath(ServiceContext &ctx, const snmp::Message &m)
{
    RelaySlots vars;
    int filled = 0;
    for (const snmp::VarBind &vb : m.variables) {
        if (filled >= int(vars.size()))
            break;
        if (vb.oid.isEmpty())
            continue;
        vars[filled++] = vb;
    }
    SendSnmpTrapNoWinEvent(ctx, vars, m.enterprise, m.genericTrap, m.specificTrap, m.agentAddress);
}

// Rebuilds the envelope as a message so that trapDumpLines can print both directions. The
// community is converted to octets because the dump compares it with relayCommunity, which is in
// that form.
snmp::Message sentMessage(const TrapEnvelope &t)
{
    snmp::Message m;
    m.kind = snmp::Kind::V1Trap;
    m.community = snmp::textToOctets(t.community);
    m.enterprise = t.enterprise;
    m.genericTrap = t.genericTrap;
    m.specificTrap = t.specificTrap;
    m.agentAddress = t.agentAddress;
    m.variables = t.variables;
    return m;
}

} // namespace

QString decodeWinEventSource(QStringView coded)
{
    QString name;
    qsizetype pos = 0;
    const qsizetype firstDot = coded.indexOf(u'.');
    if (firstDot >= 0)
        pos = firstDot + 1; // the length is skipped; every further number is a character
    for (;;) {
        const qsizetype dot = coded.indexOf(u'.', pos);
        if (dot < 0)
            break;
        name += sourceChar(coded.mid(pos, dot - pos));
        pos = dot + 1;
    }
    // The last number has no dot after it, so the loop leaves it for this line.
    name += sourceChar(coded.mid(pos));
    return name;
}

// Maps the Windows event type codes, which are single bits, to the consecutive numbers 1 to 5 used
// in the relayed trap: "4" (information) becomes 3, "16" (failure audit) becomes 5. The code is
// compared as text, so "04" matches nothing.
std::optional<int> relayedWinEventType(const QString &code, const EventFilterSettingsRec &f)
{
    if (code == QLatin1String("1"))
        return f.TypeError ? std::optional<int>(1) : std::nullopt;
    if (code == QLatin1String("2"))
        return f.TypeWarning ? std::optional<int>(2) : std::nullopt;
    if (code == QLatin1String("4"))
        return f.TypeInformation ? std::optional<int>(3) : std::nullopt;
    if (code == QLatin1String("8"))
        return f.TypeSuccessAudit ? std::optional<int>(4) : std::nullopt;
    if (code == QLatin1String("16"))
        return f.TypeFailureAudit ? std::optional<int>(5) : std::nullopt;
    return std::nullopt;
}

// Expects the relayed number, not the Windows code: 4 is "Success Audit" here, while the Windows
// code 4 means information. Any other number gives an empty text.
QString winEventTypeText(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 3:
        return QStringLiteral("Information");
    case 4:
        return QStringLiteral("Success Audit");
    case 5:
        return QStringLiteral("Failure Audit");
    default:
        return QString();
    }
}

QStringList trapDumpLines(const snmp::Message &m, const QString &relayCommunity)
{
    // The kind codes are a version base and a PDU number where a trap is 4, whatever its tag.
    const int kind = m.kind == snmp::Kind::V2cTrap ? snmp::Kind::V2cGet + 4 : m.kind;
    QStringList lines;
    lines << QStringLiteral("********** SNMP Trap **********");
    lines << QStringLiteral("SNMP Version       = ")
                 + (m.kind == snmp::Kind::V1Trap ? QStringLiteral("1") : QString::number(kind));
    // The community is compared but never printed; the remark tells a reader why snmpTrapSrv_Trap
    // dropped the message.
    lines << QStringLiteral("TrapCommunity      = ") + MaskedCommunity
                 + (m.community == relayCommunity ? QString()
                                                  : QStringLiteral(" (not the relay's community)"));
    lines << QStringLiteral("Agent Address      = ") + m.agentAddress;
    lines << QStringLiteral("GenericTrap        = ") + QString::number(m.genericTrap);
    lines << QStringLiteral("TrapOid            = ") + m.enterprise;
    for (qsizetype i = 0; i < m.variables.size(); ++i) {
        const snmp::VarBind &vb = m.variables[i];
        const QString n = QString::number(i + 1);
        lines << QStringLiteral("Variable ") + n + QStringLiteral(" OID     = ") + vb.oid;
        lines << QStringLiteral("Variable ") + n + QStringLiteral(" Type    = ")
                     + QString::number(vb.type);
        lines << QStringLiteral("Variable ") + n + QStringLiteral(" Value   = ")
                     + (vb.type == snmp::Type::OctetString ? snmp::octetsToText(vb.value)
                                                           : vb.value);
    }
    // The empty line parts this dump from the next one in the same file.
    lines << QString();
    return lines;
}

// Responses and other PDUs go to the same handler as traps, so the debug dump shows whatever
// arrives; the handler's kind test keeps them from being relayed. The lambda holds ctx by
// reference, so ctx must outlive the connections, which end with `context` or the receiver.
void connectTrapReceiver(ServiceContext &ctx, snmp::Manager &receiver, QObject *context)
{
    const auto handle = [&ctx](const snmp::Message &m) { snmpTrapSrv_Trap(ctx, m); };
    QObject::connect(&receiver, &snmp::Manager::Trap, context, handle);
    QObject::connect(&receiver, &snmp::Manager::Response, context, handle);
    QObject::connect(&receiver, &snmp::Manager::OtherPdu, context, handle);
}

void snmpTrapSrv_Trap(ServiceContext &ctx, const snmp::Message &message)
{
    const QString module = QStringLiteral("snmpTrapSrv_Trap");
    if (ctx.state.GenSettings.DebugMode) {
        // A trace that cannot be written is reported, but costs no trap.
        trapErrors(ctx, module, [&] { dumpMessage(ctx, TrapDumpInName, message); });
    }
    // Both sides are octets. A mismatch ends the handling without an error event.
    if (message.community != relayCommunity(ctx))
        return;
    if (message.kind != snmp::Kind::V1Trap)
        return;
    trapErrors(ctx, module, [&] {
        // Generic trap 6 is enterpriseSpecific in SNMP v1, the only kind whose specific number
        // carries a meaning of its own.
        if (message.genericTrap == 6
            && message.enterprise.startsWith(QLatin1String(WinEventEnterprisePrefix)))
            windowsEventPath(ctx, message);
        else
            foreignPath(ctx, message);
    });
}

void SendSnmpTrapWinEvent(ServiceContext &ctx, const RelaySlots &vars, const QString &agentAddress)
{
    const QString module = QStringLiteral("SendSnmpTrapWinEvent");
    trapErrors(ctx, module, [&] {
        TrapEnvelope t;
        t.community = ctx.state.TrapServerSettings.Community;
        t.enterprise = QLatin1String(srvTraps);
        t.genericTrap = 6;
        t.specificTrap = WinEventSpecificTrap;
        t.agentAddress = agentAddress;
        for (int i = 0; i < 4; ++i) {
            // Works on a copy: `vars` must keep the readable text for the log row below, while the
            // trap carries UTF-8 octets.
            snmp::VarBind vb = vars[i];
            if (vb.type == snmp::Type::OctetString)
                vb.value = snmp::textToOctets(vb.value);
            t.variables.append(vb);
        }
        // Sending comes before logging, so an error thrown here leaves no row in the log for this
        // event.
        sendServiceTrap(ctx, t);

        // Received texts may hold TAB, CR or LF; the row must stay one line of five cells.
        const QString row = QStringList{logTimestamp(ctx.clock.now()),
                                        winEventTypeText(vars[0].value.toInt()),
                                        tabCell(vars[1].value), tabCell(vars[2].value),
                                        tabCell(vars[3].value)}
                                .join(QLatin1Char('\t'));
        // Without a log row the outgoing dump is skipped as well; the trap has already been handed
        // over by then.
        if (!appendAlarmLogRow(ctx, WinEventLogName, row, module))
            return;

        if (ctx.state.GenSettings.DebugMode)
            dumpMessage(ctx, TrapDumpOutName, sentMessage(t));
    });
}

void SendSnmpTrapNoWinEvent(ServiceContext &ctx, const RelaySlots &vars, const QString &enterprise,
                            qint32 generic, qint32 specific, const QString &agentAddress)
{
    trapErrors(ctx, QStringLiteral("SendSnmpTrapNoWinEvent"), [&] {
        TrapEnvelope t;
        // The received community equals this one, or the trap would not have come this far; it is
        // taken from the settings because the envelope holds text, not octets.
        t.community = ctx.state.TrapServerSettings.Community;
        t.enterprise = enterprise;
        t.genericTrap = generic;
        t.specificTrap = specific;
        t.agentAddress = agentAddress;
        // Unused slots have an empty OID and are left out. The values are still octets as
        // received, so the conversion of the Windows path must not be repeated here: it would
        // encode them twice.
        for (const snmp::VarBind &vb : vars) {
            if (!vb.oid.isEmpty())
                t.variables.append(vb);
        }
        sendServiceTrap(ctx, t);
        if (ctx.state.GenSettings.DebugMode)
            dumpMessage(ctx, TrapDumpOutName, sentMessage(t));
    });
}

} // namespace tavrel::srv
