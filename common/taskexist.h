#pragma once
// Process check: is a process running from an executable of a given name?
//
// The executable path of each process is /proc/<pid>/exe, or the first word of
// /proc/<pid>/cmdline when that link cannot be read. A name matches, without regard to case,
// when the path ends with it: "Kelvo" finds "/opt/snmpc/Kelvo" and "/x/myKelvo", but a folder
// of that name does not count, nor does "Tavrel" find "TavrelSrv". (Programs here have no
// ".exe" to end their names, so "contains" alone would find every longer name too.)
// Processes that end meanwhile, or whose entries cannot be read, are skipped.

#include "common/error.h"
#include "platform/clock/clock.h"

#include <QString>

namespace tavrel {

// True when a running process's executable path matches `name1` or `name2`.
// With a `traceFile` (the service's "Debug/Task.txt" when its debug setting is on) the file is
// deleted first and then lists every process examined, up to and including the first match, as
// "HH:MM:SS" (from `clock`), a TAB and the path, CR LF after each line.
// Throws tavrel::Error when /proc cannot be read or the trace file cannot be written; the
// service reports that under the module name "modProcEnum_TaskExist" and takes False.
bool TaskExist(const QString &name1, const QString &name2, const QString &traceFile = {},
               const Clock *clock = nullptr);

// The upgrade program's check: one name, no list, no error (False when /proc cannot be read).
bool TaskExist(const QString &name);

// Whether `path` matches `name` by the rule above ("(deleted)" after a replaced executable is
// ignored).
bool taskPathMatches(const QString &path, const QString &name);

} // namespace tavrel
