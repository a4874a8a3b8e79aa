#pragma once
// The poll trace "Debug/PollStatus-Snmp.txt": one line of 67 TAB-separated cells per poll action
// ("Get", "GetNext", "Response", "Response-TableLoop", "Trap", "NoResp"), written only with the
// debug setting on (the callers check it). The file starts with its header line.

#include "service/core/context.h"
#include "service/core/polllist.h"

#include <QStringList>

namespace tavrel::srv {

inline constexpr char PollStatusSnmpName[] = "PollStatus-Snmp.txt";

// The 67 names of the header line.
QStringList pollStatusHeader();

// The 67 cells of `entry` at row `row` (1..101), `delta` ms after the last trace line.
QStringList pollStatusCells(const ServiceContext &ctx, const PollListEntry &entry, int row,
                            const QString &action, quint32 delta);

// Appends the line of entry `entry` (1..1001) at row `row` (1..101) and sets TraceTick. An
// entry or row outside is an error event ("PrintPollList"); so is the first of a run of failed
// writes (appendTraceLines).
void PrintPollList(ServiceContext &ctx, const PollList &list, int entry, int row,
                   const QString &action);

} // namespace tavrel::srv
