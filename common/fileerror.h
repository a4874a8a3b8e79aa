#pragma once
// File-access failures as the programs number and describe them:
// 53 "File not found", 76 "Path not found", 70 "Permission denied", 52 "Bad file name or number",
// 57 "Device I/O error", 67 "Too many files", 61 "Disk full", 75 "Path/File access error".

#include "common/error.h"

namespace tavrel {

inline constexpr int kFileNotFoundError = 53;
inline constexpr int kPathFileAccessError = 75;

// The error for a failed system call's errno.
Error fileError(int err);
// The same, naming the file: "Disk full: PATH".
Error fileError(int err, const QString &path);
// The error of a path that was looked up or opened: as fileError(err), but a path that is no
// path at all says what it is, "Path/File access error: PATH (a symbolic-link loop)", and so
// does a path opened as a folder that is something else, "Path/File access error: PATH (a named
// pipe, not a folder)".
Error pathError(int err, const QString &path);

// 75 "Path/File access error", alone, with the path (": PATH") or with the path and the reason
// (": PATH (REASON)").
Error pathFileAccessError();
Error pathFileAccessError(const QString &path);
Error pathFileAccessError(const QString &path, const QString &reason);
// 75 "Path/File access error: cannot delete PATH".
Error cannotDeleteError(const QString &path);

} // namespace tavrel
