#pragma once
// File-access failures as the programs number and describe them:
// 53 "File not found", 76 "Path not found", 70 "Permission denied", 52 "Bad file name or number",
// 57 "Device I/O error", 67 "Too many files", 61 "Disk full", 75 "Path/File access error".

#include "common/error.h"

namespace tavrel {

inline constexpr int kFileNotFoundError = 53;

// The error for a failed system call's errno.
Error fileError(int err);

} // namespace tavrel
