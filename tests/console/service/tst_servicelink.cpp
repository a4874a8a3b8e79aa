// The console's link to the service's agent, against an agent socket of this test: the wire of
// the status request and the two Sets, the answers shown in the panels, the unanswered count,
// and the answers the link must not believe (another port, another request id or community, an
// echo without up-time, an error status).
#include "console/service/servicelink.h"

#include "platform/snmp/codec.h"
#include "support/consolefixture.h"
#include "console/shell/testpanes.h"

#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::ConsoleFixture;
using tavrel::test::RecordingDisplay;

namespace {

// Plays the service's agent on a local UDP socket and checks what the link sends and what it makes
// of the answers. A test lets the link send, takes the datagram with receive(), builds an answer
// and sends it with answer(), then looks at the recorded panels, the indicator and the unanswered
// count. receive() has to come before answer(), because it notes where the link is listening.
// After a status answer settle() must run, or the link has not read it yet. The two communities,
// gx for reading and sx for writing, differ so that a request shows which one it used.
const QString UpTime = QStringLiteral("1.3.6.1.2.1.1.3.0");
const QString ErrorCount = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.1.0");
const QString StatusText = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.1.2.0");
const QString Entries = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.2.1.0");
// Only written, never part of the status request: InformServerAboutDbUpdate() sets it to the
// number it is given.
const QString Command = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.2.3.0");

// The other end of the link. peer and peerPort are those of the last datagram received, and an
// answer goes there.
struct Agent {
    QUdpSocket socket;
    QHostAddress peer;
    quint16 peerPort = 0;

    // Port 0 lets the system pick a free port, which port() then tells, so runs side by side do
    // not collide.
    Agent() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket.localPort(); }

