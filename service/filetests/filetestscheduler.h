#pragma once
// The file-test scheduler: timer2's 10-s tick builds or rebuilds the file-test list when due or
// asked for, and calls the eight kind procedures with a schedule key: "startUp" after a fresh
// build, "everyDayTest" at each change of the clock hour, and the six interval keys when their
// countdowns run out. Each kind procedure runs its due tests inside their weekday hour masks in
// one frame: probes 40 ms apart, the path-not-reached alarm and error row, the comparison and the
// trap by TrapMethod.

#include "service/filetests/fileinfo.h"
#include "service/filetests/filetestlist.h"

#include "service/core/context.h"

#include "common/filetestschedule.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace tavrel::srv {

inline constexpr char StartUpKey[] = "startUp";
inline constexpr char EveryDayKey[] = "everyDayTest";

struct IntervalKey {
    const char *key;
    const char *pollInterval; // the PollInterval text it makes due
    qint32 period;            // seconds
};
inline constexpr std::array<IntervalKey, 6> IntervalKeys = {{
    {"intervalTest3600", PollIntervalTexts[0], 3600},
    {"intervalTest1800", PollIntervalTexts[1], 1800},
    {"intervalTest900", PollIntervalTexts[2], 900},
    {"intervalTest600", PollIntervalTexts[3], 600},
    {"intervalTest300", PollIntervalTexts[4], 300},
    {"intervalTest60", PollIntervalTexts[5], 60},
}};

inline constexpr char Timer2TraceName[] = "Timer2-FileSys.txt";
inline constexpr char PollStatusTraceName[] = "PollStatus-FileSys.txt";

class FileTestScheduler {
public:
    explicit FileTestScheduler(ServiceContext &ctx);

    // The tick of timer2. A tick that falls due while one is running (its waits let events
    // run) is deferred: it runs once, right after the running one ends.
    void timer2();

    FileTestList &list() { return m_list; }
    const FileTestList &list() const { return m_list; }
    // The hour of the last hour change seen, "00" to "23"; empty until the first build.
    const QString &LastTestHour() const { return m_lastTestHour; }
    // Seconds left to the next run of IntervalKeys[i].
    qint32 IntervalCountdown(int i) const { return m_countdown[size_t(i)]; }

    // The kind procedures; each runs the tests of its kind that `key` makes due.
    void FileTestModified(const QString &key) { runKind(FileKind::FileModified, key); }
    void FileTestAccessed(const QString &key) { runKind(FileKind::FileAccessed, key); }
    void FileTestSize(const QString &key) { runKind(FileKind::FileSize, key); }
    void FileTestContent(const QString &key) { runKind(FileKind::FileContent, key); }
    void FileTestExist(const QString &key) { runKind(FileKind::FileExist, key); }
    void FolderTestModified(const QString &key) { runKind(FileKind::FolderModified, key); }
    void FolderTestSize(const QString &key) { runKind(FileKind::FolderSize, key); }
    void FolderTestFiles(const QString &key) { runKind(FileKind::FolderFiles, key); }
    // `dayTime`: the moment whose hour and weekday decide an "everyDayTest" run (the scheduler
    // passes the moment it saw the hour change); unset, the clock is read for each test.
    void runKind(FileKind kind, const QString &key,
                 std::optional<QDateTime> dayTime = std::nullopt);

    // Whether `mask` covers the current hour.
    bool MonTimeCheck(qint32 mask);
    static bool monTimeCheck(qint32 mask, int hour);

    // Points the file information at `path`: reached, or the failure's text; elapsed ms.
    void ProbePath(const QString &path, bool &reached, QString &value, qint32 &ms);
    // The probe of File Size: the size in bytes, or "-" and the error number (53 file not found);
    // the path always counts as reached.
    void GetFileSizeText(const QString &path, bool &reached, QString &value, qint32 &ms);
    // The probe of the folder kinds: points the file information at `path`, then counts the
    // matching files (and with `countBytes` their bytes, added to `byteTotal`). `ms` is the
    // time of the count alone.
    void CountFolderFiles(const QString &path, bool inclSubFolders, const QString &fileFilter,
                          bool countBytes, qint64 &fileCount, qint64 &byteTotal, bool &reached,
                          QString &errorText, qint32 &ms);
    // Searches the file of content test `slot` (0-based) line by line; see the search methods.
    void TestForPatternMatch(int slot, bool &found);
    // Begin and End lines of "Timer2-FileSys.txt".
    void TimeStampCode2(const QString &name, const QString &phase);

private:
    void tick();
    void deleteErrLog();
    bool isDue(const FileTestDef &t, const QString &key, const std::optional<QDateTime> &dayTime);
    void runTest(FileKind kind, int slot);
    void pathNotReached(FileKind kind, FileTestDef &t, const QString &path, const QString &value);
    // The transition by TrapMethod for a run with an outcome. `contentPass`: a passing
    // "infoSingle" repeats the stored id instead of drawing a new one (File Content).
    void actOnOutcome(FileKind kind, FileTestDef &t, bool pass, bool contentPass = false);
    void sendTrap(FileKind kind, const FileTestDef &t, const QString &trapKind, qint32 severity,
                  const QString &message);
    void writePollStatus(FileKind kind, const FileTestDef &t, const QString &path, bool reached,
                         const QString &value, qint32 ms);
    qint32 elapsedMs(quint32 since) const;

    ServiceContext &m_ctx;
    FileTestList m_list;
    FileInfoObject m_info;
    QString m_lastTestHour;
    std::array<qint32, IntervalKeys.size()> m_countdown{};
    quint32 m_timer2Tick = 0;
    bool m_inTick = false;
    bool m_tickPending = false;
};

} // namespace tavrel::srv
