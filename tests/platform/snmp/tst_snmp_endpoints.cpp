// The UDP endpoints on 127.0.0.1 between themselves: open and its error numbers, requests answered
// in place by the agent, traps to every destination, what each endpoint drops, send errors.

#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QUdpSocket>

using namespace tavrel::snmp;

namespace {

// Keeps one signal's message together with the address and port it came from, so a test can check
// them after the handler has returned.
struct Received {
    Message message;
    QHostAddress from;
    quint16 port = 0;
};

// Collects what a manager reports.
struct ManagerLog {
    // The lambdas capture this and are connected without a context object, so the end of the log
    // does not disconnect them. The log has to stay at one address for as long as the manager can
    // emit.
    explicit ManagerLog(Manager &m)
    {
        QObject::connect(&m, &Manager::Response,
                         [this](const Message &msg, const QHostAddress &a, quint16 p) {
                             responses.append({msg, a, p});
                         });
        QObject::connect(&m, &Manager::Trap,
                         [this](const Message &msg, const QHostAddress &a, quint16 p) {
                             traps.append({msg, a, p});
                         });
        // An error is kept as its number alone; the text is dropped, since the tests just ask
        // whether the list is empty.
        QObject::connect(&m, &Manager::Error, [this](int n, const QString &) { errors.append(n); });
    }
    QList<Received> responses;
    QList<Received> traps;
    QList<int> errors;
};

// Turns the event loop in steps of 5 ms until done() holds or the time is up. A plain sleep would
// not do, as the endpoints of both sides run on this same thread and read their sockets from its
// event loop.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    // Asked once more, so that a condition that came true during the last wait counts even though
    // the deadline has passed by then.
    return done();
}

// The kind carries the version and the PDU in one number, so one helper serves Gets, Sets,
// responses and reports alike. Each OID goes in without a type or value; an empty list gives a
// message with no variables.
Message getRequest(int kind, const QString &community, qint32 id, const QStringList &oids)
{
    Message m;
    m.kind = kind;
    m.community = community;
    m.requestId = id;
    for (const QString &oid : oids)
        m.addVariable(oid);
    return m;
}

// Fills each field of an SNMPv1 trap with a fixed value except the specific trap number. Two calls
// with one number compare equal, and the ordering tests use that number as a sequence number.
Message trapMessage(int specific)
{
    Message m;
    m.kind = Kind::V1Trap;
    m.community = "traps";
    m.enterprise = "1.3.6.1.4.1.87311.1.12.2";
    m.agentAddress = "10.1.2.3";
    m.genericTrap = 6;
    m.specificTrap = specific;
    // The largest signed 32-bit value, so a full-sized time stamp makes the trip through encoder
    // and decoder.
    m.timeStamp = 2147483647u;
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.1", Type::Integer, "12");
    // The byte 0xE9 is outside ASCII. Read as Latin-1 it is one character, so the value has four
    // characters for four bytes and must come back the same.
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.2", Type::OctetString,
                  QString::fromLatin1("T\xe9st"));
    return m;
}

} // namespace

class TestSnmpEndpoints : public QObject {
    Q_OBJECT
private slots:
    void init();
    void openWithoutArguments();
    void openOnAddress();
    void openErrors_data();
    void openErrors();
    void portInUse();
    void reopenAfterClose();
    void requestAnsweredInPlace();
    void requestWithoutSendIsNotAnswered();
    void trapsGoToEveryDestination();
    void trapDestinationTexts_data();
    void trapDestinationTexts();
    void droppedDatagrams();
    void sendErrors();
    void remoteHostName();
    void floodLeavesTheTimersTheirTurn();
    void agentKeepsAnsweringAfterFloods();
    void largeReceiveBuffer();
    void handlerLettingEventsRunAtTheEndOfABatch();
    void datagramArrivingWhileAHandlerLetsEventsRun();
    void waitingDatagramsInArrivalOrder_data();
    void waitingDatagramsInArrivalOrder();
    void waitingDatagramsGoWithTheirSocket();
};

