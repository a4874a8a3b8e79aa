// The polling engine on the manual clock against fake devices on loopback: the start delay and
// the first build, pacing and list order, time-outs and retries with the no-response alarm,
// request versions and objects, single-instance evaluation with its alarm step, counters and the
// calculation, error answers, answers from elsewhere, commands, the day change, send failures,
// id wrap and the poll trace.

#include "pollfixture.h"
#include "support/fullfilesystem.h"
#include "support/servicetestmain.h"

#include "service/core/alarmtraps.h"
#include "service/core/housekeeping.h"
#include "service/core/polltrace.h"
#include "service/core/pollvalues.h"

#include "common/dateformat.h"
#include "platform/snmp/octets.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FakeDevice;
using tavrel::test::PollFixture;
using tavrel::test::SlotDef;

namespace {

// The object ids are kept without an instance suffix, because a test definition carries the bare
// id and the engine asks for instance 0 itself. Whatever concerns the wire, such as the fake
// device's values and the recorded requests, therefore goes through inst0().
const QString IfNumber = QStringLiteral("1.3.6.1.2.1.2.1");
const QString SysName = QStringLiteral("1.3.6.1.2.1.1.5");
const QString InOctets = QStringLiteral("1.3.6.1.2.1.4.3");
const QString Calc6 = QStringLiteral("1.3.6.1.4.1.9.6");
const QString Calc7 = QStringLiteral("1.3.6.1.4.1.9.7");

// Turns a bare object id into the name used on the wire for a scalar: ifNumber's "1.3.6.1.2.1.2.1"
// becomes "1.3.6.1.2.1.2.1.0". Passing a bare id to the fake device would leave the polled name
// without a value there.
QString inst0(const QString &oid)
{
    return oid + QStringLiteral(".0");
}

// One device polled by one single-instance test on ifNumber ("<" 10 unless told).
struct OneTest : PollFixture {
    // Member initializers run after the PollFixture base is complete and before the constructor
    // body, so the body can already use the device's address and set its values.
    FakeDevice &dev = device();

    // With the defaults the device answers 5, which holds "<" 10, so a test starts without an
    // alarm. Time-out and retries are 0, which means an unanswered poll is given up on the very
    // next tick.
    explicit OneTest(const QList<SlotDef> &defs = {{1, "ifNumber", IfNumber, 1, "<", "10"}},
                     db::ColumnValues extra = {}, int timeout = 0, int retries = 0,
                     const QString &name = QStringLiteral("Ports"))
    {
        // extra is taken by value so that the standard texts can go in front of the caller's
        // columns. A caller's own "TrapInfo" then comes later in the list and is the one that
        // takes effect; the calculation tests depend on that order. The part before "//" is the
        // text of a new alarm, the part after it the text of the cleared one.
        extra.prepend(db::ColumnValue{"TrapInfo", "ifNumber $1 too high//ifNumber back at $1"});
        addTest(name, false, defs, extra);
        nodes({node("dev", dev.address(), timeout, retries)});
        dev.setInt(inst0(IfNumber), 5);
    }
};

} // namespace

