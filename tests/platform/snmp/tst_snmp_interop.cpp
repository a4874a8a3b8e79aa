// The endpoints against net-snmp on 127.0.0.1: our manager polling a real snmpd, the net-snmp
// tools asking an agent built on our Agent, our traps read by snmptrapd, and snmptrap's traps
// read by our manager.

#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <memory>

using namespace tavrel::snmp;
using tavrel::test::runNetSnmpToolWithEvents;

namespace {

// The tests wait with this for answers from other processes. It keeps the event loop turning,
// because the manager's signals come from there, and looks at the condition every 5 ms.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

// Searches the PATH first and /usr/sbin after it. Daemons such as snmpd are often installed there,
// and the PATH of an ordinary user may leave that directory out.
bool haveProgram(const QString &name)
{
    if (!QStandardPaths::findExecutable(name).isEmpty())
        return true;
    return QFile::exists(QStringLiteral("/usr/sbin/") + name);
}

// OIDs in MIB order: arc by arc, numerically.
struct OidLess {
    // Compares arc by arc as numbers. Plain text order would put 1.3.10 before 1.3.9, and a
    // GetNext would then jump over objects or go back.
    bool operator()(const QString &a, const QString &b) const
    {
        const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
        for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i) {
            const quint64 p = x[i].toULongLong(), q = y[i].toULongLong();
            if (p != q)
                return p < q;
        }
        // With a common beginning the shorter OID comes first: 1.3.6.1.2.1.1 sorts before
        // 1.3.6.1.2.1.1.1.0. Thus a GetNext on a branch finds the first object inside it.
        return x.size() < y.size();
    }
};

// A small agent on our Agent: a few scalars of every type, Get/GetNext/Set as SNMP agents do.
class TestAgent : public QObject {
public:
    // The values sit at the limits where they can: the largest 32-bit and 64-bit counters, a
    // negative integer, bytes that are no text. The expected lines of the tool tests repeat them,
    // so a change here needs one there.
    TestAgent()
    {
        const QString base = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.9.");
        m_objects["1.3.6.1.2.1.1.1.0"] = {Type::OctetString, "Tavrel test agent"};
        m_objects["1.3.6.1.2.1.1.3.0"] = {Type::TimeTicks, "123456"};
        m_objects[base + "1.0"] = {Type::Integer, "-5"};
        m_objects[base + "2.0"] = {Type::Counter32, "4294967295"};
        m_objects[base + "3.0"] = {Type::Gauge32, "7"};
        m_objects[base + "4.0"] = {Type::IpAddress, "10.20.30.40"};
        m_objects[base + "5.0"] = {Type::ObjectId, "1.3.6.1.4.1.87311.1.12"};
        // The length has to be given, because the first byte is zero and would otherwise end the
        // string at once.
        m_objects[base + "6.0"] = {Type::OctetString, QString::fromLatin1("\x00\x80\xff", 3)};
        m_objects[base + "7.0"] = {Type::Counter64, "18446744073709551615"};
        // Agent and receiver live on one thread, so answer() runs inside the signal and works on
        // the agent's own message. That is what agent.send() relies on at its end.
        connect(&agent, &Agent::Request, this, [this](Message &m) { answer(m); });
    }

