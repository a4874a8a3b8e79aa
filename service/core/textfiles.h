#pragma once
// The service's own text files (node files, "PollList.txt"): read whole into lines, and written
// whole under a temporary name in the same folder and renamed into place, so that a reader
// never sees half a file. They hold communities, so they are made with mode 0640.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavrel::srv {

// The lines of a UTF-8 text file, without their CR LF or LF ends; a last line without an end
// counts. Throws tavrel::Error when the file cannot be read.
QStringList readTextLines(const QString &path);

// Each line followed by CR LF, as UTF-8.
QByteArray crlfLines(const QStringList &lines);

// Replaces `path` with `data` as a whole (mode 0640). Throws tavrel::Error on failure; the old
// file is then left as it was.
void replaceFile(const QString &path, const QByteArray &data);

// Copies `from` over `to` as a whole (mode 0640). Throws tavrel::Error on failure.
void copyFileReplacing(const QString &from, const QString &to);

// A cell of a TAB-separated file: CR, LF, TAB and NUL become a blank.
QString tabCell(QString text);

} // namespace tavrel::srv
