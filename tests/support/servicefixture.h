#pragma once
// An in-process service for tests: a temporary program folder with a fresh database and the
// "Backup" and "Debug" folders, a manual clock, an event log in a file, the three endpoints and
// the context the service's procedures work on. Header-only, so only tests that use it link the
// service library.

#include "service/core/context.h"
#include "service/core/srvstate.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "platform/clock/clock.h"
#include "platform/eventlog/eventlog.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"
#include "support/eventtexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavrel::test {

struct ServiceFixture {
    QTemporaryDir home;
    ManualClock clock;
    EventLog eventLog{QStringLiteral("Tavrel"), home.filePath(QStringLiteral("events.log"))};
    snmp::Manager manager;
    snmp::Agent agent;
    snmp::Manager trapReceiver;
    srv::SrvState state;
    srv::ServiceContext ctx{state, clock, eventLog, manager, agent, trapReceiver};

    ServiceFixture()
    {
        QDir(home.path()).mkpath(QStringLiteral("Backup"));
        QDir(home.path()).mkpath(QStringLiteral("Debug"));
        state.AppPath = home.path();
        db::createDatabase(ctx.databasePath());
        state.DbConnect = ctx.databasePath();
        state.GenSettings.DateFormat = QStringLiteral("YYYY-MM-DD");
        state.GenSettings.Version = QStringLiteral("3.10");
        state.StartTime = clock.now();
        state.StatusText = QLatin1String(srv::RunningText);
        // Waits step the manual clock; pending events still run between slices.
        ctx.setEventPump([] { QCoreApplication::processEvents(); });
    }

    db::Connection db() { return db::Connection(ctx.databasePath()); }

    QList<EventLogEntry> events() const { return readEventLogFile(eventLog.filePath()); }

    // The texts of the entries with `id`, in order.
    QStringList eventTexts(int id) const { return entryTexts(events(), id); }

    QString readAppFile(const QString &name) const
    {
        QFile f(home.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace tavrel::test