// Qt Test runs this before each test function and each data row. A failOnWarning pattern lasts for
// the running test, which is why it is set here and not once for the whole class. The pattern "."
// matches a warning with at least one character.
void TestSnmpEndpoints::init()
{
    // Any Qt warning is a fault: on the service's dispatcher, a second notifier on an endpoint's
    // socket is one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void TestSnmpEndpoints::openWithoutArguments()
{
    // The closed state comes first: port 0 means no socket, both before open() and after close().
    Manager m;
    QVERIFY(!m.isOpen());
    QCOMPARE(m.localPort(), quint16(0));
    // With no port given the system picks one, so the test can just ask that it is not 0.
    QVERIFY(m.open());
    QVERIFY(m.isOpen());
    QCOMPARE(m.errorCode(), 0);
    QVERIFY(m.localPort() != 0);
    QCOMPARE(m.localAddress(), QString()); // any address reports none

    Manager onPort;
    const quint16 port = tavrel::test::freeUdpPort();
    QVERIFY(onPort.open(port));
    QCOMPARE(onPort.localPort(), port);
    QCOMPARE(onPort.localAddress(), QString());

    Agent zeros;
    QVERIFY(zeros.open(0, "0.0.0.0"));
    QCOMPARE(zeros.localAddress(), QString());
    m.close();
    QVERIFY(!m.isOpen());
    QCOMPARE(m.localPort(), quint16(0));
}

// The counterpart of the case above: bound to one address, an endpoint reports that address
// instead of an empty text.
void TestSnmpEndpoints::openOnAddress()
{
    Agent a;
    const quint16 port = tavrel::test::freeUdpPort();
    QVERIFY2(a.open(port, "127.0.0.1"), qPrintable(a.errorString()));
    QCOMPARE(a.localAddress(), QString("127.0.0.1"));
    QCOMPARE(a.localPort(), port);
}

void TestSnmpEndpoints::openErrors_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("number");
    // 192.0.2.1 (TEST-NET-1) is no address of this machine.
    QTest::newRow("address of another machine") << "192.0.2.1" << 10049;
    // Texts that cannot be parsed share the number of a well-formed address this machine does not
    // have, so a caller cannot tell the two apart by the number.
    QTest::newRow("not an address") << "not-an-ip" << 10049;
    // Some parsers, such as inet_aton, complete this short form to 127.0.0.1. Here it must be
    // refused, or the endpoint would open on an address that nobody wrote.
    QTest::newRow("three parts") << "127.0.1" << 10049;
    // 256 does not fit a byte; cut to eight bits it would turn into 127.0.0.0.
    QTest::newRow("part above 255") << "127.0.0.256" << 10049;
}

void TestSnmpEndpoints::openErrors()
{
    QFETCH(QString, address);
    QFETCH(int, number);
    Agent a;
    // The spy is in place before open(), so an error emitted in the middle of the call would be
    // counted too.
    QSignalSpy errors(&a, &Agent::Error);
    QVERIFY(!a.open(tavrel::test::freeUdpPort(), address));
    QCOMPARE(a.errorCode(), number);
    QVERIFY(!a.errorString().isEmpty());
    QVERIFY(!a.isOpen());
    QCOMPARE(errors.count(), 0); // a failed open is its result, not an event
}

void TestSnmpEndpoints::portInUse()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    const quint16 port = holder.localPort();

    Agent a;
    QVERIFY(!a.open(port, "127.0.0.1"));
    QCOMPARE(a.errorCode(), 10048);
    Manager m;
    QVERIFY(!m.open(port));
    QCOMPARE(m.errorCode(), 10048);

    // Two endpoints of ours on one port: the second fails too.
    Manager first;
    QVERIFY(first.open());
    Manager second;
    QVERIFY(!second.open(first.localPort()));
    QCOMPARE(second.errorCode(), 10048);
}

void TestSnmpEndpoints::reopenAfterClose()
{
    Manager m;
    QVERIFY(m.open());
    const quint16 port = m.localPort();
    m.close();
    // Opening the same object on its former port works just if close() has really given the port
    // back. The address is narrower this time, which shows that nothing of the first open() is
    // left over.
    QVERIFY(m.open(port, "127.0.0.1"));
    QCOMPARE(m.localAddress(), QString("127.0.0.1"));
    QCOMPARE(m.localPort(), port);
    QCOMPARE(m.errorCode(), 0);
}

