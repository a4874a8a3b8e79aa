// The service agent's answers, driven in process: Get, GetNext and Set over the system group and
// the private subtree, the error statuses, and what a Set stores.
#include "service/core/agent.h"

#include "support/servicefixture.h"
#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::snmp::Message;
using tavrel::snmp::VarBind;

namespace {

// The request id is fixed at 42, which the datagram test checks in the answer. Error status and
// index keep the defaults of Message, so whatever a test reads there afterwards was either put in
// by the agent or is the default.
Message request(int kind, const QString &community, const QList<VarBind> &vars)
{
    Message m;
    m.kind = kind;
    m.community = community;
    m.requestId = 42;
    m.variables = vars;
    return m;
}

// The defaults suit Get and GetNext, where a variable carries just its OID with type Null and an
// empty value. Set tests pass all three arguments.
VarBind var(const QString &oid, int type = snmp::Type::Null, const QString &value = {})
{
    return VarBind{oid, type, value};
}

// Bytes as a message holds them, one character per byte.
QString bytes(const QByteArray &b)
{
    // Latin-1 maps byte 0xNN to the character U+00NN, so nothing is decoded here: the two bytes C3
    // B6 become two characters, not one "ö". Wire texts in the tests go through this function,
    // while expected settings are written as real Unicode strings.
    return QString::fromLatin1(b);
}

} // namespace

// Most tests build a Message, hand it to one of the three request functions and then read the
// result out of that same Message, because the agent turns the request into its answer in place. A
// false return means the message was dropped without an answer; a refused variable still returns
// true, with the error status set. Stored effects are checked in the fixture's state, its database
// and its event texts.
class tst_srv_agent : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;

