#pragma once
// The daily housekeeping that the 2-s tick runs at a day change, in this order:
//   BackupDatabase(ctx);
//   DeleteOldLogEntries_SNMP(ctx);
//   DeleteOldLogEntries_FileSys(ctx);
//   DeleteOldLogEntries_WinEvent(ctx);
// Each reads its setting from "Settings_General" at the time it runs, traps its own errors
// (error report under its own name) and returns nothing. ClearDebugDir lives with the traces.

#include "service/core/context.h"

#include "common/db/snapshot.h"

#include <QDate>

namespace tavrel::srv {

// Lines a trimmed log keeps at most: the newest 2501.
inline constexpr int TrimMaxLines = 2501;

// With BackupSp on: a copy of "Tavrel.mdb" into "Backup/Tavrel_<Sun..Sat>.mdb" for today's
// weekday, and of "TavrelMib.mdb" into "Backup/TavrelMib.mdb". Each copy is a consistent
// snapshot even while another connection writes, and replaces the old copy only once it is
// whole. A failed first copy is reported and the MIB copy is still made.
void BackupDatabase(ServiceContext &ctx);

// Drop the lines of "LogFiles-Snmp.txt", "LogFiles-FileSys.txt" and "LogFiles-WinEvent.txt"
// that are DelOldLogDays or more calendar days old, and keep at most the newest 2501.
void DeleteOldLogEntries_SNMP(ServiceContext &ctx);
void DeleteOldLogEntries_FileSys(ServiceContext &ctx);
void DeleteOldLogEntries_WinEvent(ServiceContext &ctx);

// "Tavrel_Sun.mdb" .. "Tavrel_Sat.mdb" for the weekday of `date`.
QString weekdayBackupName(const QDate &date);

using db::copyDatabaseSnapshot;

struct TrimResult {
    qint64 read = 0;     // lines read
    qint64 kept = 0;     // lines young enough (or without a readable date)
    qint64 unparsed = 0; // lines whose first cell is not a date: kept
    qint64 written = 0;  // lines written back: at most TrimMaxLines
};

// Trims the log at `path` as of `today`: a line is kept when the day difference between its
// date (the first cell, "YYYY-MM-DD HH:MM:SS") and `today` is smaller than `days`; a line whose
// date cannot be read is kept. The newest TrimMaxLines kept lines are written back, with CR LF
// ends, through a temporary file renamed over the log. A missing log stays missing. Throws an
// Error when the log cannot be read or replaced; it is then left as it was.
TrimResult trimLogFile(const QString &path, int days, const QDate &today);

} // namespace tavrel::srv
