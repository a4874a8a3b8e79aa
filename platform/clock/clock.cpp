/*
 * Reads the system's clocks for SystemClock, wall time through Qt, ticks and sleeps through POSIX
 * calls.
 */
#include "platform/clock/clock.h"

#include <time.h>

namespace tavrel {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::msecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

quint32 SystemClock::tickCount() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count returns to 0 after 4294967295, about 49.7 days.
    return static_cast<quint32>(ms);
}

void SystemClock::sleepMs(int ms)
{
    if (ms <= 0)
        return;
    timespec req{ms / 1000, (ms % 1000) * 1000000L};
    // A signal ends nanosleep() early with the remaining time in req, so the loop sleeps only the
    // rest.
    while (nanosleep(&req, &req) != 0) {
    }
}

} // namespace tavrel
