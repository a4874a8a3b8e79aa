#pragma once
// The service's text files as the console reads them: the six readers, each loading one file of
// the program folder into an entry table in memory for its viewer pane. The files are written
// by another process at any time, so a reader never stops at a line it cannot read: it skips
// the line, reads on, and reports that its message is due. A last line without its line end is
// still being written and is left for the next read, without a message.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace tavrel::console {

// One record, its cells stored in the columns of its entry table (at most seven).
using Entry = std::array<QString, 7>;

// The records of one file in file order: entry number n is entries[n - 1]. A reader stores at
// most `capacity` records, the first ones of the file; an entry's cells may be empty, and the
// entries after it still count.
struct EntryTable {
    explicit EntryTable(int capacity) : capacity(capacity) {}
    int capacity;
    std::vector<Entry> entries;
};

inline constexpr int PollListCapacity = 4000;
inline constexpr int PollErrCapacity = 1000;
inline constexpr int FileSysErrCapacity = 1000;
inline constexpr int AlarmLogCapacity = 10000; // shared by the three alarm logs

// The columns of the four entry tables.
namespace PollListCol {
enum { TestName, Type, Device, IpAddress, PollInt, Timeout, Retries };
}
namespace PollErrCol {
enum { Date, Time, Device, TestName, ErrIndex };
}
namespace FileSysErrCol {
enum { Date, Time, TestName, TestType, TestPath, Message };
}
namespace AlarmLogCol {
enum { Date, Time, Field1, Field2, Field3, Field4, Field5 };
}

// How the time-stamp cell of a line is shown: Date in the console's date format, Time as
// "HH:MM:SS", "/" and ":" standing for the locale's separators. A cell that is no time-stamp
// shows whole as its Date, with an empty Time.
struct DateTexts {
    DateTexts() = default;
    DateTexts(const QString &format, QChar dateSep, QChar timeSep)
        : dateFormat(format), dateSeparator(dateSep), timeSeparator(timeSep)
    {
    }

    QString dateFormat; // "YYYY-MM-DD", "MM/DD/YYYY" or "DD/MM/YYYY"
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';

    static DateTexts forLocale(const QString &dateFormat,
                               const QLocale &locale = QLocale::system());
    void split(QStringView cell, QString &date, QString &time) const;

    // The lines of a log share their dates: the last one shown, whose text the next line of the
    // same day shares.
    mutable QString lastDateCell;
    mutable QString lastDate;
};

struct ReadResult {
    // A line could not be read (too few cells, or the file could not be read): the reader's
    // message is due, once.
    bool failed = false;
    // The poll list only: its first line, as Date and Time, when the file has its two first lines.
    bool hasSync = false;
    QString syncDate;
    QString syncTime;
};

// A reader: reads its file from the program folder `appPath` into `table`, emptied first. A
// missing file leaves the table empty without a message.
using Reader = ReadResult (*)(const QString &appPath, const DateTexts &dates, EntryTable &table);

// "PollList.txt": two first lines (the list's date, the titles), then records of nine cells.
ReadResult ReadPollList(const QString &appPath, const DateTexts &dates, EntryTable &table);
// "SnmpErr.txt": time, device, test name, error index.
ReadResult ReadPollListErr(const QString &appPath, const DateTexts &dates, EntryTable &table);
// "FileSysErr.txt": time, test name, test kind, path, error text.
ReadResult ReadPollFileSysErrors(const QString &appPath, const DateTexts &dates, EntryTable &table);
// "LogFiles-Snmp.txt": time, trap id, trap kind, test name, device, trap text.
ReadResult ReadTrapLog_Snmp(const QString &appPath, const DateTexts &dates, EntryTable &table);
// "LogFiles-FileSys.txt": time, trap id, trap kind, test name, test kind, trap text.
ReadResult ReadTrapLog_FileSys(const QString &appPath, const DateTexts &dates, EntryTable &table);
// "LogFiles-WinEvent.txt": time, event type, source, computer, description.
ReadResult ReadTrapLog_WinEvent(const QString &appPath, const DateTexts &dates, EntryTable &table);

} // namespace tavrel::console
