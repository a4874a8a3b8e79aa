#pragma once
// What the schedule of the file and folder tests reads from a test row: the PollInterval texts
// and the weekday hour masks (MonitoringTimeMon .. MonitoringTimeSun). The console's editors
// store them and the service's scheduler reads them, both through this one definition.

#include <QString>
#include <QtGlobal>

#include <array>

namespace tavrel {

// The interval texts, longest interval first.
inline constexpr std::array<const char *, 6> PollIntervalTexts = {
    "Every Hour",       "Every 30 Minutes", "Every 15 Minutes",
    "Every 10 Minutes", "Every 5 Minutes",  "Every 1 Minute",
};

// The daily text of `hour` (0 to 23): "Every Day at 07:00".
QString everyDayAt(int hour);

// Every hour of a day: bits 0 to 23.
inline constexpr qint32 AllHoursMask = 0xFFFFFF;

// Whether a weekday mask covers `hour` (0 to 23). The bits are taken from the top, as stored
// masks have always been read: within 0 .. AllHoursMask it is bit `hour`; a negative mask covers
// no hour and one of 2^24 or more covers every hour.
bool monitoringMaskCovers(qint32 mask, int hour);

} // namespace tavrel
