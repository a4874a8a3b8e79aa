#pragma once
// What the manager and the agent share: one IPv4 UDP socket, its open and close, the local
// address and port it bound, sending an encoded message, and reading datagrams as they arrive.
// The endpoint owns the socket's descriptor and its one read notifier: Qt's own event dispatcher,
// which the service runs on, keeps one notifier per descriptor and warns of a second.
//
// Errors: a failed open() or send() returns false and leaves its number (socketerror.h) in
// errorCode(), for the caller to report; a message too big for one datagram fails with 10040.
// Only a failure seen while reading (10054 when ICMP port unreachable comes back for an earlier
// datagram) is signalled by Error. Linux reports ICMP errors only to connected UDP sockets, and
// these sockets are not connected, so 10054 is rare in practice.
// Datagrams that do not decode,
// or that carry a PDU the endpoint does not take, are dropped without an event and counted in
// droppedDatagrams(). Datagrams are read as they arrive and handled in batches of a few per turn
// of the event loop, so that a flood leaves the timers their turn; what waits is bounded.

#include "platform/snmp/codec.h"
#include "platform/snmp/message.h"
#include "platform/snmp/socketerror.h"

#include <QHostAddress>
#include <QObject>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace tavrel::snmp {

// A strict dotted-quad IPv4 address ("10.0.0.1", not "10.1" or " 10.0.0.1").
bool parseIpv4Address(QStringView text, QHostAddress &out);

class Endpoint : public QObject {
    Q_OBJECT
public:
    ~Endpoint() override;

    bool isOpen() const;
    void close();

    // The address that the open bound, as text; empty when the endpoint is bound to any address
    // or not open.
    QString localAddress() const;
    quint16 localPort() const;

    // The number and description of the last failed open or send; 0 and empty after a success.
    int errorCode() const { return m_errorCode; }
    QString errorString() const { return m_errorText; }

    quint64 droppedDatagrams() const { return m_dropped; }
    // The socket's receive buffer in bytes as the kernel counts it; 0 when not open.
    int receiveBufferSize();

signals:
    void Error(int number, const QString &description);

protected:
    explicit Endpoint(QObject *parent);

    // Opens on `address` ("" or "0.0.0.0": any address) and `port` (0: the system's choice).
    bool openOn(const QString &address, quint16 port);

    // Encodes `message` once for any number of sendEncoded() calls.
    bool encode(const Message &message);
    bool sendEncoded(const QHostAddress &to, quint16 port);
    bool sendMessage(const Message &message, const QHostAddress &to, quint16 port);

    // The OIDs of the last message received, as they came: sent again as they are.
    DecodedOids m_decodedOids;

    // Records a failure of open or send.
    bool fail(int number, const QString &detail = {});
    void succeed();
    void countDropped() { ++m_dropped; }

    // One datagram to handle. `nested` is true when it is handled while a handler of an earlier
    // datagram of this endpoint still runs (that handler let events run), so the endpoint's own
    // message must not be reused for it.
    virtual void handleDatagram(QByteArrayView data, const QHostAddress &from, quint16 port,
                                bool nested) = 0;

private:
    struct Datagram {
        QByteArray data;
        QHostAddress from;
        quint16 port = 0;
    };

    class ReadNotice;

    void readPending();
    void scheduleHandling();
    void handleQueued();

    int m_fd = -1;                         // the socket's descriptor while it is open
    QSocketNotifier *m_notifier = nullptr; // a child; on the socket while it is open
    quint32 m_localIp = 0;                 // what the open bound
    quint16 m_localPort = 0;
    Encoder m_encoder;
    std::unique_ptr<char[]> m_rxBuf;
    QHostAddress m_from; // the sender of the datagram read: made once, as each costs an allocation
    std::deque<Datagram> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_handlingScheduled = false;
    bool m_anyAddress = false;
    bool m_reading = false;
    bool m_notifierPaused = false;
    quint64 m_closes = 0; // a read batch of a socket since closed is not handled
    int m_depth = 0;
    int m_errorCode = 0;
    QString m_errorText;
    quint64 m_dropped = 0;
};

} // namespace tavrel::snmp
