#include "service/core/debugtrace.h"

#include <QFile>

namespace tavrel::srv {

void appendLines(const QString &path, const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw Error(75,
                    QStringLiteral("Path/File access error: %1 (%2)").arg(path, f.errorString()));
    }
    if (f.write(data) != data.size())
        throw Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, f.errorString()));
}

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
            if (QFile::exists(path) && !QFile::remove(path))
                throw Error(75,
                            QStringLiteral("Path/File access error: cannot delete %1").arg(path));
        }
    });
}

} // namespace tavrel::srv
