#pragma once
// Text files read whole and replaced whole: the new content is written under a temporary name
// in the same folder (".NAME.XXXXXX") and renamed into place, so that a reader never sees half a
// file and a failed write leaves the old file as it was. Every write, the flush and the close are
// checked before the rename: a full disk never replaces a file with less.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace tavrel {

// Owner read and write, group read: for files that hold communities.
inline constexpr QFileDevice::Permissions PrivateFilePermissions = QFileDevice::ReadOwner
                                                                   | QFileDevice::WriteOwner
                                                                   | QFileDevice::ReadGroup;

// The bytes of a file. Throws tavrel::Error 53 (missing), 75 (cannot be opened) or 57.
QByteArray readWholeFile(const QString &path);

// The lines of a UTF-8 text file, without their ends: CR LF, LF and a lone CR each end a line
// (editors save all three); a last line without an end counts. Throws tavrel::Error when the
// file cannot be read.
QStringList readTextLines(const QString &path);

// Each line followed by CR LF, as UTF-8.
QByteArray crlfLines(const QStringList &lines);

// Replaces `path` with `data` as a whole. Throws tavrel::Error on failure: 61 "Disk full: PATH"
// when the disk is full, 57 for another failed write, 75 when the file cannot be made or
// renamed. The old file is then left as it was, and no temporary file stays.
void replaceFile(const QString &path, const QByteArray &data,
                 QFileDevice::Permissions permissions = PrivateFilePermissions);

// Appends `data` to `path` (made when missing). Throws tavrel::Error as replaceFile does, 76
// "Path not found" for a missing folder; what was written of `data` is then taken back.
void appendToFile(const QString &path, const QByteArray &data);

// Removes what a kill left in `folder` of a replaced file or a database copy: the temporary
// files ".NAME.XXXXXX" of names ending in ".txt", ".tmp" or ".mdb", and their journals.
void removeLeftOverTemporaries(const QString &folder);

} // namespace tavrel
