#pragma once
// The trace files in "Debug", written only with the debug setting on. Every write opens the
// file, appends and closes it again, so a reader always sees whole lines.

#include "service/core/context.h"

#include <QStringList>

namespace tavrel::srv {

// Appends `lines`, each ended by CR LF, to "Debug/<file>". Throws an Error when the file cannot
// be written.
void appendDebugLines(ServiceContext &ctx, const QString &file, const QStringList &lines);

// Appends `lines` to the trace file `path`. A failed append is an error event of `module`, but
// only the first of a run of failures of one file: the rest are counted, and the append that
// succeeds again writes one event with their number, so that a full disk does not flood the
// event log. False when the append failed.
bool appendTraceLines(ServiceContext &ctx, const QString &path, const QStringList &lines,
                      const QString &module);

// Deletes the trace files of the last run from "Debug" (whatever the debug setting is).
void ClearDebugDir(ServiceContext &ctx);

} // namespace tavrel::srv