// Follows a request the whole way: the manager sends it, the agent hands its own message to the
// handler, the handler turns that message into the answer, and send() without arguments returns it
// to the requester. Three requests cover the manager's three ways of sending.
void TestSnmpEndpoints::requestAnsweredInPlace()
{
    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    QList<int> kindsSeen;
    connect(&agent, &Agent::Request, [&](Message &m) {
        kindsSeen << m.kind;
        // The handler gets the agent's own message and not a copy. That is why changes made
        // through m are what agent.send() puts on the wire.
        QCOMPARE(&m, &agent.message());
        for (VarBind &vb : m.variables) {
            vb.type = Type::OctetString;
            vb.value = QStringLiteral("answer to ") + vb.oid;
        }
        m.errorStatus = 0;
        // version() is read before the new kind is stored, so the answer keeps the version of its
        // request: V2cGetNext becomes V2cResponse.
        m.kind = makeKind(m.version(), Pdu::Response);
        QVERIFY(agent.send());
    });

    Manager manager;
    ManagerLog log(manager);
    // The direct handler takes each answer before the signal's receivers.
    QList<qint32> handled;
    manager.setResponseHandler([&](const Message &m, const QHostAddress &from, quint16 port) {
        // Equal sizes prove the order. At the second answer both lists hold one entry; had the
        // signal gone first, the log would already hold two.
        QCOMPARE(log.responses.size(), handled.size());
        QCOMPARE(from, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(port, agent.localPort());
        handled << m.requestId;
    });
    QVERIFY(manager.open());
    QVERIFY(manager.setRemoteHost("127.0.0.1"));
    manager.setRemotePort(agent.localPort());
    // The first way of sending: fill the manager's own message, then call send() without
    // arguments. The next two pass a message, the last one with its destination as well.
    manager.message() = getRequest(Kind::V1Get, "public", 11, {"1.3.6.1.2.1.1.5.0"});
    QVERIFY(manager.send());
    QVERIFY(manager.send(
        getRequest(Kind::V2cGetNext, "public", 12, {"1.3.6.1.2.1.1", "1.3.6.1.2.1.2"})));
    // A Set without variables is still a complete message: the loop in the handler has nothing to
    // do, and the answer goes out all the same.
    QVERIFY(manager.sendTo(getRequest(Kind::V2cSet, "private", 13, {}), QHostAddress::LocalHost,
                           agent.localPort()));

    // Three sends wait in the agent's socket by now, since no event loop has run since the first
    // one. The lists below therefore also check that order is kept in both directions.
    QVERIFY(waitFor([&] { return log.responses.size() == 3; }));
    QCOMPARE(handled, (QList<qint32>{11, 12, 13}));
    QCOMPARE(kindsSeen, (QList<int>{Kind::V1Get, Kind::V2cGetNext, Kind::V2cSet}));
    // The references into the list stay valid because the event loop does not run again in this
    // test, so nothing more is appended.
    const Received &r1 = log.responses[0];
    QCOMPARE(r1.from, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(r1.port, agent.localPort());
    // QCOMPARE wants the same type on both sides, hence the int() around the constants.
    QCOMPARE(r1.message.kind, int(Kind::V1Response));
    QCOMPARE(r1.message.requestId, 11);
    QCOMPARE(r1.message.community, QString("public"));
    QCOMPARE(r1.message.variables.size(), 1);
    QCOMPARE(r1.message.variables[0].value, QString("answer to 1.3.6.1.2.1.1.5.0"));
    const Received &r2 = log.responses[1];
    QCOMPARE(r2.message.kind, int(Kind::V2cResponse));
    QCOMPARE(r2.message.requestId, 12);
    QCOMPARE(r2.message.variables.size(), 2);
    QCOMPARE(r2.message.variables[1].oid, QString("1.3.6.1.2.1.2"));
    QCOMPARE(log.responses[2].message.community, QString("private"));
    // The agent keeps the sender of the last request; that is where its send() without arguments
    // goes.
    QCOMPARE(agent.requesterPort(), manager.localPort());
    QVERIFY(log.errors.isEmpty());
}

// The decision to answer lies with the handler: if it returns without calling send(), the
// requester hears nothing. The agent itself does not look at the community.
void TestSnmpEndpoints::requestWithoutSendIsNotAnswered()
{
    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    int requests = 0;
    connect(&agent, &Agent::Request, [&](Message &m) {
        ++requests;
        if (m.community != QLatin1String("public"))
            return; // dropped: no reply
        m.kind = makeKind(m.version(), Pdu::Response);
        agent.send();
    });
    Manager manager;
    ManagerLog log(manager);
    QVERIFY(manager.open());
    manager.setRemoteHost(QHostAddress(QHostAddress::LocalHost));
    manager.setRemotePort(agent.localPort());
    QVERIFY(manager.send(getRequest(Kind::V1Get, "wrong", 1, {"1.3.6.1.2.1.1.1.0"})));
    QVERIFY(manager.send(getRequest(Kind::V1Get, "public", 2, {"1.3.6.1.2.1.1.1.0"})));
    // Datagrams on the loopback keep their order: once the second is answered, the first was
    // handled and dropped.
    QVERIFY(waitFor([&] { return log.responses.size() == 1; }));
    // Two calls but one answer: the request with the wrong community did reach the handler and was
    // turned down there.
    QCOMPARE(requests, 2);
    QCOMPARE(log.responses[0].message.requestId, 2);
}

void TestSnmpEndpoints::trapsGoToEveryDestination()
{
    Manager receiver1, receiver2;
    ManagerLog log1(receiver1), log2(receiver2);
    QVERIFY(receiver1.open(tavrel::test::freeUdpPort()));
    QVERIFY(receiver2.open(0, "127.0.0.1"));

    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    // Emptied first, so that the count of 2 below covers just the two destinations added here.
    agent.clearTrapDestinations();
    QVERIFY(agent.addTrapDestination(QStringLiteral("127.0.0.1:%1").arg(receiver1.localPort())));
    QVERIFY(agent.addTrapDestination(QStringLiteral("localhost:%1").arg(receiver2.localPort())));
    QCOMPARE(agent.trapDestinations().size(), 2);

    agent.message().clear();
    // The same send() that answers a requester goes to the trap destinations when the message is a
    // trap, so no request has to come first.
    agent.message() = trapMessage(1);
    QVERIFY(agent.send());
    // An SNMPv1 trap has no request id on the wire, while an SNMPv2c one does. The 99 set here is
    // therefore checked on the second trap alone.
    Message v2 = trapMessage(0);
    v2.kind = Kind::V2cTrap;
    v2.requestId = 99;
    QVERIFY(agent.send(v2));

    QVERIFY(waitFor([&] { return log1.traps.size() == 2 && log2.traps.size() == 2; }));
    for (const ManagerLog *log : {&log1, &log2}) {
        const Message &t = log->traps[0].message;
        // Compares the whole message with a freshly built one, so a field lost or changed in
        // encoding or decoding fails here.
        QCOMPARE(t, trapMessage(1));
        QCOMPARE(t.agentAddress, QString("10.1.2.3"));
        QCOMPARE(t.variables[1].value, QString::fromLatin1("T\xe9st"));
        QCOMPARE(log->traps[0].port, agent.localPort());
        QCOMPARE(log->traps[1].message.kind, int(Kind::V2cTrap));
        QCOMPARE(log->traps[1].message.requestId, 99);
        QVERIFY(log->responses.isEmpty());
    }

    // With the destinations emptied a trap has nowhere to go.
    agent.clearTrapDestinations();
    // Created after the two good sends, so it watches the failing one by itself.
    QSignalSpy errors(&agent, &Agent::Error);
    QVERIFY(!agent.send(trapMessage(2)));
    // The same number that sendErrors() expects from a manager without a remote port and from an
    // agent without a requester: the socket is open, but there is no place to send to.
    QCOMPARE(agent.errorCode(), 10039);
    QCOMPARE(errors.count(), 0); // the caller reports it
}

void TestSnmpEndpoints::trapDestinationTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("address and port") << "127.0.0.1:162" << true;
    QTest::newRow("host name") << "localhost:1162" << true;
    QTest::newRow("no port") << "127.0.0.1" << false;
    QTest::newRow("empty port") << "127.0.0.1:" << false;
    QTest::newRow("port 0") << "127.0.0.1:0" << false;
    // One more than 16 bits hold. Cut to a port number it would become 0, which the row before
    // refuses as well.
    QTest::newRow("port 65536") << "127.0.0.1:65536" << false;
    QTest::newRow("port not a number") << "127.0.0.1:abc" << false;
    QTest::newRow("no address") << ":162" << false;
    // The top-level name "invalid" is reserved and never resolves, so the row does not depend on
    // the network's name server.
    QTest::newRow("unknown host") << "no-such-host.invalid:162" << false;
}

void TestSnmpEndpoints::trapDestinationTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Agent agent;
    // The agent is not open here: destinations can be set up before the socket exists.
    QCOMPARE(agent.addTrapDestination(text), accepted);
    // An accepted destination is listed as it was written, so "localhost:1162" keeps its name and
    // is not shown as an address. A refused text must leave the list as it was, here empty.
    QCOMPARE(agent.trapDestinations(), accepted ? QStringList{text} : QStringList{});
}

