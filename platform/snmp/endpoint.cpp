#include "platform/snmp/endpoint.h"

#include <QNetworkProxy>

#include <QVariant>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace tavrel::snmp {

namespace {
// Room for the largest datagram, so that none is cut short unnoticed.
constexpr qsizetype ReceiveBufferSize = 65536;
// Datagrams handled per turn of the event loop: a flood must not starve the timers.
constexpr int HandleBatch = 16;
// The socket's receive buffer asked for: some hundred ms of a flood of traps while the program
// is busy or not scheduled (the default holds some tens of ms). The kernel caps it at
// net.core.rmem_max; memory is taken only while datagrams wait.
constexpr int SocketReceiveBuffer = 4 * 1024 * 1024;
// What may wait to be handled once read, as much as the socket's buffer holds; beyond it a
// datagram is dropped, as a full socket buffer would drop it.
constexpr qsizetype MaxQueuedBytes = SocketReceiveBuffer;
} // namespace

bool parseIpv4Address(QStringView text, QHostAddress &out)
{
    quint32 ip = 0;
    if (!parseDottedQuad(text, ip))
        return false;
    out.setAddress(ip);
    return true;
}

Endpoint::Endpoint(QObject *parent)
    : QObject(parent), m_socket(this), m_rxBuf(new char[ReceiveBufferSize])
{
    // SNMP goes straight to its peers: looking up a system proxy would start a resolver thread
    // (with its own heap) for nothing.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QUdpSocket::readyRead, this, &Endpoint::readPending);
}

Endpoint::~Endpoint() = default;

bool Endpoint::isOpen() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

void Endpoint::close()
{
    m_socket.close();
    m_queue.clear();
    m_queuedBytes = 0;
    m_anyAddress = false;
}

QString Endpoint::localAddress() const
{
    if (!isOpen() || m_anyAddress)
        return QString();
    return m_socket.localAddress().toString();
}

quint16 Endpoint::localPort() const
{
    return isOpen() ? m_socket.localPort() : 0;
}

bool Endpoint::openOn(const QString &address, quint16 port)
{
    close();
    QHostAddress bindAddress(QHostAddress::AnyIPv4);
    const bool any = address.isEmpty() || address == QLatin1String("0.0.0.0");
    if (!any && !parseIpv4Address(address, bindAddress))
        return fail(SocketError::AddressNotValid, address);
    // No SO_REUSEADDR: a port that another socket holds must fail as "in use".
    if (!m_socket.bind(bindAddress, port, QAbstractSocket::DontShareAddress)) {
        const int number = socketErrorNumber(m_socket.error());
        m_socket.close();
        return fail(number, address);
    }
    // Not granted in full (or at all) is no failure: the socket works with what it has.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SocketReceiveBuffer);
    m_anyAddress = any;
    succeed();
    return true;
}

int Endpoint::receiveBufferSize()
{
    return isOpen() ? m_socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt()
                    : 0;
}

bool Endpoint::encode(const Message &message)
{
    if (!m_encoder.encode(message, &m_decodedOids))
        return fail(m_encoder.tooBig() ? SocketError::MessageTooBig : SocketError::InvalidArgument,
                    QStringLiteral("message not sent: %1").arg(m_encoder.errorString()));
    return true;
}

bool Endpoint::sendEncoded(const QHostAddress &to, quint16 port)
{
    if (!isOpen())
        return fail(SocketError::NotConnected);
    if (to.isNull() || port == 0)
        return fail(SocketError::DestinationRequired);
    // Straight to the socket's descriptor (the socket's own send builds addresses of its own for
    // every datagram); a send that fails there is made again through the socket, which names the
    // failure, or sends what a passing shortage of buffers held back.
    bool ipv4 = false;
    const quint32 address = to.toIPv4Address(&ipv4);
    if (ipv4) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(address);
        const ssize_t sent = ::sendto(int(m_socket.socketDescriptor()), m_encoder.data(),
                                      size_t(m_encoder.size()), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr *>(&target), sizeof target);
        if (sent == m_encoder.size()) {
            succeed();
            return true;
        }
    }
    const qint64 sent = m_socket.writeDatagram(m_encoder.data(), m_encoder.size(), to, port);
    if (sent != m_encoder.size())
        return fail(socketErrorNumber(m_socket.error()), m_socket.errorString());
    succeed();
    return true;
}

