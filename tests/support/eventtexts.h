#pragma once
// The texts of the event-log entries a test looks for. Header-only.

#include "platform/eventlog/eventlog.h"

#include <QList>
#include <QStringList>

namespace tavrel::test {

// The texts of the entries with `id`, in order.
inline QStringList entryTexts(const QList<EventLogEntry> &entries, int id)
{
    QStringList out;
    for (const EventLogEntry &e : entries) {
        if (e.id == id)
            out << e.text;
    }
    return out;
}

} // namespace tavrel::test
