/*
 * Answers SNMP Get, GetNext and Set requests on a small fixed table of objects. snmpAgent_Request
 * picks the handler by PDU; the handler checks the community, finds each variable's object by its
 * OID and overwrites the variable in place from the shared service state. The same message is then
 * marked as a response and sent. A Set changes the shared state directly, and the three system
 * texts it can change also go to the database.
 */
#include "service/core/agent.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/octets.h"

#include <array>

namespace tavrel::srv {

namespace {

using snmp::Type::Integer;
using snmp::Type::ObjectId;
using snmp::Type::OctetString;
using snmp::Type::TimeTicks;

// Names an object apart from its place in the table, so the switches below do not depend on table
// order. None is what a Set uses for an OID that matches nothing.
enum class Obj {
    None,
    sysDescr,
    sysObjectID,
    sysUpTime,
    sysContact,
    sysName,
    sysLocation,
    sysServices,
    srvErrorCount,
    srvStatusText,
    pollListEntries,
    srvCommand
};

// The OID is held without its ".0"; the lookups accept that ending and the answers add it.
struct ObjDef {
    Obj obj;
    const char *oid;
};

// Table order is the GetNext order; srvCommand comes last and is never walked to.
constexpr std::array<ObjDef, 11> Objects{{
    {Obj::sysDescr, oids::sysDescr},
    {Obj::sysObjectID, oids::sysObjectID},
    {Obj::sysUpTime, oids::sysUpTime},
    {Obj::sysContact, oids::sysContact},
    {Obj::sysName, oids::sysName},
    {Obj::sysLocation, oids::sysLocation},
    {Obj::sysServices, oids::sysServices},
    {Obj::srvErrorCount, oids::srvErrorCount},
    {Obj::srvStatusText, oids::srvStatusText},
    {Obj::pollListEntries, oids::pollListEntries},
    {Obj::srvCommand, oids::srvCommand},
}};
// Covers indexes 0 to 9 and leaves out srvCommand at index 10. A new readable object goes before
// srvCommand, and both this count and the array size must grow with it. A GetNext of
// pollListEntries with ".0" finds no further object and ends the walk with noSuchName.
constexpr int WalkedObjects = 10;

// The object an OID names, with or without ".0".
int objectIndex(const QString &oid)
{
    for (int i = 0; i < int(Objects.size()); ++i) {
        const QLatin1String base(Objects[i].oid);
        if (oid == base)
            return i;
        if (oid.size() == base.size() + 2 && oid.startsWith(base)
            && oid.endsWith(QLatin1String(".0")))
            return i;
    }
    return -1;
}

// The object a GetNext of `oid` answers: the request must name the previous object's ".0" form
// or the next object's bare OID; anything else (a prefix included) is no step.
int nextObjectIndex(const QString &oid)
{
    // A walk has to begin with the bare OID of the first object, since nothing comes before it.
    // Each answer carries a ".0" OID, and sending that back leads one step on: sysDescr with ".0"
    // gives index 1, sysObjectID.
    for (int i = 0; i < WalkedObjects; ++i) {
        if (oid == QLatin1String(Objects[i].oid))
            return i;
        if (i > 0 && oid == QLatin1String(Objects[i - 1].oid) + QLatin1String(".0"))
            return i;
    }
    return -1;
}

// A text of the service as the value of an OCTET STRING.
void answerText(snmp::VarBind &var, const QString &text)
{
    var.type = OctetString;
    var.value = snmp::textToOctets(text);
}

// Needs a valid index into Objects; the callers rule out -1 first. The OID is always rewritten to
// its ".0" form, which is what the next GetNext of a walk must name. For srvCommand the type and
// value would stay as received, but neither caller passes it.
void answer(ServiceContext &ctx, snmp::VarBind &var, int index)
{
    const SrvState &s = ctx.state;
    var.oid = QLatin1String(Objects[index].oid) + QLatin1String(".0");
    switch (Objects[index].obj) {
    case Obj::sysDescr:
        answerText(var, systemDescription(s.GenSettings.Version));
        break;
    case Obj::sysObjectID:
        var.type = ObjectId;
        var.value = QLatin1String(oids::srvMib);
        break;
    case Obj::sysUpTime: {
        // The up-time moves in steps of 100, a whole second each. The first step past the limit,
        // 4294967300, is answered as 4.
        var.type = TimeTicks;
        // TimeTicks end at 2^32 - 1 (about 497 days); the up-time wraps there as TimeTicks do.
        var.value = QString::number(quint32(quint64(ctx.hundredthsSinceStart()) & 0xffffffffu));
        break;
    }
    case Obj::sysContact:
        answerText(var, s.AgentSettings.SysContact);
        break;
    case Obj::sysName:
        answerText(var, s.AgentSettings.SysName);
        break;
    case Obj::sysLocation:
        answerText(var, s.AgentSettings.SysLocation);
        break;
    case Obj::sysServices:
        var.type = Integer;
        var.value = QStringLiteral("72");
        break;
    case Obj::srvErrorCount:
        var.type = Integer;
        var.value = QString::number(s.ErrorCount);
        break;
    case Obj::srvStatusText:
        answerText(var, s.StatusText);
        break;
    case Obj::pollListEntries:
        var.type = Integer;
        var.value = QString::number(s.PollListCount);
        break;
    case Obj::srvCommand:
    case Obj::None:
        break;
    }
}

// Whether the request's community is `community`, a text of the settings.
bool communityIs(const snmp::Message &m, const QString &community)
{
    return m.community == snmp::textToOctets(community);
}

// `n` counts variables from 1, and 0 means the message as a whole. The message holds one status
// and one index, so a later call replaces what an earlier one set.
void fail(snmp::Message &m, int status, int n)
{
    m.errorStatus = status;
    m.errorIndex = n;
}

} // namespace

QString systemDescription(const QString &version)
{
    return QStringLiteral("Tavrel, ver ") + version + QStringLiteral("  (Dev/Inst=1001/101)");
}

// True means that the community matched and a reply is due, even if a variable failed; false makes
// the caller drop the request without a reply.
bool SnmpGetRequest(ServiceContext &ctx, snmp::Message &m)
{
    if (!communityIs(m, ctx.state.AgentSettings.GetComm))
        return false;
    trapErrors(ctx, QStringLiteral("SnmpGetRequest"), [&] {
        for (int n = 1; n <= m.variables.size(); ++n) {
            snmp::VarBind &var = m.variables[n - 1];
            const int i = objectIndex(var.oid);
            // The command word can be written but not read: a Get of it is answered as if the
            // object did not exist.
            if (i < 0 || Objects[i].obj == Obj::srvCommand)
                fail(m, snmpErr::noSuchName, n);
            else
                answer(ctx, var, i);
        }
    });
    return true;
}

// Reading by GetNext needs the same community as Get. Each variable is stepped on its own, so one
// request can walk from several places at once.
bool SnmpGetNextRequest(ServiceContext &ctx, snmp::Message &m)
{
    if (!communityIs(m, ctx.state.AgentSettings.GetComm))
        return false;
    trapErrors(ctx, QStringLiteral("SnmpGetNextRequest"), [&] {
        for (int n = 1; n <= m.variables.size(); ++n) {
            snmp::VarBind &var = m.variables[n - 1];
            const int i = nextObjectIndex(var.oid);
            if (i < 0)
                fail(m, snmpErr::noSuchName, n);
            else
                answer(ctx, var, i);
        }
    });
    return true;
}

// Writing is checked against SetComm, not the community used for reading. The variables are
// handled in order, and each accepted one changes the state as soon as it is reached.
bool SnmpSetRequest(ServiceContext &ctx, snmp::Message &m)
{
    if (!communityIs(m, ctx.state.AgentSettings.SetComm))
        return false;
    trapErrors(ctx, QStringLiteral("SnmpSetRequest"), [&] {
        SrvState &s = ctx.state;
        for (int n = 1; n <= m.variables.size(); ++n) {
            snmp::VarBind &var = m.variables[n - 1];
            const int i = objectIndex(var.oid);
            // Turns an unknown OID into a case of the switch, and keeps -1 from being used as an
            // index.
            const Obj obj = i < 0 ? Obj::None : Objects[i].obj;
            switch (obj) {
            case Obj::sysDescr:
            case Obj::sysObjectID:
            case Obj::sysUpTime:
            case Obj::sysServices:
            case Obj::srvStatusText:
            case Obj::pollListEntries:
                fail(m, snmpErr::readOnly, n);
                break;
            case Obj::sysContact:
            case Obj::sysName:
            case Obj::sysLocation: {
                // Decoded before the cut, so the limit counts UTF-16 units and not bytes. A text
                // of 120 units with a high surrogate at index 99 is cut to 99 units; one of 100 or
                // fewer keeps its length.
                QString value = snmp::octetsToText(var.value);
                // The first 100 characters; a pair that stands for one character stays whole.
                value.truncate(value.size() > 100 && value[99].isHighSurrogate() ? 99 : 100);
                // An empty text is held, stored and answered as a single space.
                if (value.isEmpty())
                    value = QStringLiteral(" ");
                QString column;
                if (obj == Obj::sysContact) {
                    s.AgentSettings.SysContact = value;
                    column = QStringLiteral("SysContact");
                } else if (obj == Obj::sysName) {
                    s.AgentSettings.SysName = value;
                    column = QStringLiteral("SysName");
                } else {
                    s.AgentSettings.SysLocation = value;
                    column = QStringLiteral("SysLocation");
                }
                // SnmpDbUpdate traps its own errors: after a failed write the new text still
                // stands in the state, and the loop goes on to the next variable.
                SnmpDbUpdate(ctx, column, value);
                // The reply shows the text as it was kept, which may be shorter than the one sent.
                answerText(var, value);
                var.oid = QLatin1String(Objects[i].oid) + QLatin1String(".0");
                break;
            }
            case Obj::srvErrorCount:
                // The counter can only be reset, not set to a number. The comparison is with the
                // exact text, so "00" or " 0" is a badValue. The reset also replaces the last
                // error in the status text.
                if (var.value == QLatin1String("0")) {
                    s.ErrorCount = 0;
                    s.StatusText = QLatin1String(RunningText);
                    var.value = QStringLiteral("0");
                    var.type = Integer;
                    var.oid = QLatin1String(Objects[i].oid) + QLatin1String(".0");
                } else {
                    fail(m, snmpErr::badValue, n);
                }
                break;
            case Obj::srvCommand: {
                bool isNumber = false;
                // Spaces around the number are allowed. The range is tested on the wide type
                // before the cast to 16 bits; cast first, 65537 would pass as command 1.
                const qlonglong word = var.value.trimmed().toLongLong(&isNumber);
                if (!isNumber)
                    throw Error(13, QStringLiteral("Type mismatch"));
                if (word >= 1 && word <= 3) {
                    s.CommandWord = quint16(word);
                    var.value = QString::number(word);
                    var.type = Integer;
                    var.oid = QLatin1String(Objects[i].oid) + QLatin1String(".0");
                } else {
                    fail(m, snmpErr::badValue, n);
                }
                break;
            }
            case Obj::None:
                fail(m, snmpErr::noSuchName, n);
                break;
            }
        }
    });
    return true;
}

// The column name is compared with a fixed list before the database is opened, so an unknown name
// costs nothing and changes nothing. The connection lives for this one update, and the return
// leaves only the lambda.
void SnmpDbUpdate(ServiceContext &ctx, const QString &column, const QString &value)
{
    static const QLatin1String columns[] = {QLatin1String("SysContact"), QLatin1String("SysName"),
                                            QLatin1String("SysLocation")};
    trapErrors(ctx, QStringLiteral("SnmpDbUpdate"), [&] {
        for (const QLatin1String &c : columns) {
            if (column == c) {
                db::Connection conn(ctx.databasePath());
                conn.updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                                    {{QString(c), value}});
                return;
            }
        }
    });
}