    // Turns the request into its answer in place, variable by variable, and sends it back. Errors
    // go two ways: SNMPv1 reports them through status and index of the whole message, SNMPv2c
    // mostly through a special type in the variable concerned.
    void answer(Message &m)
    {
        const bool v2c = m.version() == Version::V2c;
        const bool set = m.pdu() == Pdu::Set;
        // A Set needs "private", everything else "public". A mismatch returns before the counter
        // and before send(), so the requester runs into its timeout.
        if (m.community != (set ? QLatin1String("private") : QLatin1String("public")))
            return; // no reply
        ++requests;
        for (qsizetype i = 0; i < m.variables.size(); ++i) {
            VarBind &vb = m.variables[i];
            // For SNMPv2c with an exception type, the variable alone is marked and the status
            // stays as it came. In the other cases the status and the position are set. An
            // exception of 0 means there is none and leads to the status even for SNMPv2c.
            auto fail = [&](int status, int exception) {
                if (v2c && exception) {
                    vb.type = exception;
                    vb.value.clear();
                    return;
                }
                m.errorStatus = status;
                // The index counts from 1 on the wire: a fault in the second variable, i = 1, is
                // reported as 2.
                m.errorIndex = int(i + 1);
            };
            if (m.pdu() == Pdu::GetNext) {
                // upper_bound gives the first object strictly behind the OID asked for, which need
                // not exist itself. For 1.3.6.1.2.1.1 that is 1.3.6.1.2.1.1.1.0.
                auto it = m_objects.upper_bound(vb.oid);
                // v1 has no Counter64: such objects are passed over.
                while (it != m_objects.end() && !v2c && it->second.type == Type::Counter64)
                    ++it;
                if (it == m_objects.end()) {
                    // Behind the last object, SNMPv1 gets status 2, which ends a walk, and SNMPv2c
                    // gets the variable back under its own OID with EndOfMibView.
                    fail(2, Type::EndOfMibView);
                    continue;
                }
                // Replaces the OID along with type and value, since the answer to a GetNext names
                // the object that was found.
                vb = VarBind{it->first, it->second.type, it->second.value};
                continue;
            }
            auto it = m_objects.find(vb.oid);
            // find() wants the exact OID, unlike the search above. For SNMPv1 a Counter64 object
            // counts as missing, in agreement with the GetNext branch.
            if (it == m_objects.end() || (!v2c && it->second.type == Type::Counter64)) {
                // A Get passes status 2 and NoSuchObject, so the version decides which is used. A
                // Set passes no exception and gets status 4, which the next step replaces by 6 for
                // SNMPv2c.
                fail(set ? 4 : 2, set ? 0 : Type::NoSuchObject);
                if (set && v2c) {
                    m.errorStatus = 6; // noAccess
                    m.errorIndex = int(i + 1);
                }
                continue;
            }
            if (set) {
                // An object keeps its type: a value of another type is refused, and neither the
                // object nor lastSet changes.
                if (vb.type != it->second.type) {
                    m.errorStatus = v2c ? 7 : 3; // wrongType / badValue
                    m.errorIndex = int(i + 1);
                    continue;
                }
                it->second.value = vb.value;
                lastSet = vb;
            }
            // Reached by Get and by a successful Set alike. After a Set it returns what is now
            // stored, so the tool prints the new value.
            vb.type = it->second.type;
            vb.value = it->second.value;
        }
        // The kind must change after the loop, because pdu() is asked again for each variable and
        // would no longer say GetNext once the message is a response.
        m.kind = makeKind(m.version(), Pdu::Response);
        agent.send();
    }

    struct Object {
        int type;
        QString value;
    };
    Agent agent;
    // Counts requests with the right community. The walk test uses it to see how many questions
    // the tool needed.
    int requests = 0;
    VarBind lastSet;
    // Sorted with OidLess, which the GetNext search depends on: with the default order of QString,
    // upper_bound would follow the text.
    std::map<QString, Object, OidLess> m_objects;
};

} // namespace

class TestSnmpInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void managerAgainstSnmpd_data();
    void managerAgainstSnmpd();
    void managerSetsBytesOnSnmpd();

    void toolsAgainstOurAgent_data();
    void toolsAgainstOurAgent();
    void snmpsetOnOurAgent_data();
    void snmpsetOnOurAgent();
    void snmpwalkOverOurAgent();

    void ourTrapsReadBySnmptrapd();
    void snmptrapReadByOurManager();
    void snmptrapV2cReadByOurManager();

private:
    // Empty until the first row of managerAgainstSnmpd() starts it. The Set test has a daemon of
    // its own, as it needs a configuration with a community that may write.
    std::unique_ptr<tavrel::test::Snmpd> m_snmpd;
};

// When initTestCase() fails, Qt Test does not run the test functions. A missing tool thus gives
// one clear message instead of a row of timeouts.
void TestSnmpInterop::initTestCase()
{
    for (const char *p :
         {"snmpd", "snmptrapd", "snmpget", "snmpgetnext", "snmpset", "snmpwalk", "snmptrap"}) {
        // scripts/test installs them: a missing one is a broken set-up, not a reason to skip.
        if (!haveProgram(p))
            QFAIL(qPrintable(QString::fromLatin1(p)
                             + " is not installed (scripts/deps installs it)"));
    }
}

// ---------------------------------------------------------------------------------------------
// Our manager polling snmpd.

