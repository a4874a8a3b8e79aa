#pragma once
// The agent endpoint: takes Get, GetNext and Set requests, lets the program answer them in place,
// and sends traps to its trap destinations.
//
// A request arrives as Request with the endpoint's current message, which the handler reads and
// edits (variables, error status and index, kind). send() then returns the current message to
// the address and port that the request came from. A handler that does not call send() sends
// nothing (a request with a wrong community is dropped this way). Any other PDU that reaches the
// agent is dropped and counted.
//
// For a trap the program clears the current message, fills it (kind SNMPv1 Trap, or SNMPv2c
// Trap) and calls send(), which sends it to every trap destination.

#include "platform/snmp/endpoint.h"

#include <QList>

namespace tavrel::snmp {

class Agent : public Endpoint {
    Q_OBJECT
public:
    explicit Agent(QObject *parent = nullptr);

    // `address` "" or "0.0.0.0" is any address; port 0 is the system's choice.
    bool open(quint16 port, const QString &address) { return openOn(address, port); }
    bool open(quint16 port) { return openOn(QString(), port); }

    // The current message: the request being answered, or the trap being built.
    Message &message() { return *m_current; }
    const Message &message() const { return *m_current; }

    // Sends the current message (or `message`): a trap kind to every trap destination, any other
    // kind to the sender of the current request.
    bool send() { return send(*m_current); }
    bool send(const Message &message);

    void clearTrapDestinations() { m_destinations.clear(); }
    // "address:port" with a dotted IPv4 address or a host name and a port of 1 to 65535;
    // false (and nothing added) when the text is not of that form or the name does not resolve.
    bool addTrapDestination(const QString &destination);
    QStringList trapDestinations() const;

    // Where the current request came from.
    QHostAddress requesterAddress() const { return m_requesterAddress; }
    quint16 requesterPort() const { return m_requesterPort; }

signals:
    // A Get, GetNext or Set arrived; `message` is the current message and may be edited.
    // Connect directly (the default within one thread): a queued connection cannot pass it.
    void Request(tavrel::snmp::Message &message);

protected:
    void handleDatagram(QByteArrayView data, const QHostAddress &from, quint16 port,
                        bool nested) override;

private:
    struct Destination {
        QString text;
        QHostAddress address;
        quint16 port = 0;
    };

    Message m_message;
    Message *m_current = &m_message;
    QHostAddress m_requesterAddress;
    quint16 m_requesterPort = 0;
    QList<Destination> m_destinations;
};

} // namespace tavrel::snmp
