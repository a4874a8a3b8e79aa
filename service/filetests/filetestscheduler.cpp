/*
 * Runs the file and folder tests and turns their outcomes into traps. timer2 is the way in and
 * keeps ticks from nesting. A tick builds or rebuilds the list when the shared state asks for it,
 * then runs the daily tests if the hour has changed and the interval tests whose countdown has run
 * out. runKind picks the due tests of a kind, and runTest takes each through probing, tracing and
 * judging. actOnOutcome and pathNotReached update the test's run-time state and send the traps, so
 * what a run does depends on the run before.
 */
#include "service/filetests/filetestscheduler.h"

#include "service/filetests/filetraps.h"

#include "service/core/debugtrace.h"
#include "service/core/textfiles.h"

#include "common/dateformat.h"
#include "common/error.h"

#include <QFile>

namespace tavrel::srv {

namespace {

QString twoDigits(int hour)
{
    return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
}

// A value of the size and count kinds back as a number.
qint64 toNumber(const QString &value)
{
    // Takes a leading minus, so the "-number" that GetFileSizeText gives for a failure converts
    // like a size.
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        throw Error(13, QStringLiteral("Type mismatch"));
    return v;
}

// The TrapMethod texts, compared exactly. The last two also go out as the trap kind, while the
// first stands for a pair of which one is sent.
const QString NewClearedKind = QStringLiteral("alarmNew/alarmCleared");
const QString SingleKind = QStringLiteral("alarmSingle");
const QString InfoKind = QStringLiteral("infoSingle");

} // namespace

FileTestScheduler::FileTestScheduler(ServiceContext &ctx) : m_ctx(ctx) {}

// From 0xFFFFFFF0 to 0x00000010 the difference is 0x20, so 32 ms.
qint32 FileTestScheduler::elapsedMs(quint32 since) const
{
    // The tick count wraps; unsigned subtraction still gives the time passed.
    const quint32 d = m_ctx.clock.tickCount() - since;
    // Capped, because a larger difference would turn negative as a qint32.
    return d > 0x7fffffffu ? 0x7fffffff : qint32(d);
}

// A test waits with events running, so the timer can call in again while a tick is at work. Such a
// call just leaves a mark and returns; the running call then does one more tick, however many
// calls came in meanwhile.
void FileTestScheduler::timer2()
{
    if (m_inTick) {
        m_tickPending = true;
        return;
    }
    m_inTick = true;
    runTick(m_ctx, [this] {
        do {
            // Cleared before the tick, not after, so that a call arriving during it is not lost.
            m_tickPending = false;
            tick();
        } while (m_tickPending && !m_ctx.state.Stopping);
    });
    m_inTick = false;
}

void FileTestScheduler::deleteErrLog()
{
    removeIfExists(m_ctx.appFile(QLatin1String(FileSysErrLogName)));
}

void FileTestScheduler::tick()
{
    SrvState &s = m_ctx.state;
    // Nothing runs in the first 30 seconds after StartTime, or while StartTime is not set.
    if (!s.StartTime.isValid() || s.StartTime.secsTo(m_ctx.clock.now()) < 30)
        return;
    if (s.GenSettings.DebugMode)
        TimeStampCode2(QStringLiteral("Timer2"), QStringLiteral("Begin"));

    const bool done = trapErrors(m_ctx, QStringLiteral("timer2"), [&] {
        // A hard reset goes the way of the first build: all run-time state and countdowns start
        // over. The flags change after the start-up runs, so an error that leaves this block
        // earlier makes the next tick build again. A soft reset asked for at the same time waits
        // for the next tick.
        if (!s.FileTestsBuilt || s.FileTestResetHard) {
            deleteErrLog();
            m_list.FilePollList_Create(m_ctx);
            for (size_t i = 0; i < IntervalKeys.size(); ++i)
                m_countdown[i] = IntervalKeys[i].period;
            // Runs the three date kinds at once, whatever their interval or monitoring hours, so
            // that each reached path gets its baseline now and the first regular run already has
            // something to compare with.
            const QString startUp = QLatin1String(StartUpKey);
            FileTestModified(startUp);
            FileTestAccessed(startUp);
            FolderTestModified(startUp);
            s.FileTestsBuilt = true;
            s.FileTestResetHard = false;
            // Taking the present hour as seen keeps the daily tests from running right after the
            // build; they wait for the next change of hour.
            m_lastTestHour = twoDigits(m_ctx.clock.now().time().hour());
        } else if (s.FileTestResetSoft) {
            // New definitions, old state: countdowns and the last hour are left alone, so the
            // rhythm of the tests is not disturbed. The order of save, build and restore matters,
            // as the build wipes what the save copies.
            deleteErrLog();
            m_list.FilePollList_SaveStatus(m_ctx);
            m_list.FilePollList_Create(m_ctx);
            m_list.FilePollList_RestoreStatus(m_ctx);
            s.FileTestResetSoft = false;
        }

        // The hour seen changing decides the daily tests of this run, even when the runs
        // themselves take the clock past the next hour.
        const QDateTime changedAt = m_ctx.clock.now();
        const QString hour = twoDigits(changedAt.time().hour());
        if (m_lastTestHour != hour) {
            for (FileKind kind : AllFileKinds)
                runKind(kind, QLatin1String(EveryDayKey), changedAt);
            m_lastTestHour = hour;
        }

        for (size_t i = 0; i < IntervalKeys.size(); ++i) {
            // Each tick takes off 10, and the tick that finds 10 runs the tests. A period of 30
            // goes 30, 20, 10 and runs on every third tick, the tick of the build counting as the
            // first. Periods must be positive multiples of 10, or the countdown would step past 10
            // and the key would not run again.
            if (m_countdown[i] != 10) {
                m_countdown[i] -= 10;
                continue;
            }
            for (FileKind kind : AllFileKinds)
                runKind(kind, QLatin1String(IntervalKeys[i].key));
            m_countdown[i] = IntervalKeys[i].period;
        }
    });

    if (done && s.GenSettings.DebugMode)
        TimeStampCode2(QStringLiteral("Timer2"), QStringLiteral("End"));
}

bool FileTestScheduler::monTimeCheck(qint32 mask, int hour)
{
    return monitoringMaskCovers(mask, hour);
}

bool FileTestScheduler::MonTimeCheck(qint32 mask)
{
    return monTimeCheck(mask, m_ctx.clock.now().time().hour());
}

// A test is due when its PollInterval text belongs to the key and the monitoring mask of the
// weekday covers the hour. The start-up key skips both checks; a key found nowhere in IntervalKeys
// makes nothing due.
bool FileTestScheduler::isDue(const FileTestDef &t, const QString &key,
                              const std::optional<QDateTime> &dayTime)
{
    if (key == QLatin1String(StartUpKey))
        return true;
    // Weekday and hour are taken from this one instant, so they cannot fall on two sides of
    // midnight.
    const QDateTime now = dayTime && key == QLatin1String(EveryDayKey) ? *dayTime
                                                                       : m_ctx.clock.now();
    bool due = false;
    if (key == QLatin1String(EveryDayKey)) {
        due = t.PollInterval == everyDayAt(now.time().hour());
    } else {
        for (const IntervalKey &k : IntervalKeys) {
            if (key == QLatin1String(k.key)) {
                due = t.PollInterval == QLatin1String(k.pollInterval);
                break;
            }
        }
    }
    return due && monTimeCheck(t.monitoringTime(now.date().dayOfWeek()), now.time().hour());
}

// Goes through the slots up to the first empty name. Due times are checked test by test, so unless
// `dayTime` fixes the moment, a long run of one test can carry a later one out of its monitoring
// hours.
void FileTestScheduler::runKind(FileKind kind, const QString &key, std::optional<QDateTime> dayTime)
{
    const QString module = fileKindProcedure(kind);
    for (int i = 0; i < FileTestSlots; ++i) {
        const FileTestDef &t = m_list.test(kind, i);
        if (t.TestName.isEmpty())
            break;
        if (!isDue(t, key, dayTime))
            continue;
        // A failing test is reported on its own; the next test of the kind still runs.
        trapErrors(m_ctx, module, [&] { runTest(kind, i); });
    }
}

void FileTestScheduler::TimeStampCode2(const QString &name, const QString &phase)
{
    trapErrors(m_ctx, QStringLiteral("TimeStampCode2"), [&] {
        const QString time = formatTimeOfDay(m_ctx.clock.now().time());
        if (phase == QLatin1String("Begin")) {
            // Kept for the "End" call, which gives the time passed since; the two phases must come
            // in pairs.
            m_timer2Tick = m_ctx.clock.tickCount();
            appendDebugLines(m_ctx, QLatin1String(Timer2TraceName),
                             {QString(), time + QLatin1Char('\t') + name
                                             + QStringLiteral("\t\t------- Begin ") + name
                                             + QStringLiteral(" -------------")});
        } else if (phase == QLatin1String("End")) {
            const qint32 ms = elapsedMs(m_timer2Tick);
            appendDebugLines(m_ctx, QLatin1String(Timer2TraceName),
                             {time + QLatin1Char('\t') + name + QStringLiteral("\t\t------- End ")
                              + name + QStringLiteral("  ") + QString::number(ms)
                              + QStringLiteral(" ms --------")});
        }
    });
}

void FileTestScheduler::writePollStatus(FileKind kind, const FileTestDef &t, const QString &path,
                                        bool reached, const QString &value, qint32 ms)
{
    const QString file = m_ctx.debugFile(QLatin1String(PollStatusTraceName));
    QStringList lines;
    // A new trace file gets its heading first. The row below must keep the same ten columns in the
    // same order.
    if (!QFile::exists(file)) {
        lines << QStringList{QStringLiteral("DateTime"),      QStringLiteral("TestType"),
                             QStringLiteral("TestName"),      QStringLiteral("FilePath"),
                             QStringLiteral("PollInterval"),  QStringLiteral("Response"),
                             QStringLiteral("RespValue"),     QStringLiteral("RespTime"),
                             QStringLiteral("LastPollValue"), QStringLiteral("LastPollStatus")}
                     .join(QLatin1Char('\t'));
    }
    lines << QStringList{logTimestamp(m_ctx.clock.now()),
                         fileTraceWord(kind),
                         tabCell(t.TestName),
                         tabCell(path),
                         tabCell(t.PollInterval),
                         reached ? QStringLiteral("True") : QStringLiteral("False"),
                         tabCell(value),
                         QString::number(ms),
                         tabCell(t.LastPollValue),
                         QString::number(t.LastPollStatus)}
                 .join(QLatin1Char('\t'));
    appendLines(file, lines);
}

void FileTestScheduler::sendTrap(FileKind kind, const FileTestDef &t, const QString &trapKind,
                                 qint32 severity, const QString &message)
{
    FilePollSendSnmpTrap(m_ctx, fileTestType(kind), t.NodeIpAddress, t.TestName, trapKind, t.TrapId,
                         severity, message);
}

// Applies the test's TrapMethod to a pass or a failure. "alarmNew/alarmCleared" sends on changes
// alone: one trap when a failure starts and one when it ends. "alarmSingle" sends on every failure
// and keeps quiet on a pass, and "infoSingle" sends each time. With any other text neither the
// status changes nor a trap goes out.
void FileTestScheduler::actOnOutcome(FileKind kind, FileTestDef &t, bool pass, bool contentPass)
{
    qint32 &counter = m_ctx.state.TrapIdCounter;
    if (t.TrapMethod == NewClearedKind) {
        if (!pass && t.LastPollStatus != PollStatus::Alarm) {
            t.TrapId = nextId(counter);
            t.LastPollStatus = PollStatus::Alarm;
            sendTrap(kind, t, QStringLiteral("alarmNew"), t.TrapSeverity, t.TrapMessage);
        } else if (pass && t.LastPollStatus == PollStatus::Alarm) {
            // TrapId is left as it is, so the clearing trap carries the id of the alarm it ends.
            // Its severity is 5, not the test's own.
            t.LastPollStatus = PollStatus::Ok;
            sendTrap(kind, t, QStringLiteral("alarmCleared"), 5, t.TrapMessage);
        }
    } else if (t.TrapMethod == SingleKind) {
        if (!pass) {
            t.TrapId = nextId(counter);
            t.LastPollStatus = PollStatus::Alarm;
            sendTrap(kind, t, SingleKind, t.TrapSeverity, t.TrapMessage);
        }
    } else if (t.TrapMethod == InfoKind) {
        if (!pass) {
            t.TrapId = nextId(counter);
            t.LastPollStatus = PollStatus::Alarm;
            sendTrap(kind, t, InfoKind, t.TrapSeverity, t.TrapMessage);
        } else {
            // With `contentPass` the trap goes out under the id the test already has; other passes
            // take a new one.
            if (!contentPass)
                t.TrapId = nextId(counter);
            t.LastPollStatus = PollStatus::Ok;
            sendTrap(kind, t, InfoKind, 5, t.TrapMessage);
        }
    }
}

// Deals with a path that stayed out of reach after all attempts. The error row is written each
// time, but the trap is sent once, if NoRespTrap is on, until runTest reaches the path again and
// resets NoRespSent. A date kind goes back to New, so its next reached run takes a fresh baseline
// instead of comparing with the error text stored here.
void FileTestScheduler::pathNotReached(FileKind kind, FileTestDef &t, const QString &path,
                                       const QString &value)
{
    t.LastPollValue = value;
    if (isDateKind(kind))
        t.LastPollStatus = PollStatus::New;
    if (!t.NoRespSent && m_list.FilePollProp.NoRespTrap) {
        t.TrapId = nextId(m_ctx.state.TrapIdCounter);
        sendTrap(kind, t, SingleKind, t.TrapSeverity,
                 value + QStringLiteral(" (") + path + QStringLiteral(")"));
        t.NoRespSent = true;
    }
    appendFileSysErrRow(m_ctx, t.TestName, fileTestType(kind), path, value);
}

void FileTestScheduler::runTest(FileKind kind, int slot)
{
    // The reference is used across waits; since ticks do not nest, the rebuild in tick cannot
    // replace the list meanwhile.
    FileTestDef &t = m_list.test(kind, slot);
    const QString path = t.path(kind);

    // Reach the path: a wait before every attempt, the first included.
    const int attemptsAllowed = kind == FileKind::FileExist
                                    ? 1
                                    : qMax<int>(0, m_list.FilePollProp.Retries) + 1;
    bool reached = false;
    QString value;
    qint32 ms = 0;
    qint64 fileCount = 0;
    qint64 byteTotal = 0;
    int attempts = 0;
    // Retries of 2 allows three attempts, and a negative number still allows one. File Exist gets
    // a single attempt, because a missing file is an outcome there, not a fault.
    do {
        m_ctx.sleepWithEvents(40);
        switch (kind) {
        case FileKind::FileSize:
            GetFileSizeText(path, reached, value, ms);
            break;
        case FileKind::FolderSize:
        case FileKind::FolderFiles:
            CountFolderFiles(path, t.SubFolders, t.FileFilter, kind == FileKind::FolderSize,
                             fileCount, byteTotal, reached, value, ms);
            break;
        default:
            ProbePath(path, reached, value, ms);
            break;
        }
        ++attempts;
    } while (!reached && attempts < attemptsAllowed);

    // The date, content and existence kinds read what ProbePath left in m_info, so nothing may
    // point it elsewhere in between. A File Size value is already complete.
    if (reached) {
        switch (kind) {
        case FileKind::FileModified:
            if (t.CompareMethod == QLatin1String("Time Stamp"))
                value = fileTimeText(m_info.lastWrite());
            else if (t.CompareMethod == QLatin1String("File Length"))
                value = QString::number(m_info.length());
            else
                value.clear();
            break;
        case FileKind::FileAccessed:
            value = fileTimeText(m_info.lastAccess());
            break;
        case FileKind::FileContent:
        case FileKind::FileExist:
        case FileKind::FolderModified:
            value = fileTimeText(m_info.lastWrite());
            break;
        case FileKind::FolderSize:
            value = QString::number(byteTotal);
            break;
        case FileKind::FolderFiles:
            value = QString::number(fileCount);
            break;
        case FileKind::FileSize:
            break;
        }
    }

    // Traced before the outcome is judged, so the last two columns still show the value and status
    // left by the run before.
    if (m_ctx.state.GenSettings.DebugMode)
        writePollStatus(kind, t, path, reached, value, ms);

    // Here an unreached path is judged like any other outcome, so this kind returns before
    // pathNotReached and sends no such trap or error row.
    if (kind == FileKind::FileExist) {
        if (t.Should == QLatin1String("Exist"))
            actOnOutcome(kind, t, reached);
        else if (t.Should == QLatin1String("Not Exist"))
            actOnOutcome(kind, t, !reached);
        t.LastPollValue = value;
        return;
    }

    if (!reached) {
        pathNotReached(kind, t, path, value);
        return;
    }
    t.NoRespSent = false;

    switch (kind) {
    case FileKind::FileModified:
    case FileKind::FileAccessed:
    case FileKind::FolderModified: {
        if (t.LastPollStatus == PollStatus::New) {
            // This run only takes the baseline.
            t.LastPollStatus = PollStatus::Ok;
            t.LastPollValue = value;
            return;
        }
        // Any difference counts, not just a later time: a file put back with an older time stamp
        // is changed too.
        const bool changed = value != t.LastPollValue;
        const QString yes = kind == FileKind::FileAccessed ? QStringLiteral("Accessed")
                                                           : QStringLiteral("Modified");
        if (t.ShouldBe == yes)
            actOnOutcome(kind, t, changed);
        else if (t.ShouldBe == QStringLiteral("Not ") + yes)
            actOnOutcome(kind, t, !changed);
        break;
    }
    case FileKind::FileSize: {
        const qint64 v = toNumber(value);
        if (t.ShouldBe == QLatin1String("="))
            actOnOutcome(kind, t, v == t.FileSize);
        else if (t.ShouldBe == QLatin1String("!="))
            actOnOutcome(kind, t, v != t.FileSize);
        else if (t.ShouldBe == QLatin1String("<"))
            actOnOutcome(kind, t, v < t.FileSize);
        else if (t.ShouldBe == QLatin1String(">"))
            actOnOutcome(kind, t, v > t.FileSize);
        break;
    }
    case FileKind::FolderSize:
    case FileKind::FolderFiles: {
        const qint64 v = toNumber(value);
        const qint64 limit = kind == FileKind::FolderSize ? t.FolderSize : qint64(t.NumFiles);
        if (t.ShouldBe == QLatin1String("<"))
            actOnOutcome(kind, t, v < limit);
        else if (t.ShouldBe == QLatin1String(">"))
            actOnOutcome(kind, t, v > limit);
        break;
    }
    case FileKind::FileContent: {
        const bool known = t.TrapMethod == NewClearedKind || t.TrapMethod == SingleKind
                           || t.TrapMethod == InfoKind;
        // The file is searched when its last-write text differs from the one of the run before,
        // and an unchanged file sends nothing. With an unknown TrapMethod there would be no trap
        // to send, so the search is spared.
        if (known && value != t.LastPollValue) {
            bool found = false;
            TestForPatternMatch(slot, found);
            if (t.Should == QLatin1String("Match"))
                actOnOutcome(kind, t, found, true);
            else if (t.Should == QLatin1String("Not Match"))
                actOnOutcome(kind, t, !found, true);
        }
        break;
    }
    case FileKind::FileExist:
        break;
    }
    // Stored last: an error thrown while judging leaves the old value, so a File Content test
    // still sees the change on its next run.
    t.LastPollValue = value;
}

} // namespace tavrel::srv