// Sends hand-made datagrams from a plain socket, past the encoder's checks in the endpoints. In
// both halves the last datagram is a good one: as the loopback keeps the order, its arrival shows
// that the four bad ones before it were dealt with.
void TestSnmpEndpoints::droppedDatagrams()
{
    Manager manager;
    ManagerLog log(manager);
    QVERIFY(manager.open(0, "127.0.0.1"));
    Agent agent;
    int requests = 0;
    connect(&agent, &Agent::Request, [&](Message &) { ++requests; });
    QVERIFY(agent.open(0, "127.0.0.1"));

    QUdpSocket raw;
    QVERIFY(raw.bind(QHostAddress::LocalHost, 0));
    auto sendRaw = [&](const QByteArray &d, quint16 port) {
        QCOMPARE(raw.writeDatagram(d, QHostAddress::LocalHost, port), d.size());
    };
    Message response = getRequest(Kind::V1Response, "public", 5, {"1.3.6.1.2.1.1.1.0"});
    Message get = getRequest(Kind::V1Get, "public", 6, {"1.3.6.1.2.1.1.1.0"});
    Message bulk = getRequest(Kind::V2cGetBulk, "public", 7, {"1.3.6.1.2.1.1"});

    // The manager drops garbage, requests and reports; then takes a response.
    sendRaw(QByteArray("garbage"), manager.localPort());
    // An empty datagram is still a datagram in UDP. It has to be read from the socket and counted,
    // or those behind it would stay unread.
    sendRaw(QByteArray(), manager.localPort());
    sendRaw(encodeMessage(get), manager.localPort());
    sendRaw(encodeMessage(getRequest(Kind::V2cReport, "public", 8, {})), manager.localPort());
    sendRaw(encodeMessage(response), manager.localPort());
    QVERIFY(waitFor([&] { return log.responses.size() == 1; }));
    // Garbage, the empty datagram, the Get and the report make four; the response is not counted.
    QCOMPARE(manager.droppedDatagrams(), quint64(4));
    QVERIFY(log.traps.isEmpty());
    QCOMPARE(log.responses[0].message, response);
    QCOMPARE(log.responses[0].port, raw.localPort());

    // The agent drops garbage, responses, traps and GetBulk; then takes a Get.
    sendRaw(encodeMessage(response).left(10), agent.localPort());
    sendRaw(encodeMessage(response), agent.localPort());
    sendRaw(encodeMessage(trapMessage(1)), agent.localPort());
    sendRaw(encodeMessage(bulk), agent.localPort());
    sendRaw(encodeMessage(get), agent.localPort());
    QVERIFY(waitFor([&] { return requests == 1; }));
    // The cut-off message, the response, the trap and the GetBulk.
    QCOMPARE(agent.droppedDatagrams(), quint64(4));
    // The agent's message holds the request it accepted, with nothing left in it from the four
    // dropped before.
    QCOMPARE(agent.message(), get);
    QVERIFY(log.errors.isEmpty());
}