// Each test builds its own fixture, sets device values and settings, and then calls start(), which
// gets past the start delay, builds the list and makes the first poll. From there tick() moves the
// manual clock on by 2 s, runs the engine's timer once and lets the datagrams arrive. Results are
// read from the list entries, the shared state, the trap sink, the device's recorded requests and
// the written files. The order matters: what the first poll should see must be set before start(),
// and settings changed later need a command to take effect.
class tst_srv_pollengine : public QObject {
    Q_OBJECT

private slots:
    // Drives timer1_Timer() by hand instead of using start(), because the delay itself is under
    // test. The default delay is 30000 ms: at 29999 ms the tick must leave no trace, neither a
    // list nor a request nor a file, and one millisecond more sets off the build.
    void startDelayThenFirstBuild()
    {
        OneTest f;
        f.clock.advanceMs(29999);
        f.engine.timer1_Timer();
        f.settle();
        QCOMPARE(f.engine.list().count(), 0);
        QCOMPARE(f.state.LastHour, 0);
        QVERIFY(f.dev.requests.isEmpty());
        QVERIFY(!QFile::exists(f.ctx.appFile("PollList.txt")));

        f.clock.advanceMs(1);
        // Taken after the delay has passed and before the tick, so the difference measured below
        // consists of the time the build itself spends waiting: 10 s and 2 s make the 12000 ms.
        const QDateTime before = f.clock.now();
        f.engine.timer1_Timer();
        f.settle();
        // The 10-s wait and the 2-s wait of the hand-made node list ran on the clock.
        QVERIFY(before.msecsTo(f.clock.now()) >= 12000);
        QCOMPARE(f.engine.list().count(), 1);
        QCOMPARE(f.state.PollListCount, quint16(1));
        QVERIFY(f.state.NodeFileReady);
        QVERIFY(!f.state.FileTestResetHard);
        QVERIFY(!f.state.FileTestResetSoft);
        QCOMPARE(f.state.LastHour, 9);
        // A fresh build polls at the tick of the build.
        QCOMPARE(f.dev.requests.size(), 1);
        QCOMPARE(f.dev.requests[0].kind, int(snmp::Kind::V1Get));
        QCOMPARE(f.dev.requests[0].community, QStringLiteral("pub"));
        QCOMPARE(f.dev.requestOids(0), QStringList{inst0(IfNumber)});
        QVERIFY(QFile::exists(f.ctx.appFile("PollList.txt")));
        // The answer was already taken while the datagrams settled, so the place held by the
        // request is free again and the value 5 stands in the row.
        QCOMPARE(f.state.Outstanding, qint16(0));
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("5"));
        QVERIFY(f.eventTexts(106).isEmpty());
    }

    // The limit is inclusive here too: 499 ms builds nothing, 500 ms does. No settling is needed
    // before the count is checked, because the list is built inside the timer call and not by an
    // answer.
    void configuredStartDelay()
    {
        OneTest f;
        f.engine.setStartDelayMs(500);
        f.clock.advanceMs(499);
        f.engine.timer1_Timer();
        QCOMPARE(f.engine.list().count(), 0);
        f.clock.advanceMs(1);
        f.engine.timer1_Timer();
        QCOMPARE(f.engine.list().count(), 1);
    }

    // Follows one object with the condition "<" 10 through the values 15, 20, 3 and 11. They give
    // a new alarm with id 1, nothing, a cleared alarm with the same id 1, and a new alarm with id
    // 2. A trap marks a change of state, not a failed poll.
    void singleAlarmNewAndCleared()
    {
        OneTest f;
        f.start();
        QVERIFY(f.sink.traps.isEmpty());

        f.dev.setInt(inst0(IfNumber), 15);
        f.tick();
        QCOMPARE(f.sink.traps.size(), 1);
        const snmp::Message &t = f.sink.traps[0];
        QCOMPARE(t.kind, int(snmp::Kind::V1Trap));
        QCOMPARE(t.community, QStringLiteral("trp"));
        QCOMPARE(t.enterprise, QStringLiteral("1.3.6.1.4.1.87311.1.12.2"));
        QCOMPARE(t.genericTrap, 6);
        QCOMPARE(t.specificTrap, 1);
        QCOMPARE(t.agentAddress, QStringLiteral("127.0.0.1"));
        // The time stamp counts hundredths of a second since StartTime but is made from whole
        // seconds, so 42 s of running time gives 4200.
        QCOMPARE(t.timeStamp, quint32(f.state.StartTime.secsTo(f.clock.now()) * 100));
        // The comparison covers order, types and values together. The first variable is the trap
        // id that pairs an alarm with its clearing, and the last is the text with "$1" replaced by
        // the value of object 1, here 15.
        const QList<snmp::VarBind> expected{
            {"1.3.6.1.4.1.87311.1.12.1.3.1", snmp::Type::Integer, "1"},
            {"1.3.6.1.4.1.87311.1.12.1.3.2", snmp::Type::OctetString, "Ports"},
            {"1.3.6.1.4.1.87311.1.12.1.3.3", snmp::Type::Integer, "3"},
            {"1.3.6.1.4.1.87311.1.12.1.3.4", snmp::Type::OctetString, "ifNumber 15 too high"}};
        QCOMPARE(t.variables, expected);
        // Status 2 marks the open alarm. The row keeps the trap's id beside it, because the
        // clearing trap has to carry the same id.
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
        QCOMPARE(f.row(1, 1, 0).TrapId, 1);

        // Still failing: nothing more.
        f.dev.setInt(inst0(IfNumber), 20);
        f.tick();
        QCOMPARE(f.sink.traps.size(), 1);

        f.dev.setInt(inst0(IfNumber), 3);
        f.tick();
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.sink.specific(1), 2);
        QCOMPARE(f.sink.id(1), 1);
        QCOMPARE(f.sink.info(1), QStringLiteral("ifNumber back at 3"));

        // The next alarm takes the next id.
        f.dev.setInt(inst0(IfNumber), 11);
        f.tick();
        QCOMPARE(f.sink.id(2), 2);

        const QStringList log = f.alarmLog();
        QCOMPARE(log.size(), 3);
        // A log row has six cells: time, trap id, kind, test name, device and text. The time
        // differs from run to run, so it is checked for being readable and the other five are
        // compared exactly.
        const QStringList first = log[0].split('\t');
        QCOMPARE(first.size(), 6);
        QVERIFY(parseLogTimestamp(first[0]).isValid());
        QCOMPARE(first.mid(1),
                 (QStringList{"1", "alarmNew", "Ports", "dev", "ifNumber 15 too high"}));
        QCOMPARE(log[1].split('\t').mid(1),
                 (QStringList{"1", "alarmCleared", "Ports", "dev", "ifNumber back at 3"}));
        QCOMPARE(test::readFile(f.ctx.backupFile("LogFiles-Snmp.txt")),
                 test::readFile(f.ctx.appFile("LogFiles-Snmp.txt")));
    }

    // The texts of a poll and of its alarms travel as UTF-8: the read community, a device's
    // display string (compared as a text), and the trap's community, test name and alarm text,
    // which carry the same text as the alarm log.
    void textsAreUtf8OnTheWire()
    {
        PollFixture f;
        FakeDevice &dev = f.device();
        // fromLatin1 makes one character of each octet, so this is the four-octet form in which
        // the three-letter community travels. The node row below holds the same community as
        // ordinary text, and the device can answer only if the engine encodes it.
        dev.community = QString::fromLatin1("l\xc3\xa4s");
        f.addTest(QStringLiteral("Pr\u00fcfung"), false,
                  {{1, "sysName", SysName, 3, "=", QStringLiteral("\u00d6rebro-core")}},
                  {{"TrapInfo", QStringLiteral("Namn \u00e4r $1//Namn \u00e5ter $1")}});
        // The row is written out instead of using node(), because both communities must hold a
        // letter outside ASCII: the fourth field is the read community, the fifth the trap
        // community.
        f.nodes({QStringLiteral("dev;%1;dev.bmp;l\u00e4s;trp-\u00f6;0;0").arg(dev.address())});
        dev.set(inst0(SysName), QString::fromLatin1("\xc3\x96rebro-edge"));
        f.start();
        QCOMPARE(f.sink.traps.size(), 1);
        const snmp::Message &t = f.sink.traps[0];
        QCOMPARE(t.community, QString::fromLatin1("trp-\xc3\xb6"));
        // The literal is split because a hex escape takes in as many hex digits as follow it: the
        // "f" of "fung" would otherwise be read as part of \xbc.
        QCOMPARE(t.variables.value(1).value, QString::fromLatin1("Pr\xc3\xbc"
                                                                 "fung"));
        QCOMPARE(t.variables.value(3).value,
                 QString::fromLatin1("Namn \xc3\xa4r \xc3\x96rebro-edge"));
        QCOMPARE(f.alarmLog().value(0).split('\t').mid(2),
                 (QStringList{"alarmNew", QStringLiteral("Pr\u00fcfung"), "dev",
                              QStringLiteral("Namn \u00e4r \u00d6rebro-edge")}));
        // Decoding the octets of the trap's text must give exactly the last cell of the log row,
        // so the two records of one alarm cannot drift apart.
        QCOMPARE(snmp::octetsToText(t.variables.value(3).value), f.alarmLog()[0].section('\t', 5));

        // The name the test expects, as the device sends it in UTF-8, passes.
        dev.set(inst0(SysName), QString::fromLatin1("\xc3\x96rebro-core"));
        f.tick();
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.sink.specific(1), 2);
        QCOMPARE(f.sink.info(1), QString::fromLatin1("Namn \xc3\xa5ter \xc3\x96rebro-core"));
    }

    void conditionsOnAnswers_data()
    {
        // clang-format off
        QTest::addColumn<int>("syntax");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("okVal");
        QTest::addColumn<QStringList>("values");
        // The list runs parallel to "values". 0 stands for no trap, 1 for a new alarm and 2 for a
        // cleared one, so a failing answer during an open alarm is also written as 0.
        QTest::addColumn<QList<int>>("traps"); // specific-trap after each answer, 0: none
        // "running" passes through the pattern "run*", and "down" matches neither part and opens
        // the alarm. "UP" then clears it, which shows that upper and lower case are not told
        // apart.
        QTest::newRow("= list")
            << 3 << "=" << "up<or>run*" << QStringList{"up", "running", "down", "UP"}
                                << QList<int>{0, 0, 1, 2};
        // With "!=" the value must differ from both words of the list: "up" does, "dead" equals
        // the second word and opens the alarm, "ok" clears it.
        QTest::newRow("!= list")
            << 3 << "!=" << "down <AND> dead" << QStringList{"up", "dead", "ok"}
                                 << QList<int>{0, 1, 2};
        QTest::newRow("empty list fails") << 3 << "=" << "" << QStringList{"x"} << QList<int>{1};
        // The band of 5 lies around the previous answer, so the first answer has nothing to be
        // compared with. 104 is 4 away from 100 and passes, 110 is 6 away from 104 and fails, and
        // 111 is 1 away from 110 and clears. The failing 110 had thus become the new reference.
        QTest::newRow("<n> from the second answer")
            << 1 << "<n>" << "5" << QStringList{"100", "104", "110", "111"}
                                                    << QList<int>{0, 0, 1, 2};
        // The second answer equals the first and still opens an alarm: with a negative previous
        // value the percentage band holds for no value, not even for an unchanged one.
        QTest::newRow("<%> negative prev never holds")
            << 1 << "<%>" << "10" << QStringList{"-100", "-100"}
                                                       << QList<int>{0, 1};
        // Syntax 6 shows the octets as hex pairs before comparing: "AB" becomes "41 42" and
        // matches, "AC" becomes "41 43" and does not.
        QTest::newRow("octet string as hex") << 6 << "=" << "41 42" << QStringList{"AB", "AC"}
                                             << QList<int>{0, 1};
        // 12 fails the numeric comparison with 10 and opens the alarm. A following answer that is
        // no number counts as holding, so it clears the alarm instead of prolonging it.
        QTest::newRow("< with a word holds")
            << 1 << "<" << "10" << QStringList{"12", "noSuchObject"}
                                             << QList<int>{1, 2};
        // clang-format on
    }
    // Feeds the values one per poll. The first must be in place before start(), because the build
    // polls at once; the others are picked up by a tick each. Comparing the number of traps before
    // and after shows that an answer sends one trap at most, and its specific number tells whether
    // it opened or cleared the alarm.
    void conditionsOnAnswers()
    {
        QFETCH(int, syntax);
        QFETCH(QString, op);
        QFETCH(QString, okVal);
        QFETCH(QStringList, values);
        QFETCH(QList<int>, traps);
        OneTest f({{1, "sysName", SysName, syntax, op, okVal}});
        for (int n = 0; n < values.size(); ++n) {
            f.dev.set(inst0(SysName), values[n]);
            const int before = int(f.sink.traps.size());
            if (n == 0)
                f.start();
            else
                f.tick();
            const int sent = int(f.sink.traps.size()) - before;
            QCOMPARE(sent, traps[n] == 0 ? 0 : 1);
            if (sent)
                QCOMPARE(f.sink.specific(int(f.sink.traps.size()) - 1), traps[n]);
        }
    }

    void counterBaselines()
    {
        // ifInOctets-like counter "<" 100 per poll, and a second object that always fails: a
        // counter without a delta holds the whole alarm step back.
        OneTest f({{1, "ipInReceives", InOctets, 2, "<", "100"},
                   {2, "ifNumber", IfNumber, 1, ">", "100"}});
        f.dev.setInt(inst0(InOctets), 1000, snmp::Type::Counter32);
        f.start();
        QVERIFY(f.sink.traps.isEmpty()); // baseline only
        // A single reading gives no difference, so LastVal stays empty while PrevRaw takes the
        // 1000. Object 2 already fails at this poll, yet no trap goes out.
        QCOMPARE(f.row(1, 1, 0).LastVal, QString());
        QCOMPARE(f.row(1, 1, 0).PrevRaw, QStringLiteral("1000"));

        f.dev.setInt(inst0(InOctets), 1050, snmp::Type::Counter32);
        f.tick();
        // The value tested is the difference, 1050 - 1000 = 50, which holds "<" 100. The trap
        // counted next therefore comes from object 2, where 5 is not above 100.
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("50"));
        QCOMPARE(f.sink.traps.size(), 1); // object 2 fails
        QCOMPARE(f.sink.specific(0), 1);

        // Turning the second condition into "<" 100 makes the device's 5 pass. The engine works
        // from its built list, so the changed row needs the fresh build ordered by the next line.
        f.db().exec("UPDATE Poll_Single SET OkExp2 = '<'");
        f.state.CommandWord = 2; // fresh build: only the counter decides from here
        f.tick();
        // The tick before this one rebuilds and takes 1050 as the new baseline; this one yields a
        // difference of 0. The list is then free of alarms before the counter jumps to 1400, a
        // difference of 350.
        f.tick();
        QCOMPARE(f.row(1, 1, 0).PrevRaw, QStringLiteral("1050"));
        f.dev.setInt(inst0(InOctets), 1400, snmp::Type::Counter32);
        f.tick();
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("350"));
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
        // The fresh build has sent a clearing trap of its own for the alarm it dropped, so the
        // checks from here on count relative to this number.
        const int opened = int(f.sink.traps.size());

        // A value below the baseline: the object is not tested, the alarm stays, a new baseline.
        f.dev.setInt(inst0(InOctets), 5, snmp::Type::Counter32);
        f.tick();
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("350"));
        QCOMPARE(f.row(1, 1, 0).PrevRaw, QStringLiteral("5"));
        QCOMPARE(f.sink.traps.size(), opened);
        f.dev.setInt(inst0(InOctets), 50, snmp::Type::Counter32);
        f.tick();
        // 50 is measured from the new baseline 5, giving 45. That holds "<" 100, and the alarm
        // that had stayed open through the skipped poll is cleared.
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("45"));
        QCOMPARE(f.sink.traps.size(), opened + 1);
        QCOMPARE(f.sink.specific(opened), 2);
    }

    // Each row calculates a from slot 6 with b from slot 7 and tests the result, which is stored
    // in slot 6. Dividing 10 by 4 gives 2.5, which is not below 2 and alarms. "=" and "!=" compare
    // characters, so "14" differs from "14.0" although the numbers are equal. An unknown operator
    // gives an empty result, which equals the empty comparison value and raises nothing.
    void calculation_data()
    {
        // clang-format off
        QTest::addColumn<int>("syntax6");
        QTest::addColumn<QString>("exp");
        QTest::addColumn<QString>("okExp");
        QTest::addColumn<QString>("okVal");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("/ by 0 gives 0") << 1 << "/" << "=" << "0" << 10 << 0 << "0" << false;
        QTest::newRow("/ fails <") << 1 << "/" << "<" << "2" << 10 << 4 << "2.5" << true;
        QTest::newRow("+ holds =") << 1 << "+" << "=" << "14" << 10 << 4 << "14" << false;
        QTest::newRow("= compares text") << 1 << "+" << "=" << "14.0" << 10 << 4 << "14" << true;
        QTest::newRow("!= compares text") << 1 << "-" << "!=" << "6" << 10 << 4 << "6" << true;
        QTest::newRow("other operator: empty") << 1 << "%" << "=" << "" << 10 << 4 << "" << false;
        QTest::newRow("display string: never evaluated")
            << 3 << "+" << "=" << "99" << 10 << 4 << "" << false;
        // clang-format on
    }
    // The expected text is built the same way as the trap's: "$%6" shows the result times 100 with
    // two decimals, so 2.5 appears as 250.00. The plain "($6)" in the same text stays as it is
    // written.
    void calculation()
    {
        QFETCH(int, syntax6);
        QFETCH(QString, exp);
        QFETCH(QString, okExp);
        QFETCH(QString, okVal);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, result);
        QFETCH(bool, alarm);
        OneTest f({{6, "six", Calc6, syntax6}, {7, "seven", Calc7, 1}},
                  {{"ComputeExp", exp},
                   {"ComputeOkExp", okExp},
                   {"ComputeOkVal", okVal},
                   {"TrapInfo", "rate $%6 ($6)//rate ok"}});
        f.dev.setInt(inst0(Calc6), a);
        f.dev.setInt(inst0(Calc7), b);
        f.start();
        // Only the two calculation objects are asked.
        QCOMPARE(f.dev.requestOids(0), (QStringList{inst0(Calc6), inst0(Calc7)}));
        QCOMPARE(f.row(1, 6, 0).LastVal, result);
        QCOMPARE(f.sink.traps.size(), alarm ? 1 : 0);
        if (alarm) {
            double v = 0;
            QString shown = result;
            if (parseNumber(result, v))
                shown = QString::number(v * 100, 'f', 2);
            QCOMPARE(f.sink.info(0), QStringLiteral("rate %1 ($6)").arg(shown));
        }
    }

    // Counters enter the calculation as differences, so the first poll yields no result. The
    // second gives (150 - 100) / (11000 - 10000) = 0.05, which is not below 0.01. Dividing the raw
    // readings would give about 0.014 instead. The text shows 5.00, and the "%" after it is part
    // of the configured text.
    void calculationOfCounters()
    {
        OneTest f({{6, "errs", Calc6, 2}, {7, "pkts", Calc7, 2}},
                  {{"ComputeExp", "/"},
                   {"ComputeOkExp", "<"},
                   {"ComputeOkVal", "0.01"},
                   {"TrapInfo", "errors at $%6 %//errors back"}});
        f.dev.setInt(inst0(Calc6), 100, snmp::Type::Counter32);
        f.dev.setInt(inst0(Calc7), 10000, snmp::Type::Counter32);
        f.start();
        QVERIFY(f.sink.traps.isEmpty()); // baselines only
        QCOMPARE(f.row(1, 6, 0).LastVal, QString());
        f.dev.setInt(inst0(Calc6), 150, snmp::Type::Counter32);
        f.dev.setInt(inst0(Calc7), 11000, snmp::Type::Counter32);
        f.tick();
        QCOMPARE(f.row(1, 6, 0).LastVal, QStringLiteral("0.05"));
        QCOMPARE(f.sink.info(0), QStringLiteral("errors at 5.00 %"));
    }

    void logCellsAreCleaned()
    {
        // A lone line feed stays in the trap's text; the log's cells carry blanks instead, so
        // every row keeps its six cells on one line.
        OneTest f({{1, "sysName", SysName, 3, "=", "ok"}}, {{"TrapInfo", "name $1//ok"}});
        f.dev.set(inst0(SysName), QStringLiteral("a\nb\tc\rd"));
        f.start();
        // The trap's text has already lost its tab to a blank but keeps the line feed and the
        // carriage return. The log replaces those two as well, since either would break the row
        // that the cell belongs to.
        QCOMPARE(f.sink.info(0), QStringLiteral("name a\nb c\rd"));
        const QStringList log = f.alarmLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].split('\t').size(), 6);
        QCOMPARE(log[0].split('\t').last(), QStringLiteral("name a b c d"));
    }

    void percentWithoutCalculationStillAlarms()
    {
        // No calculation leaves slot 6 empty: "$%6" shows it as it is, and the alarm goes out.
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}},
                  {{"TrapInfo", "ports $1, rate $%6 ($6)//ok"}});
        f.dev.setInt(inst0(IfNumber), 50);
        f.start();
        QCOMPARE(f.sink.traps.size(), 1);
        // The two blanks are what remains around the empty value. The missing number must not
        // count as a run-time error, which is why ErrorCount is checked below.
        QCOMPARE(f.sink.info(0), QStringLiteral("ports 50, rate  ($6)"));
        QCOMPARE(f.alarmLog().size(), 1);
        QCOMPARE(f.state.ErrorCount, 0);
    }

    void errorStatus2WritesSnmpErr()
    {
        // The fixture gives the device a value for ifNumber alone, so asking for sysName as well
        // makes the whole answer an error. The good ifNumber in the same request is not evaluated
        // either.
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}, {2, "sysName", SysName, 3, "=", "x"}});
        f.start(); // sysName is missing: noSuchName at index 2
        const QStringList rows = test::readCrlfLines(f.ctx.appFile("SnmpErr.txt"));
        QCOMPARE(rows.size(), 1);
        const QStringList cells = rows[0].split('\t');
        QCOMPARE(cells.size(), 4);
        QVERIFY(parseLogTimestamp(cells[0]).isValid());
        QCOMPARE(cells.mid(1), (QStringList{"dev", "Ports", "2"}));
        const PollListEntry &e = f.entry(1);
        // The error ends the poll like a normal answer would: the place is free again and NextPoll
        // is set for the next interval. Without that the device would be waited for although it
        // has replied.
        QVERIFY(!e.PollProgress);
        QCOMPARE(e.ErrStatus, qint16(2));
        QCOMPARE(e.NextPoll, 2);
        QCOMPARE(f.state.Outstanding, qint16(0));
        QVERIFY(f.sink.traps.isEmpty());
        QCOMPARE(f.row(1, 1, 0).LastVal, QString()); // nothing evaluated
    }

    void otherErrorStatusIsLeftToTheTimeout()
    {
        OneTest f;
        // The hook changes the answer before it leaves; returning true sends it, returning false
        // keeps the device quiet.
        f.dev.custom = [](snmp::Message &m) {
            m.errorStatus = 5;
            m.errorIndex = 1;
            return true;
        };
        f.start();
        QCOMPARE(f.dev.answered, 1);
        // An answer with status 5 does not end the poll. The entry goes on holding its place, as
        // if nothing had come, until the time-out gives it up on the next tick.
        QVERIFY(f.entry(1).PollProgress);
        QCOMPARE(f.state.Outstanding, qint16(1));
        f.tick(); // Timeout 0, Retries 0: given up
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.state.Outstanding, qint16(0));
    }

    void answersOnlyFromWherePolled()
    {
        OneTest f;
        f.dev.silent = true;
        f.start();
        QCOMPARE(f.dev.requests.size(), 1);
        // Copying the recorded request keeps its id and community, so the answer built from it is
        // right in each respect but the sender. The value 50 would open an alarm, which makes
        // acceptance visible at the sink.
        snmp::Message answer = f.dev.requests[0];
        answer.kind = snmp::Kind::V1Response;
        answer.variables[0] = {inst0(IfNumber), snmp::Type::Integer, "50"};

        // The right id from another port of the same host is not taken.
        snmp::Manager elsewhere;
        // Port 0 lets the system choose a free port, so this sender shares the device's address
        // but not its port.
        QVERIFY(elsewhere.open(0, "127.0.0.1"));
        QVERIFY(elsewhere.sendTo(answer, QHostAddress("127.0.0.1"), f.manager.localPort()));
        f.settle();
        QVERIFY(f.entry(1).PollProgress);
        QVERIFY(f.sink.traps.isEmpty());

        // From the polled address and port it is.
        QCOMPARE(f.engine.pendingRequests(), 1);
        QVERIFY(f.dev.agent.send(answer));
        f.settle();
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.state.Outstanding, qint16(0));
        QCOMPARE(f.engine.pendingRequests(), 0);

        // The same answer again matches no entry in progress.
        QVERIFY(f.dev.agent.send(answer));
        f.settle();
        // A repeated answer must not give the place back a second time: the count would fall below
        // 0 and let through more requests than the setting allows.
        QCOMPARE(f.state.Outstanding, qint16(0));
        QCOMPARE(f.sink.traps.size(), 1);
    }

    // The places in flight are a tenth of the polls per second, rounded down: 75 gives 7. The
    // setting is looked up and not calculated, so 15 gives no place at all, where a division would
    // have given 1.
    void pacing_data()
    {
        QTest::addColumn<int>("perSec");
        QTest::addColumn<int>("maxOutstanding");
        QTest::newRow("10") << 10 << 1;
        QTest::newRow("30") << 30 << 3;
        QTest::newRow("75") << 75 << 7;
        QTest::newRow("100") << 100 << 10;
        QTest::newRow("not in the table: nothing is sent") << 15 << 0;
    }
    // Twelve devices are more than the largest limit of 10, so some entries are left waiting in
    // each row. The names differ but share one silent fake device, whose recorded requests then
    // count what was sent in total.
    void pacing()
    {
        QFETCH(int, perSec);
        QFETCH(int, maxOutstanding);
        PollFixture f;
        f.settings({{"MaxPollsPerSec", perSec}});
        FakeDevice &dev = f.device();
        dev.silent = true;
        f.addTest("Ports", false, {{1, "ifNumber", IfNumber, 1, "<", "10"}});
        QStringList rows;
        // A time-out of 10 lasts 6 ticks by the rule checked in timeoutTicks, so the single tick
        // below can neither free a place nor cause a retry.
        for (int n = 1; n <= 12; ++n)
            rows << PollFixture::node(QStringLiteral("n%1").arg(n), dev.address(), 10, 0);
        f.nodes(rows);
        f.start();
        QCOMPARE(f.engine.list().count(), 12);
        QCOMPARE(int(dev.requests.size()), maxOutstanding);
        QCOMPARE(int(f.state.Outstanding), maxOutstanding);
        // The places go to the first entries of the list.
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(f.entry(k).PollProgress, k <= maxOutstanding);
        f.tick();
        QCOMPARE(int(dev.requests.size()), maxOutstanding); // still waiting: nothing more
    }

    // With 10 polls per second there is one place, so each tick sends one request although the
    // device answers at once. The interval of 60 s is longer than the ten ticks of 2 s, so no
    // entry comes due a second time, and the request ids 1 to 10 show the order of the list.
    void oneAtATimeInListOrder()
    {
        PollFixture f;
        f.settings({{"MaxPollsPerSec", 10}});
        FakeDevice &dev = f.device();
        dev.setInt(inst0(IfNumber), 1);
        f.addTest("Ports", false, {{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 60}});
        QStringList rows;
        for (int n = 1; n <= 10; ++n)
            rows << PollFixture::node(QStringLiteral("n%1").arg(n), dev.address());
        f.nodes(rows);
        f.start();
        for (int tickNo = 1; tickNo <= 10; ++tickNo) {
            if (tickNo > 1)
                f.tick();
            QCOMPARE(int(dev.requests.size()), tickNo);
            for (int k = 1; k <= 10; ++k)
                QCOMPARE(f.entry(k).MessId, k <= tickNo ? k : 0);
        }
    }

    void timeoutTicks_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("ticks");
        // A tick covers 2 s and the time-out must be exceeded, not just reached, hence t / 2 + 1
        // in whole numbers: 0 and 1 take one tick, 2 and 3 two, 4 and 5 three.
        for (int t = 0; t <= 5; ++t)
            QTest::newRow(qPrintable(QStringLiteral("Timeout %1").arg(t))) << t << t / 2 + 1;
    }
    // Counts the ticks until the entry is given up; the bound of 10 ends the loop if that never
    // happens. The interval starts anew at the give-up, so NextPoll stands at the full 20, and
    // with no retries the device has seen one request.
    void timeoutTicks()
    {
        QFETCH(int, timeout);
        QFETCH(int, ticks);
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 20}}, timeout, 0);
        f.dev.silent = true;
        f.start();
        int n = 0;
        while (f.entry(1).PollProgress && n < 10) {
            f.tick();
            ++n;
        }
        QCOMPARE(n, ticks);
        QCOMPARE(f.engine.pendingRequests(), 0);
        QCOMPARE(f.entry(1).NextPoll, 20);
        QCOMPARE(f.state.Outstanding, qint16(0));
        QCOMPARE(f.dev.requests.size(), 1);
    }

    // With time-out 0 and two retries the requests go out at the start and on the next two ticks,
    // and the third tick gives up. The alarm waits for that last step, so a device that answers a
    // retry raises none.
    void retriesAndNoResponseAlarm()
    {
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 6}}, 0, 2);
        f.settings({{"SendNoRespTrap", true}});
        f.dev.silent = true;
        f.start();
        f.tick();
        f.tick();
        QCOMPARE(f.dev.requests.size(), 3);      // sent, then resent twice
        QCOMPARE(f.engine.pendingRequests(), 1); // only the last request's id is awaited
        QCOMPARE(f.dev.requestOids(2), f.dev.requestOids(0));
        // A retry asks for the same objects under a new id, which makes a late answer to an
        // earlier attempt recognisable as out of date.
        QVERIFY(f.dev.requests[2].requestId != f.dev.requests[0].requestId);
        QVERIFY(f.sink.traps.isEmpty());
        f.tick(); // given up
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.specific(0), 1);
        QCOMPARE(f.sink.id(0), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("No Response to Device Poll"));
        QVERIFY(f.entry(1).NoRespAlarm);
        QCOMPARE(f.entry(1).NoRespTrapId, 1);
        QCOMPARE(f.entry(1).NoRespNode, QStringLiteral("dev"));
        QCOMPARE(f.alarmLog().value(0).split('\t').mid(1),
                 (QStringList{"1", "alarmNew", "Ports", "dev", "No Response to Device Poll"}));

        // The next give-up sends nothing while the alarm is open.
        for (int n = 0; n < 6; ++n)
            f.tick();
        QCOMPARE(f.dev.requests.size(), 6);
        QCOMPARE(f.sink.traps.size(), 1);

        // An answer clears it with its id, then the test's own evaluation runs.
        f.dev.silent = false;
        // The next poll is due within three ticks of the give-up; the bound of 6 keeps a missing
        // trap from looping forever. The device's 5 passes the test, so the clearing trap is the
        // one trap added.
        for (int n = 0; n < 6 && f.sink.traps.size() < 2; ++n)
            f.tick();
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.sink.specific(1), 2);
        QCOMPARE(f.sink.id(1), 1);
        QCOMPARE(f.sink.info(1), QStringLiteral("Device Responding to Poll"));
        QVERIFY(!f.entry(1).NoRespAlarm);
        QCOMPARE(f.entry(1).NoRespNode, QString());
    }

    // The poll is given up exactly as with the setting, but neither a trap nor an alarm mark on
    // the entry results from it.
    void noResponseAlarmOnlyWithTheSetting()
    {
        OneTest f;
        f.dev.silent = true;
        f.start();
        f.tick();
        QVERIFY(!f.entry(1).PollProgress);
        QVERIFY(f.sink.traps.isEmpty());
        QVERIFY(!f.entry(1).NoRespAlarm);
    }

    void giveUpEmptiesTheValues()
    {
        OneTest f({{1, "ipInReceives", InOctets, 2, "<", "100"}});
        f.dev.setInt(inst0(InOctets), 1000, snmp::Type::Counter32);
        f.start();
        f.dev.setInt(inst0(InOctets), 1010, snmp::Type::Counter32);
        f.tick();
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("10"));
        f.dev.silent = true;
        // The first silent tick sends the request and the second gives it up. That empties both
        // the last difference and the baseline, so no difference can later be taken across the
        // gap.
        f.tick();
        f.tick();
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.row(1, 1, 0).LastVal, QString());
        QCOMPARE(f.row(1, 1, 0).PrevRaw, QString());
        // The counter starts afresh: the next answer is a baseline again.
        f.dev.silent = false;
        f.tick();
        QCOMPARE(f.row(1, 1, 0).PrevRaw, QStringLiteral("1010"));
        QCOMPARE(f.row(1, 1, 0).LastVal, QString());
    }

    // The version is chosen by the ending of the test's name, in either case. "-v2" must be the
    // very end, so "-v2x" is polled with version 1, and so is "-v3".
    void versions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("-v2") << "Ports-v2" << int(snmp::Kind::V2cGet);
        QTest::newRow("-V2") << "Ports-V2" << int(snmp::Kind::V2cGet);
        QTest::newRow("-v2x") << "Ports-v2x" << int(snmp::Kind::V1Get);
        QTest::newRow("-v3") << "Ports-v3" << int(snmp::Kind::V1Get);
        QTest::newRow("plain") << "Ports" << int(snmp::Kind::V1Get);
    }
    void versions()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {}, 0, 0, name);
        f.start();
        QCOMPARE(f.dev.requests.size(), 1);
        QCOMPARE(f.dev.requests[0].kind, kind);
        QCOMPARE(f.row(1, 1, 0).LastVal, QStringLiteral("5")); // the answer was taken
    }

    // Slots 6 and 7 are the two operands of the calculation, so slot 6 alone is not asked for. The
    // order in the request follows the slot numbers, not the order of definition: 2, 6, 7, 5 are
    // asked as 2, 5, 6, 7.
    void requestedObjects_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("defs 1 and 3") << QList<int>{1, 3} << QList<int>{1, 3};
        QTest::newRow("6 without 7: neither") << QList<int>{1, 6} << QList<int>{1};
        QTest::newRow("only 6 and 7") << QList<int>{6, 7} << QList<int>{6, 7};
        QTest::newRow("conditions first") << QList<int>{2, 6, 7, 5} << QList<int>{2, 5, 6, 7};
    }
    void requestedObjects()
    {
        QFETCH(QList<int>, used);
        QFETCH(QList<int>, asked);
        // Slot k polls 1.3.6.1.4.1.9.k.
        const auto oid = [](int k) { return QStringLiteral("1.3.6.1.4.1.9.%1").arg(k); };
        QList<SlotDef> defs;
        for (int k : used)
            defs << SlotDef{k, QStringLiteral("o%1").arg(k), oid(k), 1};
        OneTest f(defs);
        f.start();
        QStringList expected;
        for (int k : asked)
            expected << inst0(oid(k));
        QCOMPARE(f.dev.requestOids(0), expected);
    }

    // Command 2 drops the list with its alarms, command 3 carries open alarms over into the new
    // list. The two flags record which kind of rebuild was run last.
    void commands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("alarmKept");
        QTest::addColumn<bool>("hardFlag");
        QTest::addColumn<bool>("softFlag");
        QTest::newRow("2 rebuilds fresh") << 2 << false << true << false;
        QTest::newRow("3 keeps the alarms") << 3 << true << false << true;
    }
    void commands()
    {
        QFETCH(int, command);
        QFETCH(bool, alarmKept);
        QFETCH(bool, hardFlag);
        QFETCH(bool, softFlag);
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 4}});
        f.dev.setInt(inst0(IfNumber), 50);
        f.start();
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));

        // A second command stored during the wait goes with the first.
        int pumped = 0;
        // The pump is called over and over during the rebuild's waits, so the hundredth call falls
        // inside them. In the row for command 2 the later 3 must not turn the fresh build into a
        // soft one. The pump still has to process events, or no datagram would be delivered.
        f.ctx.setEventPump([&] {
            if (++pumped == 100)
                f.state.CommandWord = 3;
            QCoreApplication::processEvents();
        });
        f.state.CommandWord = quint16(command);
        const int requests = int(f.dev.requests.size());
        f.tick();
        QCOMPARE(f.state.CommandWord, quint16(0));
        QCOMPARE(f.state.FileTestResetHard, hardFlag);
        QCOMPARE(f.state.FileTestResetSoft, softFlag);
        // Kept, or dropped by the fresh build and opened anew by its first poll.
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
        // After the soft rebuild the row still holds id 1. After the fresh one it holds id 2,
        // because id 1 was cleared together with the old list.
        QCOMPARE(f.row(1, 1, 0).TrapId, alarmKept ? 1 : 2);
        // A fresh build polls at once; a soft one waits one interval.
        QCOMPARE(int(f.dev.requests.size()), requests + (alarmKept ? 0 : 1));
        // The interval of 4 s is two ticks, so these two include one poll that still reads 50 and
        // sends nothing, as the alarm is open. The two ticks after the value changes include the
        // poll that clears it.
        f.tick();
        f.tick();
        f.dev.setInt(inst0(IfNumber), 1);
        f.tick();
        f.tick();
        if (alarmKept) {
            // Cleared with the id of the alarm opened before the rebuild.
            QCOMPARE(f.sink.traps.size(), 2);
            QCOMPARE(f.sink.specific(1), 2);
            QCOMPARE(f.sink.id(1), 1);
        } else {
            // The fresh build clears the alarm it drops; its list opens its own and clears it.
            QCOMPARE(f.sink.traps.size(), 4);
            QCOMPARE(f.sink.id(1), 1);
            QCOMPARE(f.sink.specific(1), 2);
            QCOMPARE(f.sink.id(2), 2);
            QCOMPARE(f.sink.specific(2), 1);
            QCOMPARE(f.sink.id(3), 2);
            QCOMPARE(f.sink.specific(3), 2);
        }
    }

    void softRebuildKeepsTheNoResponseAlarm()
    {
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 4}});
        f.settings({{"SendNoRespTrap", true}});
        f.dev.silent = true;
        f.start();
        f.tick();
        QCOMPARE(f.sink.traps.size(), 1);
        QVERIFY(f.entry(1).NoRespAlarm);
        // The device is still silent while the list is rebuilt, so the mark on the new entry and
        // its trap id can only have been carried over from the old one.
        f.state.CommandWord = 3;
        f.tick();
        QVERIFY(f.entry(1).NoRespAlarm);
        QCOMPARE(f.entry(1).NoRespTrapId, 1);
        f.dev.silent = false;
        for (int n = 0; n < 6 && f.sink.traps.size() < 2; ++n)
            f.tick();
        // One more tick after the clearing trap shows that it is not sent twice, once for the
        // carried-over alarm and once for the new entry.
        f.tick();
        // One alarmCleared, with the id of the alarmNew sent before the rebuild.
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.sink.specific(1), 2);
        QCOMPARE(f.sink.id(1), 1);
        QCOMPARE(f.sink.info(1), QStringLiteral("Device Responding to Poll"));
        QVERIFY(!f.entry(1).NoRespAlarm);
    }

    // Command 1 takes over changed settings without touching the list. 75 polls per second brings
    // the places from 10 down to 7. The tick accounts for 2 s of the clock, so staying below 3 s
    // leaves no room for a rebuild's waits.
    void commandRereadsTheSettings()
    {
        OneTest f;
        f.start();
        QCOMPARE(f.state.GenSettings.MaxOutstanding, qint16(10));
        f.settings({{"MaxPollsPerSec", 75}, {"SendNoRespTrap", true}});
        f.state.CommandWord = 1;
        const QDateTime before = f.clock.now();
        f.tick();
        QCOMPARE(f.state.GenSettings.MaxOutstanding, qint16(7));
        QCOMPARE(f.state.GenSettings.PollPauseMs, qint16(1));
        QVERIFY(f.state.GenSettings.SendNoRespTrap);
        QCOMPARE(f.state.CommandWord, quint16(0));
        QVERIFY(before.msecsTo(f.clock.now()) < 3000); // no rebuild wait
    }

    // Events are processed while a rebuild waits, so the timer can fire in the middle of one. The
    // pump plays that case by calling the timer itself on its first run. The inner call must
    // return at once, or a second rebuild would start inside the first and replace the list under
    // it.
    void tickDuringAWaitIsSkipped()
    {
        OneTest f;
        f.start();
        int nested = 0;
        // Starts at -1 so that an inner call that never took place cannot pass for one that took 0
        // ms.
        qint64 nestedMs = -1;
        f.ctx.setEventPump([&] {
            if (nested++ == 0) {
                const QDateTime t = f.clock.now();
                const int before = int(f.dev.requests.size());
                f.engine.timer1_Timer();
                nestedMs = t.msecsTo(f.clock.now());
                QCOMPARE(int(f.dev.requests.size()), before);
            }
            QCoreApplication::processEvents();
        });
        f.state.CommandWord = 2;
        f.tick();
        QVERIFY(nested > 0);
        QCOMPARE(nestedMs, qint64(0)); // it returned at once: no wait, no rebuild
        QCOMPARE(f.engine.list().count(), 1);
    }

    // A day change is recognised by the hour going down: 23 to 0 at midnight, but also 10 to 9
    // when the clock is set back on the same day. Going from 10 to 11 is an ordinary hour and
    // resets nothing.
    void dayChange_data()
    {
        // clang-format off
        QTest::addColumn<QTime>("last");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<bool>("dayChange");
        const QDate today(2026, 1, 5);
        QTest::newRow("midnight")
            << QTime(23, 59, 58) << QDateTime(today.addDays(1), QTime(0, 0, 0)) << true;
        QTest::newRow("clock set back an hour")
            << QTime(10, 0, 5) << QDateTime(today, QTime(9, 59, 0)) << true;
        QTest::newRow("next hour")
            << QTime(10, 59, 59) << QDateTime(today, QTime(11, 0, 1)) << false;
        // clang-format on
    }
    void dayChange()
    {
        QFETCH(QTime, last);
        QFETCH(QDateTime, next);
        QFETCH(bool, dayChange);
        OneTest f({{1, "ifNumber", IfNumber, 1, "<", "10"}}, {{"Interval", 30}});
        f.dev.setInt(inst0(IfNumber), 50);
        f.start();
        QCOMPARE(f.sink.traps.size(), 1);
        // The clock is set 2 s early because tick() moves it on by 2 s before the timer runs, so
        // the engine sees exactly the time of the row and stores its hour. The second tick below
        // is prepared in the same way.
        f.clock.setNow(QDateTime(QDate(2026, 1, 5), last).addSecs(-2));
        f.tick();
        QCOMPARE(f.state.LastHour, last.hour());
        // The file serves as a marker: a day change removes it, an ordinary hour leaves it alone.
        test::writeFile(f.ctx.appFile("SnmpErr.txt"), "old\r\n");
        const int requests = int(f.dev.requests.size());

        f.clock.setNow(next.addMSecs(-2000));
        f.tick();
        // The backup is named after the weekday of the new date, not of the day that has just
        // ended.
        const QString backup = f.ctx.backupFile(weekdayBackupName(next.date()));
        QCOMPARE(QFile::exists(f.ctx.appFile("SnmpErr.txt")), !dayChange);
        QCOMPARE(f.state.FileTestResetSoft, dayChange);
        QCOMPARE(QFile::exists(backup), dayChange);
        QCOMPARE(f.state.LastHour, f.clock.now().time().hour());
        if (dayChange) {
            // Rebuilt softly: the alarm stays open and every entry waits one interval.
            QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
            QCOMPARE(f.entry(1).NextPoll, 30 - 2); // counted down once by the same tick
            QCOMPARE(int(f.dev.requests.size()), requests);
        }
    }

    void sendFailureGivesThePlaceBack()
    {
        PollFixture f;
        f.settings({{"MaxPollsPerSec", 10}});
        FakeDevice &dev = f.device();
        dev.setInt(inst0(IfNumber), 1);
        f.addTest("Ports", false, {{1, "ifNumber", IfNumber, 1, "<", "10"}});
        // The first address has three parts and cannot be sent to. With a single place, a failed
        // send that kept it would shut out the good device behind it in the list.
        f.nodes({PollFixture::node("bad", "10.0.0"), PollFixture::node("good", dev.address())});
        f.start();
        QCOMPARE(f.engine.list().count(), 2);
        // The first entry could not be sent: it stays due without holding the one place.
        QVERIFY(!f.entry(1).PollProgress);
        QVERIFY(f.entry(1).NextPoll <= 0);
        QCOMPARE(dev.requests.size(), 1);
        QCOMPARE(f.state.Outstanding, qint16(0));
        // The bad entry is still due and is tried first again on this tick, and the good one gets
        // its second request all the same.
        f.tick();
        QCOMPARE(dev.requests.size(), 2);
        // One event, not one per tick.
        const QStringList events = f.eventTexts(106);
        QCOMPARE(events.size(), 1);
        QVERIFY(events[0].contains("(Module: SnmpPollGet)"));
    }

    // Both counters stand at the largest 32-bit value. The next id must be 1, neither 0 nor the
    // negative number an overflow would give.
    void idCountersWrap()
    {
        OneTest f;
        f.dev.setInt(inst0(IfNumber), 50);
        f.state.RequestIdCounter = std::numeric_limits<qint32>::max();
        f.state.TrapIdCounter = std::numeric_limits<qint32>::max();
        f.start();
        QCOMPARE(f.dev.requests.value(0).requestId, 1);
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.id(0), 1);
    }

    // An id that comes round while the older request that carried it is still in flight: the
    // answer belongs to the newer request and is evaluated for its entry, not the older one.
    void idComeRoundGoesToTheNewerRequest()
    {
        PollFixture f;
        f.settings({{"MaxPollsPerSec", 30}});
        FakeDevice &dev = f.device();
        // The hook below holds this variable by reference, so changing it later changes the
        // device's next answer.
        int ifNumber = 5;
        // The device never answers the sysName test, so that entry stays in flight.
        dev.custom = [&](snmp::Message &m) {
            if (m.variables.value(0).oid != inst0(IfNumber))
                return false;
            m.variables[0] = {inst0(IfNumber), snmp::Type::Integer, QString::number(ifNumber)};
            return true;
        };
        f.addTest("Name", false, {{1, "sysName", SysName, 3, "=", "*"}});
        f.addTest("Ports", false, {{1, "ifNumber", IfNumber, 1, "<", "10"}},
                  {{"TrapInfo", "ifNumber $1 too high//ifNumber back at $1"}});
        // The long time-out keeps the unanswered entry waiting through the next tick, so that two
        // requests with the same id can exist at once.
        f.nodes({PollFixture::node("dev", dev.address(), 20)});
        f.start();
        QCOMPARE(f.engine.list().count(), 2);
        QCOMPARE(f.entry(1).TestName, QStringLiteral("Name"));
        QCOMPARE(f.entry(1).MessId, 1);
        QVERIFY(f.entry(1).PollProgress);
        QVERIFY(!f.entry(2).PollProgress);
        QVERIFY(f.sink.traps.isEmpty());

        // All other ids have been used since: the next one is 1 again.
        f.state.RequestIdCounter = std::numeric_limits<qint32>::max();
        ifNumber = 50;
        f.tick();
        // One request for the sysName test and two for ifNumber: the waiting entry was not sent
        // again. Both entries now carry id 1, so a search of the list by id would find the older
        // one first.
        QCOMPARE(dev.requests.size(), 3);
        QCOMPARE(dev.requests[2].requestId, 1);
        QCOMPARE(f.entry(2).MessId, 1);
        QVERIFY(!f.entry(2).PollProgress);
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("ifNumber 50 too high"));
        QCOMPARE(f.row(2, 1, 0).PollStatus, qint16(2));
        // The older request is still waited for; its time-out deals with it.
        QVERIFY(f.entry(1).PollProgress);
        QCOMPARE(f.row(1, 1, 0).LastVal, QString());
    }

    void pollTrace()
    {
        OneTest f;
        f.settings({{"DebugMode", true}});
        f.dev.setInt(inst0(IfNumber), 50);
        // The first trace line reports its distance from this tick, which is why it is set before
        // start() and remembered.
        f.state.TraceTick = f.clock.tickCount(); // as at the service's start
        const quint32 started = f.state.TraceTick;
        f.start();
        const QStringList lines = test::readCrlfLines(f.ctx.debugFile("PollStatus-Snmp.txt"));
        QCOMPARE(lines.size(), 4);
        const QStringList header = lines[0].split('\t');
        QCOMPARE(header.size(), 67);
        QCOMPARE(header, pollStatusHeader());
        QCOMPARE(header.mid(0, 4), (QStringList{"Time", "Delta", "TotDevPoll", "Action"}));
        QCOMPARE(header.last(), QStringLiteral("CompOkVal"));
        QStringList actions;
        for (const QString &l : lines.mid(1)) {
            const QStringList c = l.split('\t');
            QCOMPARE(c.size(), 67);
            actions << c[3];
        }
        // The trap's line comes before the line of the answer that caused it, because the
        // evaluation runs first and the answer is traced at its end.
        QCOMPARE(actions, (QStringList{"Get", "Trap", "Response"}));
        const QStringList trap = lines[2].split('\t');
        QCOMPARE(trap[5], QStringLiteral("dev"));
        QCOMPARE(trap[6], QStringLiteral("Single"));
        QCOMPARE(trap[9], QStringLiteral("False"));
        QCOMPARE(trap[14], QStringLiteral("2")); // PollStatus
        QCOMPARE(trap[15], QStringLiteral("1")); // TrapId
        QCOMPARE(trap[16], QStringLiteral("ifNumber"));
        QCOMPARE(trap[22], QStringLiteral("50")); // LastVal1

        const QStringList timing = test::readCrlfLines(f.ctx.debugFile("Timer1-Snmp.txt"));
        QCOMPARE(timing.size(), 5);
        QVERIFY(timing[0].endsWith("\tCreatePollList\t\tBegin"));
        QVERIFY(timing[1].contains("\tCreatePollList\t\tEnd   "));
        QCOMPARE(timing[2], QString());
        QVERIFY(timing[3].endsWith("\tTimer1\t\t------- Begin -------------"));
        QVERIFY(timing[4].contains("\tTimer1\t\t------- End  "));

        // Delta: the ms since the previous trace line; the first line counts from the start.
        // The pause after each request lies between the Get and the lines of its answer.
        const quint32 pause = quint32(f.state.GenSettings.PollPauseMs);
        // Since the first request the clock has moved by the pause alone, so going back by the
        // pause gives the moment of that request.
        const quint32 firstGet = f.clock.tickCount() - pause;
        f.clock.advanceMs(2000);
        f.engine.timer1_Timer();
        // Advancing the clock between the request and the delivery of its answer plays a slow
        // device. The answer's line then shows the pause plus 700 ms. The value 50 still fails,
        // but the alarm is open, so no second trap line appears.
        f.clock.advanceMs(700);
        f.settle();
        QStringList deltas;
        for (const QString &l : test::readCrlfLines(f.ctx.debugFile("PollStatus-Snmp.txt")).mid(1))
            deltas << l.section('\t', 3, 3) + ' ' + l.section('\t', 1, 1);
        QCOMPARE(deltas, (QStringList{"Get " + QString::number(firstGet - started),
                                      "Trap " + QString::number(pause), "Response 0", "Get 2000",
                                      "Response " + QString::number(pause + 700)}));
    }

    void traceOutsideTheListIsAnEvent()
    {
        OneTest f;
        f.start();
        // Each of the two calls has one index beyond the bounds of the list. The call must report
        // that and return without reading there, and both calls are reported on their own.
        PrintPollList(f.ctx, f.engine.list(), 1, 102, "Get");
        PrintPollList(f.ctx, f.engine.list(), 1002, 1, "Get");
        QCOMPARE(f.eventTexts(106).size(), 2);
        QVERIFY(f.eventTexts(106)[0].contains("(Module: PrintPollList)"));
        QCOMPARE(f.state.ErrorCount, 0);
    }

    // A trace file that cannot be written reports the first failure of a run, counts the rest
    // and says how many there were when a write succeeds again; a new run is reported anew.
    void traceWriteFailuresReportedOncePerRun()
    {
        OneTest f;
        f.start();
        const QString debug = f.ctx.debugFile(QString());
        const QString file = f.ctx.debugFile(QStringLiteral("PollStatus-Snmp.txt"));
        // Without its folder the trace file cannot be opened, which gives error 76. Of the five
        // calls that follow, the first is reported and four are counted; the message after the
        // recovery names that 4.
        QVERIFY(QDir(debug).removeRecursively());
        for (int n = 0; n < 5; ++n)
            PrintPollList(f.ctx, f.engine.list(), 1, 1, "Get");
        QStringList events = f.eventTexts(106);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0], "[76] Path not found: " + file + " (Module: PrintPollList)");

        QVERIFY(QDir().mkpath(debug));
        PrintPollList(f.ctx, f.engine.list(), 1, 1, "Get");
        PrintPollList(f.ctx, f.engine.list(), 1, 1, "Response");
        QCOMPARE(test::readCrlfLines(file).size(), 3); // the header and both lines
        events = f.eventTexts(106);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[1], "[0] 4 more writes to " + file
                                + " failed after the one reported; the file is written again"
                                  " (Module: PrintPollList)");

        QVERIFY(QDir(debug).removeRecursively());
        PrintPollList(f.ctx, f.engine.list(), 1, 1, "Get");
        // The second run has two failures, one reported and one counted, so the closing message
        // says 1. The count of the first run must not be carried into it.
        PrintPollList(f.ctx, f.engine.list(), 1, 1, "Get");
        QVERIFY(QDir().mkpath(debug));
        PrintPollList(f.ctx, f.engine.list(), 1, 1, "Get");
        events = f.eventTexts(106);
        QCOMPARE(events.size(), 4);
        QCOMPARE(events[2], events[0]);
        QVERIFY(events[3].startsWith("[0] 1 more writes to "));
        // Trace failures are events only: the error counter stays.
        QCOMPARE(f.state.ErrorCount, 0);
    }

    void trapWithoutBackupFolder()
    {
        OneTest f;
        f.dev.setInt(inst0(IfNumber), 50);
        // The folder is removed before the first poll so that the very first alarm meets the
        // failure. The steps run in the order trap, log, copy, and an error in the last one undoes
        // neither of the others nor the open alarm.
        QDir(f.ctx.backupFile(QString())).removeRecursively();
        f.start();
        // The trap went out and the first log line stands; the copy fails with a report.
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.alarmLog().size(), 1);
        QCOMPARE(f.state.ErrorCount, 1);
        QVERIFY(f.eventTexts(106).value(0).contains("(Module: SendSnmpTrap)"));
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
    }

    // A full disk while the node file is made from the hand-made list: that rebuild does not run.
    // The old list, its count and "PollList.txt" stay, and the next rebuild, with room again,
    // goes through.
    void rebuildOnAFullDisk()
    {
        test::ServiceFixture f;
        test::FullFileSystem disk;
        qInfo("full disk: %s", disk.kindName());
        // Database and application folder are both moved to the small disk, so that the files made
        // during a rebuild really run out of room. The database must be copied before AppPath
        // points there, since its path is still read from the old place.
        QVERIFY(QFile::copy(f.ctx.databasePath(), disk.filePath(QStringLiteral("Tavrel.mdb"))));
        f.state.AppPath = disk.path();
        QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("Debug")));
        f.db().updateFirstRow(QStringLiteral("Settings_General"),
                              {{"SnmpcMapDbSync", false}, {"MaxPollsPerSec", 10}});
        test::addSnmpTest(f, db::tables::Poll_Single, QStringLiteral("up"),
                          {{"Icon", "*"}, {"Interval", 60}});
        QVERIFY(
            test::writeFile(f.ctx.appFile(QStringLiteral("Kelvo.txt")),
                            "a;10.0.0.1;r.bmp;pub;trp;2;1\r\nb;10.0.0.2;r.bmp;pub;trp;2;1\r\n"));
        PollEngine engine(f.ctx);
        engine.ResetPollHard();
        // One test and two devices give two entries. The bytes of the written list are kept to
        // compare with after the failed rebuild.
        QCOMPARE(engine.list().count(), 2);
        QVERIFY(f.state.NodeFileReady);
        const QByteArray pollList = test::readFile(f.ctx.appFile(QStringLiteral("PollList.txt")));
        QCOMPARE(pollList.count("\r\n"), 4);

        // The settings stay readable: a connection held open keeps the database's shared files.
        db::Connection held(f.ctx.databasePath());
        held.firstRow(QStringLiteral("Settings_General"));
        QVERIFY(disk.fill());
        f.clock.advanceMs(60000);
        engine.ResetPollHard();
        QCOMPARE(engine.list().count(), 2);
        QCOMPARE(int(f.state.PollListCount), 2);
        QCOMPARE(test::readFile(f.ctx.appFile(QStringLiteral("PollList.txt"))), pollList);
        QVERIFY(!f.state.NodeFileReady); // the next tick rebuilds again
        QCOMPARE(f.eventTexts(106),
                 QStringList{"[61] Disk full: " + f.ctx.appFile(QStringLiteral("Kelvo.tmp"))
                             + " (Module: CreateKelvoTmp)"});

        disk.release();
        // The new node list has one device with another name, so the count of 1 and the name "c"
        // prove that the list was built from it and is not the old one left standing.
        QVERIFY(test::writeFile(f.ctx.appFile(QStringLiteral("Kelvo.txt")),
                                "c;10.0.0.3;r.bmp;pub;trp;2;1\r\n"));
        engine.ResetPollHard();
        QVERIFY(f.state.NodeFileReady);
        QCOMPARE(engine.list().count(), 1);
        QCOMPARE(engine.list().slot(1).NodeName, QStringLiteral("c"));
    }

    void runTimeErrorNamesDeviceAndInstance()
    {
        // The first answer only becomes the previous value. On the second, the upper bound is
        // 1.7e308 + 1e308, which is beyond the largest double of about 1.8e308. The value is sent
        // as a string because an integer variable could not hold it.
        OneTest f({{1, "ifNumber", IfNumber, 1, "<n>", "1e308"}});
        f.dev.set(inst0(IfNumber), "1.7e308", snmp::Type::OctetString);
        f.start();
        f.dev.setInt(inst0(IfNumber), 5);
        f.tick(); // the band bound around the previous value overflows
        const QStringList events = f.eventTexts(106);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0],
                 QStringLiteral(
                     "[6] Overflow, Device: dev, Instance: 0 (Module: SnmpManager_Response)"));
        // The error is counted once, and it must not leave the entry in progress, or the place
        // would stay taken until the time-out.
        QCOMPARE(f.state.ErrorCount, 1);
        // The poll itself had ended before the error.
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.state.Outstanding, qint16(0));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the code generated by moc has to be included
// here, after the class.
TAVREL_SERVICE_TEST_MAIN(tst_srv_pollengine)
#include "tst_srv_pollengine.moc"
