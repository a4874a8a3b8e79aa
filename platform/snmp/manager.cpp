/*
 * Keeps one remote IPv4 target for outgoing messages and sorts incoming datagrams by PDU kind.
 * Setting the host stores an address or marks the name unresolved, and send() checks that mark
 * before the base class encodes anything. The base class hands in received datagrams, which are
 * decoded and passed on by callback or signal.
 */
#include "platform/snmp/manager.h"

#include <QHostInfo>

namespace tavrel::snmp {

Manager::Manager(QObject *parent) : Endpoint(parent) {}

bool Manager::setRemoteHost(const QString &host)
{
    if (host == m_remoteHost && !m_remoteAddress.isNull())
        return true;
    m_remoteHost = host;
    m_remoteUnresolved = false;
    if (parseIpv4Address(host, m_remoteAddress))
        return true;
    // Left in place, the previous host's address would make a second call with the same failed
    // name return true without a lookup.
    m_remoteAddress.clear();
    if (!host.isEmpty()) {
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                m_remoteAddress = a;
                return true;
            }
        }
    }
    m_remoteUnresolved = true;
    return false;
}

void Manager::setRemoteHost(const QHostAddress &address)
{
    m_remoteAddress = address;
    m_remoteHost = address.toString();
    m_remoteUnresolved = false;
}

bool Manager::send(const Message &message)
{
    if (!isOpen())
        return fail(SocketError::NotConnected);
    if (m_remoteUnresolved)
        return fail(SocketError::HostNotFound, m_remoteHost);
    return sendMessage(message, m_remoteAddress, m_remotePort);
}

void Manager::handleDatagram(QByteArrayView data, const QHostAddress &from, quint16 port,
                             bool nested)
{
    Message local;
    // A nested call arrives while an outer handler may still be reading m_received, so it decodes
    // into a local message and leaves m_decodedOids alone.
    Message &m = nested ? local : m_received;
    if (!decodeMessage(data, m, nullptr, nested ? nullptr : &m_decodedOids)) {
        countDropped();
        return;
    }
    switch (m.pdu()) {
    case Pdu::Response:
        if (m_responseHandler)
            m_responseHandler(m, from, port);
        emit Response(m, from, port);
        break;
    case Pdu::Trap:
    case Pdu::V2Trap:
    case Pdu::Inform:
        emit Trap(m, from, port);
        break;
    default:
        countDropped();
        emit OtherPdu(m, from, port);
        break;
    }
}

} // namespace tavrel::snmp
