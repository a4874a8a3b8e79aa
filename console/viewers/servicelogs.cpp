/*
 * Loads the service's TAB-separated text files into entry tables. Each public reader hands a file
 * name, a cell count and a layout to readFile, which takes the lines one by one, strips the line
 * end, decodes the bytes, cuts the cells and stores them as an entry. Time-stamps go through
 * DateTexts, which remembers the last date it formatted. Failures are gathered in one flag for the
 * caller and not shown here.
 */
#include "console/viewers/servicelogs.h"

#include "common/dateformat.h"
#include "common/servicefiles.h"

#include <QDir>
#include <QFile>

namespace tavrel::console {

namespace {

constexpr int MaxCells = 9;
using Cells = std::array<QStringView, MaxCells>;

// Cuts `line` into `count` cells at the TABs; the last cell is the rest of the line, TABs and
// all. False when the line has fewer TABs than that.
bool splitCells(QStringView line, int count, Cells &cells)
{
    // With a count of 3, "a\tb\tc\td" gives "a", "b" and "c\td". The cells are views, so the text
    // behind `line` must outlive them; after a false return some still hold what they held before.
    qsizetype from = 0;
    for (int k = 0; k < count - 1; ++k) {
        const qsizetype tab = line.indexOf(u'\t', from);
        if (tab < 0)
            return false;
        cells[k] = line.mid(from, tab - from);
        from = tab + 1;
    }
    cells[count - 1] = line.mid(from);
    return true;
}

QString decodeLine(const QByteArray &bytes)
{
    // The service writes UTF-8; a stray byte from elsewhere must not cost the line.
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void chopLineEnd(QByteArray &line)
{
    // The '\n' has to go first: in "\r\n" it stands behind the '\r'.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
}

enum class Layout {
    // Cell 1 gives Date and Time (columns 0 and 1), cell k > 1 column k.
    Log,
    // The poll list's nine cells.
    PollList,
};

struct FileFormat {
    const char *file;
    int cells; // cells a record needs
    Layout layout;
};

void store(const FileFormat &format, const Cells &cells, const DateTexts &dates, Entry &entry)
{
    if (format.layout == Layout::PollList) {
        const QStringView node = cells[0];
        // Only the part up to the first dash is dropped: "12-router-a" gives "router-a".
        const qsizetype dash = node.indexOf(u'-');
        entry[PollListCol::Device] = (dash < 0 ? node : node.mid(dash + 1)).toString();
        entry[PollListCol::IpAddress] = cells[1].toString();
        // Cells 3 and 4 are the node's communities: kept nowhere.
        entry[PollListCol::PollInt] = cells[4].toString();
        entry[PollListCol::Timeout] = cells[5].toString();
        entry[PollListCol::Retries] = cells[6].toString();
        entry[PollListCol::TestName] = cells[7].toString();
        entry[PollListCol::Type] = cells[8].toString();
        return;
    }
    dates.split(cells[0], entry[0], entry[1]);
    // The time-stamp takes two columns, so each later cell moves one to the right. Six cells fill
    // columns 0 to 6, the whole Entry; a seventh would run past its end.
    for (int k = 1; k < format.cells; ++k)
        entry[std::size_t(k) + 1] = cells[k].toString();
}

ReadResult readFile(const FileFormat &format, const QString &appPath, const DateTexts &dates,
                    EntryTable &table)
{
    ReadResult result;
    table.entries.clear();
    QFile file(QDir(appPath).filePath(QLatin1String(format.file)));
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.failed = true;
        return result;
    }

    if (format.layout == Layout::PollList) {
        // The list's date and the title line; the file is replaced whole, never torn.
        if (file.atEnd()) {
            result.failed = true;
            return result;
        }
        QByteArray first = file.readLine();
        chopLineEnd(first);
        if (file.atEnd()) {
            // A list that ends after its date line fails as well, and hasSync stays false.
            result.failed = true;
            return result;
        }
        file.readLine();
        result.hasSync = true;
        dates.split(decodeLine(first), result.syncDate, result.syncTime);
    }

    Cells cells;
    while (int(table.entries.size()) < table.capacity) {
        QByteArray line = file.readLine();
        // Empty means the end of the file or a read error; a blank line still holds its '\n' and
        // fails in splitCells instead.
        if (line.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                result.failed = true;
            break;
        }
        // Being written right now: the next read gets it whole.
        if (!line.endsWith('\n'))
            break;
        chopLineEnd(line);
        // Held in a variable because the cells are views into it until store has copied them.
        const QString text = decodeLine(line);
        if (!splitCells(text, format.cells, cells)) {
            result.failed = true;
            continue;
        }
        Entry entry;
        store(format, cells, dates, entry);
        table.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace

DateTexts DateTexts::forLocale(const QString &dateFormat, const QLocale &locale)
{
    return DateTexts{dateFormat, tavrel::dateSeparator(locale), tavrel::timeSeparator(locale)};
}

void DateTexts::split(QStringView cell, QString &date, QString &time) const
{
    QDate day;
    QTime clock;
    if (!parseLogTimestamp(cell, day, clock)) {
        date = cell.toString();
        time.clear();
        return;
    }
    const QStringView dateCell = cell.first(10);
    // The key is the date text alone, so dateFormat and dateSeparator must not change once a date
    // has been remembered.
    if (dateCell != lastDateCell) {
        lastDateCell = dateCell.toString();
        lastDate = formatDate(day, dateFormat, dateSeparator);
    }
    date = lastDate;
    // Ten characters of date and one between put the time at index 11; with ':' it is shown as
    // written.
    time = timeSeparator == u':' ? cell.sliced(11).toString()
                                 : formatTimeOfDay(clock, timeSeparator);
}

ReadResult ReadPollList(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    return readFile({files::PollList, 9, Layout::PollList}, appPath, dates, table);
}

ReadResult ReadPollListErr(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    return readFile({files::SnmpErr, 4, Layout::Log}, appPath, dates, table);
}

ReadResult ReadPollFileSysErrors(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    return readFile({files::FileSysErr, 5, Layout::Log}, appPath, dates, table);
}

ReadResult ReadTrapLog_Snmp(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    return readFile({files::LogFilesSnmp, 6, Layout::Log}, appPath, dates, table);
}

ReadResult ReadTrapLog_FileSys(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    return readFile({files::LogFilesFileSys, 6, Layout::Log}, appPath, dates, table);
}

ReadResult ReadTrapLog_WinEvent(const QString &appPath, const DateTexts &dates, EntryTable &table)
{
    // Five cells fill columns 0 to 5, so column 6 stays empty.
    return readFile({files::LogFilesWinEvent, 5, Layout::Log}, appPath, dates, table);
}

} // namespace tavrel::console
