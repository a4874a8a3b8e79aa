/*
 * Writes paired Begin and End lines to the timing trace, the caller's `beginTick` carrying the
 * start from one call to the other. A Begin call must therefore come first with the same variable.
 */
#include "service/core/timestampcode.h"

#include "service/core/debugtrace.h"

#include "common/dateformat.h"

namespace tavrel::srv {

void TimeStampCode(ServiceContext &ctx, quint32 &beginTick, const QString &source,
                   const QString &action)
{
    trapErrors(ctx, QStringLiteral("TimeStampCode"), [&] {
        const quint32 now = ctx.clock.tickCount();
        const QString time = formatTimeOfDay(ctx.clock.now().time());
        const bool timer1 = source == QLatin1String("Timer1");
        // With tab stops every eight columns, a 10-character source with two tabs and a
        // 16-character one with one tab both put the action 24 columns further on.
        const QString gap = source.size() >= 16 ? QStringLiteral("\t") : QStringLiteral("\t\t");
        QStringList lines;
        if (action == QLatin1String("Begin")) {
            // Set before anything is written, so a failed append still leaves End its start tick.
            beginTick = now;
            if (timer1)
                lines << QString()
                      << time + QStringLiteral("\tTimer1\t\t------- Begin -------------");
            else
                lines << time + QLatin1Char('\t') + source + gap + QStringLiteral("Begin");
        } else if (action == QLatin1String("End")) {
            // From 1000 to 1250 gives 250; a start at 4294967000 and an end at 500 gives 500.
            const quint32 elapsed = now < beginTick ? now : now - beginTick;
            if (timer1)
                lines << time + QStringLiteral("\tTimer1\t\t------- End  ")
                             + QString::number(elapsed) + QStringLiteral(" ms --------");
            else
                lines << time + QLatin1Char('\t') + source + gap + QStringLiteral("End   ")
                             + QString::number(elapsed) + QStringLiteral(" ms");
        } else {
            return;
        }
        appendDebugLines(ctx, QStringLiteral("Timer1-Snmp.txt"), lines);
    });
}

} // namespace tavrel::srv
