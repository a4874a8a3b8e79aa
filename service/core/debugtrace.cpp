#include "service/core/debugtrace.h"

#include "service/core/textfiles.h"

#include <QFile>

namespace tavrel::srv {

void appendDebugLines(ServiceContext &ctx, const QString &file, const QStringList &lines)
{
    appendLines(ctx.debugFile(file), lines);
}

void ClearDebugDir(ServiceContext &ctx)
{
    static const char *const files[] = {
        "Timer1-Snmp.txt",
        "Timer2-FileSys.txt",
        "Task.txt",
        "PollStatus-Snmp.txt",
        "PollStatus-FileSys.txt",
        "Event_SnmpTrap-In.txt",
        "Event_SnmpTrap-Out.txt",
        "Kelvo.tmp",
        "Services.txt",
    };
    trapErrors(ctx, QStringLiteral("ClearDebugDir"), [&] {
        for (const char *name : files) {
            const QString path = ctx.debugFile(QLatin1String(name));
            removeIfExists(path);
        }
    });
}

} // namespace tavrel::srv
