/*
 * Answers a map client from the objects and labels in `content`, with one log-on and one open
 * database at a time. A log-on handle leads to a database handle, that to the first object, and an
 * object's own id is the handle for the next one and for its values. The walk's filter is shared
 * state, set by firstObject and used again by nextObject. Object lookups find nothing until a
 * database is open, and logging off closes it too.
 */
#include "support/fakemapdb.h"

namespace tavrel::mapdb {

QString FakeMapDatabase::settingsFileName(const QString &name)
{
    calls << QStringLiteral("settingsFileName %1").arg(name);
    if (settingsFolder.isEmpty())
        return {};
    // Leading separators go so that the join below has exactly one: folder "/tmp/x" with name
    // "\a.ini" gives "/tmp/x/a.ini".
    QString file = name;
    while (file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/')))
        file.remove(0, 1);
    return settingsFolder + QLatin1Char('/') + file;
}

Handle FakeMapDatabase::logOn(const QString &host, const QString &clientName,
                              const QString &password)
{
    calls << QStringLiteral("logOn %1 %2").arg(host, clientName);
    passwordGiven = password;
    // A second log-on is refused until logOff has cleared the first.
    if (refuseLogOn || m_logOn != 0 || password != content.password)
        return 0;
    // This differs from the database handle 22, so passing one in place of the other gets 0.
    m_logOn = 11;
    return m_logOn;
}

Handle FakeMapDatabase::openDatabase(Handle logOnHandle, int mode)
{
    calls << QStringLiteral("open %1 %2").arg(logOnHandle).arg(mode);
    if (refuseOpen || logOnHandle == 0 || logOnHandle != m_logOn || m_database != 0)
        return 0;
    m_database = 22;
    return m_database;
}

void FakeMapDatabase::beginWalk(Handle database)
{
    calls << QStringLiteral("beginWalk %1").arg(database);
}

const MapObject *FakeMapDatabase::find(Handle object) const
{
    if (m_database == 0)
        return nullptr;
    for (const MapObject &o : content.objects) {
        if (o.id == object)
            return &o;
    }
    return nullptr;
}

Handle FakeMapDatabase::matchingFrom(qsizetype index) const
{
    for (; index < content.objects.size(); ++index) {
        const MapObject &o = content.objects.at(index);
        // An object without the attribute is skipped even when the filter value is 0, which
        // value() alone would report for it.
        if (m_filterAttribute == NoFilter
            || (o.intValues.contains(m_filterAttribute)
                && o.intValues.value(m_filterAttribute) == m_filterValue))
            return o.id;
    }
    return 0;
}

Handle FakeMapDatabase::firstObject(Handle database, quint32 filterAttribute, qint32 filterValue)
{
    calls << QStringLiteral("first %1 %2").arg(filterAttribute).arg(filterValue);
    if (database == 0 || database != m_database)
        return 0;
    m_filterAttribute = filterAttribute;
    m_filterValue = filterValue;
    return matchingFrom(0);
}

// Finds the object's position again on each call, so no cursor is kept. With ids 5, 9, 7, the call
// for 9 resumes at index 2. The filter value is still the one from firstObject; an unknown id or
// the end of the list gives 0.
Handle FakeMapDatabase::nextObject(Handle object, quint32 filterAttribute)
{
    calls << QStringLiteral("next %1 %2").arg(object).arg(filterAttribute);
    m_filterAttribute = filterAttribute;
    for (qsizetype i = 0; i < content.objects.size(); ++i) {
        if (content.objects.at(i).id == object)
            return matchingFrom(i + 1);
    }
    return 0;
}

qint32 FakeMapDatabase::intValue(Handle object, quint32 attribute)
{
    const MapObject *o = find(object);
    return o ? o->intValues.value(attribute) : 0;
}

QByteArray FakeMapDatabase::textValue(Handle object, quint32 attribute, int bufferSize)
{
    const MapObject *o = find(object);
    return o ? fitToBuffer(o->textValues.value(attribute).toUtf8(), bufferSize) : QByteArray();
}

void FakeMapDatabase::enumLabels(Handle object, quint32 attribute, const LabelCallback &callback)
{
    if (!find(object) || !callback)
        return;
    for (const MapLabel &l : content.labels) {
        // A callback result of 0 ends the listing early; labels depend on the attribute alone, the
        // object need only exist.
        if (l.attribute == attribute && callback(l.value, l.text.toUtf8()) == 0)
            return;
    }
}

void FakeMapDatabase::endWalk(Handle database)
{
    calls << QStringLiteral("endWalk %1").arg(database);
}

void FakeMapDatabase::logOff(Handle logOnHandle)
{
    calls << QStringLiteral("logOff %1").arg(logOnHandle);
    // A stale or zero handle changes nothing.
    if (logOnHandle != 0 && logOnHandle == m_logOn) {
        m_logOn = 0;
        m_database = 0;
    }
}

} // namespace tavrel::mapdb