void TestSnmpInterop::managerAgainstSnmpd_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("oids");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<int>("errorIndex");
    // The OIDs and types expected in the answer. The two lists have the same length in each row,
    // and the test indexes them together.
    QTest::addColumn<QStringList>("answerOids");
    QTest::addColumn<QList<int>>("types");

    const QString descr = "1.3.6.1.2.1.1.1.0", objectId = "1.3.6.1.2.1.1.2.0",
                  upTime = "1.3.6.1.2.1.1.3.0", missing = "1.3.6.1.2.1.1.99.0";
    // Get and GetNext give the same result in both versions while the objects exist; the rows that
    // differ follow one by one below.
    for (int version : {int(Version::V1), int(Version::V2c)}) {
        const QString v = version == Version::V1 ? "v1 " : "v2c ";
        QTest::newRow(qPrintable(v + "Get"))
            << makeKind(version, Pdu::Get) << QStringList{descr, upTime} << 0 << 0
            << QStringList{descr, upTime} << QList<int>{Type::OctetString, Type::TimeTicks};
        QTest::newRow(qPrintable(v + "GetNext"))
            << makeKind(version, Pdu::GetNext) << QStringList{"1.3.6.1.2.1.1", descr} << 0 << 0
            << QStringList{descr, objectId} << QList<int>{Type::OctetString, Type::ObjectId};
    }
    // In SNMPv1 one missing object fails the whole request. Status 2 with index 2 points at the
    // second variable, and both come back as they were sent, without a value even for the one that
    // exists.
    QTest::newRow("v1 Get of a missing object") << int(Kind::V1Get) << QStringList{descr, missing}
                                                << 2 << 2 << QStringList{descr, missing}
                                                << QList<int>{Type::Null, Type::Null};
    // In SNMPv2c the request itself succeeds with status 0, and the variable carries the news in
    // its type.
    QTest::newRow("v2c Get of a missing object") << int(Kind::V2cGet) << QStringList{missing} << 0
                                                 << 0 << QStringList{missing}
                                                 << QList<int>{Type::NoSuchObject};
    // The standard objects lie below 1, so nothing follows 2.1 and the GetNext runs off the end of
    // the tree.
    QTest::newRow("v2c GetNext past the end") << int(Kind::V2cGetNext) << QStringList{"2.1"} << 0
                                              << 0 << QStringList{"2.1"}
                                              << QList<int>{Type::EndOfMibView};
    // clang-format on
}

