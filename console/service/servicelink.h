#pragma once
// The console's SNMP link to the service's agent: the status request every tick and the count of
// requests left unanswered, the answers shown in the status bar, and the two Set requests
// (Clear Error Info and the command word). The wire is SNMPv1 with one request-id counter, as the
// service expects. Answers are taken only from the agent's address and port, with the request id
// of a request still awaited and that request's community; a status answer must carry the
// up-time as TimeTicks. Everything else is dropped. Communities and the status text travel as
// UTF-8 (platform/snmp/octets.h).

#include "console/shell/statusdisplay.h"
#include "platform/snmp/manager.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

namespace tavrel::console {

struct ConsoleContext;
class MainWindow;

// The up-time text of panel 3 from TimeTicks: "1 days 02:03:04".
QString uptimeText(quint64 ticks);

class ServiceLink : public QObject {
    Q_OBJECT
public:
    ServiceLink(ConsoleContext &context, StatusDisplay &display, QObject *parent = nullptr);
    ~ServiceLink() override;

    // The agent's address and port (as stored in Settings_SNMP_Agent): "0.0.0.0" and an empty
    // text mean this machine (127.0.0.1); a host name is looked up once, here. Then opens the
    // manager on a port of the system's choice. False when the name does not resolve or the
    // socket cannot be opened (sends then fail with the link's own error box).
    bool open(const QString &address, qint64 port);
    QHostAddress agentAddress() const { return m_agent; }
    quint16 agentPort() const { return m_agentPort; }
    snmp::Manager &snmpManager() { return m_manager; }

    // One status request (the tick and the end of start-up).
    void GetServerInfo();
    // File > Clear Error Info: resets the service's error counter, unless the link has failed.
    void ResetErrorInfo();
    // Sends the command word (1 settings changed, 2 hard rebuild, 3 soft rebuild); the request
    // id it went out with, or 0 when it could not be sent (the error box has been shown).
    qint32 InformServerAboutDbUpdate(int code);

    enum class SetResult { Accepted, Refused, NoAnswer };
    // Waits (events running, at most `timeoutMs` of real time) for the answer to the Set with
    // `requestId`.
    SetResult waitForSetAnswer(qint32 requestId, int timeoutMs);

    // Whether panel 1 shows the broken-link text.
    bool linkFailed() const;

signals:
    void setAnswered(qint32 requestId);

private:
    enum class Pending { Status, Set };
    struct Outstanding {
        qint32 id;
        Pending kind;
    };

    qint32 nextRequestId();
    bool sendSet(const QString &oid, int value, const QString &module, qint32 *id);
    void snmpManager_Response(const snmp::Message &message, const QHostAddress &from, quint16 port);
    void handleStatusAnswer(const snmp::Message &message);
    void remember(qint32 id, Pending kind);

    ConsoleContext &m_ctx;
    StatusDisplay &m_display;
    snmp::Manager m_manager;
    QHostAddress m_agent;
    quint16 m_agentPort = 0;
    bool m_resolved = false;
    bool m_sendErrorShown = false;
    QList<Outstanding> m_outstanding;          // requests still awaited, oldest first (bounded)
    QList<QPair<qint32, qint32>> m_setAnswers; // request id, error status of answered Sets
};

// Plugs a link into the main window's hooks (start-up's opening and first status request, the
// tick, the settings-changed command, File > Clear Error Info, File > Restart Polling...); the
// link belongs to the window.
ServiceLink &connectServiceLink(MainWindow &window, ConsoleContext &context);

} // namespace tavrel::console