bool Endpoint::sendMessage(const Message &message, const QHostAddress &to, quint16 port)
{
    if (!isOpen())
        return fail(SocketError::NotConnected);
    return encode(message) && sendEncoded(to, port);
}

bool Endpoint::fail(int number, const QString &detail)
{
    m_errorCode = number;
    m_errorText = socketErrorText(number);
    if (!detail.isEmpty())
        m_errorText += QStringLiteral(" (%1)").arg(detail);
    return false;
}

void Endpoint::succeed()
{
    m_errorCode = 0;
    m_errorText.clear();
}

void Endpoint::readPending()
{
    // Reads until the socket has nothing left, without asking first: the read that finds nothing
    // fails at once, and as the last thing of every call it re-arms the socket's notice, even
    // when a handler let events run (a readyRead that comes inside another is never emitted).
    // A datagram is handled as read, from the receive buffer, while no handler of this endpoint
    // runs, none waits before it and this call has handled less than a batch; any other waits
    // in the queue, handled on later turns outside any readyRead.
    // The datagrams there are come from the socket's descriptor itself (the socket's own read
    // costs an address or two of its own per datagram); once the descriptor has none, the
    // socket's read is the one that finds it so: it re-arms the notice and names a failure.
    int handled = 0;
    QHostAddress from; // one for the whole call: each costs an allocation
    while (m_socket.state() == QAbstractSocket::BoundState) {
        // Asked again each time: a handler may have closed and opened the socket anew.
        const int fd = int(m_socket.socketDescriptor());
        quint16 port = 0;
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        qint64 n = -1;
        do {
            n = ::recvfrom(fd, m_rxBuf.get(), ReceiveBufferSize, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr *>(&sender), &senderSize);
        } while (n < 0 && errno == EINTR);
        if (n >= 0) {
            from.setAddress(ntohl(sender.sin_addr.s_addr));
            port = ntohs(sender.sin_port);
        } else {
            n = m_socket.readDatagram(m_rxBuf.get(), ReceiveBufferSize, &from, &port);
        }
        if (n < 0) {
            if (m_socket.error() != QAbstractSocket::TemporaryError) {
                const int number = socketErrorNumber(m_socket.error());
                emit Error(number, socketErrorText(number));
            }
            break;
        }
        if (m_depth == 0 && m_queue.empty() && handled < HandleBatch) {
            ++handled;
            ++m_depth;
            handleDatagram(QByteArrayView(m_rxBuf.get(), n), from, port, false);
            --m_depth;
            continue;
        }
        if (m_queuedBytes + n > MaxQueuedBytes) {
            countDropped();
            continue;
        }
        m_queue.push_back(Datagram{QByteArray(m_rxBuf.get(), n), from, port});
        m_queuedBytes += n;
    }
    scheduleHandling();
}

void Endpoint::scheduleHandling()
{
    if (m_handlingScheduled || m_queue.empty())
        return;
    m_handlingScheduled = true;
    QMetaObject::invokeMethod(this, &Endpoint::handleQueued, Qt::QueuedConnection);
}

void Endpoint::handleQueued()
{
    m_handlingScheduled = false;
    for (int n = 0; n < HandleBatch && !m_queue.empty(); ++n) {
        const Datagram d = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= d.data.size();
        const bool nested = m_depth > 0;
        ++m_depth;
        handleDatagram(QByteArrayView(d.data), d.from, d.port, nested);
        --m_depth;
    }
    // The rest on a later turn, after the timers and other events had theirs.
    scheduleHandling();
}

} // namespace tavrel::snmp
