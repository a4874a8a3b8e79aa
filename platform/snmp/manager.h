#pragma once
// The manager endpoint: sends requests to a remote host and port and reports what comes back.
// It also serves as a trap receiver when opened on a port: every datagram carrying a
// notification (SNMPv1 Trap, SNMPv2c Trap or Inform) arrives as Trap, every Response as
// Response. Any other PDU (a request that reaches a manager, a Report) arrives as OtherPdu and
// is counted as dropped.

#include "platform/snmp/endpoint.h"

#include <functional>

namespace tavrel::snmp {

class Manager : public Endpoint {
    Q_OBJECT
public:
    explicit Manager(QObject *parent = nullptr);

    // Any address, a port of the system's choice.
    bool open() { return openOn(QString(), 0); }
    // Any address.
    bool open(quint16 port) { return openOn(QString(), port); }
    // `address` "" or "0.0.0.0" is any address.
    bool open(quint16 port, const QString &address) { return openOn(address, port); }

    // Target of the next send(): a dotted IPv4 address or a host name (looked up once, blocking,
    // and kept until another name is set). False when the name does not resolve; send() then
    // fails with 11001.
    bool setRemoteHost(const QString &host);
    void setRemoteHost(const QHostAddress &address);
    void setRemotePort(quint16 port) { m_remotePort = port; }
    QString remoteHost() const { return m_remoteHost; }
    quint16 remotePort() const { return m_remotePort; }

    // The request message that send() sends.
    Message &message() { return m_message; }
    const Message &message() const { return m_message; }

    bool send() { return send(m_message); }
    bool send(const Message &message);
    bool sendTo(const Message &message, const QHostAddress &to, quint16 port)
    {
        return sendMessage(message, to, port);
    }

    // Called with every Response, straight and before the signal, for a receiver that takes
    // one at every answer (the service's poll engine): a signal's dispatch would cost it as
    // much as the rest of the hand-over. One at a time; an empty one removes it.
    using ResponseHandler =
        std::function<void(const Message &message, const QHostAddress &from, quint16 port)>;
    void setResponseHandler(ResponseHandler handler) { m_responseHandler = std::move(handler); }

signals:
    // The message is the endpoint's own and is valid while the handler runs; copy what is kept.
    void Response(const tavrel::snmp::Message &message, const QHostAddress &from, quint16 port);
    void Trap(const tavrel::snmp::Message &message, const QHostAddress &from, quint16 port);
    void OtherPdu(const tavrel::snmp::Message &message, const QHostAddress &from, quint16 port);

protected:
    void handleDatagram(QByteArrayView data, const QHostAddress &from, quint16 port,
                        bool nested) override;

private:
    Message m_message;
    Message m_received;
    ResponseHandler m_responseHandler;
    QString m_remoteHost;
    QHostAddress m_remoteAddress;
    quint16 m_remotePort = 0;
    bool m_remoteUnresolved = false;
};

} // namespace tavrel::snmp
