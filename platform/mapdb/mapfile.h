#pragma once
// The map file: the stand-in for the network manager's map database, an SQLite file named
// MapFileName in SNMPc's folder (see snmpcfolder.h). Any tool may create one with this schema:
//
//   CREATE TABLE MapInfo (Key TEXT PRIMARY KEY, Value TEXT NOT NULL);
//       -- "Version"      "1"
//       -- "PasswordSalt" hex of 16 random bytes
//       -- "PasswordHash" hex of PBKDF2-HMAC-SHA256(password as UTF-8, salt bytes,
//       --                PasswordIterations rounds, 32 bytes)
//   CREATE TABLE MapObject (
//       ObjectId    INTEGER PRIMARY KEY CHECK (ObjectId BETWEEN 1 AND 2147483647));
//   CREATE TABLE MapAttribute (
//       ObjectId    INTEGER NOT NULL REFERENCES MapObject (ObjectId) ON DELETE CASCADE,
//       AttributeId INTEGER NOT NULL,
//       IntValue    INTEGER,          -- 32-bit signed; NULL reads as 0
//       TextValue   TEXT,             -- UTF-8; NULL reads as ""
//       PRIMARY KEY (ObjectId, AttributeId));
//   CREATE TABLE MapLabel (            -- value labels of enumerated attributes
//       AttributeId INTEGER NOT NULL,
//       Value       INTEGER NOT NULL,
//       Label       TEXT NOT NULL,
//       PRIMARY KEY (AttributeId, Value));
//
// A walk visits the objects in ascending ObjectId; labels are offered in the order they were
// stored. Object references are ObjectIds held in IntValue. The map server's password is kept
// only as the salted hash above; a map made with an empty password accepts the empty password.

#include "platform/mapdb/mapdb.h"

#include <QByteArray>
#include <QString>

namespace tavrel::mapdb {

inline constexpr char MapFileName[] = "SnmpcMap.db";
inline constexpr char MapFileVersion[] = "1";
inline constexpr int PasswordIterations = 10000;

// A connection name of its own for each open of a map file.
QString nextMapConnectionName();

// The stored hash of `password` with `salt` (see the schema above).
QByteArray passwordHash(const QString &password, const QByteArray &salt);

} // namespace tavrel::mapdb
