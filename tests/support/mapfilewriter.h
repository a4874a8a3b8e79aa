#pragma once
// Writers of the network manager's files for tests: the map file (schema: mapfile.h),
// "snmpc.ini" and "win.ini".

#include "platform/mapdb/mapfile.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tavrel::mapdb {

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

} // namespace tavrel::mapdb