void TestSnmpInterop::managerAgainstSnmpd()
{
    QFETCH(int, kind);
    QFETCH(QStringList, oids);
    QFETCH(int, errorStatus);
    QFETCH(int, errorIndex);
    QFETCH(QStringList, answerOids);
    QFETCH(QList<int>, types);

    // One snmpd serves every row.
    if (!m_snmpd || !m_snmpd->isRunning()) {
        // Also reached when the daemon of an earlier row has stopped: it is replaced, so one crash
        // does not fail the rows after it.
        m_snmpd = std::make_unique<tavrel::test::Snmpd>();
        // The configuration fixes the text of sysDescr, so the value can be compared below
        // whatever machine the test runs on.
        QVERIFY(m_snmpd->start({"rocommunity public 127.0.0.1", "sysDescr Tavrel polled device"}));
        // The test sends its request once and does not repeat it, so the daemon has to be ready
        // before that.
        QVERIFY(m_snmpd->waitReady("public"));
    }
    const tavrel::test::Snmpd &snmpd = *m_snmpd;

    Manager manager;
    QVERIFY(manager.open());
    QList<Message> answers;
    QHostAddress from;
    quint16 fromPort = 0;
    connect(&manager, &Manager::Response, this,
            [&](const Message &m, const QHostAddress &a, quint16 p) {
                answers << m;
                from = a;
                fromPort = p;
            });
    QVERIFY(manager.setRemoteHost("127.0.0.1"));
    manager.setRemotePort(snmpd.port());
    // Works on the manager's own message, which send() without arguments transmits; clear() takes
    // away whatever it held.
    Message &request = manager.message();
    request.clear();
    request.kind = kind;
    request.community = "public";
    request.requestId = 4711;
    for (const QString &oid : oids)
        request.addVariable(oid);
    QVERIFY2(manager.send(), qPrintable(manager.errorString()));

    QVERIFY(waitFor([&] { return !answers.isEmpty(); }));
    const Message &a = answers.first();
    QCOMPARE(from, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(fromPort, snmpd.port());
    // The expected kind is worked out from the request: a V1Get has to bring a V1Response, a
    // V2cGetNext a V2cResponse.
    QCOMPARE(a.kind, makeKind(kindVersion(kind), Pdu::Response));
    QCOMPARE(a.requestId, 4711);
    QCOMPARE(a.community, QString("public"));
    QCOMPARE(a.errorStatus, errorStatus);
    QCOMPARE(a.errorIndex, errorIndex);
    QCOMPARE(a.variables.size(), answerOids.size());
    for (qsizetype i = 0; i < answerOids.size(); ++i) {
        QCOMPARE(a.variables[i].oid, answerOids[i]);
        QCOMPARE(a.variables[i].type, types[i]);
    }
    // In the rows that succeed with a text first, that text is sysDescr, the one value known
    // beforehand.
    if (errorStatus == 0 && types.first() == Type::OctetString)
        QCOMPARE(a.variables.first().value, QString("Tavrel polled device"));
    // The uptime changes from run to run, so it is enough that the value reads as an unsigned
    // 32-bit number.
    if (types.contains(Type::TimeTicks)) {
        bool ok = false;
        a.variables[types.indexOf(Type::TimeTicks)].value.toUInt(&ok);
        QVERIFY(ok);
    }
    // Which OID snmpd names for itself depends on the system; the branch of private enterprises is
    // the part that can be relied on.
    if (types.contains(Type::ObjectId))
        QVERIFY(a.variables[types.indexOf(Type::ObjectId)].value.startsWith("1.3.6.1.4.1."));
    // The manager gives the exception a readable value too, besides its type.
    if (types.first() == Type::NoSuchObject)
        QCOMPARE(a.variables.first().value, QString("noSuchObject"));
}

void TestSnmpInterop::managerSetsBytesOnSnmpd()
{
    // Without a sysLocation line snmpd lets a manager set it; the bytes come back as they went.
    tavrel::test::Snmpd snmpd;
    // Reading and writing use different communities, so the Set goes out as "private" and the
    // later Get as "public".
    QVERIFY(snmpd.start({"rocommunity public 127.0.0.1", "rwcommunity private 127.0.0.1"}));
    QVERIFY(snmpd.waitReady("public"));
    Manager manager;
    QVERIFY(manager.open(0, "127.0.0.1"));
    QList<Message> answers;
    connect(&manager, &Manager::Response, this,
            [&](const Message &m, const QHostAddress &, quint16) { answers << m; });
    QVERIFY(manager.setRemoteHost("127.0.0.1"));
    manager.setRemotePort(snmpd.port());

    QString bytes = "room ";
    // Steps through the upper half of the byte range: 0x80, 0x91, 0xA2 and so on to 0xF7, eight
    // bytes. Each becomes one character, so text and bytes keep the same length.
    for (int b = 0x80; b <= 0xff; b += 0x11)
        bytes += QChar(b);
    Message set;
    set.kind = Kind::V1Set;
    set.community = "private";
    set.requestId = 1;
    set.addVariable("1.3.6.1.2.1.1.6.0", Type::OctetString, bytes);
    QVERIFY(manager.send(set));
    // The answer to the Set is awaited before the Get is sent, so the value read is certain to be
    // the new one and the answers arrive in a known order.
    QVERIFY(waitFor([&] { return answers.size() == 1; }));
    QCOMPARE(answers[0].errorStatus, 0);
    // value(0) gives an empty variable when the list has none, so a bad answer fails the
    // comparison instead of ending the program.
    QCOMPARE(answers[0].variables.value(0).value, bytes);

    // The answer to a Set may merely repeat the request. Reading the object again, in the other
    // version, shows that snmpd took the bytes over.
    Message get;
    get.kind = Kind::V2cGet;
    get.community = "public";
    get.requestId = 2;
    get.addVariable("1.3.6.1.2.1.1.6.0");
    QVERIFY(manager.send(get));
    QVERIFY(waitFor([&] { return answers.size() == 2; }));
    QCOMPARE(answers[1].requestId, 2);
    QCOMPARE(answers[1].variables.value(0).type, int(Type::OctetString));
    QCOMPARE(answers[1].variables.value(0).value, bytes);
}

// ---------------------------------------------------------------------------------------------
// net-snmp's tools asking our agent.

void TestSnmpInterop::toolsAgainstOurAgent_data()
{
    // clang-format off
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("oids");
    QTest::addColumn<QStringList>("expected"); // lines of the tool's output
    QTest::addColumn<int>("exitCode");

    // The tools print OIDs with a leading dot but are given them without one, hence the two
    // prefixes.
    const QString b = ".1.3.6.1.4.1.87311.1.12.1.9.";
    const QString ob = "1.3.6.1.4.1.87311.1.12.1.9.";
    for (const QString v : {"1", "2c"}) {
        // Time ticks are hundredths of a second: 123456 are 1234.56 seconds, printed as
        // 0:20:34.56. Bytes that are no text come out in hex with a space behind each, and the
        // last space belongs to the expected line.
        QTest::newRow(qPrintable("snmpget -v" + v + " every type"))
            << "snmpget" << v
            << QStringList{"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0", ob + "1.0", ob + "2.0",
                           ob + "3.0", ob + "4.0", ob + "5.0", ob + "6.0"}
            << QStringList{".1.3.6.1.2.1.1.1.0 = STRING: \"Tavrel test agent\"",
                           ".1.3.6.1.2.1.1.3.0 = Timeticks: (123456) 0:20:34.56",
                           b + "1.0 = INTEGER: -5", b + "2.0 = Counter32: 4294967295",
                           b + "3.0 = Gauge32: 7", b + "4.0 = IpAddress: 10.20.30.40",
                           b + "5.0 = OID: .1.3.6.1.4.1.87311.1.12",
                           b + "6.0 = Hex-STRING: 00 80 FF "}
            << 0;
        // Asks once for a branch and once for an existing object. The first gives the object
        // inside the branch, the second the one behind, 5.0 after 4.0.
        QTest::newRow(qPrintable("snmpgetnext -v" + v))
            << "snmpgetnext" << v << QStringList{"1.3.6.1.2.1.1", ob + "4.0"}
            << QStringList{".1.3.6.1.2.1.1.1.0 = STRING: \"Tavrel test agent\"",
                           b + "5.0 = OID: .1.3.6.1.4.1.87311.1.12"}
            << 0;
    }
    // Stands outside the loop because SNMPv1 has no Counter64; there TestAgent treats the object
    // as missing.
    QTest::newRow("snmpget -v2c Counter64") << "snmpget" << "2c" << QStringList{ob + "7.0"}
                                            << QStringList{b + "7.0 = Counter64: 18446744073709551615"}
                                            << 0;
    // The exit code is 0 although nothing was found, as the answer itself has no error status.
    QTest::newRow("snmpget -v2c missing")
        << "snmpget" << "2c" << QStringList{ob + "99.0"}
        << QStringList{b + "99.0 = No Such Object available on this agent at this OID"} << 0;
    // The object 7.0 is the last one in the agent's map, so nothing follows it.
    QTest::newRow("snmpgetnext -v2c past the end")
        << "snmpgetnext" << "2c" << QStringList{ob + "7.0"}
        << QStringList{b + "7.0 = No more variables left in this MIB View (It is past the end of the MIB tree)"}
        << 0;
    // clang-format on
}

void TestSnmpInterop::toolsAgainstOurAgent()
{
    QFETCH(QString, tool);
    QFETCH(QString, version);
    QFETCH(QStringList, oids);
    QFETCH(QStringList, expected);
    QFETCH(int, exitCode);

    TestAgent t;
    QVERIFY(t.agent.open(0, "127.0.0.1"));
    // The agent answers from this thread, so events have to run while the tool waits. With "-r 0"
    // the tool asks a single time, and a request the agent lost is not covered up by a second try.
    const auto r = runNetSnmpToolWithEvents(
        tool, QStringList{"-v" + version, "-c", "public", "-t", "2", "-r", "0",
                          QStringLiteral("127.0.0.1:%1").arg(t.agent.localPort())}
                  + oids);
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    // Compared line by line without trimming; the empty piece behind the last line break is
    // skipped.
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    // The agent understood what the tool sent: a datagram it could not decode would be counted
    // here.
    QCOMPARE(t.agent.droppedDatagrams(), quint64(0));
}

void TestSnmpInterop::snmpsetOnOurAgent_data()
{
    // clang-format off
    QTest::addColumn<QString>("version");
    // The arguments are the OID, a letter for the type and the value. The letter must fit the type
    // of the object in TestAgent, or the Set is refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString ob = "1.3.6.1.4.1.87311.1.12.1.9.";
    // The smallest signed 32-bit number, where a slip in sign or length would show at once.
    QTest::newRow("v1 INTEGER") << "1" << QStringList{ob + "1.0", "i", "-2147483648"}
                                << int(Type::Integer) << "-2147483648"
                                << "." + ob + "1.0 = INTEGER: -2147483648";
    // Sent as hex digits, to be received as five raw bytes. The length is given because the first
    // of them is zero.
    QTest::newRow("v2c hex string") << "2c" << QStringList{ob + "6.0", "x", "00 7F 80 FE FF"}
                                    << int(Type::OctetString)
                                    << QString::fromLatin1("\x00\x7f\x80\xfe\xff", 5)
                                    << "." + ob + "6.0 = Hex-STRING: 00 7F 80 FE FF ";
    // The same object as in the row before, this time with printable text, which the tool shows in
    // quotes and not in hex.
    QTest::newRow("v2c text") << "2c" << QStringList{ob + "6.0", "s", "plain text"}
                              << int(Type::OctetString) << "plain text"
                              << "." + ob + "6.0 = STRING: \"plain text\"";
    QTest::newRow("v1 IpAddress") << "1" << QStringList{ob + "4.0", "a", "192.168.0.1"}
                                  << int(Type::IpAddress) << "192.168.0.1"
                                  << "." + ob + "4.0 = IpAddress: 192.168.0.1";
    QTest::newRow("v2c Gauge32") << "2c" << QStringList{ob + "3.0", "u", "4294967295"}
                                 << int(Type::Gauge32) << "4294967295"
                                 << "." + ob + "3.0 = Gauge32: 4294967295";
    QTest::newRow("v1 TimeTicks") << "1" << QStringList{"1.3.6.1.2.1.1.3.0", "t", "0"}
                                  << int(Type::TimeTicks) << "0"
                                  << ".1.3.6.1.2.1.1.3.0 = Timeticks: (0) 0:00:00.00";
    // The last arc is the largest an OID may hold, 2^32 - 1, which takes five bytes in the
    // encoding.
    QTest::newRow("v2c OID") << "2c" << QStringList{ob + "5.0", "o", "1.3.6.1.4294967295"}
                             << int(Type::ObjectId) << "1.3.6.1.4294967295"
                             << "." + ob + "5.0 = OID: .1.3.6.1.4294967295";
    // clang-format on
}

void TestSnmpInterop::snmpsetOnOurAgent()
{
    QFETCH(QString, version);
    QFETCH(QStringList, args);
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // A new agent for each row, so a value set by one row is not there for the next.
    TestAgent t;
    QVERIFY(t.agent.open(0, "127.0.0.1"));
    const auto r = runNetSnmpToolWithEvents(
        "snmpset", QStringList{"-v" + version, "-c", "private", "-t", "2", "-r", "0",
                               QStringLiteral("127.0.0.1:%1").arg(t.agent.localPort())}
                       + args);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.out + r.err));
    // Looks at the agent's side first: lastSet is filled when a Set succeeds, so this shows what
    // was decoded and not just what the tool printed.
    QCOMPARE(t.lastSet.oid, args.first());
    QCOMPARE(t.lastSet.type, type);
    QCOMPARE(t.lastSet.value, value);
    // A hex line ends in a space, which trimming takes off the output; the expected text is
    // trimmed to match.
    QCOMPARE(r.out.trimmed(), expected.trimmed());

    // A wrong community is dropped: the tool times out.
    const auto refused = runNetSnmpToolWithEvents(
        "snmpset", QStringList{"-v" + version, "-c", "wrong", "-t", "0.3", "-r", "0",
                               QStringLiteral("127.0.0.1:%1").arg(t.agent.localPort())}
                       + args);
    // The tool has to end by itself, after 0.3 seconds without an answer, and report a failure.
    QVERIFY(refused.finished);
    QVERIFY(refused.exitCode != 0);
    QVERIFY2(refused.err.contains("Timeout"), qPrintable(refused.err));
}