void TestSnmpEndpoints::sendErrors()
{
    Manager manager;
    QSignalSpy errors(&manager, &Manager::Error);
    // Host and port are set before the first send, so the closed socket is the one reason for it
    // to fail. The cases build on each other: each mends the last fault and brings in the next.
    manager.setRemoteHost("127.0.0.1");
    manager.setRemotePort(161);
    // Not open.
    QVERIFY(!manager.send(getRequest(Kind::V1Get, "public", 1, {"1.3.6.1"})));
    QCOMPARE(manager.errorCode(), 10057);

    QVERIFY(manager.open());
    // A value that is no number is an error, never a silent 0.
    Message bad = getRequest(Kind::V1Set, "private", 2, {});
    // The message fails while it is encoded, before anything reaches the socket. The error text
    // must name the type, so that the caller can find the variable.
    bad.addVariable("1.3.6.1.4.1.87311.1.12.1.2.3.0", Type::Integer, "two");
    QVERIFY(!manager.send(bad));
    QCOMPARE(manager.errorCode(), 10022);
    QVERIFY(manager.errorString().contains("INTEGER"));

    // More than one datagram holds.
    Message big = getRequest(Kind::V2cGet, "public", 5, {});
    // 300 values of 250 characters are 75000 bytes before any OID or header, while a UDP datagram
    // over IPv4 carries at most 65507.
    for (int i = 0; i < 300; ++i)
        big.addVariable("1.3.6.1.2.1.1.4.0", Type::OctetString, QString(250, u'c'));
    QVERIFY(!manager.send(big));
    QCOMPARE(manager.errorCode(), 10040);

    // No remote port.
    manager.setRemotePort(0);
    QVERIFY(!manager.send(getRequest(Kind::V1Get, "public", 3, {"1.3.6.1"})));
    QCOMPARE(manager.errorCode(), 10039);

    // A good send clears the last error.
    Manager sink;
    // A socket of our own at the other end, so the good send goes to a port where somebody
    // listens.
    QVERIFY(sink.open(0, "127.0.0.1"));
    manager.setRemotePort(sink.localPort());
    QVERIFY(manager.send(getRequest(Kind::V1Get, "public", 4, {"1.3.6.1"})));
    QCOMPARE(manager.errorCode(), 0);
    // A failed send is its result, for the caller to report once; no Error besides.
    QCOMPARE(errors.count(), 0);

    // An agent answers nothing before a request came.
    Agent agent;
    QVERIFY(!agent.send());
    QCOMPARE(agent.errorCode(), 10057);
    QVERIFY(agent.open(0, "127.0.0.1"));
    // Now the socket is open and the message is a response, yet no request has come to take an
    // address from. The number changes from 10057 to 10039 accordingly.
    agent.message().kind = Kind::V1Response;
    QVERIFY(!agent.send());
    QCOMPARE(agent.errorCode(), 10039);
}

