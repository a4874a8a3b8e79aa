/*
 * Waits by alternating short sleeps on the given clock with passes over the pending events; time
 * spent in handlers adds to the wait.
 */
#include "common/sleepwithevents.h"

#include <QCoreApplication>

namespace tavrel {

void runPendingEvents(const EventPump &pump)
{
    if (pump)
        pump();
    else
        QCoreApplication::processEvents();
}

void SleepWithEvents(int ms, WaitSlicing slicing, Clock &clock, const EventPump &pump)
{
    ms = std::max(ms, 0);
    if (slicing == WaitSlicing::Service && ms < 15) {
        clock.sleepMs(ms);
        runPendingEvents(pump);
        return;
    }
    const int slice = slicing == WaitSlicing::Upgrade ? 20 : 5;
    // The division drops the remainder: 23 ms in slices of 5 sleeps four times, 20 ms in all.
    for (int n = ms / slice; n > 0; --n) {
        clock.sleepMs(slice);
        runPendingEvents(pump);
    }
}

} // namespace tavrel
