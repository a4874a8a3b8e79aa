#pragma once
// The service's own text files. Node files are read row by row (nodelist.h); they and
// "PollList.txt" are written whole under a temporary name in the same folder and renamed into
// place, so that a reader never sees half a file; they hold communities, so they are made with
// mode 0640. The TAB-separated logs are appended to line by line, their cells cleaned.

#include "common/textfile.h" // readTextLines, crlfLines, replaceFile (mode 0640), appendToFile

#include <QString>
#include <QStringList>

namespace tavrel::srv {

// Appends `lines`, each ended by CR LF, to a text file (the logs). Every call opens the file,
// appends and closes it again, so a reader always sees whole lines. Throws tavrel::Error when
// the file cannot be written; a line written in part is taken back.
void appendLines(const QString &path, const QStringList &lines);

// Copies `from` over `to` as a whole (mode 0640). Throws tavrel::Error on failure.
void copyFileReplacing(const QString &from, const QString &to);

// Deletes `path` when it exists. Throws tavrel::Error when it stays.
void removeIfExists(const QString &path);

// A cell of a TAB-separated file: CR, LF, TAB and NUL become a blank.
QString tabCell(QString text);

} // namespace tavrel::srv
