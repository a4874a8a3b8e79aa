#pragma once
// The timing lines of "Debug/Timer1-Snmp.txt" around the 2-s tick and the poll-list builds.

#include "service/core/context.h"

namespace tavrel::srv {

// With `action` "Begin", stores the tick count in `beginTick` and writes the Begin line of
// `source`; with "End", writes the End line with the milliseconds since `beginTick` (the tick
// count itself when it wrapped). Any other action writes nothing. The caller checks the debug
// setting. A file that cannot be written is an error report (module "TimeStampCode").
void TimeStampCode(ServiceContext &ctx, quint32 &beginTick, const QString &source,
                   const QString &action);

} // namespace tavrel::srv