void TestSnmpEndpoints::floodLeavesTheTimersTheirTurn()
{
    // 100 traps wait at the receiver; a timer started by the first one must run before the last.
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    int handled = 0;
    // -1 means the timer has not run yet. The wait below asks for both the 100 traps and a run of
    // the timer.
    int handledAtTimer = -1;
    QObject::connect(&receiver, &Manager::Trap,
                     [&](const Message &, const QHostAddress &, quint16) {
                         // A timer of 0 ms runs at the next turn of the event loop, not inside
                         // this handler. It notes how many traps were handled before the endpoint
                         // gave the loop back.
                         if (++handled == 1)
                             QTimer::singleShot(0, [&] { handledAtTimer = handled; });
                     });
    Manager sender;
    QVERIFY(sender.open());
    // No event loop runs between these sends, so the traps pile up in the receiver's socket and
    // are there together when it starts to read.
    for (int i = 0; i < 100; ++i)
        QVERIFY(sender.sendTo(trapMessage(i), QHostAddress::LocalHost, receiver.localPort()));
    QVERIFY(waitFor([&] { return handled == 100 && handledAtTimer >= 0; }));
    // An endpoint that read until its socket was empty would handle the 100 traps in one turn, and
    // the timer would note 100.
    QVERIFY2(handledAtTimer < 100, qPrintable(QString::number(handledAtTimer)));
}

void TestSnmpEndpoints::agentKeepsAnsweringAfterFloods()
{
    // Each round, more requests wait than one turn of the event loop reads (but fewer than two);
    // then one more comes alone. Every one is answered: the endpoint never stops reading.
    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    connect(&agent, &Agent::Request, [&](Message &m) {
        m.kind = makeKind(m.version(), Pdu::Response);
        agent.send();
    });
    Manager client;
    QVERIFY(client.open());
    ManagerLog log(client);
    const Message get = getRequest(Kind::V2cGet, "public", 1, {"1.3.6.1.2.1.1.3.0"});
    qsizetype sent = 0;
    for (int round = 0; round < 5; ++round) {
        // The 20 requests go out without a turn of the event loop, so the agent finds them waiting
        // together.
        for (int i = 0; i < 20; ++i, ++sent)
            QVERIFY(client.sendTo(get, QHostAddress::LocalHost, agent.localPort()));
        QVERIFY(waitFor([&] { return log.responses.size() == sent; }));
        // The lone request is the real check. Had the agent missed its wake-up after the rest of
        // the batch, nothing would make it read this one and the wait would run out.
        QVERIFY(client.sendTo(get, QHostAddress::LocalHost, agent.localPort()));
        ++sent;
        QVERIFY2(waitFor([&] { return log.responses.size() == sent; }),
                 qPrintable(QStringLiteral("round %1: %2 of %3 answered")
                                .arg(round)
                                .arg(log.responses.size())
                                .arg(sent)));
    }
}

