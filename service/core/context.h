#pragma once
// What every procedure of the service works with: the shared state, the clock, the event log,
// the three SNMP endpoints, the folders, and the two error conventions.
//
// Error report: event 106 "[n] description (Module: name)", ErrorCount + 1 and StatusText set to
// the date and the first 240 characters of the description. Error event: the event alone.

#include "service/core/srvstate.h"

#include "common/error.h"
#include "common/sleepwithevents.h"
#include "platform/clock/clock.h"

#include <QString>

namespace tavrel {
class EventLog;
namespace snmp {
class Agent;
class Manager;
} // namespace snmp
} // namespace tavrel

namespace tavrel::srv {

inline constexpr char ServiceName[] = "Tavrel";

class ServiceContext {
public:
    ServiceContext(SrvState &state, Clock &clock, EventLog &eventLog, snmp::Manager &manager,
                   snmp::Agent &agent, snmp::Manager &trapReceiver);

    SrvState &state;
    Clock &clock;
    EventLog &eventLog;
    snmp::Manager &snmpManager;
    snmp::Agent &snmpAgent;
    snmp::Manager &snmpTrapSrv;

    // A file in the program folder, or in its "Backup" or "Debug" sub-folder.
    QString appFile(const QString &name) const;
    QString backupFile(const QString &name) const;
    QString debugFile(const QString &name) const;
    // Path of "Tavrel.mdb" in the program folder.
    QString databasePath() const;

    void errorReport(int number, const QString &description, const QString &module,
                     const QString &details = QString());
    void errorReport(const Error &error, const QString &module)
    {
        errorReport(error.number(), error.description(), module);
    }
    void errorEvent(int number, const QString &description, const QString &module,
                    const QString &details = QString());
    void errorEvent(const Error &error, const QString &module)
    {
        errorEvent(error.number(), error.description(), module);
    }
    // Event 106 with a text of its own; with `count`, also ErrorCount + 1 and StatusText.
    void errorEventText(const QString &text, bool count);
    // The status text of an error: the date in the date format, ": " and the first 240 characters.
    void setErrorStatus(const QString &description);
    QString errorStatus(const QString &description) const;

    // Waits as the service does: 5-ms slices, letting pending events run. Once the stop has
    // begun (state.Stopping), the wait ends at once with StopRequested.
    void sleepWithEvents(int ms);
    // The same wait to its end whatever happens: the stop sequence's own waits.
    void sleepThroughStop(int ms);
    // Replaces the pass over pending events (tests).
    void setEventPump(EventPump pump) { m_pump = std::move(pump); }

    // The time-stamp of traps and the agent's up-time: whole seconds since StartTime times 100.
    qint64 hundredthsSinceStart() const;

private:
    EventPump m_pump;
    // StartTime as milliseconds since the epoch, worked out once per StartTime: the agent asks
    // for the up-time with every Get.
    mutable QDateTime m_startSeen;
    mutable qint64 m_startMs = 0;
};

// Thrown by a wait of a tick when the stop has begun, and caught by runTick: the rest of the
// tick's work must not run. Not a std::exception, so that no error report catches it.
struct StopRequested {};

// Runs the work of one timer tick: nothing once the stop has begun, and a stop that begins
// during one of its waits ends it there.
template<typename F>
void runTick(ServiceContext &ctx, F &&body)
{
    if (ctx.state.Stopping)
        return;
    try {
        body();
    } catch (const StopRequested &) {
    }
}

// Runs `body`; an Error or any other exception it throws becomes an error report of `module`.
template<typename F>
bool trapErrors(ServiceContext &ctx, const QString &module, F &&body)
{
    try {
        body();
        return true;
    } catch (const Error &e) {
        ctx.errorReport(e, module);
    } catch (const std::exception &e) {
        ctx.errorReport(-1, QString::fromLocal8Bit(e.what()), module);
    }
    return false;
}

} // namespace tavrel::srv