void snmpAgent_Request(ServiceContext &ctx, snmp::Message &m)
{
    // Read now because the kind is overwritten for the reply, and the tooBig branch still needs
    // the version of the request.
    const int version = m.version();
    // The handlers write their answers over the request's variables, so this copy is the only
    // place the original ones remain.
    const QList<snmp::VarBind> asked = m.variables; // shared until the answer changes them
    bool answered = false;
    switch (m.pdu()) {
    case snmp::Pdu::Get:
        answered = SnmpGetRequest(ctx, m);
        break;
    case snmp::Pdu::GetNext:
        answered = SnmpGetNextRequest(ctx, m);
        break;
    case snmp::Pdu::Set:
        answered = SnmpSetRequest(ctx, m);
        break;
    default:
        break;
    }
    // A wrong community (or a PDU the agent does not serve) gets no reply, as agents do.
    if (!answered)
        return;
    // Any version other than V1 is answered as V2c.
    m.kind = snmp::makeKind(version == snmp::Version::V1 ? snmp::Version::V1 : snmp::Version::V2c,
                            snmp::Pdu::Response);
    bool sent = ctx.snmpAgent.send(m);
    if (!sent && ctx.snmpAgent.errorCode() == snmp::SocketError::MessageTooBig) {
        // An answer too big for one datagram is tooBig, as agents answer it: SNMPv1 with the
        // request's variables, SNMPv2c with none. The asker's doing, so nothing is counted.
        fail(m, snmpErr::tooBig, 0);
        m.variables = version == snmp::Version::V1 ? asked : QList<snmp::VarBind>();
        sent = ctx.snmpAgent.send(m);
    }
    // Reached when the first send failed for a reason other than size, or when the tooBig reply
    // could not be sent either.
    if (!sent) {
        ctx.errorReport(ctx.snmpAgent.errorCode(), ctx.snmpAgent.errorString(),
                        QStringLiteral("snmpAgent_Request"));
    }
}

} // namespace tavrel::srv
