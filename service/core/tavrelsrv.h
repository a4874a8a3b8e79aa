#pragma once
// The service program's main object: the program entry with its command line, the reaction to
// the service manager's requests (start-up, stop, pause and continue refused), the error events
// of the endpoints, and the two timers that the schedulers hang on.

#include "service/core/context.h"
#include "service/core/srvstate.h"

#include "platform/service/servicehost.h"
#include "platform/service/singleinstance.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tavrel::srv {

// Where the command line's messages go: information and error boxes of the original.
struct MessageSink {
    std::function<void(const QString &)> information;
    std::function<void(const QString &)> error;
};
// Information on stdout, errors on stderr.
MessageSink consoleMessages();

class frmTavrelSrv : public QObject {
    Q_OBJECT
public:
    frmTavrelSrv(Clock &clock, ServiceHost &host, QObject *parent = nullptr);
    ~frmTavrelSrv() override;

    // The program entry. `arguments` are those after the program's name. Returns the exit
    // status of a command-line run, or -1 when the service dispatcher runs and the caller must
    // enter the event loop.
    int Form_Load(const QStringList &arguments);

    // A state change of the service host: stop, pause, start or continue.
    void dartSvc_State();
    void startUpSequence();
    void stopSequence();

    // What a tick of each timer does; set by the schedulers.
    void setTimer1Handler(std::function<void()> handler) { m_timer1Handler = std::move(handler); }
    void setTimer2Handler(std::function<void()> handler) { m_timer2Handler = std::move(handler); }
    void setMessageSink(MessageSink sink) { m_messages = std::move(sink); }
    // The program folder; appPath() unless a test sets another.
    void setAppPath(const QString &path) { m_state.AppPath = path; }

    SrvState &state() { return m_state; }
    ServiceContext &context() { return m_ctx; }
    ServiceHost &host() { return m_host; }

    snmp::Manager snmpManager;
    snmp::Agent snmpAgent;
    snmp::Manager snmpTrapSrv;
    QTimer timer1;
    QTimer timer2;

    void snmpManager_Error(int number, const QString &description);
    void snmpAgent_Error(int number, const QString &description);
    void snmpTrapSrv_Error(int number, const QString &description);
    void dartSvc_Error(int number, const QString &description);

private:
    int installService(const QString &commandLine);
    int uninstallService();
    void copyExportTool();
    // Ends the process with status 1 once the event loop runs again: the start failed.
    void endFailedStart();

    SrvState m_state;
    Clock &m_clock;
    ServiceHost &m_host;
    ServiceContext m_ctx;
    SingleInstance m_instance;
    MessageSink m_messages;
    std::function<void()> m_timer1Handler;
    std::function<void()> m_timer2Handler;
};

} // namespace tavrel::srv
