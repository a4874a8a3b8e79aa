#pragma once
// Copies of a database file, made through SQLite and never as bytes of a live file.

#include <QString>

namespace tavrel::db {

// Writes a consistent snapshot of the SQLite database `source` (VACUUM INTO a temporary file in
// the folder of `target`, mode 0640), flushes it to the disk and renames it over `target`.
// Throws an Error; `target` is then left as it was.
void copyDatabaseSnapshot(const QString &source, const QString &target);

} // namespace tavrel::db