void TestSnmpEndpoints::largeReceiveBuffer()
{
    // Every endpoint asks for 4 MiB, which the kernel caps at net.core.rmem_max and counts
    // twice; the default buffer is net.core.rmem_default.
    const auto sysctl = [](const char *name) {
        QFile f(QStringLiteral("/proc/sys/net/core/") + QLatin1String(name));
        // The files end in a line break, hence trimmed(). A file that cannot be opened gives -1
        // and one that holds no number gives 0; the check below refuses both.
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : -1;
    };
    const qint64 max = sysctl("rmem_max");
    const qint64 byDefault = sysctl("rmem_default");
    QVERIFY(max > 0 && byDefault > 0);
    // With rmem_max at 212992 this gives 425984. With a limit of 4 MiB or more it gives 8388608,
    // twice what was asked for.
    const qint64 expected = 2 * std::min<qint64>(4 * 1024 * 1024, max);
    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    // The casts give both pointers the common base type, which the braced list needs to have one
    // element type.
    for (Endpoint *e : {static_cast<Endpoint *>(&agent), static_cast<Endpoint *>(&receiver)}) {
        QCOMPARE(e->receiveBufferSize(), expected);
        // Shows that the endpoint's request took effect and the socket was not left with the
        // system's default.
        QVERIFY(e->receiveBufferSize() > byDefault);
    }
    agent.close();
    // Without a socket there is no buffer to ask about, so a closed endpoint reports 0.
    QCOMPARE(agent.receiveBufferSize(), 0);
}

void TestSnmpEndpoints::handlerLettingEventsRunAtTheEndOfABatch()
{
    // 20 traps wait; the handler of every 16th lets events run while the rest are still
    // unread. All 20 are handled, and one sent afterwards too.
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    int handled = 0;
    QObject::connect(&receiver, &Manager::Trap,
                     [&](const Message &, const QHostAddress &, quint16) {
                         // Of 20 traps this takes the 16th alone, with four still to come. The
                         // nested event loop may try to read the same socket while the outer read
                         // is still going on.
                         if (++handled % 16 == 0) {
                             for (int k = 0; k < 5; ++k)
                                 QCoreApplication::processEvents();
                         }
                     });
    Manager sender;
    QVERIFY(sender.open());
    for (int i = 0; i < 20; ++i)
        QVERIFY(sender.sendTo(trapMessage(i), QHostAddress::LocalHost, receiver.localPort()));
    // The wait wants exactly 20, so a trap handled twice through the nested loop fails the test
    // just as a lost one does.
    QVERIFY2(waitFor([&] { return handled == 20; }), qPrintable(QString::number(handled)));
    QVERIFY(sender.sendTo(trapMessage(20), QHostAddress::LocalHost, receiver.localPort()));
    QVERIFY2(waitFor([&] { return handled == 21; }), qPrintable(QString::number(handled)));
}

void TestSnmpEndpoints::datagramArrivingWhileAHandlerLetsEventsRun()
{
    // The first trap's handler lets events run while a second trap arrives: both are handled,
    // and a third sent afterwards too.
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    Manager sender;
    QVERIFY(sender.open());
    int handled = 0;
    QObject::connect(&receiver, &Manager::Trap,
                     [&](const Message &, const QHostAddress &, quint16) {
                         if (++handled != 1)
                             return;
                         // Sent from inside the handler, so the second trap reaches the socket
                         // while the receiver is still busy with the first.
                         QVERIFY(sender.sendTo(trapMessage(1), QHostAddress::LocalHost,
                                               receiver.localPort()));
                         // The short sleeps give the trap time to arrive before each look at the
                         // events. Ten rounds take about 50 ms.
                         for (int k = 0; k < 10; ++k) {
                             QThread::msleep(5);
                             QCoreApplication::processEvents();
                         }
                     });
    QVERIFY(sender.sendTo(trapMessage(0), QHostAddress::LocalHost, receiver.localPort()));
    QVERIFY2(waitFor([&] { return handled == 2; }), qPrintable(QString::number(handled)));
    QVERIFY(sender.sendTo(trapMessage(2), QHostAddress::LocalHost, receiver.localPort()));
    QVERIFY2(waitFor([&] { return handled == 3; }), qPrintable(QString::number(handled)));
}

void TestSnmpEndpoints::waitingDatagramsInArrivalOrder_data()
{
    // 40 traps wait: more than one read takes and one turn handles. The handler of trap `at`
    // sends `more` traps, which arrive behind them, and may let events run.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("more");
    QTest::addColumn<bool>("letEventsRun");
    // Traps are numbered from 0, so -1 matches none of them and the handler just records.
    QTest::newRow("all at once") << -1 << 0 << false;
    // Trap 20 is handled from the queue, with 21 to 39 still waiting in it.
    QTest::newRow("more arriving while a batch waits") << 20 << 20 << false;
    // Trap 5 is handled as read, with 6 to 15 still in their receive buffers.
    QTest::newRow("a handler letting events run while more arrive") << 5 << 20 << true;
}

