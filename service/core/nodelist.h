#pragma once
// The node list: the node file "Kelvo.tmp" that a poll-list build reads, made either by the
// export tool Kelvo from SNMPc's map (map sync on) or from the hand-made "Kelvo.txt" (map sync
// off); and SNMPc's folder from "win.ini".

#include "service/core/context.h"

#include <QStringList>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace tavrel::srv {

inline constexpr char NodeExportFile[] = "Kelvo.tmp";
inline constexpr char NodeSourceFile[] = "Kelvo.txt";
// The export tool's program name, in SNMPc's folder and as a process.
inline constexpr char ExportToolName[] = "Kelvo";
inline constexpr char KelvoTmpHeader[] =
    "#Name;Address;Status;Icon;ID;Get Community;Set Community;Group;Has USER1;Has USER2";

// The longest row a node file may hold, in bytes. The export tool writes ten cells of at most
// 1023 bytes each; a longer row is a bad row, and no more of it is ever held than this.
inline constexpr qsizetype NodeRowMaxBytes = 16 * 1024;

// Calls `line` with each line of the node file `path` (UTF-8; CR LF, LF or a lone CR ends a
// line), and whether it was longer than NodeRowMaxBytes: such a line comes as its first
// NodeRowMaxBytes bytes. The file is read in blocks, so memory stays flat whatever it holds.
// Throws tavrel::Error when the file cannot be read.
void forEachNodeFileLine(const QString &path,
                         const std::function<void(const QString &line, bool tooLong)> &line);

// The export tool's command line: the output file, then the separator and field keywords.
QStringList exportToolArguments();

// What a test may replace in the node-list import; the service uses the defaults.
struct NodeImportOptions {
    // The export tool to start; empty: "Kelvo" in SnmpcDir.
    QString exportProgram;
    // Seconds the export tool may run; it is killed after one more.
    int exportLimitSeconds = 180;
    // The process check; empty: TaskExist(ctx, ...) over the running processes.
    std::function<bool(const QString &, const QString &)> taskExist;
};

// Whether a running process's executable path matches `name1` or `name2`; with the debug setting
// on, the processes examined are listed in "Debug/Task.txt". A failure is an error report
// (module "modProcEnum_TaskExist") and gives false.
bool TaskExist(ServiceContext &ctx, const QString &name1, const QString &name2);

// The folder "win.ini" is read from: $WINDIR, else /etc.
QString GetTheWindowsDirectory();

// Sets SnmpcDir from the "[SNMPc Network Manager]" section of "win.ini" when it names a folder
// (else SnmpcDir keeps its value), without a trailing separator. Errors are error events.
void GetSnmpcPath(ServiceContext &ctx);

// Writes "Kelvo.tmp" from "Kelvo.txt": the header line, then one ten-cell row for every good
// seven-cell row (name;address;6;icon;30;read community;trap community;000=Unknown;time-out;
// retries). A bad row is left out and counted in ErrorCount; the first 20 of them each have an
// error event "Problem reading this row: ...", the rest one event together. Without "Kelvo.txt"
// the file holds the header alone. Errors are error events. True when "Kelvo.tmp" was written
// whole; else there is none.
bool CreateKelvoTmp(ServiceContext &ctx);

// How the wait of KillProcess meets the stop.
enum class KillWait {
    // A tick's wait: a stop that begins ends it with StopRequested (the process is then killed
    // and left to a later reap).
    Tick,
    // Waits on through a stop and never throws StopRequested: for a destructor.
    ThroughStop,
};

// Kills the export tool's process `pid` (a child of this process) and waits up to 5 s for its
// end, letting events run, and reaps it; one that has not ended by then is reaped by a later
// kill or export. First reaps what earlier kills left. False when it had already ended or cannot
// be killed.
bool KillProcess(ServiceContext &ctx, pid_t pid, KillWait wait = KillWait::Tick);

// Why SNMPc's folder `dir` is not fit to hold the export tool and run it with the service's
// rights; empty when it is fit: an absolute path without "..", to a folder that is itself no
// symbolic link, owned by root or by `euid`, and writable by neither its group nor others.
// `st` is what lstat() gave for the path (null when it failed with `err`).
QString exportFolderFault(const QString &dir, const struct stat *st, int err, uid_t euid);
// The same for `dir` as it is now, for this process's effective user.
QString exportFolderFault(const QString &dir);
// The error for an unfit folder: 75 "Path/File access error: DIR (FAULT; not a safe folder for
// Kelvo)".
Error unsafeExportFolderError(const QString &dir, const QString &fault);

// Runs the export tool in the program folder, waits for its end (once a second, killing it
// after the limit) and looks for "Kelvo.tmp" for 3.5 s more, in the program folder and in
// SnmpcDir (a copy found there is copied into the program folder). True when the node file is
// in the program folder. Errors are error events and give false. A blank SnmpcDir is no folder
// (the tool cannot start); a folder unfit for the tool (exportFolderFault) is an error report,
// written once while it stays the status text, and gives false without running anything.
bool ExportKelvo(ServiceContext &ctx, const NodeImportOptions &options = {});

// Map sync: sets NodeFileReady to the result of ExportKelvo when SNMPc runs and Kelvo does not,
// else to false, with one counted event and status text per change of condition.
void SnmpcSync(ServiceContext &ctx, const NodeImportOptions &options = {});

} // namespace tavrel::srv