void TestSnmpInterop::snmpwalkOverOurAgent()
{
    TestAgent t;
    QVERIFY(t.agent.open(0, "127.0.0.1"));
    const auto r = runNetSnmpToolWithEvents(
        "snmpwalk", {"-v1", "-c", "public", "-t", "2", "-r", "0",
                     QStringLiteral("127.0.0.1:%1").arg(t.agent.localPort()), "1.3.6.1"});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.out + r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Every object but the Counter64, which SNMPv1 cannot carry, in MIB order; then the
    // noSuchName that ends an SNMPv1 walk.
    QCOMPARE(lines.size(), 9);
    QVERIFY(lines.first().startsWith(".1.3.6.1.2.1.1.1.0 = STRING"));
    // Index 7 is the eighth line and the last object. The 7.0 behind it is the Counter64 that the
    // agent passes over.
    QVERIFY(lines[7].startsWith(".1.3.6.1.4.1.87311.1.12.1.9.6.0 = Hex-STRING"));
    QCOMPARE(lines.last(), QString("End of MIB"));
    // Eight requests find an object, and the ninth gets the error that ends the walk.
    QCOMPARE(t.requests, 9);
}

// ---------------------------------------------------------------------------------------------
// Traps.

void TestSnmpInterop::ourTrapsReadBySnmptrapd()
{
    tavrel::test::Snmptrapd trapd;
    // The format writes one line for each trap, with a label before each field and "|" between the
    // variables. The line break at its end is what lets the test count traps by lines.
    QVERIFY(trapd.start("v=%s c=%u ent=%N addr=%a gen=%w spec=%q up=%T vars=%V|%v\n"));

    Agent agent;
    QVERIFY(agent.open(0, "127.0.0.1"));
    // Leaves snmptrapd as the one destination, whatever the list held before.
    agent.clearTrapDestinations();
    QVERIFY(agent.addTrapDestination(trapd.address()));

    Message &t = agent.message();
    t.clear();
    t.community = "public";
    t.kind = Kind::V1Trap;
    t.enterprise = "1.3.6.1.4.1.87311.1.12.2";
    t.genericTrap = 6;
    t.specificTrap = 2;
    t.agentAddress = "10.9.8.7";
    t.timeStamp = 4200;
    const QString a = "1.3.6.1.4.1.87311.1.12.1.3.";
    // One variable for each type an SNMPv1 trap can carry here, so that a wrong tag or length
    // shows up in another program's reading of it.
    t.addVariable(a + "1", Type::Integer, "-17");
    t.addVariable(a + "2", Type::OctetString, "disk full");
    t.addVariable(a + "3", Type::TimeTicks, "100");
    t.addVariable(a + "4", Type::ObjectId, "1.3.6.1.4.1.87311");
    t.addVariable(a + "5", Type::IpAddress, "1.2.3.4");
    t.addVariable(a + "6", Type::Counter32, "4294967295");
    t.addVariable(a + "7", Type::Gauge32, "0");
    t.addVariable(a + "8", Type::OctetString, QString::fromLatin1("\x01\xff", 2));
    QVERIFY(agent.send());

    Message v2;
    v2.kind = Kind::V2cTrap;
    v2.community = "public";
    v2.requestId = 3;
    // An SNMPv2c trap has no header fields for time and trap number. They travel as its first two
    // variables, uptime and then the trap's OID.
    v2.addVariable("1.3.6.1.2.1.1.3.0", Type::TimeTicks, "500");
    v2.addVariable("1.3.6.1.6.3.1.1.4.1.0", Type::ObjectId, "1.3.6.1.4.1.87311.1.12.2.0.4");
    // The 64-bit counter goes into this trap because SNMPv1 cannot carry it.
    v2.addVariable(a + "9", Type::Counter64, "18446744073709551615");
    QVERIFY(agent.send(v2));

    const QStringList lines = trapd.waitForLines(2);
    QCOMPARE(lines.size(), 2);
    // The version is shown as on the wire, 0 for SNMPv1 and 1 for SNMPv2c. The 100 ticks of the
    // third variable are one second.
    const QString expected1 =
        "v=0 c=public ent=.1.3.6.1.4.1.87311.1.12.2 addr=10.9.8.7 gen=6 spec=.2 up=4200 vars="
        ".1.3.6.1.4.1.87311.1.12.1.3.1 = INTEGER: -17|"
        ".1.3.6.1.4.1.87311.1.12.1.3.2 = STRING: \"disk full\"|"
        ".1.3.6.1.4.1.87311.1.12.1.3.3 = Timeticks: (100) 0:00:01.00|"
        ".1.3.6.1.4.1.87311.1.12.1.3.4 = OID: .1.3.6.1.4.1.87311|"
        ".1.3.6.1.4.1.87311.1.12.1.3.5 = IpAddress: 1.2.3.4|"
        ".1.3.6.1.4.1.87311.1.12.1.3.6 = Counter32: 4294967295|"
        ".1.3.6.1.4.1.87311.1.12.1.3.7 = Gauge32: 0|"
        ".1.3.6.1.4.1.87311.1.12.1.3.8 = Hex-STRING: 01 FF ";
    QCOMPARE(lines[0].trimmed(), expected1.trimmed());
    // The SNMPv2c line is checked in parts: the version and community at its start, then two of
    // its three variables.
    QVERIFY2(lines[1].startsWith("v=1 c=public "), qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.87311.1.12.2.0.4"),
             qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(".1.3.6.1.4.1.87311.1.12.1.3.9 = Counter64: 18446744073709551615"),
             qPrintable(lines[1]));
}