void TestSnmpEndpoints::waitingDatagramsInArrivalOrder()
{
    QFETCH(int, at);
    QFETCH(int, more);
    QFETCH(bool, letEventsRun);
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    Manager sender;
    QVERIFY(sender.open());
    QList<qint32> handled;
    QObject::connect(&receiver, &Manager::Trap,
                     [&](const Message &m, const QHostAddress &, quint16) {
                         // Recorded before anything else happens in the handler. If the events
                         // below let a later trap overtake one that is waiting, its number lands
                         // in the list too early and the comparison fails.
                         handled << m.specificTrap;
                         if (m.specificTrap != at)
                             return;
                         // The added traps are numbered from 40 on. No row uses such a number for
                         // `at`, so they do not set off further traps.
                         for (int i = 0; i < more; ++i)
                             QVERIFY(sender.sendTo(trapMessage(40 + i), QHostAddress::LocalHost,
                                                   receiver.localPort()));
                         // The flag is part of the loop's condition: without it the loop body does
                         // not run at all.
                         for (int k = 0; letEventsRun && k < 5; ++k)
                             QCoreApplication::processEvents();
                     });
    QList<qint32> sent;
    for (int i = 0; i < 40; ++i) {
        QVERIFY(sender.sendTo(trapMessage(i), QHostAddress::LocalHost, receiver.localPort()));
        sent << i;
    }
    // The late traps belong behind the 40 that waited. With 20 more, the expected order is 0 to 59
    // without a gap.
    for (int i = 0; i < more; ++i)
        sent << 40 + i;
    QVERIFY2(waitFor([&] { return handled.size() == sent.size(); }),
             qPrintable(QString::number(handled.size())));
    QCOMPARE(handled, sent);
}

void TestSnmpEndpoints::waitingDatagramsGoWithTheirSocket()
{
    // 20 traps wait, and the handler of the third closes the receiver and opens it again on its
    // port: the 17 read with it or still in the old socket go with that socket, as a closed
    // socket drops what it holds; a trap sent to the new socket is handled.
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    // Taken before the handler runs, as the port reads 0 once the receiver is closed.
    const quint16 port = receiver.localPort();
    QList<qint32> handled;
    QObject::connect(&receiver, &Manager::Trap,
                     [&](const Message &m, const QHostAddress &, quint16) {
                         handled << m.specificTrap;
                         // Equal to 3 and not "at least 3", so the socket is changed once and the
                         // trap sent later does not do it again.
                         if (handled.size() == 3) {
                             // The receiver closes itself inside its own signal, in the middle of
                             // a batch. It has to notice after the handler returns that the socket
                             // it was reading is gone.
                             receiver.close();
                             QVERIFY(receiver.open(port, "127.0.0.1"));
                         }
                     });
    Manager sender;
    QVERIFY(sender.open());
    for (int i = 0; i < 20; ++i)
        QVERIFY(sender.sendTo(trapMessage(100 + i), QHostAddress::LocalHost, port));
    QVERIFY(waitFor([&] { return handled.size() >= 3; }));
    // The wait above ends as soon as three are handled. This pause gives a trap left over from the
    // old socket the time to show up before the list is compared.
    QTest::qWait(50);
    QCOMPARE(handled, (QList<qint32>{100, 101, 102}));
    QVERIFY(receiver.isOpen());
    QVERIFY(sender.sendTo(trapMessage(200), QHostAddress::LocalHost, port));
    QVERIFY(waitFor([&] { return handled.size() == 4; }));
    QCOMPARE(handled.last(), 200);
    QCOMPARE(receiver.localPort(), port);
}

void TestSnmpEndpoints::remoteHostName()
{
    Manager manager;
    QVERIFY(manager.open());
    QVERIFY(manager.setRemoteHost("localhost"));
    // The name is given back as it was set, not as the address it led to.
    QCOMPARE(manager.remoteHost(), QString("localhost"));
    QVERIFY(!manager.setRemoteHost("no-such-host.invalid"));
    manager.setRemotePort(161);
    QSignalSpy errors(&manager, &Manager::Error);
    // After the failed lookup the manager must not go on with the earlier localhost, or requests
    // would reach a device the caller had already replaced.
    QVERIFY(!manager.send(getRequest(Kind::V1Get, "public", 1, {"1.3.6.1"})));
    QCOMPARE(manager.errorCode(), 11001);
    QCOMPARE(errors.count(), 0);
    // A host that can be used ends the failed state; an address written as text is given back as
    // it is.
    QVERIFY(manager.setRemoteHost("127.0.0.1"));
    QCOMPARE(manager.remoteHost(), QString("127.0.0.1"));
}

TAVREL_SERVICE_TEST_MAIN(TestSnmpEndpoints)
#include "tst_snmp_endpoints.moc"
