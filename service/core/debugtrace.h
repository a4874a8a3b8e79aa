#pragma once
// The trace files in "Debug", written only with the debug setting on. Every write opens the
// file, appends and closes it again, so a reader always sees whole lines.

#include "service/core/context.h"

#include <QStringList>

namespace tavrel::srv {

// Appends `lines`, each ended by CR LF, to "Debug/<file>". Throws an Error when the file cannot
// be written.
void appendDebugLines(ServiceContext &ctx, const QString &file, const QStringList &lines);

// Deletes the trace files of the last run from "Debug" (whatever the debug setting is).
void ClearDebugDir(ServiceContext &ctx);

} // namespace tavrel::srv