    // The next datagram the link sent (bounded wait), decoded.
    bool receive(snmp::Message &m, int timeoutMs = 2000)
    {
        // A datagram that is already waiting is taken without a wait, so several requests can be
        // sent first and read one by one afterwards.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs))
            return false;
        QByteArray data(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(data.data(), data.size(), &peer, &peerPort);
        return snmp::decodeMessage(data, m);
    }
    // Waits out the 200 ms when all is quiet. Read the earlier datagrams first, so that what
    // arrives here can only be something new.
    bool nothingSent() { return !socket.waitForReadyRead(200); }
    // Another socket passed as from sends the same bytes to the same place, but from a different
    // port.
    void answer(const snmp::Message &m, QUdpSocket *from = nullptr)
    {
        (from ? from : &socket)->writeDatagram(snmp::encodeMessage(m), peer, peerPort);
    }
};

// Only the request id is taken from the request; the community is the caller's, so that a wrong
// one can be sent. The variables stand in the order of the request, and tests alter them by index:
// 0 is the up-time, 1 the error count.
snmp::Message statusAnswer(const snmp::Message &request, const QString &community,
                           const QString &ticks, const QString &errors, const QString &status,
                           const QString &entries)
{
    snmp::Message a;
    a.kind = snmp::Kind::V1Response;
    a.community = community;
    a.requestId = request.requestId;
    a.addVariable(UpTime, snmp::Type::TimeTicks, ticks);
    a.addVariable(ErrorCount, snmp::Type::Integer, errors);
    a.addVariable(StatusText, snmp::Type::OctetString, status);
    a.addVariable(Entries, snmp::Type::Integer, entries);
    return a;
}

// Lets the link read what arrived (bounded).
void settle()
{
    // The link reads its socket from the event loop, so events must be processed. The time is
    // fixed, at least 20 * 5 = 100 ms, since many tests then check that nothing has changed and
    // there is no event to wait for.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace

class TestServiceLink : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ConsoleFixture> f;
    std::unique_ptr<RecordingDisplay> display;
    std::unique_ptr<ServiceLink> link;
    std::unique_ptr<Agent> agent;

private slots:
    void init()
    {
        f = std::make_unique<ConsoleFixture>();
        f->state.gGetComm = "gx";
        f->state.gSetComm = "sx";
        display = std::make_unique<RecordingDisplay>();
        link = std::make_unique<ServiceLink>(f->context, *display);
        agent = std::make_unique<Agent>();
        QVERIFY(link->open("127.0.0.1", agent->port()));
    }
    void cleanup()
    {
        // The link goes before the display and the context it was built on.
        link.reset();
        agent.reset();
        display.reset();
        f.reset();
    }

    void statusRequestOnTheWire()
    {
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        QCOMPARE(m.kind, int(snmp::Kind::V1Get));
        QCOMPARE(m.community, QString("gx"));
        // A new fixture starts the numbering afresh, so the first request has id 1.
        QCOMPARE(m.requestId, 1);
        QCOMPARE(m.variables.size(), 4);
        QStringList oids;
        for (const snmp::VarBind &v : m.variables) {
            oids << v.oid;
            QCOMPARE(v.type, int(snmp::Type::Null));
        }
        QCOMPARE(oids, QStringList({UpTime, ErrorCount, StatusText, Entries}));
        // A request counts as unanswered from the moment it is sent; an accepted answer sets the
        // count back to 0.
        QCOMPARE(f->state.gUnanswered, 1);
        QCOMPARE(display->indicator, StatusDisplay::Indicator::Send);
    }

    void answerFillsThePanels()
    {
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        agent->answer(statusAnswer(m, "gx", "9378456", "0", "Tavrel Service is running.", "12"));
        settle();
        // Panel 1 is written twice for one answer: first the link's own text, with a capital R,
        // then the status text the service sent.
        QCOMPARE(display->panel1Writes,
                 QStringList({"Tavrel Service is Running", "Tavrel Service is running."}));
        QCOMPARE(display->panels[1], QString("Polled SNMP Devices = 12"));
        QCOMPARE(display->panels[2], QString("1 days 02:03:04"));
        QCOMPARE(display->indicator, StatusDisplay::Indicator::Recv);
        QCOMPARE(f->state.gUnanswered, 0);
    }

    // The communities go out as their UTF-8 bytes, an answer must carry the same, and the status
    // text is read as UTF-8.
    void utf8CommunitiesAndStatusText()
    {
        f->state.gGetComm = QStringLiteral("l\u00e4s");
        f->state.gSetComm = QStringLiteral("skriv-\u20ac");
        // A decoded community holds one character for each byte on the wire, so the two UTF-8
        // bytes of the letter are written here as two Latin-1 characters.
        const QString getWire = QString::fromLatin1("l\xc3\xa4s");
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        QCOMPARE(m.community, getWire);
        // The Latin-1 byte of the letter is another community: not believed.
        agent->answer(statusAnswer(m, QString::fromLatin1("l\xe4s"), "100", "0", "x", "1"));
        settle();
        QCOMPARE(f->state.gUnanswered, 1);
        agent->answer(statusAnswer(m, getWire, "100", "0",
                                   QString::fromLatin1("Fil saknas: /srv/t\xc3\xa4vrel"), "1"));
        settle();
        QCOMPARE(f->state.gUnanswered, 0);
        QCOMPARE(display->panels[0], QStringLiteral("Fil saknas: /srv/t\u00e4vrel"));

        link->ResetErrorInfo();
        QVERIFY(agent->receive(m));
        QCOMPARE(m.kind, int(snmp::Kind::V1Set));
        // The euro sign takes three bytes in UTF-8, so it is compared as three characters.
        QCOMPARE(m.community, QString::fromLatin1("skriv-\xe2\x82\xac"));
    }

    void upTimeText_data()
    {
        QTest::addColumn<quint64>("ticks");
        QTest::addColumn<QString>("text");
        // Ticks are hundredths of a second, and the part below a second is dropped, not rounded:
        // 5999 gives 59 seconds.
        QTest::newRow("5 s") << quint64(500) << "0 days 00:00:05";
        QTest::newRow("59.99 s") << quint64(5999) << "0 days 00:00:59";
        QTest::newRow("one day") << quint64(8640000) << "1 days 00:00:00";
        // 93784.56 s less one day of 86400 leaves 7384.56 s, which is 2 h, 3 min and 4.56 s.
        QTest::newRow("1 d 2 h 3 m 4.56 s") << quint64(9378456) << "1 days 02:03:04";
        // The largest 32-bit value. Signed arithmetic would turn negative after 2147483647 ticks,
        // a little over 248 days.
        QTest::newRow("past 248 days") << quint64(4294967295u) << "497 days 02:27:52";
    }
    void upTimeText()
    {
        QFETCH(quint64, ticks);
        QTEST(uptimeText(ticks), "text");
    }

    void serviceErrors_data()
    {
        QTest::addColumn<QString>("errors");
        // The wire type goes with the value: 4294967295 does not fit the signed 32-bit Integer and
        // is sent as Gauge32. A text that is no number counts as an error too.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("failing");
        QTest::newRow("none") << "0" << int(snmp::Type::Integer) << false;
        QTest::newRow("three") << "3" << int(snmp::Type::Integer) << true;
        QTest::newRow("beyond 16 bits") << "70000" << int(snmp::Type::Integer) << true;
        QTest::newRow("beyond signed 32 bits") << "4294967295" << int(snmp::Type::Gauge32) << true;
        QTest::newRow("no number") << "many" << int(snmp::Type::OctetString) << true;
    }
    void serviceErrors()
    {
        QFETCH(QString, errors);
        QFETCH(int, type);
        QFETCH(bool, failing);
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        snmp::Message a = statusAnswer(m, "gx", "100", errors, "Tavrel Service is running.", "1");
        a.variables[1].type = type;
        agent->answer(a);
        settle();
        QCOMPARE(display->panels[0],
                 failing ? QString("Error: See the system log (journalctl -t Tavrel) for info.")
                         : QString("Tavrel Service is running."));
        QCOMPARE(display->indicator,
                 failing ? StatusDisplay::Indicator::ReSend : StatusDisplay::Indicator::Recv);
    }

    void thirdUnansweredRequestBreaksTheLink()
    {
        // Stands in panel 1 to show that the first two unanswered requests leave the text alone
        // and the third replaces it.
        display->panels[0] = "Establish contact with Tavrel Service...";
        snmp::Message m;
        link->GetServerInfo();
        QCOMPARE(display->indicator, StatusDisplay::Indicator::Send);
        link->GetServerInfo();
        QCOMPARE(display->indicator, StatusDisplay::Indicator::ReSend);
        QCOMPARE(display->panels[0], QString("Establish contact with Tavrel Service..."));
        link->GetServerInfo();
        QCOMPARE(display->panels[0], QString(LinkFailedText));
        QVERIFY(link->linkFailed());
        // Reads all three requests, which leaves the last in m, with id 3. It also empties the
        // socket, which the nothingSent() check below depends on.
        for (int i = 0; i < 3; ++i)
            QVERIFY(agent->receive(m));
        QCOMPARE(m.requestId, 3);
        // Commands are refused while the link is broken; nothing goes out.
        link->ResetErrorInfo();
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList({"Communication with Tavrel Service is broken."}));
        QCOMPARE(f->messageBoxes.last().icon, widgets::MsgIcon::Exclamation);
        QVERIFY(agent->nothingSent());
        // The fourth leaves panel 1 alone; an answer to it mends the link.
        display->panels[0] = "x";
        // Status requests go on while the link is broken, unlike commands, for only an answer to
        // one of them can mend it.
        link->GetServerInfo();
        QCOMPARE(display->panels[0], QString("x"));
        QVERIFY(agent->receive(m));
        agent->answer(statusAnswer(m, "gx", "100", "0", "back", "0"));
        settle();
        QCOMPARE(display->panels[0], QString("back"));
        QCOMPARE(f->state.gUnanswered, 0);
    }

