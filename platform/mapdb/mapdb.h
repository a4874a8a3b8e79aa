#pragma once
// The network manager's map-database interface, as the node export uses it: log on to the map
// server of this computer, open the map, walk its objects and read their attributes.
//
// Every call that gives a handle gives 0 on failure; an object handle of 0 ends a walk. Handles
// are values the caller only passes back. Two implementations: FileMapDatabase (an SQLite map
// file, see mapfile.h) and, for tests, FakeMapDatabase (in memory, in tests/support).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace tavrel::mapdb {

using Handle = quint32;

// Filter attribute meaning "every object" in firstObject/nextObject.
inline constexpr quint32 NoFilter = 0;

// Texts pass through a buffer of this many bytes, the end mark included.
inline constexpr int TextBufferSize = 1024;

// Called once per value label of an enumerated attribute; returning 0 stops the enumeration.
using LabelCallback = std::function<int(qint32 labelValue, const QByteArray &labelText)>;

class MapDatabase {
public:
    virtual ~MapDatabase() = default;

    // Full name of one of the map server's own files ("snmpc.ini"; a leading "\" or "/" is
    // ignored), its folder included; empty when the server's folder is unknown.
    virtual QString settingsFileName(const QString &name) = 0;

    // Logs on to the map server at `host` under `clientName`. Gives a log-on handle, 0 when
    // refused.
    virtual Handle logOn(const QString &host, const QString &clientName,
                         const QString &password) = 0;
    // Opens the map database (mode 1: read). Gives a database handle, 0 on failure.
    virtual Handle openDatabase(Handle logOnHandle, int mode) = 0;
    virtual void beginWalk(Handle database) = 0;
    // First object whose integer `filterAttribute` equals `filterValue` (NoFilter: any object),
    // in the walk's order; 0 when there is none.
    virtual Handle firstObject(Handle database, quint32 filterAttribute, qint32 filterValue) = 0;
    // The object after `object` under the filter of the walk; 0 after the last.
    virtual Handle nextObject(Handle object, quint32 filterAttribute) = 0;
    // The attribute's 32-bit value; 0 when the object has none.
    virtual qint32 intValue(Handle object, quint32 attribute) = 0;
    // The attribute's text up to its first NUL, cut to at most bufferSize - 1 bytes (never
    // inside a UTF-8 character); empty when the object has none.
    virtual QByteArray textValue(Handle object, quint32 attribute, int bufferSize) = 0;
    // Calls `callback` with each value label of the enumerated attribute until it returns 0.
    virtual void enumLabels(Handle object, quint32 attribute, const LabelCallback &callback) = 0;
    virtual void endWalk(Handle database) = 0;
    virtual void logOff(Handle logOnHandle) = 0;
};

// `text` cut to its first NUL and to at most bufferSize - 1 bytes, never inside a UTF-8 character.
QByteArray fitToBuffer(const QByteArray &text, int bufferSize);

} // namespace tavrel::mapdb
