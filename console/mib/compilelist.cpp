/*
 * Keeps the compile list by rewriting it whole: each edit reads the lines, builds a new list in
 * memory and passes it to write(). Entries are found by name and not by index, so an edit works on
 * the file as it is now, even if the window shows an older state. The returned Edit tells the
 * caller whether to reload and what to select.
 */
#include "console/mib/compilelist.h"

#include "common/textfile.h"

#include <QFileInfo>

namespace tavrel::console {

namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Files of the folder that the compile run reads or writes itself.
const char *const ReservedNames[] = {"names.txt",   "names.tmp",   "workcopy.tmp",
                                     "compile.err", "oidtree.tmp", "standard.txt"};

} // namespace

CompileList::CompileList(QString mibFolder) : m_folder(std::move(mibFolder)) {}

QString CompileList::path() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(FileName);
}

bool CompileList::exists() const
{
    return QFileInfo::exists(path());
}

QStringList CompileList::read() const
{
    return exists() ? readTextLines(path()) : QStringList();
}

bool CompileList::isMibFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Compared without regard to case, so "NAMES.TXT" is refused as well.
    for (const char *r : ReservedNames) {
        if (same(name, QLatin1String(r)))
            return false;
    }
    return true;
}

bool CompileList::isStandard(const QString &name)
{
    return same(name, QLatin1String(StandardEntry));
}

void CompileList::write(const QStringList &lines) const
{
    replaceFile(path(), crlfLines(lines),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                    | QFileDevice::ReadOther);
}

CompileList::Edit CompileList::add(const QString &file, const QString &selectedEntry)
{
    if (!isMibFileName(file))
        return {Result::NotAFileName, {}};
    if (!exists()) {
        write({file});
        return {Result::Changed, file};
    }
    // The duplicate check comes before any change, so a listed file keeps its position whatever
    // entry is selected.
    const QStringList lines = read();
    for (const QString &l : lines) {
        if (same(l, file))
            return {Result::Unchanged, {}};
    }
    QStringList out;
    bool added = false;
    for (const QString &l : lines) {
        out << l;
        // An empty selection means none here, although an empty line is a valid entry; without
        // this test the file would be put after each empty line.
        if (!selectedEntry.isEmpty() && same(l, selectedEntry)) {
            out << file;
            added = true;
        }
    }
    // With no entry selected, or one that is no longer in the file: at the end.
    if (!added)
        out << file;
    write(out);
    return {Result::Changed, file};
}

// An entry that is not listed, or a missing file, still gives Changed, so the caller reloads and
// sees the real state.
CompileList::Edit CompileList::remove(const QString &selectedEntry)
{
    if (isStandard(selectedEntry))
        return {Result::StandardNotRemovable, {}};
    if (exists()) {
        QStringList out;
        for (const QString &l : read()) {
            if (!same(l, selectedEntry))
                out << l;
        }
        write(out);
    }
    return {Result::Changed, {}};
}

CompileList::Edit CompileList::up(const QString &selectedEntry)
{
    if (exists()) {
        const QStringList lines = read();
        QStringList out;
        for (qsizetype i = 0; i < lines.size();) {
            // Looks one line ahead for the entry. With A, B, C and C selected, A is copied, then C
            // and B are written and both are skipped, giving A, C, B. An entry on the first line
            // has none before it and stays there.
            if (i + 1 < lines.size() && same(lines.at(i + 1), selectedEntry)) {
                out << lines.at(i + 1) << lines.at(i);
                i += 2;
            } else {
                out << lines.at(i);
                ++i;
            }
        }
        write(out);
    }
    return {Result::Changed, selectedEntry};
}

CompileList::Edit CompileList::down(const QString &selectedEntry)
{
    if (isStandard(selectedEntry))
        return {Result::StandardFirst, {}};
    if (exists()) {
        const QStringList lines = read();
        QStringList out;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The bounds test keeps an entry on the last line in place. With A, B, C and A
            // selected, B and A are written, and the extra step over B keeps it from being written
            // twice.
            if (same(lines.at(i), selectedEntry) && i + 1 < lines.size()) {
                out << lines.at(i + 1) << lines.at(i);
                ++i;
            } else {
                out << lines.at(i);
            }
        }
        write(out);
    }
    return {Result::Changed, selectedEntry};
}

CompileList::Buttons CompileList::buttons(int fileCount, bool fileSelected, int entryCount,
                                          int entryIndex)
{
    Buttons b;
    b.add = fileCount > 0 && fileSelected;
    // Of three entries, index 0 allows only down, 1 both and 2 only up; a single entry allows
    // neither. The standard entry gets no special state here, as remove() and down() refuse it
    // themselves.
    if (entryCount > 0 && entryIndex >= 0) {
        b.remove = true;
        b.up = entryIndex != 0;
        b.down = entryIndex != entryCount - 1;
    }
    b.compile = entryCount > 0;
    return b;
}

} // namespace tavrel::console
