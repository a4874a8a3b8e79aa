#include "platform/snmp/endpoint.h"

#include <QEvent>
#include <QNetworkProxy>
#include <QSocketNotifier>

#include <QVariant>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <utility>

namespace tavrel::snmp {

namespace {
// Room for the largest datagram, so that none is cut short unnoticed.
constexpr qsizetype ReceiveBufferSize = 65536;
// Datagrams handled per turn of the event loop: a flood must not starve the timers.
constexpr int HandleBatch = 16;
// Datagrams read with one system call, each into a buffer of its own (the pages of one are
// taken only as far as a datagram fills them).
constexpr std::size_t ReadBatch = 16;
// The socket's receive buffer asked for: some hundred ms of a flood of traps while the program
// is busy or not scheduled (the default holds some tens of ms). The kernel caps it at
// net.core.rmem_max; memory is taken only while datagrams wait.
constexpr int SocketReceiveBuffer = 4 * 1024 * 1024;
// What may wait to be handled once read, as much as the socket's buffer holds; beyond it a
// datagram is dropped, as a full socket buffer would drop it.
constexpr qsizetype MaxQueuedBytes = SocketReceiveBuffer;
} // namespace

// The socket's notice reads the socket itself: its activated() signals (two of them) would run
// Qt's signal dispatch for every datagram that a poll's answer brings.
class Endpoint::ReadNotice : public QSocketNotifier {
public:
    ReadNotice(qintptr socket, Endpoint *endpoint)
        : QSocketNotifier(socket, QSocketNotifier::Read, endpoint), m_endpoint(endpoint)
    {
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::SockAct)
            return QSocketNotifier::event(e);
        m_endpoint->readPending();
        return true;
    }

private:
    Endpoint *m_endpoint;
};

bool parseIpv4Address(QStringView text, QHostAddress &out)
{
    quint32 ip = 0;
    if (!parseDottedQuad(text, ip))
        return false;
    out.setAddress(ip);
    return true;
}

Endpoint::Endpoint(QObject *parent)
    : QObject(parent), m_socket(this), m_rxBuf(new char[ReadBatch * ReceiveBufferSize])
{
    // SNMP goes straight to its peers: looking up a system proxy would start a resolver thread
    // (with its own heap) for nothing.
    m_socket.setProxy(QNetworkProxy::NoProxy);
}

Endpoint::~Endpoint() = default;

bool Endpoint::isOpen() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

void Endpoint::close()
{
    if (m_notifier) {
        // It may be the notice being answered: deleted once that has returned.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_notifierPaused = false;
    ++m_closes;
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
    // Datagrams are read from the descriptor alone (readPending()): the socket's own notice
    // is given once and then waits for a read of its own that never comes.
    m_notifier = new ReadNotice(m_socket.socketDescriptor(), this);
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
    // Called by the socket's notice (level-triggered: it comes again at the next turn of the
    // event loop while anything is left). A batch read whole leaves more to read at once; a
    // batch that came short has emptied the socket most likely, and the read that would find
    // it so costs a system call that the next turn's wait does anyway.
    // A datagram is handled as read, from its receive buffer, while no handler of this endpoint
    // runs, none waits before it and this call has handled less than a batch; any other waits
    // in the queue, handled on later turns outside any read.
    if (m_reading) {
        // A handler let events run: the notice rests until the outer read goes on.
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifierPaused = true;
        }
        return;
    }
    m_reading = true;
    int handled = 0;
    QHostAddress &from = m_from;
    const auto take = [&](const char *data, qint64 n, quint16 port) {
        if (m_depth == 0 && m_queue.empty() && handled < HandleBatch) {
            ++handled;
            ++m_depth;
            handleDatagram(QByteArrayView(data, n), from, port, false);
            --m_depth;
            return;
        }
        if (m_queuedBytes + n > MaxQueuedBytes) {
            countDropped();
            return;
        }
        m_queue.push_back(Datagram{QByteArray(data, n), from, port});
        m_queuedBytes += n;
    };
    std::array<mmsghdr, ReadBatch> msgs;
    std::array<iovec, ReadBatch> iov;
    std::array<sockaddr_in, ReadBatch> senders;
    while (m_socket.state() == QAbstractSocket::BoundState) {
        // Asked again each time: a handler may have closed and opened the socket anew.
        const int fd = int(m_socket.socketDescriptor());
        const quint64 closes = m_closes;
        for (std::size_t k = 0; k < ReadBatch; ++k) {
            iov[k] = {m_rxBuf.get() + k * std::size_t(ReceiveBufferSize),
                      std::size_t(ReceiveBufferSize)};
            msgs[k] = {};
            msgs[k].msg_hdr.msg_name = &senders[k];
            msgs[k].msg_hdr.msg_namelen = sizeof senders[k];
            msgs[k].msg_hdr.msg_iov = &iov[k];
            msgs[k].msg_hdr.msg_iovlen = 1;
        }
        int got = -1;
        do {
            got = ::recvmmsg(fd, msgs.data(), ReadBatch, MSG_DONTWAIT, nullptr);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // The socket's own read names the failure (or finds what came since).
            quint16 port = 0;
            const qint64 n = m_socket.readDatagram(m_rxBuf.get(), ReceiveBufferSize, &from, &port);
            if (n < 0) {
                if (m_socket.error() != QAbstractSocket::TemporaryError) {
                    const int number = socketErrorNumber(m_socket.error());
                    emit Error(number, socketErrorText(number));
                }
                break;
            }
            take(m_rxBuf.get(), n, port);
            continue;
        }
        for (std::size_t k = 0; k < std::size_t(got); ++k) {
            // Those of a socket that a handler closed go with it, as those still in it do.
            if (m_closes != closes)
                break;
            from.setAddress(ntohl(senders[k].sin_addr.s_addr));
            take(static_cast<const char *>(iov[k].iov_base), qint64(msgs[k].msg_len),
                 ntohs(senders[k].sin_port));
        }
        if (std::size_t(got) < ReadBatch)
            break;
    }
    m_reading = false;
    if (m_notifierPaused && m_notifier) {
        m_notifierPaused = false;
        m_notifier->setEnabled(true);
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
