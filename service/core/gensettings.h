#pragma once
// The general settings as the service takes them: at start, and again when the console reports a
// change or a poll-list rebuild begins.

#include "service/core/context.h"

namespace tavrel::db {
class Record;
}

namespace tavrel::srv {

struct Pacing {
    qint16 maxOutstanding;
    qint16 pollPauseMs;
};

// The pacing for a MaxPollsPerSec value; false when the value is none of the allowed ones.
bool pacingFor(qint64 maxPollsPerSec, Pacing &out);

// Start-up: TrapRecvAddr, TrapRecvPort, SnmpcMapDbSync, SendNoRespTrap, DateFormat, DebugMode and
// Version from the first row, in that order. Throws at the first missing or empty column; the
// fields read before it keep their new values.
void takeStartSettings(GenSettingsRec &settings, const db::Record &row);

// Reads SnmpcMapDbSync, SendNoRespTrap, DateFormat, DebugMode and the pacing again, then does
// what the start could not do while the database was locked (catchUpEndpointRows). An error is
// reported (module "ReadGenSettings"); the fields read before it keep their new values.
void ReadGenSettings(ServiceContext &ctx);

} // namespace tavrel::srv