private slots:
    // Qt Test runs this before every test function and again for each data row, so a Set in one
    // row cannot leak into the next.
    void init()
    {
        // Assigning the new fixture destroys the one of the previous run. References into the
        // state, such as the one below, are therefore valid for one run at most.
        f = std::make_unique<test::ServiceFixture>();
        AgentSettingsRec &a = f->state.AgentSettings;
        a.GetComm = QStringLiteral("public");
        a.SetComm = QStringLiteral("secret");
        a.SysContact = QStringLiteral("ops");
        a.SysName = QStringLiteral("mon1");
        a.SysLocation = QStringLiteral("rack 4");
        // A start value other than 0 lets the tests tell three outcomes apart: 3 means nothing was
        // counted, 4 means one error was reported, and 0 means a Set cleared the count. Changing
        // it breaks the comparisons with 3 and 4 further down.
        f->state.ErrorCount = 3;
        f->state.PollListCount = 17;
    }

    // Rows marked "bare", and the sysName row, leave out the instance suffix ".0". The agent must
    // accept both spellings of the same object, and get() works out from the row which OID to
    // expect back.
    void get_data()
    {
        // clang-format off
        QTest::addColumn<QString>("oid");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("sysDescr") << "1.3.6.1.2.1.1.1.0" << int(snmp::Type::OctetString)
                                  << "Tavrel, ver 3.10  (Dev/Inst=1001/101)";
        QTest::newRow("sysObjectID bare") << "1.3.6.1.2.1.1.2" << int(snmp::Type::ObjectId)
                                          << "1.3.6.1.4.1.87311.1.12";
        // The value is in hundredths of a second: get() moves the clock by 123.4 s, the fraction
        // is cut off, and 123 * 100 gives 12300.
        QTest::newRow("sysUpTime") << "1.3.6.1.2.1.1.3.0" << int(snmp::Type::TimeTicks) << "12300";
        QTest::newRow("sysContact") << "1.3.6.1.2.1.1.4.0" << int(snmp::Type::OctetString) << "ops";
        QTest::newRow("sysName") << "1.3.6.1.2.1.1.5" << int(snmp::Type::OctetString) << "mon1";
        QTest::newRow("sysLocation")
            << "1.3.6.1.2.1.1.6.0" << int(snmp::Type::OctetString) << "rack 4";
        QTest::newRow("sysServices") << "1.3.6.1.2.1.1.7.0" << int(snmp::Type::Integer) << "72";
        QTest::newRow("srvErrorCount")
            << "1.3.6.1.4.1.87311.1.12.1.1.1.0" << int(snmp::Type::Integer) << "3";
        QTest::newRow("srvStatusText")
            << "1.3.6.1.4.1.87311.1.12.1.1.2.0" << int(snmp::Type::OctetString)
                                       << "Tavrel Service is running.";
        // This object is asked for in both spellings, and both must give the PollListCount of 17
        // set in init().
        QTest::newRow("pollListEntries bare")
            << "1.3.6.1.4.1.87311.1.12.1.2.1" << int(snmp::Type::Integer) << "17";
        QTest::newRow("pollListEntries .0")
            << "1.3.6.1.4.1.87311.1.12.1.2.1.0" << int(snmp::Type::Integer) << "17";
        // clang-format on
    }

    void get()
    {
        QFETCH(QString, oid);
        QFETCH(int, type);
        QFETCH(QString, value);
        f->clock.advanceMs(123'400); // whole seconds count: 123 s
        Message m = request(snmp::Kind::V1Get, QStringLiteral("public"), {var(oid)});
        // The return value says that the community was accepted and an answer is due. It says
        // nothing about errors, which is why the status is compared separately.
        QVERIFY(SnmpGetRequest(f->ctx, m));
        QCOMPARE(m.errorStatus, 0);
        QCOMPARE(m.variables.size(), 1);
        // The answer names the full instance even when the request did not: "1.3.6.1.2.1.1.5"
        // comes back as "1.3.6.1.2.1.1.5.0", while an OID that already ends in ".0" stays as it
        // is.
        const QString dotZero = oid.endsWith(QLatin1String(".0")) ? oid
                                                                  : oid + QStringLiteral(".0");
        QCOMPARE(m.variables[0].oid, dotZero);
        QCOMPARE(m.variables[0].type, type);
        QCOMPARE(m.variables[0].value, value);
    }

    // Milliseconds are cut to whole seconds before they are turned into hundredths: 999 gives 0,
    // and 1200 gives 100 rather than 120. A start time in the future gives 0, not a negative
    // number. Two days are 172800 s and so 17280000.
    void upTime_data()
    {
        QTest::addColumn<qint64>("sinceStartMs"); // the clock's time minus StartTime
        QTest::addColumn<QString>("value");
        QTest::newRow("just started") << qint64(0) << "0";
        QTest::newRow("part of a second") << qint64(999) << "0";
        QTest::newRow("one second") << qint64(1000) << "100";
        QTest::newRow("1.2 s") << qint64(1200) << "100";
        QTest::newRow("start ahead of the clock") << qint64(-1500) << "0";
        QTest::newRow("two days") << qint64(172'800'000) << "17280000";
    }

    void upTime()
    {
        // The up-time follows StartTime when it is set again after an answer.
        QFETCH(qint64, sinceStartMs);
        QFETCH(QString, value);
        // Returns an empty string when the request is dropped or no variable comes back. Neither
        // case can pass for an up-time of "0", so it shows as a failed comparison.
        const auto upTime = [this] {
            Message m = request(snmp::Kind::V2cGet, QStringLiteral("public"),
                                {var(QStringLiteral("1.3.6.1.2.1.1.3.0"))});
            return SnmpGetRequest(f->ctx, m) ? m.variables.value(0).value : QString();
        };
        // The clock stands still between the two questions. If the agent kept the start time of
        // its first answer, the second would be 700 again, a value that no row expects.
        f->state.StartTime = f->clock.now().addSecs(-7);
        QCOMPARE(upTime(), QStringLiteral("700"));
        // Subtracting a negative number puts the start ahead of the clock: for -1500 it lies 1.5 s
        // in the future.
        f->state.StartTime = f->clock.now().addMSecs(-sinceStartMs);
        QCOMPARE(upTime(), value);
    }

    // The error index counts variables from 1, as SNMP does. The status is 2, noSuchName, in every
    // row, although the requests are v2c.
    void getErrors_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("oids");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("answered"); // value of each variable afterwards
        QTest::newRow("srvCommand is write-only")
            << QStringList{"1.3.6.1.4.1.87311.1.12.1.2.3.0"} << 2 << 1 << QStringList{""};
        // One unknown object does not stop the rest: variables 1 and 3 are still answered, and the
        // index points at variable 2.
        QTest::newRow("second of three unknown")
            << QStringList{"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.1.7.0"} << 2 << 2
            << QStringList{"mon1", "", "72"};
        // Variables 1 and 3 both fail, and the later failure overwrites the index, so 3 is
        // expected and not 1.
        QTest::newRow("last failure decides the index")
            << QStringList{"1.3.6.1.9", "1.3.6.1.2.1.1.5.0", "1.3.6.1.8"} << 2 << 3
            << QStringList{"", "mon1", ""};
        // This OID is the parent of the system objects but has no value itself. A Get must not
        // answer with something below it.
        QTest::newRow("prefix is no object")
            << QStringList{"1.3.6.1.2.1.1"} << 2 << 1 << QStringList{""};
        // clang-format on
    }

    void getErrors()
    {
        QFETCH(QStringList, oids);
        QFETCH(int, status);
        QFETCH(int, index);
        QFETCH(QStringList, answered);
        QList<VarBind> vars;
        for (const QString &o : oids)
            vars << var(o);
        Message m = request(snmp::Kind::V2cGet, QStringLiteral("public"), vars);
        QVERIFY(SnmpGetRequest(f->ctx, m));
        QCOMPARE(m.errorStatus, status);
        QCOMPARE(m.errorIndex, index);
        // A failed variable keeps the empty value it was sent with, while its neighbours carry
        // their answers.
        for (int i = 0; i < oids.size(); ++i)
            QCOMPARE(m.variables[i].value, answered[i]);
    }

    // Walks as a manager does, feeding each returned OID into the next request until the agent
    // reports an error. The collected OIDs must match the list in order and in number.
    void getNextWalksTheChain()
    {
        // The walk leaves the system group after sysServices and goes straight on to the private
        // subtree. It ends at pollListEntries; the write-only srvCommand is not part of the chain.
        const QStringList expected{"1.3.6.1.2.1.1.1.0",
                                   "1.3.6.1.2.1.1.2.0",
                                   "1.3.6.1.2.1.1.3.0",
                                   "1.3.6.1.2.1.1.4.0",
                                   "1.3.6.1.2.1.1.5.0",
                                   "1.3.6.1.2.1.1.6.0",
                                   "1.3.6.1.2.1.1.7.0",
                                   "1.3.6.1.4.1.87311.1.12.1.1.1.0",
                                   "1.3.6.1.4.1.87311.1.12.1.1.2.0",
                                   "1.3.6.1.4.1.87311.1.12.1.2.1.0"};
        // Starting from the bare OID makes the first step return sysDescr's own instance, ".1.0",
        // so the first object is visited too.
        QString oid = QStringLiteral("1.3.6.1.2.1.1.1");
        QStringList visited;
        // The bound stops a chain that loops. Ten steps succeed and the eleventh reports the end;
        // without that error the loop would collect 20 OIDs and the comparison below would fail.
        for (int step = 0; step < 20; ++step) {
            Message m = request(snmp::Kind::V1GetNext, QStringLiteral("public"), {var(oid)});
            QVERIFY(SnmpGetNextRequest(f->ctx, m));
            if (m.errorStatus != 0) {
                // The end of the chain is reported as noSuchName on variable 1, the v1 way to tell
                // a manager that the walk is over.
                QCOMPARE(m.errorStatus, 2);
                QCOMPARE(m.errorIndex, 1);
                QCOMPARE(m.variables[0].oid, oid); // left as it came
                break;
            }
            oid = m.variables[0].oid;
            visited << oid;
        }
        QCOMPARE(visited, expected);
    }

    void getNextBareOidsAndNonSteps_data()
    {
        // clang-format off
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QString>("next"); // empty: noSuchName
        // The bare OID of an object sorts before its instance, so the next one is the same object
        // with ".0" and not the object after it.
        QTest::newRow("bare next object")
            << "1.3.6.1.4.1.87311.1.12.1.1.1" << "1.3.6.1.4.1.87311.1.12.1.1.1.0";
        QTest::newRow("system prefix") << "1.3.6.1.2.1.1" << "";
        QTest::newRow("mib-2 prefix") << "1.3.6.1" << "";
        // This is the last link of the chain, so nothing follows it.
        QTest::newRow("after pollListEntries") << "1.3.6.1.4.1.87311.1.12.1.2.1.0" << "";
        QTest::newRow("srvCommand never walked to") << "1.3.6.1.4.1.87311.1.12.1.2.3" << "";
        // clang-format on
    }

    void getNextBareOidsAndNonSteps()
    {
        QFETCH(QString, oid);
        QFETCH(QString, next);
        Message m = request(snmp::Kind::V2cGetNext, QStringLiteral("public"), {var(oid)});
        QVERIFY(SnmpGetNextRequest(f->ctx, m));
        if (next.isEmpty()) {
            QCOMPARE(m.errorStatus, 2);
        } else {
            QCOMPARE(m.errorStatus, 0);
            QCOMPARE(m.variables[0].oid, next);
        }
    }

    // One request covers both limits of the text length. It also mixes the bare and the ".0"
    // spelling, and the answer must use ".0" for the bare one.
    void setSystemValuesStoreTheirFirst100Characters()
    {
        const QString longText(150, QLatin1Char('x'));
        Message m = request(snmp::Kind::V1Set, QStringLiteral("secret"),
                            {var("1.3.6.1.2.1.1.6", snmp::Type::OctetString, longText),
                             var("1.3.6.1.2.1.1.4.0", snmp::Type::OctetString, QString())});
        // The function stores the values and also rewrites the message, so the checks below cover
        // the answer, the settings in memory and the database row. All three must hold the same
        // shortened text.
        QVERIFY(SnmpSetRequest(f->ctx, m));
        QCOMPARE(m.errorStatus, 0);
        QCOMPARE(m.variables[0].oid, QStringLiteral("1.3.6.1.2.1.1.6.0"));
        QCOMPARE(m.variables[0].value, QString(100, QLatin1Char('x')));
        // An empty text is stored as a single space, and the answer shows that space rather than
        // the empty string that was sent.
        QCOMPARE(m.variables[1].value, QStringLiteral(" "));
        QCOMPARE(f->state.AgentSettings.SysLocation, QString(100, QLatin1Char('x')));
        const db::Record row = f->db().firstRow(QStringLiteral("Settings_SNMP_Agent"));
        QCOMPARE(row.text("SysLocation"), QString(100, QLatin1Char('x')));
        QCOMPARE(row.text("SysContact"), QStringLiteral(" "));
        QCOMPARE(f->state.ErrorCount, 3); // no error on the way
    }

    void setValuesAreStoredLiterally()
    {
        // The quote and bracket would end a string literal if the value were pasted into an SQL
        // statement. Reading the same text back from the same table shows that it was stored as
        // data and that the table still exists.
        const QString tricky = QStringLiteral("x'); DROP TABLE Settings_SNMP_Agent; --");
        Message m = request(snmp::Kind::V2cSet, QStringLiteral("secret"),
                            {var("1.3.6.1.2.1.1.5.0", snmp::Type::OctetString, tricky)});
        QVERIFY(SnmpSetRequest(f->ctx, m));
        QCOMPARE(f->db().firstRow(QStringLiteral("Settings_SNMP_Agent")).text("SysName"), tricky);
    }

    // The expected statuses are those of SNMP v1: 4 is readOnly, 3 is badValue and 2 is
    // noSuchName. Read-only objects are refused whatever the value, while the error count and the
    // command are writable but accept certain values only.
    void setErrors_data()
    {
        // clang-format off
        QTest::addColumn<QString>("oid");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("sysUpTime read-only")
            << "1.3.6.1.2.1.1.3.0" << int(snmp::Type::TimeTicks) << "5" << 4;
        QTest::newRow("sysDescr read-only")
            << "1.3.6.1.2.1.1.1" << int(snmp::Type::OctetString) << "x" << 4;
        QTest::newRow("pollListEntries read-only")
            << "1.3.6.1.4.1.87311.1.12.1.2.1.0" << int(snmp::Type::Integer) << "1" << 4;
        // The error count can be cleared but not set to another number, so 5 is a bad value and
        // not a write to a read-only object.
        QTest::newRow("error count only 0")
            << "1.3.6.1.4.1.87311.1.12.1.1.1.0" << int(snmp::Type::Integer) << "5" << 3;
        // The commands 1 to 3 are accepted in setCommandWordIsStoredAndReplaced(). This row and
        // the next test the numbers just outside that range.
        QTest::newRow("command 4")
            << "1.3.6.1.4.1.87311.1.12.1.2.3.0" << int(snmp::Type::Integer) << "4" << 3;
        QTest::newRow("command 0")
            << "1.3.6.1.4.1.87311.1.12.1.2.3" << int(snmp::Type::Integer) << "0" << 3;
        QTest::newRow("unknown")
            << "1.3.6.1.4.1.87311.1.12.1.9.0" << int(snmp::Type::Integer) << "1" << 2;
        // clang-format on
    }

    void setErrors()
    {
        QFETCH(QString, oid);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(int, status);
        Message m = request(snmp::Kind::V1Set, QStringLiteral("secret"), {var(oid, type, value)});
        QVERIFY(SnmpSetRequest(f->ctx, m));
        QCOMPARE(m.errorStatus, status);
        QCOMPARE(m.errorIndex, 1);
        QCOMPARE(m.variables[0].value, value); // a failed variable is left as it came
        // A refused Set is the manager's mistake and not a service error, so the count stays at 3.
        // The command word must also keep its start value of 0, which the two command rows would
        // otherwise change.
        QCOMPARE(f->state.ErrorCount, 3);
        QCOMPARE(f->state.CommandWord, quint16(0));
    }

    // Clearing the error count also puts the status text back to the normal one. Without that, a
    // manager would read a count of 0 next to an old error message.
    void setErrorCountZeroResetsTheStatus()
    {
        f->state.StatusText = QStringLiteral("2026-01-05: something failed");
        Message m = request(snmp::Kind::V1Set, QStringLiteral("secret"),
                            {var("1.3.6.1.4.1.87311.1.12.1.1.1.0", snmp::Type::Integer, "0")});
        QVERIFY(SnmpSetRequest(f->ctx, m));
        QCOMPARE(m.errorStatus, 0);
        QCOMPARE(f->state.ErrorCount, 0);
        QCOMPARE(f->state.StatusText, QStringLiteral("Tavrel Service is running."));
    }

    void setCommandWordIsStoredAndReplaced()
    {
        // The words are not in ascending order, so the last step also shows that a smaller word
        // replaces a larger one. The word is kept in the state, where the test reads it back.
        for (const char *word : {"2", "3", "1"}) {
            Message m = request(snmp::Kind::V1Set, QStringLiteral("secret"),
                                {var("1.3.6.1.4.1.87311.1.12.1.2.3.0", snmp::Type::Integer,
                                     QLatin1String(word))});
            QVERIFY(SnmpSetRequest(f->ctx, m));
            QCOMPARE(m.errorStatus, 0);
            QCOMPARE(QString::number(f->state.CommandWord), QLatin1String(word));
        }
    }

    void setCommandNotANumberIsAnErrorReport()
    {
        // The bad value stands between two good ones, which shows how far the request gets. Its
        // type is OctetString, and "two" cannot be read as a number.
        Message m = request(snmp::Kind::V1Set, QStringLiteral("secret"),
                            {var("1.3.6.1.2.1.1.5.0", snmp::Type::OctetString, "first"),
                             var("1.3.6.1.4.1.87311.1.12.1.2.3.0", snmp::Type::OctetString, "two"),
                             var("1.3.6.1.2.1.1.6.0", snmp::Type::OctetString, "never")});
        QVERIFY(SnmpSetRequest(f->ctx, m));
        // Variables are stored one by one as they are read, with no rollback: the first one keeps
        // its new value. The third is not reached, so the location is still the one from init().
        QCOMPARE(f->state.AgentSettings.SysName, QStringLiteral("first"));
        QCOMPARE(f->state.AgentSettings.SysLocation, QStringLiteral("rack 4"));
        // Unlike the refused values in setErrors(), this goes through the service's error report:
        // the count rises from 3 to 4 and exactly one event is written, ending with the name of
        // the routine.
        QCOMPARE(f->state.ErrorCount, 4);
        const QStringList texts = f->eventTexts(106);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].endsWith(QLatin1String("(Module: SnmpSetRequest)")));
    }

    // Communities and texts are UTF-8 on the wire: the bytes a UTF-8 terminal sends for
    // "rd-örebro" are the community; the byte 0xF6 alone is not. A value that is no UTF-8 is
    // taken byte for byte.
    void textsAreUtf8OnTheWire()
    {
        // A reference and not a copy, so the comparisons after the Set see what the agent stored.
        AgentSettingsRec &a = f->state.AgentSettings;
        a.GetComm = QStringLiteral("rd-\u00f6rebro");
        a.SetComm = QStringLiteral("skriv-\u20ac");
        a.SysLocation = QStringLiteral("\u00d6rebro, hall 2");
        f->state.StatusText = QStringLiteral("2026-01-05: Fil saknas: /srv/t\u00e4vrel");

        // A hex escape in a C++ literal runs on as long as hex digits follow. These texts work
        // because the next letter is not one of a to f; where it is, the literal must be split.
        Message get = request(snmp::Kind::V1Get, bytes("rd-\xc3\xb6rebro"),
                              {var("1.3.6.1.2.1.1.6.0"), var("1.3.6.1.4.1.87311.1.12.1.1.2.0")});
        QVERIFY(SnmpGetRequest(f->ctx, get));
        QCOMPARE(get.variables[0].value, bytes("\xc3\x96rebro, hall 2"));
        QCOMPARE(get.variables[1].value, bytes("2026-01-05: Fil saknas: /srv/t\xc3\xa4vrel"));
        Message latin1 = request(snmp::Kind::V1Get, bytes("rd-\xf6rebro"),
                                 {var("1.3.6.1.2.1.1.6.0")});
        // The byte F6 is "ö" in Latin-1 but is not valid UTF-8. Such a community must not match,
        // so the request is dropped.
        QVERIFY(!SnmpGetRequest(f->ctx, latin1));

        // Three cases in one request: valid UTF-8, bytes that are no UTF-8, and a text over the
        // limit. In the second, E9 announces a three-byte character but "t" follows, so each byte
        // is taken as one character, giving "été".
        Message set =
            request(snmp::Kind::V1Set, bytes("skriv-\xe2\x82\xac"),
                    {var("1.3.6.1.2.1.1.5.0", snmp::Type::OctetString, bytes("Z\xc3\xbcrich")),
                     var("1.3.6.1.2.1.1.4.0", snmp::Type::OctetString, bytes("\xe9t\xe9")),
                     var("1.3.6.1.2.1.1.6.0", snmp::Type::OctetString,
                         bytes(QByteArray("\xc3\xb6").repeated(150)))});
        QVERIFY(SnmpSetRequest(f->ctx, set));
        QCOMPARE(set.errorStatus, 0);
        QCOMPARE(a.SysName, QStringLiteral("Z\u00fcrich"));
        QCOMPARE(a.SysContact, QStringLiteral("\u00e9t\u00e9"));
        QCOMPARE(a.SysLocation, QString(100, QChar(0xf6))); // 100 characters, not bytes
        const db::Record row = f->db().firstRow(QStringLiteral("Settings_SNMP_Agent"));
        QCOMPARE(row.text("SysName"), a.SysName);
        QCOMPARE(row.text("SysContact"), a.SysContact);
        // The answer carries what was stored, as UTF-8.
        QCOMPARE(set.variables[0].value, bytes("Z\xc3\xbcrich"));
        QCOMPARE(set.variables[1].value, bytes("\xc3\xa9t\xc3\xa9"));
        // The 150 characters arrive as 300 bytes and are cut to 100 characters, which go back as
        // 200 bytes. Cutting the raw bytes at 100 would have left 50 characters.
        QCOMPARE(set.variables[2].value, bytes(QByteArray("\xc3\xb6").repeated(100)));
        // The byte 80 is the euro sign in Windows-1252. Here it is a lone continuation byte and
        // does not match the community's E2 82 AC.
        Message latin1Set = request(snmp::Kind::V1Set, bytes("skriv-\x80"),
                                    {var("1.3.6.1.2.1.1.5.0", snmp::Type::OctetString, "x")});
        QVERIFY(!SnmpSetRequest(f->ctx, latin1Set));
        QCOMPARE(f->state.ErrorCount, 3);
    }

    // Read and write communities are separate: the write community does not allow reading, nor the
    // read community writing. The comparison is case-sensitive, and an empty community matches
    // neither.
    void wrongCommunityIsDropped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("community");
        QTest::newRow("get with set community") << int(snmp::Kind::V1Get) << "secret";
        QTest::newRow("get case differs") << int(snmp::Kind::V2cGet) << "Public";
        QTest::newRow("set with read community") << int(snmp::Kind::V1Set) << "public";
        QTest::newRow("getnext empty") << int(snmp::Kind::V1GetNext) << "";
    }

    void wrongCommunityIsDropped()
    {
        QFETCH(int, kind);
        QFETCH(QString, community);
        // The Set row needs a value that would show if it were stored. The other rows carry the
        // same variable, which must come back untouched.
        Message m = request(kind, community,
                            {var("1.3.6.1.2.1.1.5.0", snmp::Type::OctetString, "changed")});
        const Message before = m;
        // Goes through the common entry point, which picks the routine by the kind of message. It
        // returns nothing, so a drop is seen by the message being equal to its copy.
        snmpAgent_Request(f->ctx, m);
        QCOMPARE(m, before);
        QCOMPARE(f->state.AgentSettings.SysName, QStringLiteral("mon1"));
        QCOMPARE(f->state.ErrorCount, 3);
    }

    // The two versions answer differently: v1 sends the request's variables back unchanged, v2c
    // sends an empty list. Both set the index to 0, as no single variable is to blame.
    void answerTooBigForADatagramIsTooBig_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("variables"); // in the answer
        QTest::newRow("v1: the request's variables") << int(snmp::Kind::V1Get) << 300;
        QTest::newRow("v2c: no variables") << int(snmp::Kind::V2cGet) << 0;
    }
    // This test uses real UDP sockets, because the limit applies to the encoded answer and not to
    // the Message. A UDP datagram over IPv4 holds at most 65507 bytes, and 300 * 250 bytes of text
    // alone are 75000.
    void answerTooBigForADatagramIsTooBig()
    {
        QFETCH(int, kind);
        QFETCH(int, variables);
        // 300 times a 250-character sysContact: about 80 KB of answer to a 6 KB request.
        f->state.AgentSettings.SysContact = QString(250, u'c');
        // The agent's signal passes the message by reference, so what the handler writes into it
        // becomes the answer. The connection must exist before the request is sent.
        connect(&f->agent, &snmp::Agent::Request, &f->agent,
                [this](snmp::Message &m) { snmpAgent_Request(f->ctx, m); });
        // Port 0 lets the system choose a free port, so that runs side by side do not collide. The
        // request below asks the agent for the number it got.
        QVERIFY(f->agent.open(0, QStringLiteral("127.0.0.1")));
        QVERIFY(f->manager.open(0, QStringLiteral("127.0.0.1")));
        QList<Message> answers;
        connect(&f->manager, &snmp::Manager::Response, &f->manager,
                [&](const Message &m, const QHostAddress &, quint16) { answers << m; });
        const QList<VarBind> asked(300, var(QStringLiteral("1.3.6.1.2.1.1.4.0")));
        QVERIFY(f->manager.sendTo(request(kind, QStringLiteral("public"), asked),
                                  QHostAddress::LocalHost, f->agent.localPort()));
        // The macro keeps the event loop running while it waits, which the sockets need to deliver
        // the request and the answer. A fixed comparison here would run before either had arrived.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QCOMPARE(answers[0].requestId, 42);
        QCOMPARE(answers[0].errorStatus, snmpErr::tooBig);
        QCOMPARE(answers[0].errorIndex, 0);
        QCOMPARE(answers[0].variables.size(), variables);
        if (variables > 0)
            QCOMPARE(answers[0].variables, asked);
        // Anyone with the read community can ask this: nothing is counted or logged.
        QCOMPARE(f->state.ErrorCount, 3);
        QCOMPARE(f->eventTexts(106), QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
TAVREL_SERVICE_TEST_MAIN(tst_srv_agent)
#include "tst_srv_agent.moc"
