#pragma once
// The real TavrelSrv for the benchmarks that compare it with a net-snmp peer: the service on a
// program folder of its own, started and past its first poll-list build, so that a measurement
// finds it as it runs for good (the build waits some 12 s with events running in 5-ms slices).

#include "support/serviceprogram.h"

#include "common/db/schema.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace tavrel::bench {

// Starts `program` with its node list read from "Kelvo.txt" in its folder (none: an empty
// list), the tick's idle time after the start cut to nothing, and waits (bounded) until the
// build has written "PollList.txt". Settings are written into its database before.
inline bool startPastFirstBuild(test::ServiceProgram &program, int timeoutMs = 60000)
{
    program.setEnv(QStringLiteral("TAVREL_TEST_START_DELAY_MS"), QStringLiteral("0"));
    program.db().updateFirstRow(QLatin1String(db::tables::Settings_General), {{"SnmpcMapDbSync", false}});
    if (!program.start())
        return false;
    const QString list = program.path(QStringLiteral("PollList.txt"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !QFile::exists(list) && program.isRunning())
        QThread::msleep(100);
    return QFile::exists(list);
}

} // namespace tavrel::bench
