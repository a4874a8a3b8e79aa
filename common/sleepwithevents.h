#pragma once
// The wait of every program: sleep in short slices and let pending events run between them, so
// that answers, requests, timer ticks and repaints go on during a wait.

#include "platform/clock/clock.h"

#include <functional>

namespace tavrel {

// One pass over the pending events. Empty means QCoreApplication::processEvents().
using EventPump = std::function<void()>;

// Runs `pump`, or QCoreApplication::processEvents() when it is empty.
void runPendingEvents(const EventPump &pump);

// How a program slices its waits.
enum class WaitSlicing {
    // Below 15 ms one sleep of the whole time and one pass of events; otherwise ms / 5 slices
    // of 5 ms, each followed by a pass.
    Service,
    // ms / 5 slices of 5 ms, each followed by a pass; nothing at all below 5 ms.
    Console,
    // ms / 20 slices of 20 ms, each followed by a pass; nothing at all below 20 ms.
    Upgrade,
};

// Waits `ms` milliseconds on `clock` as `slicing` says. A negative time counts as 0.
void SleepWithEvents(int ms, WaitSlicing slicing, Clock &clock, const EventPump &pump = {});

} // namespace tavrel
