#pragma once
// The service's in-memory copy of its file and folder tests: the common properties of
// Poll_File_Prop and, per kind, up to 300 enabled tests with the run-time state that each test
// carries from one run to the next. A rebuild can keep that state (save, build, restore).

#include "service/core/context.h"

#include <QString>

#include <array>
#include <vector>

namespace tavrel::srv {

// The eight kinds, always handled in this order.
enum class FileKind {
    FileModified,
    FileAccessed,
    FileSize,
    FileContent,
    FileExist,
    FolderModified,
    FolderSize,
    FolderFiles,
};
inline constexpr int FileKindCount = 8;
inline constexpr int FileTestSlots = 300;

inline constexpr std::array<FileKind, FileKindCount> AllFileKinds = {
    FileKind::FileModified, FileKind::FileAccessed,   FileKind::FileSize,   FileKind::FileContent,
    FileKind::FileExist,    FileKind::FolderModified, FileKind::FolderSize, FileKind::FolderFiles,
};

// The test type that traps and log rows carry: "File Modified" .. "Folder Files".
QString fileTestType(FileKind kind);
// The word of the kind's line in "PollStatus-FileSys.txt": "FileModified" .. "FolderFiles".
QString fileTraceWord(FileKind kind);
// The kind's procedure, the module name of its error reports: "FileTestModified" ..
QString fileKindProcedure(FileKind kind);
// The kind's table: Poll_File_Modified .. Poll_Folder_Files.
QString fileKindTable(FileKind kind);
bool isFolderKind(FileKind kind);
// File Modified, File Accessed and Folder Modified compare a run with the run before.
bool isDateKind(FileKind kind);

// Bytes per unit of the SizeUnit column: "bytes" 1, "Kb" 1000, "Mb" 1000000, "Gb" 1000000000
// (decimal, compared exactly); 0 for any other text.
qint64 sizeUnitFactor(const QString &sizeUnit);

struct FilePollPropRec {
    qint16 TimeOutMs = 0; // read, but no probe has a time-out of its own
    qint16 Retries = 0;
    bool NoRespTrap = false;
};

namespace PollStatus {
inline constexpr qint16 New = 0; // no baseline yet (date kinds)
inline constexpr qint16 Ok = 1;
inline constexpr qint16 Alarm = 2; // the last failure was reported
} // namespace PollStatus

// One test: definition fields (as stored, untrimmed) and run-time fields.
struct FileTestDef {
    QString TestName; // empty ends the kind's list
    QString NodeIpAddress;
    qint32 MonitoringTimeMon = 0;
    qint32 MonitoringTimeTue = 0;
    qint32 MonitoringTimeWed = 0;
    qint32 MonitoringTimeThu = 0;
    qint32 MonitoringTimeFri = 0;
    qint32 MonitoringTimeSat = 0;
    qint32 MonitoringTimeSun = 0;
    QString FilePath;   // the file kinds
    QString FolderPath; // the folder kinds
    QString PollInterval;
    QString ShouldBe;
    QString CompareMethod;
    qint64 FileSize = 0; // bytes: the column times its unit
    QString SearchString;
    QString Should;
    bool CaseSensitive = false;
    QString SearchMethod;
    qint64 FolderSize = 0; // bytes: the column times its unit
    qint32 NumFiles = 0;
    bool SubFolders = false;
    QString FileFilter;
    QString TrapMethod;
    qint16 TrapSeverity = 0;
    QString TrapMessage;

    QString LastPollValue;
    qint16 LastPollStatus = 0;
    qint32 TrapId = 0;
    qint64 SearchLine = 0;   // File Content: lines read by the last search
    qint64 SearchLength = 0; // File Content: the file's length after the last search
    bool NoRespSent = false;

    // The mask of a weekday, 1 Monday .. 7 Sunday (QDate::dayOfWeek).
    qint32 monitoringTime(int dayOfWeek) const;
    const QString &path(FileKind kind) const { return isFolderKind(kind) ? FolderPath : FilePath; }
};

// The run-time fields of one test, kept under its name over a rebuild.
struct SavedTestStatus {
    QString TestName;
    QString LastPollValue;
    qint16 LastPollStatus = 0;
    qint32 TrapId = 0;
    qint64 SearchLine = 0;
    qint64 SearchLength = 0;
    bool NoRespSent = false;
};

class FileTestList {
public:
    FileTestList();

    FilePollPropRec FilePollProp;

    // Slot i (0-based, below FileTestSlots) of a kind. A kind's list runs from slot 0 to its
    // first empty TestName; a slot never filled reads as empty.
    FileTestDef &test(FileKind kind, int slot);
    const FileTestDef &test(FileKind kind, int slot) const;
    // Number of tests of a kind: the slots before the first empty name.
    int count(FileKind kind) const;

    // Replaces FilePollProp and the eight lists from the database; every test taken gets the
    // initial run-time values. Errors are reported under "FilePollList_Create"; the kinds read
    // before a failure hold their new lists, the later ones keep theirs.
    void FilePollList_Create(ServiceContext &ctx);
    // Copies names and run-time fields of every test into the saved copies.
    void FilePollList_SaveStatus(ServiceContext &ctx);
    // Gives each test the run-time fields saved under its exact name in its own kind.
    void FilePollList_RestoreStatus(ServiceContext &ctx);

    // Sets the initial run-time values of a kind's test.
    static void initRunTime(FileKind kind, FileTestDef &test);

private:
    // Room for every slot is reserved, so a slot's address stays put, but only the slots in use
    // are made: the untouched room takes no memory.
    std::array<std::vector<FileTestDef>, FileKindCount> m_lists;
    std::array<std::vector<SavedTestStatus>, FileKindCount> m_saved;
};

} // namespace tavrel::srv
