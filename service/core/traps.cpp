/*
 * Builds SNMPv1 traps and sends them to the configured receiver, and keeps the alarm logs. A trap
 * is assembled in the agent's own message object, then leaves through the agent's socket if that
 * can reach the receiver, otherwise through the polling manager's. Log rows go to the main file
 * first and then to its backup, with the failing paths remembered in the service state between
 * calls.
 */
#include "service/core/traps.h"

#include "service/core/textfiles.h"

#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"
#include "platform/snmp/octets.h"

namespace tavrel::srv {

quint32 trapTimeStamp(const ServiceContext &ctx)
{
    // The cap is reached after about 248 days of running; from then on every trap carries the same
    // time stamp.
    const qint64 t = ctx.hundredthsSinceStart();
    return t < 2147483647 ? quint32(t) : 2147483647u;
}

QList<snmp::VarBind> alarmVariables(qint32 trapId, const QString &testName, qint32 severity,
                                    const QString &text)
{
    return {
        {QLatin1String(alarmOids::alarmTrapId), snmp::Type::Integer, QString::number(trapId)},
        {QLatin1String(alarmOids::alarmTestName), snmp::Type::OctetString,
         snmp::textToOctets(testName)},
        {QLatin1String(alarmOids::alarmSeverity), snmp::Type::Integer, QString::number(severity)},
        {QLatin1String(alarmOids::alarmInfo), snmp::Type::OctetString, snmp::textToOctets(text)},
    };
}

void sendServiceTrap(ServiceContext &ctx, const TrapEnvelope &trap)
{
    snmp::Agent &agent = ctx.snmpAgent;
    const GenSettingsRec &g = ctx.state.GenSettings;
    // Destinations and message belong to the shared agent and outlive this call, so both are
    // emptied before being filled; otherwise an earlier receiver could get this trap too.
    agent.clearTrapDestinations();
    const QString destination = g.TrapRecvAddr + QLatin1Char(':') + QString::number(g.TrapRecvPort);
    QHostAddress to;
    // The parsed `to` serves both the reach test and the manager's send, so the receiver must be a
    // numeric IPv4 address even when the agent is not used.
    if (!snmp::parseIpv4Address(g.TrapRecvAddr, to) || !agent.addTrapDestination(destination)) {
        throw Error(snmp::SocketError::AddressNotValid,
                    QStringLiteral("The trap destination is not valid: ") + destination);
    }

    snmp::Message &m = agent.message();
    m.clear();
    m.community = snmp::textToOctets(trap.community);
    m.kind = snmp::Kind::V1Trap;
    m.enterprise = trap.enterprise;
    m.genericTrap = trap.genericTrap;
    m.specificTrap = trap.specificTrap;
    m.agentAddress = trap.agentAddress;
    m.timeStamp = trapTimeStamp(ctx);
    m.variables = trap.variables;

    if (agent.isOpen() && agentReaches(agent.localAddress(), to)) {
        if (!agent.send())
            throw Error(agent.errorCode(), agent.errorString());
        return;
    }
    // With the agent disabled, not opened, or bound to loopback while the receiver is elsewhere,
    // alarms still reach the receiver: they leave through the polling manager's socket instead.
    if (!ctx.snmpManager.sendTo(m, to, g.TrapRecvPort))
        throw Error(ctx.snmpManager.errorCode(), ctx.snmpManager.errorString());
}

bool agentReaches(const QString &agentAddress, const QHostAddress &receiver)
{
    QHostAddress bound;
    // An address that cannot be parsed counts as bound to any address, so the agent's socket is
    // still tried.
    if (agentAddress.isEmpty() || !snmp::parseIpv4Address(agentAddress, bound))
        return true; // any address
    return !bound.isLoopback() || receiver.isLoopback();
}

bool appendAlarmLogRow(ServiceContext &ctx, const char *name, const QString &row,
                       const QString &module)
{
    for (const QString &path :
         {ctx.appFile(QLatin1String(name)), ctx.backupFile(QLatin1String(name))}) {
        try {
            appendLines(path, {row});
            ctx.state.FailingAlarmLogs.remove(path);
        } catch (const Error &e) {
            // Three failures in a row on one file give one full report and two that only raise the
            // count and set the status. Paths are kept in full, so the main log and its backup are
            // tracked apart.
            if (ctx.state.FailingAlarmLogs.contains(path)) {
                countError(ctx.state);
                ctx.setErrorStatus(e.description());
            } else {
                ctx.state.FailingAlarmLogs.insert(path);
                ctx.errorReport(e, module);
            }
            // False after a failed backup still leaves the row in the main log; repeating the call
            // would write it there twice.
            return false;
        }
    }
    return true;
}

} // namespace tavrel::srv
