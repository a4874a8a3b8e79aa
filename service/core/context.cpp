/*
 * Gives the service's procedures their file paths, their error reporting and their waits.
 * errorReport builds on errorEvent: the event is written first, then the error is counted and the
 * status text replaced in the shared state. The waits let pending events run, and one of the two
 * ends early by exception once the stop has begun.
 */
#include "service/core/context.h"

#include "common/dateformat.h"
#include "platform/eventlog/eventlog.h"

namespace tavrel::srv {

// Keeps references only, so everything passed in must outlive the context.
ServiceContext::ServiceContext(SrvState &state_, Clock &clock_, EventLog &eventLog_,
                               snmp::Manager &manager, snmp::Agent &agent,
                               snmp::Manager &trapReceiver)
    : state(state_), clock(clock_), eventLog(eventLog_), snmpManager(manager), snmpAgent(agent),
      snmpTrapSrv(trapReceiver)
{
}

// Put together from AppPath at each call, so a changed folder takes effect at the next one.
QString ServiceContext::appFile(const QString &name) const
{
    return state.AppPath + QLatin1Char('/') + name;
}

QString ServiceContext::backupFile(const QString &name) const
{
    return state.AppPath + QStringLiteral("/Backup/") + name;
}

QString ServiceContext::debugFile(const QString &name) const
{
    return state.AppPath + QStringLiteral("/Debug/") + name;
}

QString ServiceContext::databasePath() const
{
    return appFile(QStringLiteral("Tavrel.mdb"));
}

void ServiceContext::setErrorStatus(const QString &description)
{
    state.StatusText = errorStatus(description);
}

QString ServiceContext::errorStatus(const QString &description) const
{
    return errorStatusText(clock.now().date(), state.GenSettings.DateFormat, description);
}

void ServiceContext::errorReport(int number, const QString &description, const QString &module,
                                 const QString &details)
{
    errorEvent(number, description, module, details);
    countError(state);
    setErrorStatus(description);
}

void ServiceContext::errorEvent(int number, const QString &description, const QString &module,
                                const QString &details)
{
    eventLog.write(EventType::Error, 106, errorText(number, description, module, details));
}

void ServiceContext::errorEventText(const QString &text, bool count)
{
    eventLog.write(EventType::Error, 106, text);
    if (count) {
        countError(state);
        setErrorStatus(text);
    }
}

// For work run under runTick, which catches StopRequested; trapErrors lets it pass.
void ServiceContext::sleepWithEvents(int ms)
{
    // Tested before the first slice as well, so that a wait asked for after the stop has begun
    // runs no further events.
    if (state.Stopping)
        throw StopRequested();
    SleepWithEvents(ms, WaitSlicing::Service, clock, [this] {
        runPendingEvents(m_pump);
        // The stop sequence ran in this pass: the rest of the wait and of the tick are void.
        if (state.Stopping)
            throw StopRequested();
    });
}

void ServiceContext::sleepThroughStop(int ms)
{
    // The pump is passed without the Stopping test; with it, the stop sequence would be thrown out
    // of its own waits.
    SleepWithEvents(ms, WaitSlicing::Service, clock, m_pump);
}

qint64 ServiceContext::hundredthsSinceStart() const
{
    if (!state.StartTime.isValid())
        return 0;
    // m_startSeen starts out invalid, so the first valid StartTime always fills the cache, and a
    // later change of StartTime refills it.
    if (state.StartTime != m_startSeen) {
        m_startSeen = state.StartTime;
        m_startMs = state.StartTime.toMSecsSinceEpoch();
    }
    // As QDateTime::secsTo: whole seconds of the difference, cut toward zero.
    const qint64 secs = (clock.msecsSinceEpoch() - m_startMs) / 1000;
    // A clock set back to before StartTime gives 0, not a negative up-time. Otherwise 12999 ms
    // become 12 seconds and the result is 1200.
    return secs < 0 ? 0 : secs * 100;
}

} // namespace tavrel::srv
