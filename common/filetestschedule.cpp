/*
 * Formats the daily interval text and tests hours against weekday masks.
 */
#include "common/filetestschedule.h"

namespace tavrel {

QString everyDayAt(int hour)
{
    return QStringLiteral("Every Day at %1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

bool monitoringMaskCovers(qint32 mask, int hour)
{
    if (mask < 0 || hour < 0 || hour > 23)
        return false;
    if (mask > AllHoursMask)
        return true;
    // Mask 0x80 covers hour 7 alone.
    return (mask >> hour) & 1;
}

} // namespace tavrel