void TestSnmpInterop::snmptrapReadByOurManager()
{
    Manager receiver;
    const quint16 port = tavrel::test::freeUdpPort();
    // Opened before the tool runs. A trap is sent once and not acknowledged, so one that came too
    // early would be lost.
    QVERIFY(receiver.open(port));
    QList<Message> traps;
    connect(&receiver, &Manager::Trap, this,
            [&](const Message &m, const QHostAddress &, quint16) { traps << m; });

    const QString a = "1.3.6.1.4.1.87311.1.12.1.3.";
    // The arguments follow snmptrap's order for SNMPv1: enterprise, agent address, generic and
    // specific trap, uptime, then an OID, a type letter and a value for each variable.
    const auto r = runNetSnmpToolWithEvents("snmptrap", {"-v1",
                                                         "-c",
                                                         "relay",
                                                         QStringLiteral("127.0.0.1:%1").arg(port),
                                                         "1.3.6.1.4.1.311.1.13.1.3.65.66.67",
                                                         "10.1.2.3",
                                                         "6",
                                                         "17",
                                                         "12345",
                                                         a + "1",
                                                         "s",
                                                         "hello world",
                                                         a + "2",
                                                         "i",
                                                         "-2147483648",
                                                         a + "3",
                                                         "t",
                                                         "4294967295",
                                                         a + "4",
                                                         "a",
                                                         "255.255.255.255",
                                                         a + "5",
                                                         "o",
                                                         "1.3.6.1.4.1.4294967295",
                                                         a + "6",
                                                         "c",
                                                         "0",
                                                         a + "7",
                                                         "u",
                                                         "123",
                                                         a + "8",
                                                         "x",
                                                         "00 80 FF",
                                                         a + "9",
                                                         "s",
                                                         ""});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    // The tool has ended by now, yet its trap may still wait in the socket until the event loop
    // gets to it.
    QVERIFY(waitFor([&] { return !traps.isEmpty(); }));

    const Message &t = traps.first();
    QCOMPARE(t.kind, int(Kind::V1Trap));
    QCOMPARE(t.community, QString("relay"));
    QCOMPARE(t.enterprise, QString("1.3.6.1.4.1.311.1.13.1.3.65.66.67"));
    QCOMPARE(t.agentAddress, QString("10.1.2.3"));
    QCOMPARE(t.genericTrap, 6);
    QCOMPARE(t.specificTrap, 17);
    QCOMPARE(t.timeStamp, 12345u);
    // What the type letters have to turn into: "u" arrives as Gauge32, and "x" as the raw bytes
    // behind the hex digits.
    const QList<VarBind> expected{
        {a + "1", Type::OctetString, "hello world"},
        {a + "2", Type::Integer, "-2147483648"},
        {a + "3", Type::TimeTicks, "4294967295"},
        {a + "4", Type::IpAddress, "255.255.255.255"},
        {a + "5", Type::ObjectId, "1.3.6.1.4.1.4294967295"},
        {a + "6", Type::Counter32, "0"},
        {a + "7", Type::Gauge32, "123"},
        {a + "8", Type::OctetString, QString::fromLatin1("\x00\x80\xff", 3)},
        {a + "9", Type::OctetString, ""},
    };
    // Comparing the list as a whole checks number and order of the variables along with their
    // contents.
    QCOMPARE(t.variables, expected);

    // Re-sent unchanged, it decodes to the same message.
    Message again;
    // A program that passes traps on depends on this: what was decoded from another sender's bytes
    // can be encoded again without losing anything.
    QVERIFY(decodeMessage(encodeMessage(t), again));
    QCOMPARE(again, t);
    QCOMPARE(receiver.droppedDatagrams(), quint64(0));
}

