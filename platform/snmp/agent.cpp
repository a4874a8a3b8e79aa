/*
 * Answers SNMP requests and sends traps, both from the message m_current points to.
 * handleDatagram() decodes a request, notes its sender and emits Request; a handler that calls
 * send() during that signal replies to this sender. Traps ignore the sender and go to the stored
 * destinations.
 */
#include "platform/snmp/agent.h"

#include <QHostInfo>

#include <utility>

namespace tavrel::snmp {

Agent::Agent(QObject *parent) : Endpoint(parent) {}

// Splits at the last colon, so "host:162" gives "host" and 162; a missing colon or an empty host
// is refused. A host name blocks the caller during the lookup. Duplicates are kept and receive
// each trap twice.
bool Agent::addTrapDestination(const QString &destination)
{
    const qsizetype colon = destination.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint port = destination.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return false;
    const QString host = destination.left(colon);
    Destination d{destination, QHostAddress(), static_cast<quint16>(port)};
    if (!parseIpv4Address(host, d.address)) {
        // Looked up once here, not at every trap.
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                d.address = a;
                break;
            }
        }
        if (d.address.isNull())
            return false;
    }
    m_destinations.append(d);
    return true;
}

QStringList Agent::trapDestinations() const
{
    QStringList out;
    for (const Destination &d : m_destinations)
        out << d.text;
    return out;
}

bool Agent::send(const Message &message)
{
    if (!isOpen())
        return fail(SocketError::NotConnected);
    if (message.isTrap()) {
        if (m_destinations.isEmpty())
            return fail(SocketError::DestinationRequired, QStringLiteral("no trap destination"));
        // Encoded once, then the same bytes go to each destination.
        if (!encode(message))
            return false;
        bool ok = true;
        // sendEncoded() stands left of && so that one failed destination does not keep the later
        // ones from being tried.
        for (const Destination &d : std::as_const(m_destinations))
            ok = sendEncoded(d.address, d.port) && ok;
        return ok;
    }
    // Port 0 means that no request has arrived yet.
    if (m_requesterPort == 0)
        return fail(SocketError::DestinationRequired, QStringLiteral("no request to answer"));
    return sendMessage(message, m_requesterAddress, m_requesterPort);
}

void Agent::handleDatagram(QByteArrayView data, const QHostAddress &from, quint16 port, bool nested)
{
    Message local;
    // A nested request gets its own message, because the outer handler still holds a reference to
    // m_message.
    Message &m = nested ? local : m_message;
    if (!decodeMessage(data, m)) {
        countDropped();
        return;
    }
    const int pdu = m.pdu();
    if (pdu != Pdu::Get && pdu != Pdu::GetNext && pdu != Pdu::Set) {
        countDropped();
        return;
    }
    if (!nested) {
        m_requesterAddress = from;
        m_requesterPort = port;
        emit Request(m);
        return;
    }
    // A request read while another is handled: answer it on its own, then go back.
    Message *savedCurrent = std::exchange(m_current, &m);
    const QHostAddress savedAddress = std::exchange(m_requesterAddress, from);
    const quint16 savedPort = std::exchange(m_requesterPort, port);
    emit Request(m);
    // Must be put back before returning: `local` ends here, and the outer handler's send() needs
    // its own message and sender again.
    m_current = savedCurrent;
    m_requesterAddress = savedAddress;
    m_requesterPort = savedPort;
}

} // namespace tavrel::snmp
