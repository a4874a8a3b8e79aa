#pragma once
// The real TavrelSrv for the benchmarks that run it: the service on a program folder of its own,
// started and past its first poll-list build, so that a measurement finds it as it runs for good
// (the build waits some 12 s with events running in 5-ms slices).

#include "support/serviceprogram.h"

#include "common/db/schema.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace tavrel::bench {

// Before the start: the node list read from "Kelvo.txt" in the program folder (none: an empty
// list), and the tick's idle time after the start cut to nothing.
inline void prepareFirstBuild(test::ServiceProgram &program)
{
    program.setEnv(QStringLiteral("TAVREL_TEST_START_DELAY_MS"), QStringLiteral("0"));
    program.db().updateFirstRow(QLatin1String(db::tables::Settings_General),
                                {{"SnmpcMapDbSync", false}});
}

// After the start: waits (bounded) until the first build has written "PollList.txt".
inline bool waitForFirstBuild(const test::ServiceProgram &program, int timeoutMs = 60000)
{
    const QString list = program.path(QStringLiteral("PollList.txt"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !QFile::exists(list) && program.isRunning())
        QThread::msleep(100);
    return QFile::exists(list);
}

// Both, around the start. Settings are written into its database before.
inline bool startPastFirstBuild(test::ServiceProgram &program)
{
    prepareFirstBuild(program);
    return program.start() && waitForFirstBuild(program);
}

} // namespace tavrel::bench