void TestSnmpInterop::snmptrapV2cReadByOurManager()
{
    Manager receiver;
    QVERIFY(receiver.open(0, "127.0.0.1"));
    QList<Message> traps;
    connect(&receiver, &Manager::Trap, this,
            [&](const Message &m, const QHostAddress &, quint16) { traps << m; });
    // After the target come the uptime, 777, and the OID of the trap; the single variable follows
    // them.
    const auto r = runNetSnmpToolWithEvents(
        "snmptrap",
        {"-v2c", "-c", "relay", QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()), "777",
         "1.3.6.1.4.1.87311.1.12.2.0.1", "1.3.6.1.4.1.87311.1.12.1.3.1", "i", "5"});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QVERIFY(waitFor([&] { return !traps.isEmpty(); }));
    const Message &t = traps.first();
    // An SNMPv2c trap has its own kind, so that a relay of SNMPv1 traps can drop it.
    QCOMPARE(t.kind, int(Kind::V2cTrap));
    QCOMPARE(t.community, QString("relay"));
    // One variable was given on the command line. The uptime and the trap's OID, which the tool
    // puts before it, make three.
    QCOMPARE(t.variables.size(), 3);
    QCOMPARE(t.variables[0], (VarBind{"1.3.6.1.2.1.1.3.0", Type::TimeTicks, "777"}));
    QCOMPARE(t.variables[1],
             (VarBind{"1.3.6.1.6.3.1.1.4.1.0", Type::ObjectId, "1.3.6.1.4.1.87311.1.12.2.0.1"}));
    QCOMPARE(t.variables[2], (VarBind{"1.3.6.1.4.1.87311.1.12.1.3.1", Type::Integer, "5"}));
}

TAVREL_SERVICE_TEST_MAIN(TestSnmpInterop)
#include "tst_snmp_interop.moc"
