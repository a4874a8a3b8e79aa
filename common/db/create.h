#pragma once
// A fresh "Tavrel.mdb" as it is shipped: the 3.10 schema and the shipped rows.

#include <QString>

namespace tavrel::db {

class Connection;

enum class Overwrite { No, Yes };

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
