#pragma once
// What the file tests send and log: the file-test trap (community = the test name, agent-addr =
// the node address, specific-trap 1 "alarmNew", 2 "alarmCleared", 3 any other kind) with its row
// in "LogFiles-FileSys.txt" and the Backup copy, and the rows of "FileSysErr.txt".

#include "service/core/context.h"

#include <QString>

namespace tavrel::srv {

inline constexpr char FileSysAlarmLogName[] = "LogFiles-FileSys.txt";
inline constexpr char FileSysErrLogName[] = "FileSysErr.txt";

// The half of a "fail // pass" message that a trap of `severity` carries: without "//" the whole
// message as it stands; with it, the trimmed text after the first "//" for severity 5 or more,
// else the trimmed text before it.
QString fileTrapAlarmText(const QString &message, qint32 severity);

// The specific-trap of a trap kind.
qint32 fileTrapSpecific(const QString &trapKind);

// Sends one file-test trap and appends its row to both alarm logs. The caller has decided that
// the trap is due and drawn the id. Errors are reported under "FilePollSendSnmpTrap".
void FilePollSendSnmpTrap(ServiceContext &ctx, const QString &testType, const QString &nodeAddress,
                          const QString &testName, const QString &trapKind, qint32 trapId,
                          qint32 severity, const QString &message);

// Appends one row to "FileSysErr.txt": time, test name, test type, path, value. Throws an
// Error when the file cannot be written (the calling kind procedure reports it).
void appendFileSysErrRow(ServiceContext &ctx, const QString &testName, const QString &testType,
                         const QString &path, const QString &value);

} // namespace tavrel::srv