    void clearErrorInfoAndCommands()
    {
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        link->ResetErrorInfo();
        QVERIFY(agent->receive(m));
        QCOMPARE(m.kind, int(snmp::Kind::V1Set));
        QCOMPARE(m.community, QString("sx"));
        // Status requests and Sets draw their ids from one counter: 1 for the request above, 2
        // here and 3 for the command that follows.
        QCOMPARE(m.requestId, 2);
        QCOMPARE(m.variables, QList<snmp::VarBind>({{ErrorCount, snmp::Type::Integer, "0"}}));
        QCOMPARE(f->messageBoxes.count(), 0);

        // The returned id is what waitForSetAnswer() needs to find the answer to this very Set.
        const qint32 id = link->InformServerAboutDbUpdate(2);
        QCOMPARE(id, 3);
        QVERIFY(agent->receive(m));
        QCOMPARE(m.variables, QList<snmp::VarBind>({{Command, snmp::Type::Integer, "2"}}));
        // The answer to a Set repeats its id, community and variables; only the kind changes.
        snmp::Message a = m;
        a.kind = snmp::Kind::V1Response;
        agent->answer(a);
        QCOMPARE(link->waitForSetAnswer(id, 2000), ServiceLink::SetResult::Accepted);

        const qint32 refused = link->InformServerAboutDbUpdate(3);
        QVERIFY(agent->receive(m));
        a = m;
        a.kind = snmp::Kind::V1Response;
        // Any answer with an error status other than 0 would do for a refusal; errorIndex 1 names
        // the first variable.
        a.errorStatus = 3;
        a.errorIndex = 1;
        agent->answer(a);
        QCOMPARE(link->waitForSetAnswer(refused, 2000), ServiceLink::SetResult::Refused);

        // The agent takes the request but stays silent, so the wait runs its full 200 ms and ends
        // as NoAnswer, which is kept apart from Refused.
        const qint32 lost = link->InformServerAboutDbUpdate(1);
        QVERIFY(agent->receive(m));
        QCOMPARE(link->waitForSetAnswer(lost, 200), ServiceLink::SetResult::NoAnswer);
        // A Set answer never changes the panels.
        QCOMPARE(display->panel1Writes, QStringList());
    }

