/*
 * Appends lines to trace files and deletes the old ones. appendTraceLines keeps a count per
 * failing path in the shared state, which limits the error events to the first failure and the
 * recovery, while appendDebugLines passes its Error on to the caller.
 */
#include "service/core/debugtrace.h"

#include "service/core/textfiles.h"

#include <QFile>

namespace tavrel::srv {

void appendDebugLines(ServiceContext &ctx, const QString &file, const QStringList &lines)
{
    appendLines(ctx.debugFile(file), lines);
}

bool appendTraceLines(ServiceContext &ctx, const QString &path, const QStringList &lines,
                      const QString &module)
{
    // A path is listed only while its last append failed, with the number of failures after the
    // first. Three failures store 0, 1 and 2, and the next success reports 2 more.
    QHash<QString, qint64> &failing = ctx.state.FailingTraceFiles;
    try {
        appendLines(path, lines);
    } catch (const Error &e) {
        const auto it = failing.find(path);
        if (it == failing.end()) {
            failing.insert(path, 0);
            ctx.errorEvent(e, module);
        } else {
            ++*it;
        }
        return false;
    }
    const auto it = failing.constFind(path);
    if (it != failing.constEnd()) {
        // Copied before the erase, which makes the iterator invalid.
        const qint64 more = *it;
        failing.erase(it);
        if (more > 0) {
            ctx.errorEvent(0,
                           QStringLiteral("%1 more writes to %2 failed after the one reported; "
                                          "the file is written again")
                               .arg(more)
                               .arg(path),
                           module);
        }
    }
    return true;
}

void ClearDebugDir(ServiceContext &ctx)
{
    // A fixed list: a new trace file must be added here to be deleted too.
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
