#pragma once
// The on-demand checks behind the editors' "File Info" and "Folder Info" buttons: each looks at
// the path of the test on screen at once, on this machine, times the look-up and shows the
// facts in a modal "Information" window, the fact the test watches in bold. Nothing is judged
// against the test's expected outcome and nothing is written.
//
//   ShowFileOrFolderInfo   file modified, accessed, size, exist; folder modified
//   ShowFileContentInfo    file content: the first line that matches the search pattern, read
//                          off the window's thread behind a modal progress window with Cancel
//   ShowFolderCounterInfo  folder size and files: the matching files counted below the folder,
//                          off the window's thread behind a modal progress window with Cancel
//
// Times come from the console clock's monotonic tick. A failure ends the check with a box
// giving its description and the time spent; a malformed pattern is reported once, before any
// file is read.

#include <QDateTime>
#include <QIcon>
#include <QString>

class QWidget;

namespace tavrel::console {

struct ConsoleContext;

// "1,234 msec" for the milliseconds between two ticks (the tick wraps), "0 ms" for none.
QString elapsedText(quint32 startTick, quint32 endTick);
// "12,345 bytes": digits grouped by thousands.
QString sizeText(qint64 bytes);

// The size of the file at `path`, or the negated number of the error that kept it from being
// read (-53: file not found; a folder is no file either).
qint64 FileSizeOrError(const QString &path);

// What the checks show of a path. Throws tavrel::Error (common/fileerror.h) when the path cannot
// be reached.
struct PathFacts {
    QIcon icon;
    QString displayName;
    QString typeName;
    QString location; // the folder that holds it
    qint64 size = 0;
    QDateTime created; // invalid where the file system keeps no creation time
    QDateTime lastWrite;
    QDateTime lastAccess;
};
PathFacts readPathFacts(const QString &path);

// `objectKind` "FileName" (the file window) or "FolderName" (the folder window); anything else
// shows nothing. `testWord` "Modified", "Accessed" or "Size" makes that row bold.
void ShowFileOrFolderInfo(ConsoleContext &context, const QString &objectKind,
                          const QString &testWord, const QString &path, QWidget *parent = nullptr);
// Reads the file from its first line; whole lines are matched against `searchString`, with
// letters in their case when `caseSensitive`. Cancel ends the reading: "Action Canceled by
// User", then the result of the lines read, marked "(partial)".
void ShowFileContentInfo(ConsoleContext &context, const QString &path, const QString &searchString,
                         bool caseSensitive, QWidget *parent = nullptr);
// `countKind` "FolderSize" (the size row bold) or "NumFiles" (the files row bold).
void ShowFolderCounterInfo(ConsoleContext &context, const QString &countKind, const QString &path,
                           bool subFolders, const QString &fileFilter, QWidget *parent = nullptr);

} // namespace tavrel::console