    void answersNotToBelieve_data()
    {
        // Each row spoils one property of an otherwise good answer, so a failing row names the
        // check that did not hold.
        QTest::addColumn<QString>("forgery");
        QTest::newRow("another port") << "port";
        QTest::newRow("unknown request id") << "id";
        QTest::newRow("set community") << "community";
        QTest::newRow("other community") << "other";
        QTest::newRow("echo of the request") << "echo";
        QTest::newRow("up-time not TimeTicks") << "type";
        QTest::newRow("error status") << "error";
    }
    void answersNotToBelieve()
    {
        QFETCH(QString, forgery);
        link->GetServerInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        snmp::Message a = statusAnswer(m, "gx", "100", "0", "forged", "999");
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, 0));
        if (forgery == "id")
            a.requestId = 77;
        else if (forgery == "community")
            a.community = "sx";
        else if (forgery == "other")
            a.community = "public";
        else if (forgery == "echo") {
            // The request sent back as a response: id and community match, but its variables are
            // still Null, so there is no up-time in it.
            a = m;
            a.kind = snmp::Kind::V1Response;
        } else if (forgery == "type")
            a.variables[0].type = snmp::Type::Integer;
        else if (forgery == "error")
            a.errorStatus = 2;
        agent->answer(a, forgery == "port" ? &other : nullptr);
        settle();
        QCOMPARE(display->panel1Writes, QStringList());
        QCOMPARE(display->panels[1], QString());
        // An answer that is not believed must not settle the request either: the count stays at 1
        // and the id stays open for the true answer below.
        QCOMPARE(f->state.gUnanswered, 1);
        QCOMPARE(display->indicator, StatusDisplay::Indicator::Send);
        // The true answer still counts.
        agent->answer(statusAnswer(m, "gx", "100", "0", "true", "1"));
        settle();
        QCOMPARE(display->panels[0], QString("true"));
    }

    void sameCommunitiesToldApartById()
    {
        // With equal communities the community no longer separates the answer to a Set from a
        // status answer, which leaves the request id.
        f->state.gSetComm = "gx";
        link->ResetErrorInfo();
        snmp::Message m;
        QVERIFY(agent->receive(m));
        snmp::Message a = m;
        a.kind = snmp::Kind::V1Response;
        a.variables[0].type = snmp::Type::TimeTicks; // even dressed up as a status answer
        a.variables[0].oid = UpTime;
        agent->answer(a);
        settle();
        QCOMPARE(display->panel1Writes, QStringList());
    }

    void requestIdWrapsToOne()
    {
        // One more than this would overflow the signed 32-bit id, so the count begins again at 1,
        // not at 0 or a negative number.
        f->state.gRequestId = std::numeric_limits<qint32>::max();
        link->GetServerInfo();
        QCOMPARE(f->state.gRequestId, 1);
    }

    void agentAddress_data()
    {
        // clang-format off
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("target");
        // The any address and an empty entry name no host to send to, so the link uses the local
        // one.
        QTest::newRow("any address") << "0.0.0.0" << "127.0.0.1";
        QTest::newRow("empty") << "" << "127.0.0.1";
        QTest::newRow("address") << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("host name") << "localhost" << "127.0.0.1";
        // clang-format on
    }
    void agentAddress()
    {
        QFETCH(QString, stored);
        // init() has already opened the link, so this also shows that a second open() replaces the
        // target.
        QVERIFY(link->open(stored, agent->port()));
        QTEST(link->agentAddress().toString(), "target");
        QCOMPARE(link->agentPort(), agent->port());
    }

    void unusablePortShowsTheErrorOnce()
    {
        // Port 0 cannot be sent to. The three calls after it bring up one message box between
        // them, and panel 1 ends with the same text as after three unanswered requests.
        QVERIFY(!link->open("127.0.0.1", 0));
        link->GetServerInfo();
        link->GetServerInfo();
        link->GetServerInfo();
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList({"An Error Occured in Module: frmMain_GetServerInfo"}));
        QCOMPARE(display->panels[0], QString(LinkFailedText));
    }
};

QTEST_MAIN(TestServiceLink)
#include "tst_servicelink.moc"
