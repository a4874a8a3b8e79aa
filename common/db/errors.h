#pragma once
// Error numbers of the database layer. Every failure throws tavrel::Error with one of these
// numbers, the classic data-access numbers that the programs' error reports have always shown:
//
//   5            invalid argument: a value list naming a column twice, no new-row defaults
//   6            overflow: a stored number outside the range it is read as (Long, Integer)
//   13           type mismatch: a text that is no number read or stored as a number or Yes/No
//   58           "File already exists": a new database would replace an existing file
//   94           "Invalid use of Null": NULL read as text, number or Yes/No
//   3021         no current record: a one-row table without a row, a rowid that is not there
//   3027         the connection or the file is read-only and a write was asked for
//   3078         table not found: a name outside the schema, or a table missing in the file
//   3163         a text longer than its column's width was to be stored
//   3218         the database stayed locked by another program beyond the busy time-out
//   3265         item not found: a column missing in the schema, in the file or in a record
//   3349         a number outside the range of its Long or Integer column was to be stored
//   -2147467259  the file cannot be opened or created, is no database, or any other failure
//                of the database engine (the text carries the engine's own message)

namespace tavrel::db::err {

inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileExists = 58;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int ReadOnly = 3027;
inline constexpr int TableNotFound = 3078;
inline constexpr int FieldTooSmall = 3163;
inline constexpr int Locked = 3218;
inline constexpr int ItemNotFound = 3265;
inline constexpr int NumericOverflow = 3349;
inline constexpr int Failed = -2147467259;

} // namespace tavrel::db::err
