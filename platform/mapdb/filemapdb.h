#pragma once
// The map database read from the map file in SNMPc's folder (schema: mapfile.h).
//
// Log-on opens the file read-only and checks the password against its stored hash; only the
// local server ("127.0.0.1" or "localhost") is served, and one log-on at a time. Opening checks
// the schema version and tables. A walk runs inside one read transaction, so it sees one state
// of the map even while the map is being changed.

#include "platform/mapdb/mapdb.h"

#include <memory>

namespace tavrel::mapdb {

class FileMapDatabase final : public MapDatabase {
public:
    // `snmpcDir` empty: SNMPc's folder is looked up in "win.ini" (snmpcfolder.h).
    explicit FileMapDatabase(const QString &snmpcDir = {});
    ~FileMapDatabase() override;
    FileMapDatabase(const FileMapDatabase &) = delete;
    FileMapDatabase &operator=(const FileMapDatabase &) = delete;

    QString snmpcDir() const;
    // The map file's full name; empty when SNMPc's folder is unknown.
    QString mapFilePath() const;

    QString settingsFileName(const QString &name) override;
    Handle logOn(const QString &host, const QString &clientName, const QString &password) override;
    Handle openDatabase(Handle logOnHandle, int mode) override;
    void beginWalk(Handle database) override;
    Handle firstObject(Handle database, quint32 filterAttribute, qint32 filterValue) override;
    Handle nextObject(Handle object, quint32 filterAttribute) override;
    qint32 intValue(Handle object, quint32 attribute) override;
    QByteArray textValue(Handle object, quint32 attribute, int bufferSize) override;
    void enumLabels(Handle object, quint32 attribute, const LabelCallback &callback) override;
    void endWalk(Handle database) override;
    void logOff(Handle logOnHandle) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavrel::mapdb
