#pragma once
// A fresh "Tavrel.mdb" as it is shipped: the 3.10 schema and the shipped rows.

#include "common/db/connection.h"

#include <QString>

#include <functional>

namespace tavrel::db {

enum class Overwrite { No, Yes };

// Builds a database file at `path`: `fill` runs on a new empty file beside `path` (with the
// given permission bits and journal), which is then renamed into place, so `path` never holds a
// half-made database. An existing file throws Error 58 unless `overwrite` is Yes; what is not a
// regular file is never replaced.
void buildDatabaseFile(const QString &path, Overwrite overwrite, unsigned permissions,
                       Connection::Journal journal, const std::function<void(Connection &)> &fill);

// Creates the database at `path`: mode 0640 (it holds communities), WAL journal, every table,
// the shipped rows, and a write community of its own for the agent. The file is built beside
// `path` and renamed into place, so `path` never holds a half-made database. An existing file
// throws Error 58 unless `overwrite` is Yes.
void createDatabase(const QString &path, Overwrite overwrite = Overwrite::No);

// Every table of the schema, without rows, on an open connection.
void createSchema(Connection &db);
// The shipped rows of every table that comes filled.
void insertShippedRows(Connection &db, const QString &setCommunity);

// A random community of 20 letters and digits.
QString randomCommunity();

} // namespace tavrel::db
