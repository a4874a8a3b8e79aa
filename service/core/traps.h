#pragma once
// The one layout of every trap the service sends: an SNMPv1 trap to the one configured trap
// receiver (TrapRecvAddr:TrapRecvPort, taken at start), stamped with the time since the start.

#include "service/core/context.h"

#include "platform/snmp/message.h"

#include <QHostAddress>
#include <QList>

namespace tavrel::srv {

inline constexpr char srvTraps[] = "1.3.6.1.4.1.87311.1.12.2";

namespace alarmOids {
inline constexpr char alarmTrapId[] = "1.3.6.1.4.1.87311.1.12.1.3.1";
inline constexpr char alarmTestName[] = "1.3.6.1.4.1.87311.1.12.1.3.2";
inline constexpr char alarmSeverity[] = "1.3.6.1.4.1.87311.1.12.1.3.3";
inline constexpr char alarmInfo[] = "1.3.6.1.4.1.87311.1.12.1.3.4";
} // namespace alarmOids

struct TrapEnvelope {
    QString community; // a text: it goes on the wire as its UTF-8 bytes
    QString enterprise = QLatin1String(srvTraps);
    qint32 genericTrap = 6;
    qint32 specificTrap = 0;
    QString agentAddress;
    QList<snmp::VarBind> variables;
};

// Hundredths of a second since StartTime, capped at 2147483647.
quint32 trapTimeStamp(const ServiceContext &ctx);

// The four alarm variables: trap id, test name, severity and alarm text, the texts as their
// UTF-8 bytes.
QList<snmp::VarBind> alarmVariables(qint32 trapId, const QString &testName, qint32 severity,
                                    const QString &text);

// Whether a trap from the agent's socket, bound to `agentAddress` (empty: any), can reach
// `receiver`: a socket bound to loopback reaches only loopback.
bool agentReaches(const QString &agentAddress, const QHostAddress &receiver);

// Sends the trap through the agent endpoint to the trap receiver. Throws an Error when it cannot
// be sent; the caller's procedure reports it.
void sendServiceTrap(ServiceContext &ctx, const TrapEnvelope &trap);

// Appends `row` to the alarm log `name` in the program folder, then to its copy in "Backup";
// when the first cannot be written, the copy is not tried. Every failed append is an error
// report of `module`, but its event is written only once per file until an append to that
// file succeeds again, so that a full disk does not flood the event log. False when an append
// failed.
bool appendAlarmLogRow(ServiceContext &ctx, const char *name, const QString &row,
                       const QString &module);

} // namespace tavrel::srv
