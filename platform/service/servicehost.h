#pragma once
// Runs a program as a service in the foreground and tells it what the service manager wants:
//
//   run() (the dispatcher)   -> the start request (state 2) at once
//   SIGTERM, SIGINT          -> the stop request (state 0)
//   SIGUSR1 / SIGUSR2        -> the pause (1) / continue (3) request
//
// Each request sets state() and emits State(). Requests are delivered one at a time, in the
// order they came: one that arrives while a State handler runs (and lets events run) is
// delivered after that handler returns. After the stop request nothing more is delivered, and
// once its handler has returned the host ends the main event loop with status 0.
//
// The host also registers and removes the service through the machine's service manager and
// writes the program's event-log entries under the service name.

#include "platform/eventlog/eventlog.h"
#include "platform/service/servicemanager.h"

#include <QObject>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace tavrel {

class ServiceHost : public QObject {
    Q_OBJECT

public:
    enum Request : int { NoRequest = -1, Stop = 0, Pause = 1, Start = 2, Continue = 3 };

    // Uses createServiceManager() and an EventLog under `serviceName`.
    explicit ServiceHost(const QString &serviceName, QObject *parent = nullptr);
    ServiceHost(const QString &serviceName, std::unique_ptr<ServiceManager> manager,
                QObject *parent = nullptr);
    ~ServiceHost() override;

    const QString &serviceName() const { return m_serviceName; }
    ServiceManager &serviceManager() { return *m_manager; }
    EventLog &eventLog() { return m_eventLog; }

    // Registers the running executable (full path, no arguments) as the service `name`, to be
    // started at boot. 0 or a service error number; lastErrorText() describes a failure.
    int install(const QString &name);
    // Stops the service `name` if it runs and removes its registration. 0 or an error number.
    int uninstall(const QString &name);
    QString lastErrorText() const { return m_manager->lastErrorText(); }

    // The service dispatcher: catches the signals above and queues the start request. One host
    // runs at a time in a process; a second run() fails with Error(1056, ...). False on failure.
    bool run();
    bool isRunning() const { return m_wakeRead >= 0; }

    // The request delivered last (NoRequest before the first).
    int state() const { return m_state; }

    // Writes an event-log entry (type 1 error, 2 warning, 4 information).
    bool writeEvent(int type, int id, const QString &text = QString());

    // Whether the host ends the event loop after the stop request (default true).
    void setExitOnStop(bool on) { m_exitOnStop = on; }

signals:
    void State();
    void Error(int number, const QString &description);

private:
    void readWake();
    void dispatch();
    void restoreSignals();

    QString m_serviceName;
    std::unique_ptr<ServiceManager> m_manager;
    EventLog m_eventLog;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::deque<int> m_pending;
    int m_state = NoRequest;
    bool m_dispatching = false;
    bool m_stopDelivered = false;
    bool m_exitOnStop = true;
    bool m_exitAsked = false;
};

} // namespace tavrel
