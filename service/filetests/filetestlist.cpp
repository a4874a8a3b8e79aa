/*
 * Loads the enabled tests of each kind from the database into fixed-order lists and keeps their
 * run-time state over a rebuild. FilePollList_Create reads the common properties first, then table
 * after table; readRow turns a row into a definition and initRunTime gives it the state of a test
 * that has not run. To keep the state, FilePollList_SaveStatus must run before the build and
 * FilePollList_RestoreStatus after it, since the build throws the old entries away. In every list
 * an empty TestName marks the end, whatever the vector's size.
 */
#include "service/filetests/filetestlist.h"

#include "common/db/connection.h"
#include "common/db/errors.h"
#include "common/db/schema.h"

namespace tavrel::srv {

namespace {

// The fixed texts of a kind: the test type sent with traps, the word in the poll trace, the module
// name for error reports and the table its tests are read from.
struct KindInfo {
    const char *testType;
    const char *traceWord;
    const char *procedure;
    const char *table;
};

// Indexed by int(kind), so the rows must stand in the order of FileKind. A row left out would
// still compile: the rows after it would shift to the wrong kind and the last entry would hold
// null pointers.
constexpr KindInfo Kinds[FileKindCount] = {
    {"File Modified", "FileModified", "FileTestModified", db::tables::Poll_File_Modified},
    {"File Accessed", "FileAccessed", "FileTestAccessed", db::tables::Poll_File_Accessed},
    {"File Size", "FileSize", "FileTestSize", db::tables::Poll_File_Size},
    {"File Content", "FileContent", "FileTestContent", db::tables::Poll_File_Content},
    {"File Exist", "FileExist", "FileTestExist", db::tables::Poll_File_Exist},
    {"Folder Modified", "FolderModified", "FolderTestModified", db::tables::Poll_Folder_Modified},
    {"Folder Size", "FolderSize", "FolderTestSize", db::tables::Poll_Folder_Size},
    {"Folder Files", "FolderFiles", "FolderTestFiles", db::tables::Poll_Folder_Files},
};

const QString BuildModule = QStringLiteral("FilePollList_Create");

// Reads one enabled row into `t`. Returns false when the row is refused (reported already).
bool readRow(ServiceContext &ctx, FileKind kind, const db::Record &row, FileTestDef &t)
{
    t.TestName = row.text("TestName");
    t.NodeIpAddress = row.text("NodeIpAddress");
    t.MonitoringTimeMon = row.toLong("MonitoringTimeMon");
    t.MonitoringTimeTue = row.toLong("MonitoringTimeTue");
    t.MonitoringTimeWed = row.toLong("MonitoringTimeWed");
    t.MonitoringTimeThu = row.toLong("MonitoringTimeThu");
    t.MonitoringTimeFri = row.toLong("MonitoringTimeFri");
    t.MonitoringTimeSat = row.toLong("MonitoringTimeSat");
    t.MonitoringTimeSun = row.toLong("MonitoringTimeSun");
    if (isFolderKind(kind))
        t.FolderPath = row.text("FolderPath");
    else
        t.FilePath = row.text("FilePath");
    t.PollInterval = row.text("PollInterval");

    // Reads just the columns that belong to the kind; the other fields of `t` keep their defaults.
    // A new kind needs a case here as well as a row in Kinds.
    switch (kind) {
    case FileKind::FileModified:
        t.ShouldBe = row.text("ShouldBe");
        t.CompareMethod = row.text("CompareMethod");
        break;
    case FileKind::FileAccessed:
    case FileKind::FolderModified:
        t.ShouldBe = row.text("ShouldBe");
        break;
    case FileKind::FileSize:
        t.ShouldBe = row.text("ShouldBe");
        t.FileSize = row.toLong("FileSize");
        break;
    case FileKind::FileContent:
        t.SearchString = row.text("SearchString");
        t.Should = row.text("Should");
        t.CaseSensitive = row.toBool("CaseSensitive");
        t.SearchMethod = row.text("SearchMethod");
        break;
    case FileKind::FileExist:
        t.Should = row.text("Should");
        break;
    case FileKind::FolderSize:
        t.ShouldBe = row.text("ShouldBe");
        t.FolderSize = row.toLong("FolderSize");
        t.SubFolders = row.toBool("SubFolders");
        t.FileFilter = row.text("FileFilter");
        break;
    case FileKind::FolderFiles:
        t.ShouldBe = row.text("ShouldBe");
        t.NumFiles = row.toLong("NumFiles");
        t.SubFolders = row.toBool("SubFolders");
        t.FileFilter = row.text("FileFilter");
        break;
    }
    t.TrapMethod = row.text("TrapMethod");
    t.TrapSeverity = row.toInteger("TrapSeverity");
    t.TrapMessage = row.text("TrapMessage");

    if (kind == FileKind::FileSize || kind == FileKind::FolderSize) {
        // A limit without a known unit would be meaningless: the test is refused rather than
        // run against a number of unknown scale.
        const QString unit = row.isNull("SizeUnit") ? QString() : row.text("SizeUnit");
        const qint64 factor = sizeUnitFactor(unit);
        if (factor == 0) {
            ctx.errorReport(5,
                            QStringLiteral("Unknown size unit \"%1\" of the test \"%2\" in %3; "
                                           "the test is not run")
                                .arg(row.isNull("SizeUnit") ? QStringLiteral("Null") : unit,
                                     t.TestName, fileKindTable(kind)),
                            BuildModule);
            // The caller skips a refused row before it takes a slot, so the tests after it close
            // up and no empty entry cuts the list short.
            return false;
        }
        // From here on the limit is in bytes, as the probes measure: a column value of 5 with the
        // unit "Mb" becomes 5000000.
        if (kind == FileKind::FileSize)
            t.FileSize *= factor;
        else
            t.FolderSize *= factor;
    }
    return true;
}

} // namespace

QString fileTestType(FileKind kind)
{
    return QLatin1String(Kinds[int(kind)].testType);
}
QString fileTraceWord(FileKind kind)
{
    return QLatin1String(Kinds[int(kind)].traceWord);
}
QString fileKindProcedure(FileKind kind)
{
    return QLatin1String(Kinds[int(kind)].procedure);
}
QString fileKindTable(FileKind kind)
{
    return QLatin1String(Kinds[int(kind)].table);
}

bool isFolderKind(FileKind kind)
{
    return kind == FileKind::FolderModified || kind == FileKind::FolderSize
           || kind == FileKind::FolderFiles;
}

bool isDateKind(FileKind kind)
{
    return kind == FileKind::FileModified || kind == FileKind::FileAccessed
           || kind == FileKind::FolderModified;
}

// Case counts: "KB" or "MB" gives 0, and readRow then refuses the test.
qint64 sizeUnitFactor(const QString &sizeUnit)
{
    if (sizeUnit == QLatin1String("bytes"))
        return 1;
    if (sizeUnit == QLatin1String("Kb"))
        return 1000;
    if (sizeUnit == QLatin1String("Mb"))
        return 1000000;
    if (sizeUnit == QLatin1String("Gb"))
        return 1000000000;
    return 0;
}

qint32 FileTestDef::monitoringTime(int dayOfWeek) const
{
    switch (dayOfWeek) {
    case 1:
        return MonitoringTimeMon;
    case 2:
        return MonitoringTimeTue;
    case 3:
        return MonitoringTimeWed;
    case 4:
        return MonitoringTimeThu;
    case 5:
        return MonitoringTimeFri;
    case 6:
        return MonitoringTimeSat;
    case 7:
        return MonitoringTimeSun;
    default:
        return 0;
    }
}

// runTest holds a reference to a slot while it waits and handles events, so a list must not
// reallocate when it grows. Clearing a vector keeps its capacity, so this one reservation also
// serves the later rebuilds.
FileTestList::FileTestList()
{
    for (auto &list : m_lists)
        list.reserve(FileTestSlots);
    for (auto &saved : m_saved)
        saved.reserve(FileTestSlots);
}

// Asking for a slot past the end makes it, along with the ones before it, all with empty names. A
// caller that reads up to the first empty name may thus leave a blank entry behind, which is why
// the loops here check the name as well as the size.
FileTestDef &FileTestList::test(FileKind kind, int slot)
{
    auto &list = m_lists[int(kind)];
    if (slot < 0 || slot >= FileTestSlots)
        throw Error(9, QStringLiteral("Subscript out of range"));
    if (slot >= int(list.size()))
        list.resize(slot + 1); // within the reserved room: no slot moves
    return list[slot];
}

// Cannot grow the list, so a slot that was not filled yet is answered with one shared blank test.
const FileTestDef &FileTestList::test(FileKind kind, int slot) const
{
    static const FileTestDef unused;
    const auto &list = m_lists[int(kind)];
    if (slot < 0 || slot >= FileTestSlots)
        throw Error(9, QStringLiteral("Subscript out of range"));
    return slot < int(list.size()) ? list[slot] : unused;
}

int FileTestList::count(FileKind kind) const
{
    const auto &list = m_lists[int(kind)];
    int n = 0;
    while (n < int(list.size()) && !list[n].TestName.isEmpty())
        ++n;
    return n;
}

// Sets the state from which the first run is judged. The date kinds start as New, so their first
// reached run just stores a value to compare with. "init" equals no time text, so the first
// reached File Content run counts as changed and searches the file. The other kinds start as Ok,
// so a first failure can raise an alarm at once.
void FileTestList::initRunTime(FileKind kind, FileTestDef &t)
{
    switch (kind) {
    case FileKind::FileModified:
    case FileKind::FileAccessed:
    case FileKind::FolderModified:
        t.LastPollValue = QStringLiteral("init");
        t.LastPollStatus = PollStatus::New;
        break;
    case FileKind::FileContent:
    case FileKind::FileExist:
        t.LastPollValue = QStringLiteral("init");
        t.LastPollStatus = PollStatus::Ok;
        break;
    case FileKind::FileSize:
    case FileKind::FolderSize:
    case FileKind::FolderFiles:
        t.LastPollValue = QStringLiteral("0");
        t.LastPollStatus = PollStatus::Ok;
        break;
    }
    t.TrapId = 0;
    t.SearchLine = 0;
    t.SearchLength = 0;
    t.NoRespSent = false;
}

// Works through the kinds in order and replaces each list as it goes. An error thrown anywhere
// leaves the whole block, so the kinds after it are not read, whereas a refused size unit costs no
// more than its own test.
void FileTestList::FilePollList_Create(ServiceContext &ctx)
{
    trapErrors(ctx, BuildModule, [&] {
        db::Connection conn(ctx.databasePath(), db::Connection::Mode::ReadOnly);

        const db::Record prop = conn.firstRow(QLatin1String(db::tables::Poll_File_Prop));
        FilePollPropRec p;
        const qint32 timeOutMs = qint32(prop.toInteger("TimeOut")) * 1000;
        // The time-out in milliseconds has to fit 16 bits: 32 seconds gives 32000 and passes, 33
        // gives 33000 and ends the build before any list is touched.
        if (timeOutMs < -32768 || timeOutMs > 32767)
            throw Error(db::err::Overflow, QStringLiteral("Overflow"));
        p.TimeOutMs = qint16(timeOutMs);
        p.Retries = prop.toInteger("Retries");
        p.NoRespTrap = prop.toBool("NoRespTrap");
        // Assigned once all fields have been read, so a failure above leaves the former properties
        // whole.
        FilePollProp = p;

        for (FileKind kind : AllFileKinds) {
            auto &list = m_lists[int(kind)];
            list.clear();
            const QList<db::Record> rows = conn.readTable(fileKindTable(kind));
            for (const db::Record &row : rows) {
                // A null Enabled counts as not enabled.
                if (row.isNull("Enabled") || !row.toBool("Enabled"))
                    continue;
                // Checked before the row is read: with 300 tests taken, one more enabled row
                // raises the error even if readRow would have refused it. Disabled rows do not
                // count. The limit also keeps push_back within the reserved room.
                if (int(list.size()) >= FileTestSlots)
                    throw Error(9, QStringLiteral("Subscript out of range"));
                FileTestDef t;
                if (!readRow(ctx, kind, row, t))
                    continue;
                initRunTime(kind, t);
                list.push_back(std::move(t));
            }
        }
    });
}

// Starts from empty copies, so a test deleted before an earlier rebuild does not linger. The
// definition fields are left out, because the rebuild reads them afresh.
void FileTestList::FilePollList_SaveStatus(ServiceContext &ctx)
{
    trapErrors(ctx, QStringLiteral("FilePollList_SaveStatus"), [&] {
        for (FileKind kind : AllFileKinds) {
            const auto &list = m_lists[int(kind)];
            auto &saved = m_saved[int(kind)];
            saved.clear();
            for (int i = 0; i < int(list.size()) && !list[i].TestName.isEmpty(); ++i) {
                const FileTestDef &t = list[i];
                saved.push_back(SavedTestStatus{t.TestName, t.LastPollValue, t.LastPollStatus,
                                                t.TrapId, t.SearchLine, t.SearchLength,
                                                t.NoRespSent});
            }
        }
    });
}

// Runs after initRunTime has set every new entry, so a test without a saved copy, such as a new or
// renamed one, simply keeps its initial state. Restoring status and TrapId together lets an alarm
// raised before the rebuild be cleared after it under the same id. If the build stopped early, the
// kinds it did not reach get back the values they already hold.
void FileTestList::FilePollList_RestoreStatus(ServiceContext &ctx)
{
    trapErrors(ctx, QStringLiteral("FilePollList_RestoreStatus"), [&] {
        for (FileKind kind : AllFileKinds) {
            auto &list = m_lists[int(kind)];
            const auto &saved = m_saved[int(kind)];
            for (int i = 0; i < int(list.size()) && !list[i].TestName.isEmpty(); ++i) {
                FileTestDef &t = list[i];
                for (int j = 0; j < int(saved.size()) && !saved[j].TestName.isEmpty(); ++j) {
                    const SavedTestStatus &s = saved[j];
                    // The first saved copy with the name wins, so tests of one kind that share a
                    // name all receive the state of the first of them.
                    if (s.TestName != t.TestName)
                        continue;
                    t.LastPollValue = s.LastPollValue;
                    t.LastPollStatus = s.LastPollStatus;
                    t.TrapId = s.TrapId;
                    t.SearchLine = s.SearchLine;
                    t.SearchLength = s.SearchLength;
                    t.NoRespSent = s.NoRespSent;
                    break;
                }
            }
        }
    });
}

} // namespace tavrel::srv
