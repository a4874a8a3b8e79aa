#pragma once
// The service's own text files (node files, "PollList.txt"): read whole into lines, and written
// whole under a temporary name in the same folder and renamed into place, so that a reader
// never sees half a file. They hold communities, so they are made with mode 0640.

#include "common/textfile.h" // readTextLines, crlfLines, replaceFile (mode 0640)

#include <QString>

namespace tavrel::srv {

// Copies `from` over `to` as a whole (mode 0640). Throws tavrel::Error on failure.
void copyFileReplacing(const QString &from, const QString &to);

// A cell of a TAB-separated file: CR, LF, TAB and NUL become a blank.
QString tabCell(QString text);

} // namespace tavrel::srv
