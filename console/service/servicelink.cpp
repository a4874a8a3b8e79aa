/*
 * Sends SNMP requests to the service's agent, matches what comes back with the requests still
 * awaited, and turns the answers into status bar text. GetServerInfo raises gUnanswered and sends;
 * snmpManager_Response checks the answer, sets the count back to 0 and hands the message to
 * handleStatusAnswer. A Set goes out through sendSet, and its answer is kept in m_setAnswers,
 * where waitForSetAnswer looks it up. open has to succeed first, since nothing is sent while
 * m_resolved is false. Panel 1 doubles as state: ResetErrorInfo and restartPolling ask linkFailed,
 * which reads its text.
 */
#include "console/service/servicelink.h"

#include "common/agentmib.h"
#include "console/service/restartpolldialog.h"
#include "console/shell/consolecontext.h"
#include "console/shell/mainwindow.h"
#include "platform/snmp/octets.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>

#include <limits>

namespace tavrel::console {

namespace {

const QString RunningText = QStringLiteral("Tavrel Service is Running");
const QString ServiceErrorText = QStringLiteral(
    "Error: See the system log (journalctl -t Tavrel) for info.");
const QString BrokenLinkText = QStringLiteral("Communication with Tavrel Service is broken.");
// Caps both the awaited requests and the kept Set answers, so neither list grows without end while
// the agent is silent or nobody collects the answers.
constexpr int MaxOutstanding = 64;

// SNMP addresses a scalar object through its instance 0, hence the ".0". Requests and the matching
// of answers both build their names here, so the two compare equal.
QString instance(const char *oid)
{
    return QLatin1String(oid) + QStringLiteral(".0");
}

// A request that could not go out; caught by the procedure that owns the error box.
struct SendFailure {};

} // namespace

// TimeTicks are hundredths of a second. 9372345 ticks give 93723 s, which is 1 day and 7323 s
// over, shown as "1 days 02:02:03"; the part of a second is cut off.
QString uptimeText(quint64 ticks)
{
    const quint64 total = ticks / 100;
    const quint64 days = total / 86400;
    const quint64 rest = total % 86400;
    return QStringLiteral("%1 days %2:%3:%4")
        .arg(days)
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

ServiceLink::ServiceLink(ConsoleContext &context, StatusDisplay &display, QObject *parent)
    : QObject(parent), m_ctx(context), m_display(display)
{
    m_manager.setObjectName(QStringLiteral("snmpManager"));
    connect(&m_manager, &snmp::Manager::Response, this, &ServiceLink::snmpManager_Response);
}

ServiceLink::~ServiceLink() = default;

bool ServiceLink::open(const QString &address, qint64 port)
{
    // Cleared first, so a later call that fails leaves the link refusing to send instead of going
    // on with the former target.
    m_resolved = false;
    QString host = address.trimmed();
    if (host.isEmpty() || host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    QHostAddress a;
    if (!snmp::parseIpv4Address(host, a)) {
        // A host name, looked up once at start-up.
        for (const QHostAddress &candidate : QHostInfo::fromName(host).addresses()) {
            // The first IPv4 address wins and others are skipped, since senders are later compared
            // through toIPv4Address.
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                a = candidate;
                break;
            }
        }
    }
    // The range is tested on the 64-bit value before the cast; 65537 would otherwise turn into
    // port 1.
    if (!a.isNull() && port >= 1 && port <= 65535) {
        m_agent = a;
        m_agentPort = quint16(port);
        m_manager.setRemoteHost(a);
        m_manager.setRemotePort(m_agentPort);
        m_resolved = true;
    }
    // The manager's open stands on the left so that it runs for an unresolved name too; swapped,
    // && would skip it.
    return m_manager.open() && m_resolved;
}

bool ServiceLink::linkFailed() const
{
    return m_display.panelText(1) == QLatin1String(LinkFailedText);
}

// Ids run up to 2147483647 and start again at 1, so 0 stays free to mean "not sent" in
// InformServerAboutDbUpdate. Comparing before adding keeps the signed counter from overflowing,
// and a negative value also restarts at 1.
qint32 ServiceLink::nextRequestId()
{
    qint32 &id = m_ctx.state.gRequestId;
    id = id >= std::numeric_limits<qint32>::max() || id < 0 ? 1 : id + 1;
    return id;
}

void ServiceLink::remember(qint32 id, Pending kind)
{
    m_outstanding.append(Outstanding{id, kind});
    // With 64 requests waiting, a 65th pushes out the oldest, and a late answer to that one is
    // dropped as unknown.
    while (m_outstanding.size() > MaxOutstanding)
        m_outstanding.removeFirst();
}

void ServiceLink::GetServerInfo()
{
    ConsoleState &st = m_ctx.state;
    snmp::Message &msg = m_manager.message();
    msg.clear();
    msg.kind = snmp::Kind::V1Get;
    msg.community = snmp::textToOctets(st.gGetComm);
    msg.requestId = nextRequestId();
    for (const char *oid : {agentmib::sysUpTime, agentmib::srvErrorCount, agentmib::srvStatusText,
                            agentmib::pollListEntries})
        msg.addVariable(instance(oid));
    // Counted before the send and whatever its result, so requests that cannot go out lead to the
    // broken-link text as well.
    ++st.gUnanswered;
    remember(msg.requestId, Pending::Status);
    if (m_resolved && m_manager.send()) {
        m_sendErrorShown = false;
    } else if (!m_sendErrorShown) {
        // Shown once until a request goes out again; the tick goes on counting meanwhile.
        m_sendErrorShown = true;
        m_ctx.showModuleError(QStringLiteral("frmMain_GetServerInfo"));
    }
    m_display.showIndicator(st.gUnanswered >= 2 ? StatusDisplay::Indicator::ReSend
                                                : StatusDisplay::Indicator::Send);
    // Answers already waiting can be handled here and set gUnanswered back to 0, so the test below
    // has to come after it.
    QCoreApplication::processEvents();
    // Equality writes the text once, when the third request in a row is out and none has been
    // answered. At 4, 5 and beyond it simply stays until handleStatusAnswer replaces it.
    if (st.gUnanswered == 3)
        m_display.setPanelText(1, QLatin1String(LinkFailedText));
}

// Writes `*id` on success alone, so the 0 a caller starts with survives a failure. Every failure
// brings up the error box, unlike the status request, which holds it back after the first.
bool ServiceLink::sendSet(const QString &oid, int value, const QString &module, qint32 *id)
{
    snmp::Message &msg = m_manager.message();
    msg.clear();
    msg.kind = snmp::Kind::V1Set;
    msg.community = snmp::textToOctets(m_ctx.state.gSetComm);
    msg.requestId = nextRequestId();
    msg.addVariable(oid, snmp::Type::Integer, QString::number(value));
    // Entered before the send, so the answer finds its entry however soon it comes.
    remember(msg.requestId, Pending::Set);
    if (!m_resolved || !m_manager.send()) {
        m_ctx.showModuleError(module);
        return false;
    }
    if (id)
        *id = msg.requestId;
    return true;
}

void ServiceLink::ResetErrorInfo()
{
    if (linkFailed()) {
        m_ctx.message(BrokenLinkText, widgets::MsgIcon::Exclamation);
        return;
    }
    // Writes 0 to the object the status request reads as the error count. No id is asked for
    // because nobody waits; a later status answer shows the effect.
    sendSet(instance(agentmib::srvErrorCount), 0, QStringLiteral("frmMain_ResetErrorInfo"),
            nullptr);
}

qint32 ServiceLink::InformServerAboutDbUpdate(int code)
{
    qint32 id = 0;
    sendSet(instance(agentmib::srvCommand), code,
            QStringLiteral("modGeneral_InformServerAboutDbUpdate"), &id);
    return id;
}

ServiceLink::SetResult ServiceLink::waitForSetAnswer(qint32 requestId, int timeoutMs)
{
    auto answered = [this, requestId](qint32 *status) {
        for (const auto &a : std::as_const(m_setAnswers)) {
            if (a.first == requestId) {
                *status = a.second;
                return true;
            }
        }
        return false;
    };
    qint32 status = 0;
    // The list is searched before waiting: the signal for an answer already in does not come
    // again, and the loop would run to its timeout.
    if (!answered(&status)) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Answers to other Sets emit the same signal, hence the id test. With the loop as context
        // object the connection ends with it, so the captured reference cannot dangle.
        connect(this, &ServiceLink::setAnswered, &loop, [&loop, requestId](qint32 id) {
            if (id == requestId)
                loop.quit();
        });
        timer.start(timeoutMs);
        loop.exec();
        // Timer and answer both just quit the loop, so the list decides which of them it was.
        if (!answered(&status))
            return SetResult::NoAnswer;
    }
    return status == 0 ? SetResult::Accepted : SetResult::Refused;
}

void ServiceLink::snmpManager_Response(const snmp::Message &message, const QHostAddress &from,
                                       quint16 port)
{
    // Only the agent, only an awaited request, only its community.
    if (from.toIPv4Address() != m_agent.toIPv4Address() || port != m_agentPort)
        return;
    int index = -1;
    for (int i = 0; i < m_outstanding.size(); ++i) {
        if (m_outstanding[i].id == message.requestId) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    const Pending kind = m_outstanding[index].kind;
    if (kind == Pending::Set) {
        if (message.community != snmp::textToOctets(m_ctx.state.gSetComm))
            return;
        m_outstanding.removeAt(index);
        // Kept whatever the error status, and before the signal: the waiting loop quits on it and
        // then searches this list.
        m_setAnswers.append({message.requestId, message.errorStatus});
        while (m_setAnswers.size() > MaxOutstanding)
            m_setAnswers.removeFirst();
        emit setAnswered(message.requestId);
        return;
    }
    // An answer with an error or the wrong community settles nothing; its request stays awaited
    // and counted.
    if (message.community != snmp::textToOctets(m_ctx.state.gGetComm) || message.errorStatus != 0)
        return;
    // A status answer carries the up-time as TimeTicks; an echo of the request does not.
    bool hasUptime = false;
    for (const snmp::VarBind &v : message.variables) {
        if (v.oid == instance(agentmib::sysUpTime) && v.type == snmp::Type::TimeTicks)
            hasUptime = true;
    }
    if (!hasUptime)
        return;
    // This answer and every status request before it are settled.
    for (int i = index; i >= 0; --i) {
        // Walking downwards keeps the remaining indexes valid after a removal. With 5 (Status), 6
        // (Set) and 7 (Status) awaited, an answer to 7 removes 7 and 5 but leaves the Set, and a
        // late answer to 5 is then ignored.
        if (m_outstanding[i].kind == Pending::Status)
            m_outstanding.removeAt(i);
    }
    m_ctx.state.gUnanswered = 0;
    handleStatusAnswer(message);
}

void ServiceLink::handleStatusAnswer(const snmp::Message &message)
{
    // Takes the place of a broken-link text, so linkFailed turns false. This text stays if the
    // up-time cannot be read; otherwise the end of the method overwrites it.
    m_display.setPanelText(1, RunningText);
    m_display.showIndicator(StatusDisplay::Indicator::Recv);
    qint64 errorCount = 0;
    bool errorCountUnreadable = false;
    QString statusText;
    for (const snmp::VarBind &v : message.variables) {
        if (v.oid == instance(agentmib::sysUpTime)) {
            bool ok = false;
            const quint64 ticks = v.value.toULongLong(&ok);
            if (!ok)
                return;
            m_display.setPanelText(3, uptimeText(ticks));
        } else if (v.oid == instance(agentmib::srvErrorCount)) {
            bool ok = false;
            errorCount = v.value.toLongLong(&ok);
            // A count that is not a number is handled like an error, so it cannot pass for 0.
            errorCountUnreadable = !ok;
        } else if (v.oid == instance(agentmib::srvStatusText)) {
            statusText = snmp::octetsToText(v.value);
        } else if (v.oid == instance(agentmib::pollListEntries)) {
            m_display.setPanelText(2, QStringLiteral("Polled SNMP Devices = ") + v.value);
        }
    }
    if (errorCount != 0 || errorCountUnreadable) {
        m_display.showIndicator(StatusDisplay::Indicator::ReSend);
        m_display.setPanelText(1, ServiceErrorText);
    } else {
        m_display.setPanelText(1, statusText);
    }
}

namespace {

void restartPolling(MainWindow &window, ConsoleContext &context, ServiceLink &link)
{
    if (link.linkFailed()) {
        context.message(QStringLiteral("Communication with Tavrel Service is broken."),
                        widgets::MsgIcon::Exclamation);
        return;
    }
    // The pane keeps its inputs, so the dialog follows a refused commit too, the edits pending.
    window.UpdateBeforeFormChange();
    RestartPollDialog dialog(&window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const qint32 id = link.InformServerAboutDbUpdate(dialog.command());
    // 0 means the send failed and sendSet has shown its box, so no second message follows.
    if (id == 0)
        return;
    // Confirmed only when the service took the command.
    switch (link.waitForSetAnswer(id, 3000)) {
    case ServiceLink::SetResult::Accepted:
        context.message(QStringLiteral("Polling will be restarted within 1 minute."),
                        widgets::MsgIcon::Exclamation);
        break;
    case ServiceLink::SetResult::Refused:
        context.message(QStringLiteral("The Tavrel Service did not accept the command."),
                        widgets::MsgIcon::Exclamation);
        break;
    case ServiceLink::SetResult::NoAnswer:
        context.message(QStringLiteral("The Tavrel Service did not answer the command."),
                        widgets::MsgIcon::Exclamation);
        break;
    }
}

} // namespace

// The link is the window's child and the window is also its display, so the pointer captured by
// the hooks stays valid as long as they do. `context` is held by reference and has to outlive the
// window.
ServiceLink &connectServiceLink(MainWindow &window, ConsoleContext &context)
{
    auto *link = new ServiceLink(context, window, &window);
    window.openServiceLink = [link](const QString &address, qint64 port) {
        link->open(address, port);
    };
    window.requestStatus = [link] { link->GetServerInfo(); };
    window.informServerAboutDbUpdate = [link](int code) { link->InformServerAboutDbUpdate(code); };
    window.clearErrorInfo = [link] { link->ResetErrorInfo(); };
    window.restartPolling = [&window, &context, link] { restartPolling(window, context, *link); };
    return *link;
}

} // namespace tavrel::console
