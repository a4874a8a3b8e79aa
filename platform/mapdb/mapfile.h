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

#include <QList>
#include <QMap>
#include <QString>

namespace tavrel::mapdb {

inline constexpr char MapFileName[] = "SnmpcMap.db";
inline constexpr char MapFileVersion[] = "1";
inline constexpr int PasswordIterations = 10000;

struct MapObject {
    Handle id = 0; // 1 .. 2147483647
    QMap<quint32, qint32> intValues;
    QMap<quint32, QString> textValues;
};

struct MapLabel {
    quint32 attribute = 0;
    qint32 value = 0;
    QString text;
};

struct MapContent {
    QString password;
    QList<MapObject> objects;
    QList<MapLabel> labels;
};

// Writes `content` into a new map file at `path` (an old file there is replaced; mode 0640).
// Gives false with a reason in `error` on failure.
bool writeMapFile(const QString &path, const MapContent &content, QString *error = nullptr);

// Writes SNMPc's settings file "snmpc.ini" into `snmpcDir` with the password of the polling
// agent (section "Polling Agent", key "Password"); mode 0600, since it holds the password.
bool writeSnmpcIni(const QString &snmpcDir, const QString &password);

// Writes "win.ini" into `windowsDir` naming `snmpcDir` as SNMPc's folder.
bool writeWinIni(const QString &windowsDir, const QString &snmpcDir);

// The stored hash of `password` with `salt` (see the schema above).
QByteArray passwordHash(const QString &password, const QByteArray &salt);

} // namespace tavrel::mapdb
