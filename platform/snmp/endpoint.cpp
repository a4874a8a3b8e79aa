#include "platform/snmp/endpoint.h"

#include <QEvent>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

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
    : QObject(parent), m_rxBuf(new char[ReadBatch * ReceiveBufferSize])
{
}

Endpoint::~Endpoint()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Endpoint::isOpen() const
{
    return m_fd >= 0;
}

void Endpoint::close()
{
    if (m_notifier) {
        // It may be the notice being answered: deleted once that has returned. Disabled, it no
        // longer watches the descriptor, which may come back at once for another socket.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_notifierPaused = false;
    ++m_closes;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_localIp = 0;
    m_localPort = 0;
    m_queue.clear();
    m_queuedBytes = 0;
    m_anyAddress = false;
}

QString Endpoint::localAddress() const
{
    if (!isOpen() || m_anyAddress)
        return QString();
    return QHostAddress(m_localIp).toString();
}

quint16 Endpoint::localPort() const
{
    return isOpen() ? m_localPort : 0;
}

bool Endpoint::openOn(const QString &address, quint16 port)
{
    close();
    QHostAddress bindAddress(QHostAddress::AnyIPv4);
    const bool any = address.isEmpty() || address == QLatin1String("0.0.0.0");
    if (!any && !parseIpv4Address(address, bindAddress))
        return fail(SocketError::AddressNotValid, address);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(socketErrorNumber(errno), address);
    // A poll or a trap may go to a broadcast address, which the kernel refuses without it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // No SO_REUSEADDR: a port that another socket holds must fail as "in use".
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(bindAddress.toIPv4Address());
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        const int number = socketErrorNumber(errno);
        ::close(fd);
        return fail(number, address);
    }
    // Not granted in full (or at all) is no failure: the socket works with what it has.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketReceiveBuffer, sizeof SocketReceiveBuffer);
    m_fd = fd;
    m_localIp = ntohl(local.sin_addr.s_addr);
    m_localPort = ntohs(local.sin_port);
    m_anyAddress = any;
    m_notifier = new ReadNotice(fd, this);
    succeed();
    return true;
}

int Endpoint::receiveBufferSize()
{
    int size = 0;
    socklen_t length = sizeof size;
    if (!isOpen() || ::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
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
    bool ipv4 = false;
    const quint32 address = to.toIPv4Address(&ipv4);
    if (!ipv4)
        return fail(SocketError::AddressFamily, to.toString());
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    const auto sendOnce = [&] {
        ssize_t sent = -1;
        do {
            sent = ::sendto(m_fd, m_encoder.data(), size_t(m_encoder.size()), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr *>(&target), sizeof target);
        } while (sent < 0 && errno == EINTR);
        return sent;
    };
    // A send that fails is made once more: a passing shortage of buffers is often gone by then.
    if (sendOnce() == m_encoder.size() || sendOnce() == m_encoder.size()) {
        succeed();
        return true;
    }
    return fail(socketErrorNumber(errno),
                QStringLiteral("%1:%2").arg(QHostAddress(address).toString()).arg(port));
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
    while (m_fd >= 0) {
        // Asked again each time: a handler may have closed and opened the socket anew.
        const int fd = m_fd;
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
            // A pending error (ICMP's answer to an earlier datagram) is given once, and the
            // socket goes on.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                const int number = socketErrorNumber(errno);
                emit Error(number, socketErrorText(number));
            }
            break;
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
