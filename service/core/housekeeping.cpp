/*
 * Makes the daily database copies and trims the three log files by age and line count. Settings
 * are read through a fresh read-only connection for each job, and each job traps its own errors so
 * that the next can still run. trimLogFile works on a plain path and date, apart from the service
 * context.
 */
#include "service/core/housekeeping.h"

#include "service/core/textfiles.h"

#include "common/dateformat.h"
#include "common/fileerror.h"
#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/db/snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>

namespace tavrel::srv {

namespace {

constexpr char MibDatabaseName[] = "TavrelMib.mdb";

db::Record generalSettings(ServiceContext &ctx)
{
    db::Connection conn(ctx.databasePath(), db::Connection::Mode::ReadOnly);
    return conn.firstRow(QLatin1String(db::tables::Settings_General));
}

void deleteOldLogEntries(ServiceContext &ctx, const char *file, const char *module)
{
    trapErrors(ctx, QLatin1String(module), [&] {
        // The setting is read inside the trap, so when it cannot be read the log is not touched.
        const int days = generalSettings(ctx).toInteger("DelOldLogDays");
        trimLogFile(ctx.appFile(QLatin1String(file)), days, ctx.clock.now().date());
    });
}

} // namespace

QString weekdayBackupName(const QDate &date)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus 1. The date must be
    // valid, as an invalid one gives 0.
    return QStringLiteral("Tavrel_%1.mdb").arg(QLatin1String(days[date.dayOfWeek() - 1]));
}

void BackupDatabase(ServiceContext &ctx)
{
    const QString module = QStringLiteral("BackupDatabase");
    bool backupOn = false;
    // If the setting cannot be read, no backup is tried.
    if (!trapErrors(ctx, module, [&] { backupOn = generalSettings(ctx).toBool("BackupSp"); }))
        return;
    ctx.sleepWithEvents(200);
    if (!backupOn)
        return;

    const QString weekdayCopy = weekdayBackupName(ctx.clock.now().date());
    trapErrors(ctx, module, [&] {
        // A copy or a trim cut off by a kill leaves its temporary files.
        removeLeftOverTemporaries(ctx.state.AppPath);
        removeLeftOverTemporaries(ctx.backupFile(QString()));
        if (!QDir(ctx.state.AppPath).mkpath(QStringLiteral("Backup")))
            throw Error(76, QStringLiteral("Path not found: ") + ctx.backupFile(QString()));
        // The weekday name makes seven rotating copies, each replaced a week later.
        copyDatabaseSnapshot(ctx.databasePath(), ctx.backupFile(weekdayCopy));
    });
    ctx.sleepWithEvents(200);
    // The MIB copy does not depend on the first: a locked or missing test database must not
    // also cost the MIB backup.
    trapErrors(ctx, module, [&] {
        copyDatabaseSnapshot(ctx.appFile(QLatin1String(MibDatabaseName)),
                             ctx.backupFile(QLatin1String(MibDatabaseName)));
    });
    ctx.sleepWithEvents(200);
}

TrimResult trimLogFile(const QString &path, int days, const QDate &today)
{
    TrimResult r;
    QFile in(path);
    if (!in.exists())
        return r;
    if (!in.open(QIODevice::ReadOnly))
        throw pathFileAccessError(path, in.errorString());

    // Only the newest lines can survive, so no more than those are held.
    std::deque<QByteArray> kept;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // A blank line still carries its line end, so an empty array points to a failed read.
        // Throwing here leaves the log as it was.
        if (line.isEmpty() && in.error() != QFileDevice::NoError)
            throw Error(57,
                        QStringLiteral("Device I/O error: %1 (%2)").arg(path, in.errorString()));
        // The ends come off in this order so that CR LF and bare LF lines both end up without one.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        ++r.read;

        // With `days` 7 and today the 10th, a line of the 4th is 6 days old and stays; one of the
        // 3rd is 7 and goes. Future dates give a negative age and stay.
        bool keep = true;
        const qsizetype tab = line.indexOf('\t');
        const QDateTime stamp = tab < 0 ? QDateTime()
                                        : parseLogTimestamp(QString::fromLatin1(line.left(tab)));
        if (!stamp.isValid())
            ++r.unparsed; // kept: a line we cannot read is no reason to lose it
        else
            keep = stamp.date().daysTo(today) < days;
        if (!keep)
            continue;
        // Counted before the cap: 3000 young lines give `kept` 3000 but `written` 2501.
        ++r.kept;
        kept.push_back(std::move(line));
        if (kept.size() > size_t(TrimMaxLines))
            kept.pop_front();
    }
    in.close();

    // Every line gets CR LF back, including a last one that had no end.
    QByteArray data;
    for (const QByteArray &line : kept) {
        data += line;
        data += "\r\n";
    }
    // On a full disk the log stays whole; the next trim tries again.
    replaceFile(path, data, QFileInfo(path).permissions());
    r.written = qint64(kept.size());
    return r;
}

void DeleteOldLogEntries_SNMP(ServiceContext &ctx)
{
    deleteOldLogEntries(ctx, "LogFiles-Snmp.txt", "DeleteOldLogEntries_SNMP");
}

void DeleteOldLogEntries_FileSys(ServiceContext &ctx)
{
    deleteOldLogEntries(ctx, "LogFiles-FileSys.txt", "DeleteOldLogEntries_FileSys");
}

void DeleteOldLogEntries_WinEvent(ServiceContext &ctx)
{
    deleteOldLogEntries(ctx, "LogFiles-WinEvent.txt", "DeleteOldLogEntries_WinEvent");
}

} // namespace tavrel::srv
