#pragma once
// A map database in memory for tests: it serves a MapContent, can refuse the log-on or the
// open, and records every call (without the password, which it keeps apart).

#include "platform/mapdb/mapdb.h"
#include "support/mapfilewriter.h"

#include <QStringList>

namespace tavrel::mapdb {

class FakeMapDatabase final : public MapDatabase {
public:
    MapContent content;       // objects are walked in list order
    QString settingsFolder;   // folder of settingsFileName(); empty: unknown
    bool refuseLogOn = false; // otherwise a log-on needs content.password
    bool refuseOpen = false;

    QStringList calls;     // e.g. "logOn 127.0.0.1 Remote Poller", "first 7348225 1"
    QString passwordGiven; // the password of the last log-on
    bool loggedOn() const { return m_logOn != 0; }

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
    const MapObject *find(Handle object) const;
    Handle matchingFrom(qsizetype index) const;

    Handle m_logOn = 0;
    Handle m_database = 0;
    quint32 m_filterAttribute = NoFilter;
    qint32 m_filterValue = 0;
};

} // namespace tavrel::mapdb
