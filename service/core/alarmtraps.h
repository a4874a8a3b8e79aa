#pragma once
// The alarm traps of the SNMP tests and their log: "alarmNew" and "alarmCleared" of one row of a
// poll-list entry, and the no-response alarm of an entry. Each trap goes out through the one
// trap layout (traps.h) and appends one row to "LogFiles-Snmp.txt" and then to its copy in
// "Backup". The callers decide when a trap is due and draw or repeat the trap id.

#include "service/core/context.h"
#include "service/core/polllist.h"

namespace tavrel::srv {

inline constexpr char SnmpAlarmLogName[] = "LogFiles-Snmp.txt";
inline constexpr char AlarmNew[] = "alarmNew";
inline constexpr char AlarmCleared[] = "alarmCleared";
inline constexpr char NoRespNewText[] = "No Response to Device Poll";
inline constexpr char NoRespClearedText[] = "Device Responding to Poll";

// The alarm text of row `row` (1..101) of `entry`: its TrapInfo with the row's last values.
QString snmpAlarmText(const PollListEntry &entry, int row, const QString &kind);

// The SnmpAlarmRow: time, trap id, kind, test name, node name, alarm text; cells cleaned of CR,
// LF, TAB and NUL.
QString snmpAlarmRow(const QDateTime &time, qint32 trapId, const QString &kind,
                     const QString &testName, const QString &nodeName, const QString &text);

// Sends the trap of row `row` (1: a single-instance test, 1..100 a table row, 101 the row-count
// condition) with `trapId`; specific-trap 1 for "alarmNew", 2 for any other kind. Errors are
// reported under "SendSnmpTrap"; the caller's alarm state stands either way.
void SendSnmpTrap(ServiceContext &ctx, const PollListEntry &entry, int row, qint32 trapId,
                  const QString &kind);

// The no-response alarm of `entry`. Errors are reported under "SendSnmpTrapNoResp".
void SendSnmpTrapNoResp(ServiceContext &ctx, const PollListEntry &entry, qint32 trapId,
                        const QString &kind);

// Ends the open alarm of every row of `entry` from row `firstRow` + 1 on (rows 1..101) with its
// "alarmCleared" and its trap id: rows that its test no longer covers.
void ClearRowAlarms(ServiceContext &ctx, PollListEntry &entry, int firstRow);

// Ends every open alarm of `entry`, its rows' and its no-response alarm, the same way, for an
// entry whose states the poll list drops.
void ClearOpenAlarms(ServiceContext &ctx, PollListEntry &entry);

} // namespace tavrel::srv
