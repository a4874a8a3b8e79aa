// The poll list: the build from the tests and the node file, "PollList.txt", the limits, bad
// node rows, a failed build that leaves the old list, the soft rebuild that keeps the row states
// of entries that stay, the pacing waits, the debug traces and the memory of unused row states.
#include "service/core/nodelist.h"
#include "service/core/polllist.h"
#include "service/core/timestampcode.h"

#include "polltestutil.h"
#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::srv;
using test::nodeRow;
using test::pollRow;

namespace {

// Which of the two database tables a test row goes into decides its kind: entries made from the
// first come out with Type 1, entries from the second with Type 2, as fixtureChain checks.
const char *const Single = db::tables::Poll_Single;
const char *const Table = db::tables::Poll_Table;

// Masks off the file-type bits, so a regular file with st_mode 0100640 gives 0640 and compares
// directly with the mode expected. A failed stat gives -1, which no masked mode can equal, so a
// missing file fails the comparison.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The path is joined by the compiler from adjacent literals, so TAVREL_FIXTURES_DIR has to expand
// to a string literal, not to a variable or a call.
QString fixture(const QString &name)
{
    return QStringLiteral(TAVREL_FIXTURES_DIR "/service/") + name;
}

} // namespace

// The tests share a service fixture and a poll list, which init() replaces and clears, so a test
// can rely on nothing an earlier one left. The usual path is: add tests to the database, write the
// node file, run CreatePollList (hard build) or UpdatePollList (soft rebuild), then check the
// entries, "PollList.txt", the error events and the alarm log. A successful build removes the node
// file, so a test writes it again before the next build unless it wants a build without one.
class tst_srv_polllist : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;
    // A member rather than a part of the fixture, so replacing the fixture does not empty it;
    // init() clears it separately.
    PollList list;

    QString app(const QString &name) const { return f->home.filePath(name); }
    // The QVERIFY here returns from this helper alone. The calling test runs on after a failed
    // write, with the failure already recorded.
    void writeNodeFile(const QStringList &lines)
    {
        QVERIFY(test::writeFile(app(QStringLiteral("Kelvo.tmp")), test::crlf(lines)));
    }
    // Drops the first two lines, the time stamp and the column header (see noNodeFile), so what is
    // left can be compared with rows made by pollRow. With fewer than two lines the result is
    // empty.
    QStringList pollListRows() const
    {
        return test::readCrlfLines(app(QStringLiteral("PollList.txt"))).mid(2);
    }
    // The events gather over the whole test, in the order they were reported, so after a second
    // build the list still holds those of the first.
    QStringList errorEvents() const { return f->eventTexts(106); }
    // "id kind test node" of each row of the SNMP alarm log.
    QStringList alarmLog() const
    {
        // Cell 0, the time, and the text after cell 4 are left out, so that expected values stay
        // short: a line for trap 78 becomes "78 alarmCleared ifUp gone3". The order of the lines
        // is kept, which lets tests check the order of the clearing too.
        QStringList out;
        for (const QString &line : test::readCrlfLines(app(QStringLiteral("LogFiles-Snmp.txt")))) {
            const QStringList c = line.split(QLatin1Char('\t'));
            // Cells 1 to 4 are needed, so a line of fewer than five cells is no alarm row and is
            // passed over.
            if (c.size() < 5)
                continue;
            out << QStringList{c.value(1), c.value(2), c.value(3), c.value(4)}.join(u' ');
        }
        return out;
    }
    // Traps go out through the polling manager to a port where nothing listens.
    void sendTrapsNowhere()
    {
        // Port 0 lets the system pick a free local port. Tests that expect alarms to be cleared
        // call this first, so that the clearing has an open sender and a configured receiver.
        QVERIFY(f->manager.open(0, QStringLiteral("127.0.0.1")));
        f->state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        f->state.GenSettings.TrapRecvPort = test::freeUdpPort();
    }

    // The tests of the pairing table.
    void addPairingTests()
    {
        // s1, s2, t1 and t2 are the tests expected to pair. The disabled one, the one with Null in
        // Enabled and the one without a name have the pattern "*", which fits any icon: if one of
        // them were let in, it would show as an extra row in nearly every case of pairing_data.
        test::addSnmpTest(*f, Single, QStringLiteral("s1"),
                          {{"Icon", "router*"}, {"Interval", 60}});
        test::addSnmpTest(*f, Single, QStringLiteral("s2"), {{"Icon", "*.bmp"}, {"Interval", 120}});
        test::addSnmpTest(*f, Single, QStringLiteral("off"), {{"Icon", "*"}, {"Enabled", false}});
        test::addSnmpTest(*f, Single, QStringLiteral("nullEnabled"),
                          {{"Icon", "*"}, {"Enabled", QVariant()}});
        test::addSnmpTest(*f, Single, QString(), {{"Icon", "*"}});
        test::addSnmpTest(*f, Table, QStringLiteral("t1"), {{"Icon", ""}, {"Interval", 300}});
        test::addSnmpTest(*f, Table, QStringLiteral("t2"), {{"Icon", "sw#*"}, {"Interval", 600}});
    }

private slots:
    // QtTest runs this before each test function and again before each data row, so the rows of a
    // data-driven test do not see one another's database, files, events or clock.
    void init()
    {
        f = std::make_unique<test::ServiceFixture>();
        list.clear();
    }

    // ---- row-state tables ----

    void rowStateTable()
    {
        // Reading must not allocate: rows 0 and 100 of an empty table read as fresh states
        // (PollStatus 1, TrapId 0, no last value), and the count of held rows does not depend on
        // which rows were read.
        RowStateTable t;
        QCOMPARE(t.heldRows(), 0);
        QCOMPARE(t.row(0).PollStatus, qint16(1));
        QCOMPARE(t.row(100).TrapId, 0);
        QVERIFY(t.row(100).LastVal.isEmpty());
        t.edit(5).PollStatus = 2;
        t.edit(5).TrapId = 12;
        // Editing row 5 makes the table hold rows 0 to 5, which is six rows. The second edit of
        // the same row adds none, and the rows in between read as fresh.
        QCOMPARE(t.heldRows(), 6);
        QCOMPARE(t.row(3).PollStatus, qint16(1));
        QCOMPARE(t.row(5).TrapId, 12);
        QCOMPARE(t.row(6).PollStatus, qint16(1));
        // Valid row numbers run from 0 to 100, so -1 and 101 are the nearest values outside, for
        // reading and for editing alike.
        for (int bad : {-1, 101}) {
            QVERIFY_THROWS_EXCEPTION(Error, t.row(bad));
            QVERIFY_THROWS_EXCEPTION(Error, t.edit(bad));
        }
        // The loop above has already shown that row 101 throws; this block looks only at the
        // number the error carries, 9.
        try {
            t.row(101);
        } catch (const Error &e) {
            QCOMPARE(e.number(), 9);
        }

        RowStateTable u;
        // Equality goes by what the rows read as, not by how many are held. After the edit of row
        // 40, u holds more rows than t and still equals it; a value in that row makes the
        // difference.
        u.edit(5) = t.row(5);
        QVERIFY(t == u);
        u.edit(40); // a fresh row held reads like one not held
        QVERIFY(t == u);
        u.edit(40).LastVal = QStringLiteral("x");
        QVERIFY(!(t == u));
        // Row 100, the row-count results, is held on its own.
        t.edit(100).TrapId = 30;
        // Rows 0 to 5 plus row 100 make seven held rows, six of them walk rows. If row 100 were
        // held like the others, editing it would fill rows 6 to 99 too, and a row-count alarm
        // would cost the memory of a full table.
        QCOMPARE(t.heldRows(), 7);
        QCOMPARE(t.heldWalkRows(), 6);
        QCOMPARE(t.row(99).TrapId, 0);
        QVERIFY(!(t == u));
        // A copy has to own its rows, row 100 included. The soft rebuild test compares states
        // copied before the rebuild with those after it, which would prove nothing if the two
        // shared storage.
        RowStateTable copy = t;
        copy.edit(100).TrapId = 31;
        copy.edit(5).TrapId = 13;
        QCOMPARE(t.row(100).TrapId, 30);
        QCOMPARE(t.row(5).TrapId, 12);
        copy = t;
        QVERIFY(copy == t);
        t.reset();
        QCOMPARE(t.heldRows(), 0);
        QCOMPARE(t.row(5).PollStatus, qint16(1));
        QCOMPARE(t.row(100).TrapId, 0);
        // Row 100 can be held with no walk row at all, so the count goes from 0 to 1 and not to
        // 101.
        RowStateTable countOnly;
        countOnly.edit(100).PollStatus = 2;
        QCOMPARE(countOnly.heldWalkRows(), 0);
        QCOMPARE(countOnly.heldRows(), 1);

        PollListEntry e;
        // object() counts from 1, like the column names ObjName1 or Oid4, while the array under it
        // counts from 0: object(1) is Objects[0] and object(7) is Objects[6]. Numbers 0 and 8
        // throw instead of reading beside the array.
        QCOMPARE(&e.object(1), &e.Objects[0]);
        QCOMPARE(&e.object(7), &e.Objects[6]);
        QVERIFY_THROWS_EXCEPTION(Error, e.object(0));
        QVERIFY_THROWS_EXCEPTION(Error, e.object(8));
    }

    // ---- the build ----

    // "Kelvo.txt" with good and bad rows -> "Kelvo.tmp" -> "PollList.txt", byte for byte.
    void fixtureChain()
    {
        // Runs both stages on files: CreateKelvoTmp turns the hand-made list into the node file,
        // then CreatePollList turns that into the poll list. Each result is compared with a stored
        // fixture, so a change to either format needs its fixture changed as well.
        QVERIFY(
            QFile::copy(fixture(QStringLiteral("Kelvo.txt")), app(QStringLiteral("Kelvo.txt"))));
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"),
                          {{"Icon", "router*"},
                           {"Interval", 60},
                           {"ObjName1", "ifOperStatus"},
                           {"Oid1", "1.3.6.1.2.1.2.2.1.8.1"},
                           {"Syntax1", 1},
                           {"OkVal1", "1"}});
        // A disabled test with a pattern that fits every icon: it would add rows to the expected
        // file if Enabled were not looked at.
        test::addSnmpTest(*f, Single, QStringLiteral("disabled"),
                          {{"Icon", "*"}, {"Enabled", false}});
        test::addSnmpTest(*f, Table, QStringLiteral("ifTable"),
                          {{"Icon", "*"},
                           {"Interval", 300},
                           {"ObjName1", "ifDescr"},
                           {"Oid1", "1.3.6.1.2.1.2.2.1.2"},
                           {"OkCount4", ">0"}});
        // An empty pattern is not a wildcard; it pairs with nodes whose icon cell is empty and
        // with no others.
        test::addSnmpTest(*f, Table, QStringLiteral("noIconOnly"),
                          {{"Icon", ""}, {"Interval", 900}});

        // Has to run before CreatePollList, whose input it writes. The node file is checked here,
        // between the two stages, because the build removes it.
        CreateKelvoTmp(f->ctx);
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))),
                 test::readFile(fixture(QStringLiteral("Kelvo.tmp"))));
        QCOMPARE(fileMode(app(QStringLiteral("Kelvo.tmp"))), 0640);
        // Four bad rows of the hand-made list, each one counted event.
        QCOMPARE(errorEvents(),
                 (QStringList{
                     "Problem reading this row: lab6;10.0.0.6;router.bmp;...",
                     "Problem reading this row: lab8;10.0.0.8;router.bmp;...",
                     "Problem reading this row: labtrail;10.0.0.7;router.bmp;***;***;2;",
                     "Problem reading this row: badretry;10.0.0.10;router.bmp;***;***;2;three"}));
        // The two stages count differently: the four bad rows found here raise ErrorCount, while
        // the bad row found by the build below leaves it at 4.
        QCOMPARE(f->state.ErrorCount, 4);

        // Set to 0 first, so that the 7 checked below can only have been put there by the build.
        f->state.PollListCount = 0;
        CreatePollList(f->ctx, list);
        QCOMPARE(test::readFile(app(QStringLiteral("PollList.txt"))),
                 test::readFile(fixture(QStringLiteral("PollList.txt"))));
        QCOMPARE(fileMode(app(QStringLiteral("PollList.txt"))), 0640);
        QCOMPARE(list.count(), 7);
        QCOMPARE(int(f->state.PollListCount), 7);
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
        // The address with a bad port is the one bad row of the build: one event, not counted.
        const QStringList events = errorEvents();
        // Four events from the first stage and one from the build. The build's event carries an
        // error number in brackets, the reason and the module name, which those of the first stage
        // do not.
        QCOMPARE(events.size(), 5);
        QCOMPARE(
            events.last(),
            QStringLiteral(
                "[0] Problem reading this row: badport;10.0.0.11.99999;6;router.bmp;30;***;***;"
                "000=Unknown;1;1 - the port is not a whole number from 1 to 65535 (Module: CreatePollList)"));
        QCOMPARE(f->state.ErrorCount, 4);

        // What the polling takes from the entries.
        const PollListEntry &ifUp = list.slot(1);
        QCOMPARE(ifUp.RecId, 30);
        QCOMPARE(ifUp.NodeName, QStringLiteral("core1"));
        QCOMPARE(ifUp.Port, quint16(161));
        QCOMPARE(ifUp.Type, qint16(1));
        QCOMPARE(ifUp.object(1).Oid, QStringLiteral("1.3.6.1.2.1.2.2.1.8.1.0"));
        QCOMPARE(ifUp.object(2).Oid, QString()); // no object: no instance either
        QCOMPARE(ifUp.object(1).ObjName, QStringLiteral("ifOperStatus"));
        QCOMPARE(ifUp.object(2).ObjName, QStringLiteral("None"));
        QCOMPARE(ifUp.object(1).Syntax, qint16(1));
        QCOMPARE(ifUp.object(1).OkVal, QStringLiteral("1"));
        QCOMPARE(ifUp.object(1).OkExp, QStringLiteral("="));
        QCOMPARE(ifUp.object(5).OkCount, QStringLiteral("n/a"));
        // After CreatePollList an entry starts with no waiting time. A soft rebuild differs: it
        // sets NextPoll to the test's interval, as softRebuildKeepsStatesOfEntriesThatStay checks.
        QCOMPARE(ifUp.NextPoll, 0);
        QCOMPARE(ifUp.TimeoutLeft, qint16(2));
        QCOMPARE(ifUp.RetriesLeft, qint16(1));
        QCOMPARE(ifUp.DownSeverity, qint16(3));
        QCOMPARE(ifUp.ComputeExp, QStringLiteral("+"));
        QVERIFY(!ifUp.PollProgress);
        QVERIFY(!ifUp.NoRespAlarm);
        const PollListEntry &ifTable = list.slot(2);
        QCOMPARE(ifTable.Type, qint16(2));
        QCOMPARE(ifTable.object(1).Oid, QStringLiteral("1.3.6.1.2.1.2.2.1.2"));
        // The row-count condition is taken for slot 4 of a table test. The neighbouring slots 3
        // and 5 are checked to hold "n/a", as does slot 5 of the single-instance test above.
        QCOMPARE(ifTable.object(3).OkCount, QStringLiteral("n/a"));
        QCOMPARE(ifTable.object(4).OkCount, QStringLiteral(">0"));
        QCOMPARE(ifTable.object(5).OkCount, QStringLiteral("n/a"));
        QCOMPARE(list.slot(3).Port, quint16(1161));
        for (const PollListEntry &e : list) {
            for (const PollObject &o : e.Objects)
                QCOMPARE(o.Rows.heldRows(), 0);
        }
    }

    // Each row: node-file lines, the "PollList.txt" rows and the number of error events.
    void pairing_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("lines");
        // The rows are compared whole and in order, so a case also fixes the order in which pairs
        // enter the list. The last column counts events, not skipped lines: some lines are dropped
        // without any event.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("events");
        // The first line has ten cells and is passed over for its leading "#". The others are too
        // short to be node rows. None of them is worth an event, unlike a row with the wrong
        // number of cells further down.
        QTest::newRow("comments and short lines")
            << QStringList{"#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;PollAgent", "abc", "12345", ""}
            << QStringList{} << 0;
        // Pairs go node by node, and within a node the single-instance tests come before the table
        // tests. "ROUTER.BMP" fits "router*" and "*.bmp", so letter case does not count in
        // patterns; "sw9.bmp" fits "*.bmp" and "sw#*".
        QTest::newRow("singles in table order, then tables")
            << QStringList{nodeRow("r1", "10.0.0.1", "ROUTER.BMP", "7"), nodeRow("s9", "10.0.0.2", "sw9.bmp", "8")}
            << QStringList{pollRow("7-r1", "10.0.0.1", "pub", "trp", 60, 2, 1, "s1", true),
                           pollRow("7-r1", "10.0.0.1", "pub", "trp", 120, 2, 1, "s2", true),
                           pollRow("8-s9", "10.0.0.2", "pub", "trp", 120, 2, 1, "s2", true),
                           pollRow("8-s9", "10.0.0.2", "pub", "trp", 600, 2, 1, "t2", false)}
            << 0;
        // Cells are split at every ";" with no quoting, so the name takes two cells and moves the
        // rest by one. The row is reported rather than read with its cells shifted.
        QTest::newRow("a name holding ; has eleven cells")
            << QStringList{"lab;sw;10.0.0.1;3;x.bmp;7;pub;trp;g;2;1"} << QStringList{} << 1;
        QTest::newRow("0.0.0.0 is not polled, 0.0.0.0 with a port is")
            << QStringList{nodeRow("z", "0.0.0.0", "x.bmp", "7"), nodeRow("zp", "0.0.0.0.1161", "x.bmp", "8")}
            << QStringList{pollRow("8-zp", "0.0.0.0", "pub", "trp", 120, 2, 1, "s2", true)} << 0;
        // The empty icon does not fit "*.bmp" or "router*"; t1, with the empty pattern, is the one
        // test it pairs with.
        QTest::newRow("an empty icon pairs only the empty pattern")
            << QStringList{nodeRow("e", "10.0.0.2", "", "9")}
            << QStringList{pollRow("9-e", "10.0.0.2", "pub", "trp", 300, 2, 1, "t1", false)} << 0;
        // "#" stands for exactly one digit: in "SW12" it takes the 1 and "*" takes the 2. "swx"
        // has no digit there, pairs with nothing and brings no event.
        QTest::newRow("digit in the pattern")
            << QStringList{nodeRow("d1", "10.0.0.3", "SW12", "9"), nodeRow("d2", "10.0.0.4", "swx", "9")}
            << QStringList{pollRow("9-d1", "10.0.0.3", "pub", "trp", 600, 2, 1, "t2", false)} << 0;
        // The last cell may hold a text instead of a number of retries. That is no error: the
        // entry gets one retry and the time-out, 4 here, is taken as usual. A number out of range
        // in this cell is a bad row, as b5 below shows.
        QTest::newRow("a text or nothing in cell 10 gives one retry")
            << QStringList{nodeRow("p", "10.0.0.4", "a.bmp", "9", "pub", "trp", "4", "agent-7"),
                           nodeRow("q", "10.0.0.5", "a.bmp", "9", "pub", "trp", "4", "")}
            << QStringList{pollRow("9-p", "10.0.0.4", "pub", "trp", 120, 4, 1, "s2", true),
                           pollRow("9-q", "10.0.0.5", "pub", "trp", 120, 4, 1, "s2", true)}
            << 0;
        // Halves go to the even neighbour: record number 7.5 becomes 8, time-out 2.5 becomes 2 and
        // retry count 3.5 becomes 4. Rounding halves up would give a time-out of 3.
        QTest::newRow("fractions rounded half to even")
            << QStringList{nodeRow("f", "10.0.0.6", "a.bmp", "7.5", "pub", "trp", "2.5", "3.5")}
            << QStringList{pollRow("8-f", "10.0.0.6", "pub", "trp", 120, 2, 4, "s2", true)} << 0;
        // Eight ways for a row to be bad: a record number that is text or too large for 32 bits, a
        // time-out that is text or above 32767, a retry count above 32767, port 0, a port that is
        // text, and an empty name. The good row comes last, so it is reached only if none of the
        // others stops the build.
        QTest::newRow("bad rows skipped, one event each, the build goes on")
            << QStringList{nodeRow("b1", "10.0.0.1", "a.bmp", "abc"),
                           nodeRow("b2", "10.0.0.1", "a.bmp", "99999999999"),
                           nodeRow("b3", "10.0.0.1", "a.bmp", "7", "pub", "trp", "x"),
                           nodeRow("b4", "10.0.0.1", "a.bmp", "7", "pub", "trp", "40000"),
                           nodeRow("b5", "10.0.0.1", "a.bmp", "7", "pub", "trp", "2", "40000"),
                           nodeRow("b6", "10.0.0.1.0", "a.bmp", "7"),
                           nodeRow("b7", "10.0.0.1.snmp", "a.bmp", "7"),
                           nodeRow("", "10.0.0.1", "a.bmp", "7"),
                           nodeRow("ok", "10.0.0.9", "a.bmp", "7")}
            << QStringList{pollRow("7-ok", "10.0.0.9", "pub", "trp", 120, 2, 1, "s2", true)} << 8;
        // Cells are converted after a test has matched the icon. This row has text in three number
        // cells, but "x.ico" fits no pattern, so nothing is converted and nothing is reported.
        QTest::newRow("rows that pair with no test are not converted")
            << QStringList{nodeRow("u", "10.0.0.1", "x.ico", "abc", "pub", "trp", "x", "y")}
            << QStringList{} << 0;
        // Both the name and the read community hold a TAB here, and both come out with a blank in
        // its place.
        QTest::newRow("a TAB in a cell is written as a blank")
            << QStringList{nodeRow("t\tab", "10.0.0.1", "a.bmp", "7", "p\tb")}
            << QStringList{pollRow("7-t ab", "10.0.0.1", "p b", "trp", 120, 2, 1, "s2", true)} << 0;
        // clang-format on
    }
    void pairing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(int, events);
        // The tests go into the database before the build, which reads them there; the node file
        // alone gives no pairs.
        addPairingTests();
        writeNodeFile(lines);
        CreatePollList(f->ctx, list);
        QCOMPARE(pollListRows(), rows);
        QCOMPARE(list.count(), rows.size());
        QCOMPARE(int(f->state.PollListCount), rows.size());
        QCOMPARE(errorEvents().size(), events);
        // Bad node rows are reported by the build but not counted as errors, even in the case with
        // eight of them.
        QCOMPARE(f->state.ErrorCount, 0);
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
        for (const QString &e : errorEvents()) {
            QVERIFY2(e.startsWith(QStringLiteral("[0] Problem reading this row: ")), qPrintable(e));
            QVERIFY2(e.endsWith(QStringLiteral(" (Module: CreatePollList)")), qPrintable(e));
        }
    }

    // The events go to the system log: they name the row and the reason, not the communities.
    void badRowEventsNameTheRowAndTheReason()
    {
        // Each of these rows has an icon that fits "*.bmp", so each pairs with s2 and has its
        // cells converted; a row without a matching test would bring no event here.
        addPairingTests();
        writeNodeFile({nodeRow("b1", "10.0.0.1", "a.bmp", "Core ID"),
                       nodeRow("b2", "10.0.0.1", "a.bmp", "7", "p", "", "2", "40000"),
                       "lab;sw;10.0.0.1;3;x.bmp;7;secret;trp;g;2;1",
                       // Counting these down by 2 would overflow at every tick.
                       nodeRow("b3", "10.0.0.3", "a.bmp", "8", "p", "", "-32767"),
                       nodeRow("b4", "10.0.0.4", "a.bmp", "9", "p", "", "-32768"),
                       nodeRow("low", "10.0.0.5", "a.bmp", "10", "p", "", "-32766")});
        CreatePollList(f->ctx, list);
        // The lower bound of the time-out follows from the 16-bit counter: -32766 less 2 is
        // -32768, which still fits, while -32767 less 2 would be -32769. So "low" is the smallest
        // time-out that gets an entry.
        QCOMPARE(list.count(), 1); // "low" with s2
        QCOMPARE(list.slot(1).NodeName, QStringLiteral("low"));
        QCOMPARE(list.slot(1).Timeout, qint16(-32766));
        // Filled community cells are shown as "***" and empty ones stay empty, as in the b2 row.
        // In the row of eleven cells the positions cannot be relied on, so it is cut after five
        // cells, before the text "secret" would come.
        QCOMPARE(
            errorEvents(),
            (QStringList{"[0] Problem reading this row: b1;10.0.0.1;3;a.bmp;Core ID;***;***;Lab;2;1"
                         " - the record number is not a whole number (Module: CreatePollList)",
                         "[0] Problem reading this row: b2;10.0.0.1;3;a.bmp;7;***;;Lab;2;40000"
                         " - the retry count is out of range (Module: CreatePollList)",
                         "[0] Problem reading this row: lab;sw;10.0.0.1;3;x.bmp;..."
                         " - it has not ten cells (Module: CreatePollList)",
                         "[0] Problem reading this row: b3;10.0.0.3;3;a.bmp;8;***;;Lab;-32767;1"
                         " - the time-out is out of range (Module: CreatePollList)",
                         "[0] Problem reading this row: b4;10.0.0.4;3;a.bmp;9;***;;Lab;-32768;1"
                         " - the time-out is out of range (Module: CreatePollList)"}));
    }

    // Node files the build cannot take as they are: CR line ends are line ends; of rows that
    // cannot be read the first 20 of a build are shown, the rest in one event, and a row is shown
    // cut to 300 characters. A row longer than any valid row is a bad row.
    void damagedNodeFiles_data()
    {
        // The count covers events that show a row; the summary event that follows the twentieth is
        // extra and is added in the test itself. An empty last event means that there is none to
        // compare.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("rowEvents");
        QTest::addColumn<QString>("lastEvent");
        QTest::newRow("CR line ends")
            << "nodefiles/Kelvo-cr.tmp"
            << QStringList{pollRow("11-core1", "127.0.0.1", "pub", "trp", 60, 2, 1, "s1", true),
                           pollRow("13-lab3", "10.0.0.3", "pub", "trp", 60, 3, 2, "s1", true)}
            << 0 << QString();
        // The twenty rows shown and the 93 summed up make 113 bad rows in this fixture. Without
        // the limit each of them would be an event of its own.
        QTest::newRow("16 KiB of random bytes")
            << "nodefiles/garbage.bin" << QStringList{} << 20
            << "[0] Problem reading 93 more rows; only the first 20 bad rows of a build are shown. (Module: CreatePollList)";
        // The shown text is 300 characters: "big" and 297 times "x". The row before the long one
        // still gives its entry.
        QTest::newRow("a row of 10 MB")
            << "huge"
            << QStringList{pollRow("1-r1", "10.0.0.1", "pub", "trp", 60, 2, 1, "s1", true)} << 1
            << "[0] Problem reading this row: big" + QString(297, u'x')
                   + "... - it is longer than 16384 bytes (Module: CreatePollList)";
        // Its cells would do, the group cell not being read: it is not read whole all the same.
        QTest::newRow("a row of ten cells and 40 MB")
            << "huge cells"
            << QStringList{pollRow("1-r1", "10.0.0.1", "pub", "trp", 60, 2, 1, "s1", true),
                           pollRow("3-r3", "10.0.0.3", "pub", "trp", 60, 2, 1, "s1", true)}
            << 1
            << "[0] Problem reading this row: r2;10.0.0.2;3;router.bmp;2;..."
               " - it is longer than 16384 bytes (Module: CreatePollList)";
        // Its ten cells lie whole within the first 16 KiB, the blanks after them beyond: the
        // row is not read from its cut text either.
        QTest::newRow("a row of ten cells and 20 KiB of blanks after them")
            << "huge tail"
            << QStringList{pollRow("1-r1", "10.0.0.1", "pub", "trp", 60, 2, 1, "s1", true),
                           pollRow("3-r3", "10.0.0.3", "pub", "trp", 60, 2, 1, "s1", true)}
            << 1
            << "[0] Problem reading this row: r2;10.0.0.2;3;router.bmp;2;***;***;Lab;2;1"
                   + QString(258, u' ')
                   + "... - it is longer than 16384 bytes (Module: CreatePollList)";
    }
    void damagedNodeFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QFETCH(int, rowEvents);
        QFETCH(QString, lastEvent);
        // One test is enough here: the good rows have the icon "router.bmp", so each good row
        // gives exactly one row in "PollList.txt".
        test::addSnmpTest(*f, Single, QStringLiteral("s1"),
                          {{"Icon", "router*"}, {"Interval", 60}});
        if (file == QLatin1String("huge")) {
            writeNodeFile(
                {nodeRow("r1", "10.0.0.1", "router.bmp", "1"), "big" + QString(10 << 20, u'x')});
        } else if (file == QLatin1String("huge cells")) {
            // The group cell alone is 40 MB, so the first 16 KiB of this row end inside cell 8 and
            // the ten cells cannot be counted there. That is why its event shows five cells and
            // "..." and not the masked communities.
            QVERIFY(
                test::writeFile(app(QStringLiteral("Kelvo.tmp")),
                                test::crlf({nodeRow("r1", "10.0.0.1", "router.bmp", "1")})
                                    + "r2;10.0.0.2;3;router.bmp;2;pub;trp;"
                                    + QByteArray(40 << 20, 'g') + ";2;1\r\n"
                                    + test::crlf({nodeRow("r3", "10.0.0.3", "router.bmp", "3")})));
        } else if (file == QLatin1String("huge tail")) {
            // 20 << 10 is 20480 blanks, more than the 16384 bytes a row may have. The visible part
            // of the event is 42 characters after masking, and 258 blanks fill it up to the 300
            // shown, so the cut is made after the communities are masked.
            writeNodeFile({nodeRow("r1", "10.0.0.1", "router.bmp", "1"),
                           nodeRow("r2", "10.0.0.2", "router.bmp", "2") + QString(20 << 10, u' '),
                           nodeRow("r3", "10.0.0.3", "router.bmp", "3")});
        } else {
            QVERIFY(QFile::copy(fixture(file), app(QStringLiteral("Kelvo.tmp"))));
        }
        CreatePollList(f->ctx, list);
        QCOMPARE(pollListRows(), rows);
        QCOMPARE(int(f->state.PollListCount), rows.size());
        const QStringList events = errorEvents();
        // The case with twenty shown rows has one more event, the summary; the other cases stay
        // under the limit and have none.
        QCOMPARE(events.size(), rowEvents + (rowEvents == 20 ? 1 : 0));
        for (int i = 0; i < rowEvents; ++i)
            QVERIFY2(events[i].startsWith(QStringLiteral("[0] Problem reading this row: ")),
                     qPrintable(events[i]));
        if (!lastEvent.isEmpty())
            QCOMPARE(events.last(), lastEvent);
        QCOMPARE(f->state.ErrorCount, 0); // the build counts none
        QVERIFY(!QFileInfo::exists(app(QStringLiteral("Kelvo.tmp"))));
    }

    void noNodeFile()
    {
        // "router.bmp" fits "router*" and "*.bmp", which gives the two entries that the second
        // build then has to remove.
        addPairingTests();
        writeNodeFile({nodeRow("r1", "10.0.0.1", "router.bmp", "7")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 2);
        // Without a node file the list becomes empty, and so does "PollList.txt".
        f->clock.advanceMs(61000);
        // No node file is written before this call: the first build has removed the one it read. A
        // missing node file is a valid empty input and not a failure, so the old list is given up,
        // unlike in failedBuildKeepsTheOldList.
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 0);
        QCOMPARE(int(f->state.PollListCount), 0);
        // The file is rewritten and not just left: its time line has moved on by the 61 seconds,
        // from 09:00:00 to 09:01:01, and the header stays without rows.
        QCOMPARE(test::readCrlfLines(app(QStringLiteral("PollList.txt"))),
                 (QStringList{"2026-01-05 09:01:01", QLatin1String(PollListHeader)}));
        QCOMPARE(errorEvents(), QStringList{});
    }

    void singleInstanceOids()
    {
        // For a single-instance test the build appends ".0" to every filled Oid, even to one that
        // already ends in an index: "...2.2.1.10.1" becomes "...2.2.1.10.1.0". Null and empty stay
        // empty, since ".0" alone would look like an object to poll. A table test keeps its column
        // Oid as it is, because the walk adds the instances.
        test::addSnmpTest(*f, Single, QStringLiteral("s"),
                          {{"Icon", "*"},
                           {"Oid1", "1.3.6.1.2.1.1.3"},
                           {"Oid2", QVariant()},
                           {"Oid3", ""},
                           {"Oid6", "1.3.6.1.2.1.2.2.1.10.1"}});
        test::addSnmpTest(*f, Table, QStringLiteral("t"),
                          {{"Icon", "*"}, {"Oid1", "1.3.6.1.2.1.1.3"}});
        writeNodeFile({nodeRow("n", "10.0.0.1", "x", "1")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.slot(1).object(1).Oid, QStringLiteral("1.3.6.1.2.1.1.3.0"));
        QCOMPARE(list.slot(1).object(2).Oid, QString());
        QCOMPARE(list.slot(1).object(3).Oid, QString());
        QCOMPARE(list.slot(1).object(6).Oid, QStringLiteral("1.3.6.1.2.1.2.2.1.10.1.0"));
        QCOMPARE(list.slot(2).object(1).Oid, QStringLiteral("1.3.6.1.2.1.1.3"));
    }

    // An enabled test without a name is left out; the tests after it are still paired.
    void testWithoutNameIsLeftOut()
    {
        test::addSnmpTest(*f, Single, QString(), {{"Icon", "*"}});
        test::addSnmpTest(*f, Single, QStringLiteral("after"), {{"Icon", "*"}});
        writeNodeFile({nodeRow("n", "10.0.0.1", "x", "1")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.slot(1).TestName, QStringLiteral("after"));
    }

    void invalidIconPatternReportedOnce()
    {
        // Two nodes are compared with the bad pattern, but one event is expected: the report is
        // made per test and not per node. The test with the valid pattern still pairs with both
        // nodes.
        test::addSnmpTest(*f, Single, QStringLiteral("bad"), {{"Icon", "[router"}});
        test::addSnmpTest(*f, Single, QStringLiteral("good"), {{"Icon", "*"}});
        writeNodeFile(
            {nodeRow("a", "10.0.0.1", "router", "1"), nodeRow("b", "10.0.0.2", "router", "2")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 2);
        QCOMPARE(
            errorEvents(),
            QStringList{
                "[93] Invalid pattern string (test 'bad', icon pattern '[router') (Module: StringCompareText)"});
        // A pattern that cannot be used is counted as an error, unlike a bad node row.
        QCOMPARE(f->state.ErrorCount, 1);
    }

    // 100 enabled tests are used; the 101st is left out with one report that names it.
    void hundredAndOneTests()
    {
        // 60 single-instance and 41 table tests are enabled, 101 in all. The numbers are padded to
        // two digits, so the names sort in the order the tests were added.
        for (int i = 1; i <= 60; ++i)
            test::addSnmpTest(*f, Single, QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')),
                              {{"Icon", "*"}});
        // A disabled test between the two groups must not use up one of the 100 places; if it did,
        // t40 would be left out as well as t41.
        test::addSnmpTest(*f, Single, QStringLiteral("off"), {{"Icon", "*"}, {"Enabled", false}});
        for (int i = 1; i <= 41; ++i)
            test::addSnmpTest(*f, Table, QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')),
                              {{"Icon", "*"}});
        writeNodeFile({nodeRow("n", "10.0.0.1", "x", "1")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 100);
        QCOMPARE(list.slot(60).TestName, QStringLiteral("s60"));
        QCOMPARE(list.slot(61).TestName, QStringLiteral("t01"));
        QCOMPARE(list.slot(100).TestName, QStringLiteral("t40"));
        QCOMPARE(
            errorEvents(),
            QStringList{
                "[9] More than 100 enabled SNMP tests; not polled: t41 (Module: CreatePollList)"});
        // The report is an error of the service: it is counted and becomes the status text, there
        // with the date in front and without the number and module.
        QCOMPARE(f->state.ErrorCount, 1);
        QCOMPARE(f->state.StatusText,
                 QStringLiteral("2026-01-05: More than 100 enabled SNMP tests; not polled: t41"));
        QCOMPARE(pollListRows().size(), 100);
    }

    // 11 tests x 100 nodes: the first 1001 pairs in entry order, one event for the rest; the
    // 100 lines bring one 20-ms wait.
    void fullList()
    {
        // 11 tests and 100 nodes make 1100 pairs for 1001 places. Since 91 x 11 is exactly 1001,
        // the last entry is the last test of node 91, and 99 pairs are left over.
        for (int i = 1; i <= 11; ++i)
            test::addSnmpTest(*f, Single, QStringLiteral("s%1").arg(i), {{"Icon", "*"}});
        QStringList lines;
        for (int n = 1; n <= 100; ++n)
            lines << nodeRow(QStringLiteral("node%1").arg(n), QStringLiteral("10.0.1.%1").arg(n),
                             "x", QString::number(n));
        writeNodeFile(lines);
        const QDateTime before = f->clock.now();
        CreatePollList(f->ctx, list);
        // The wait comes before the 51st line, and the next would come before the 101st, so 100
        // lines wait once.
        QCOMPARE(before.msecsTo(f->clock.now()), 20);
        QCOMPARE(list.count(), PollListCapacity);
        QCOMPARE(int(f->state.PollListCount), 1001);
        QCOMPARE(list.slot(1001).NodeName, QStringLiteral("node91"));
        QCOMPARE(list.slot(1001).TestName, QStringLiteral("s11"));
        QCOMPARE(pollListRows().size(), 1001);
        QCOMPARE(
            errorEvents(),
            QStringList{
                "[0] The poll list is full: 99 pairs of node and test beyond entry 1001 were left out"
                " (Module: CreatePollList)"});

        // Unused row states cost nothing: the whole list stays within a few MB.
        for (const PollListEntry &e : list) {
            for (const PollObject &o : e.Objects)
                QCOMPARE(o.Rows.heldRows(), 0);
        }
        // The limit of 4 MiB over 1001 entries leaves about 4190 bytes for an entry with its seven
        // objects. Holding row states in advance would break it, so new per-row fields must stay
        // out of entries that were never polled.
        const std::size_t bytes = list.memoryBytes();
        qInfo("full list: %zu bytes (%zu per entry)", bytes, bytes / 1001);
        QVERIFY2(bytes < 4u * 1024 * 1024, qPrintable(QString::number(bytes)));
    }

    // A wait of 20 ms falls due when a line follows a full 50: none for 50 lines, one for 51, two
    // for 120. Changing the step or the length of the wait changes these figures and the one in
    // fullList.
    void pacingWaits_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("waitedMs");
        QTest::newRow("50 lines") << 50 << 0;
        QTest::newRow("51 lines") << 51 << 20;
        QTest::newRow("120 lines") << 120 << 40;
    }
    void pacingWaits()
    {
        QFETCH(int, lines);
        QFETCH(int, waitedMs);
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}});
        QStringList content;
        for (int i = 0; i < lines; ++i)
            content << (i % 3 == 0 ? QStringLiteral("# comment")
                                   : nodeRow(QStringLiteral("n%1").arg(i), "10.0.0.1", "x", "1"));
        writeNodeFile(content);
        int pumps = 0;
        // The pump is called while the fake clock is moved on, so the number of calls shows how
        // finely a wait is cut: 20 ms give four calls.
        f->ctx.setEventPump([&pumps] { ++pumps; });
        const QDateTime before = f->clock.now();
        CreatePollList(f->ctx, list);
        QCOMPARE(before.msecsTo(f->clock.now()), qint64(waitedMs));
        QCOMPARE(pumps, waitedMs / 5); // events run after every 5-ms slice of a wait
    }

    // A build that fails leaves the old list, its count, "PollList.txt" and the node file.
    void failedBuildKeepsTheOldList_data()
    {
        // The three failures hit different stages: reading a test, writing the result and opening
        // the database. In each of them the new list must not have replaced the old one yet.
        QTest::addColumn<QString>("failure");
        QTest::newRow("a test column without a value") << "null column";
        QTest::newRow("PollList.txt cannot be written") << "list file";
        QTest::newRow("the database cannot be opened") << "database";
    }
    void failedBuildKeepsTheOldList()
    {
        QFETCH(QString, failure);
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}, {"Interval", 60}});
        writeNodeFile({nodeRow("a", "10.0.0.1", "x", "1"), nodeRow("b", "10.0.0.2", "x", "2")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 2);
        // Marks an open alarm in the old list. Entries rebuilt from the database would have fresh
        // states, so finding these values afterwards shows that the old entries themselves were
        // kept.
        list.slot(2).object(1).Rows.edit(0).PollStatus = 2;
        list.slot(2).object(1).Rows.edit(0).TrapId = 5;
        const QByteArray oldFile = test::readFile(app(QStringLiteral("PollList.txt")));

        const QStringList newNodes{nodeRow("c", "10.0.0.3", "x", "3")};
        writeNodeFile(newNodes);
        QString expectedEvent;
        if (failure == QLatin1String("null column")) {
            // Interval is Null here, which is an error for the whole build and not just for this
            // test. The expected event names the column, the table and the test.
            test::addSnmpTest(*f, Single, QStringLiteral("broken"),
                              {{"Icon", "*"}, {"Interval", QVariant()}});
            expectedEvent = QStringLiteral(
                "[94] Invalid use of Null (column 'Interval' of table 'Poll_Single') (test 'broken')"
                " (Module: CreatePollList)");
        } else if (failure == QLatin1String("list file")) {
            // The old file is put aside under another name and a directory with something in it
            // takes its place. Such a directory can be neither opened for writing nor replaced by
            // renaming a file onto it, so the write has to fail.
            QVERIFY(QFile::rename(app(QStringLiteral("PollList.txt")),
                                  app(QStringLiteral("keep.txt"))));
            QVERIFY(QDir(f->home.path()).mkpath(QStringLiteral("PollList.txt/sub")));
        } else {
            QVERIFY(QFile::rename(f->ctx.databasePath(), app(QStringLiteral("moved.mdb"))));
        }
        // Moves the clock on, so that a file written again would have another time line and differ
        // from the old bytes.
        f->clock.advanceMs(5000);
        // Runs the soft rebuild and the hard build against the same failure. The second has a node
        // file to read only because the first leaves it in place when it fails.
        UpdatePollList(f->ctx, list);
        CreatePollList(f->ctx, list);

        QCOMPARE(list.count(), 2);
        QCOMPARE(int(f->state.PollListCount), 2);
        QCOMPARE(list.slot(2).NodeName, QStringLiteral("b"));
        QCOMPARE(list.slot(2).object(1).Rows.row(0).PollStatus, qint16(2));
        QCOMPARE(list.slot(2).object(1).Rows.row(0).TrapId, 5);
        QCOMPARE(test::readFile(app(QStringLiteral("Kelvo.tmp"))), test::crlf(newNodes));
        // In this case the old file lies under the name it was moved to, as a directory holds its
        // own name.
        if (failure == QLatin1String("list file"))
            QCOMPARE(test::readFile(app(QStringLiteral("keep.txt"))), oldFile);
        else
            QCOMPARE(test::readFile(app(QStringLiteral("PollList.txt"))), oldFile);
        const QStringList events = errorEvents();
        // One event from each of the two calls, in the order of the calls, told apart by the
        // module name at the end.
        QCOMPARE(events.size(), 2);
        QVERIFY2(events[0].endsWith(QStringLiteral(" (Module: UpdatePollList)")),
                 qPrintable(events[0]));
        QVERIFY2(events[1].endsWith(QStringLiteral(" (Module: CreatePollList)")),
                 qPrintable(events[1]));
        if (!expectedEvent.isEmpty())
            QCOMPARE(events[1], expectedEvent);
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void debugTraces()
    {
        f->state.GenSettings.DebugMode = true;
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}});
        const QStringList nodes{nodeRow("a", "10.0.0.1", "x", "1")};
        writeNodeFile(nodes);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        // With the debug setting on, the build leaves a copy of the node file in the Debug folder
        // before the original is removed.
        QCOMPARE(test::readFile(f->ctx.debugFile(QStringLiteral("Kelvo.tmp"))), test::crlf(nodes));
        QCOMPARE(fileMode(f->ctx.debugFile(QStringLiteral("Kelvo.tmp"))), 0640);

        // Without a node file: the same empty list as with the setting off, and no copy.
        QVERIFY(QFile::remove(f->ctx.debugFile(QStringLiteral("Kelvo.tmp"))));
        // The node file was used up by the build above, so this rebuild finds none. The debug copy
        // is removed first, so a copy found afterwards could only be a new one.
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.count(), 0);
        QVERIFY(!QFileInfo::exists(f->ctx.debugFile(QStringLiteral("Kelvo.tmp"))));
        // The hard build of one line takes no time on the fake clock, while the soft rebuild takes
        // 4000 ms even with nothing to read: the fixed wait of a soft rebuild, which
        // softRebuildWaits measures too.
        QCOMPARE(test::readCrlfLines(f->ctx.debugFile(QStringLiteral("Timer1-Snmp.txt"))),
                 (QStringList{"09:00:00\tCreatePollList\t\tBegin",
                              "09:00:00\tCreatePollList\t\tEnd   0 ms",
                              "09:00:00\tUpdatePollList\t\tBegin",
                              "09:00:04\tUpdatePollList\t\tEnd   4000 ms"}));
        QCOMPARE(errorEvents(), QStringList{});

        // A Debug folder that is gone costs the traces, not the build.
        QVERIFY(QDir(f->ctx.debugFile(QString())).removeRecursively());
        // The earlier node file is gone, so a new one is needed. The number of events is left
        // open, because each trace that cannot be written may report on its own.
        writeNodeFile(nodes);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        QVERIFY(errorEvents().size() >= 1);
    }

    void timeStampCode_data()
    {
        // clang-format off
        QTest::addColumn<QString>("source");
        QTest::addColumn<quint32>("startTick");
        QTest::addColumn<QStringList>("lines");
        // "Timer1" has a layout of its own: an empty line before its Begin and ruled marks around
        // the words. Other sources get the plain form.
        QTest::newRow("Timer1")
            << "Timer1" << 1000u
            << QStringList{"", "09:00:00\tTimer1\t\t------- Begin -------------", "09:00:00\tTimer1\t\t------- End  250 ms --------"};
        QTest::newRow("other source")
            << "CreatePollList" << 1000u
            << QStringList{"09:00:00\tCreatePollList\t\tBegin", "09:00:00\tCreatePollList\t\tEnd   250 ms"};
        // The texts are lined up at tab stops of eight: a name of 14 characters takes two TABs and
        // one of 16 takes one.
        QTest::newRow("source of 16 characters")
            << "SixteenCharsLong" << 1000u
            << QStringList{"09:00:00\tSixteenCharsLong\tBegin", "09:00:00\tSixteenCharsLong\tEnd   250 ms"};
        // 0xffffffa0 is 96 below the point where the 32-bit tick count starts again at 0. After
        // 250 ms the tick is 250 - 96 = 154, and the line is expected to show that figure.
        QTest::newRow("tick count wrapped")
            << "CreatePollList" << 0xffffffa0u
            << QStringList{"09:00:00\tCreatePollList\t\tBegin", "09:00:00\tCreatePollList\t\tEnd   154 ms"};
        // clang-format on
    }
    void timeStampCode()
    {
        QFETCH(QString, source);
        QFETCH(quint32, startTick);
        QFETCH(QStringList, lines);
        f->clock.setTick(startTick);
        quint32 begin = 0;
        // The Begin call stores the start tick in the caller's variable, and the End call reads it
        // back, so both need the same variable. A mark other than these two, like "Other" below,
        // writes no line.
        TimeStampCode(f->ctx, begin, source, QStringLiteral("Begin"));
        f->clock.advanceMs(250);
        TimeStampCode(f->ctx, begin, source, QStringLiteral("Other"));
        TimeStampCode(f->ctx, begin, source, QStringLiteral("End"));
        QCOMPARE(test::readCrlfLines(f->ctx.debugFile(QStringLiteral("Timer1-Snmp.txt"))), lines);
    }

    // ---- the soft rebuild ----

    void softRebuildKeepsStatesOfEntriesThatStay()
    {
        sendTrapsNowhere();
        f->state.GenSettings.SendNoRespTrap = true;
        // "ifUp" fits each node and "ifTable" only core1, so the first list is core1 with ifUp,
        // core1 with ifTable, edge2 and gone3. The slot numbers used below follow from that.
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"), {{"Icon", "*"}, {"Interval", 60}});
        test::addSnmpTest(*f, Table, QStringLiteral("ifTable"),
                          {{"Icon", "router*"}, {"Interval", 300}});
        // The hand-made list gives every node the record number 30.
        writeNodeFile({nodeRow("core1", "127.0.0.1", "router", "30"),
                       nodeRow("edge2", "10.0.0.9", "switch", "30"),
                       nodeRow("gone3", "10.0.0.3", "switch", "30")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 4);
        PollListEntry &core = list.slot(1);
        // Fills all the fields of the row state, and below other slots and row 100 as well, so
        // that a field or a slot forgotten in the carry-over shows up in the comparison.
        RowState &open = core.object(1).Rows.edit(0);
        open.PollStatus = 2;
        open.TrapId = 77;
        open.LastVal = QStringLiteral("down");
        open.PrevRaw = QStringLiteral("5");
        open.RowOid = QStringLiteral("1.3.6.1.2.1.2.2.1.8.1.0");
        core.object(6).Rows.edit(0).PrevRaw = QStringLiteral("1000");
        PollListEntry &coreTable = list.slot(2);
        coreTable.object(1).Rows.edit(100).PollStatus = 2;
        coreTable.object(1).Rows.edit(100).TrapId = 80;
        coreTable.object(4).Rows.edit(100).LastVal = QStringLiteral("3");
        coreTable.object(4).Rows.edit(4).LastVal = QStringLiteral("12");
        // The entry that is about to leave has an open alarm. Without one its removal would have
        // nothing to clear, and the check of the alarm log would prove nothing.
        list.slot(4).object(1).Rows.edit(0).PollStatus = 2; // gone3
        list.slot(4).object(1).Rows.edit(0).TrapId = 78;
        core.NoRespAlarm = true;
        core.NoRespTrapId = 9;
        core.NoRespNode = QStringLiteral("core1");
        core.NextPoll = 0;
        core.object(1).TotHits = 4;
        // Copies, not references: the rebuild replaces the entries, and the references core and
        // coreTable must not be used after it.
        const auto coreRows = core.Objects;
        const auto coreTableRows = coreTable.Objects;

        // core1 moves from first to second place and edge2 comes before it, so states carried over
        // by position instead of by node and test would end up in the wrong entries.
        writeNodeFile({nodeRow("edge2", "10.0.0.9", "switch", "30"),
                       nodeRow("core1", "127.0.0.1", "router", "30"),
                       nodeRow("new4", "10.0.0.4", "switch", "30")});
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.count(), 4);
        QCOMPARE(int(f->state.PollListCount), 4);
        QCOMPARE(pollListRows(),
                 (QStringList{
                     pollRow("30-edge2", "10.0.0.9", "pub", "trp", 60, 2, 1, "ifUp", true),
                     pollRow("30-core1", "127.0.0.1", "pub", "trp", 60, 2, 1, "ifUp", true),
                     pollRow("30-core1", "127.0.0.1", "pub", "trp", 300, 2, 1, "ifTable", false),
                     pollRow("30-new4", "10.0.0.4", "pub", "trp", 60, 2, 1, "ifUp", true)}));
        const PollListEntry &edge = list.slot(1);
        const PollListEntry &coreAfter = list.slot(2);
        const PollListEntry &coreTableAfter = list.slot(3);
        const PollListEntry &fresh = list.slot(4);
        // object(k) counts from 1 and the saved copy from 0, hence k - 1.
        for (int k = 1; k <= ObjectSlots; ++k) {
            QVERIFY(coreAfter.object(k).Rows == coreRows[std::size_t(k - 1)].Rows);
            QVERIFY(coreTableAfter.object(k).Rows == coreTableRows[std::size_t(k - 1)].Rows);
            // Same record number, another node: its own (fresh) states, not core1's.
            QCOMPARE(edge.object(k).Rows.heldRows(), 0);
            QCOMPARE(fresh.object(k).Rows.heldRows(), 0);
        }
        QCOMPARE(coreAfter.object(1).Rows.row(0).TrapId, 77);
        QCOMPARE(coreTableAfter.object(1).Rows.row(100).TrapId, 80);
        // The no-response alarm stays open too; everything else starts fresh, and every entry
        // waits one interval.
        QVERIFY(coreAfter.NoRespAlarm);
        QCOMPARE(coreAfter.NoRespTrapId, 9);
        QCOMPARE(coreAfter.NoRespNode, QStringLiteral("core1"));
        // The hits counted in an unfinished poll belong to the old walk. The value 4 set above
        // must not come along, or the next poll would start its count too high.
        QCOMPARE(coreAfter.object(1).TotHits, qint16(0));
        QCOMPARE(edge.NextPoll, 60);
        QCOMPARE(coreAfter.NextPoll, 60);
        QCOMPARE(coreTableAfter.NextPoll, 300);
        QCOMPARE(fresh.NextPoll, 60);
        for (const PollListEntry &e : list)
            QVERIFY(e.NodeName != QLatin1String("gone3"));
        // The alarm of the entry that left is cleared with its id; the others stay open.
        QCOMPARE(alarmLog(), QStringList{"78 alarmCleared ifUp gone3"});
        QCOMPARE(errorEvents(), QStringList{});
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void hardRebuildClearsEveryOpenAlarm()
    {
        sendTrapsNowhere();
        f->state.GenSettings.SendNoRespTrap = true;
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"), {{"Icon", "*"}});
        test::addSnmpTest(*f, Table, QStringLiteral("ifTable"), {{"Icon", "*"}});
        const QStringList nodes{nodeRow("a", "10.0.0.1", "x", "1"),
                                nodeRow("b", "10.0.0.2", "x", "2")};
        writeNodeFile(nodes);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 4);
        // In these initialisers the last two values are the trap id and the poll status: 11 and 2
        // stand for an open alarm with trap 11.
        list.slot(1).object(1).Rows.edit(0) = RowState{{}, {}, {}, 11, 2};
        list.slot(2).object(1).Rows.edit(2) = RowState{{}, {}, {}, 12, 2};   // table row 3
        list.slot(2).object(1).Rows.edit(100) = RowState{{}, {}, {}, 13, 2}; // row count
        // Status 1 means that no alarm is open. The trap id 99 is left over and must not bring a
        // clearing trap, so it does not appear in the expected log.
        list.slot(2).object(1).Rows.edit(4) = RowState{{}, {}, {}, 99, 1};   // closed
        list.slot(3).NoRespAlarm = true;
        list.slot(3).NoRespTrapId = 14;
        list.slot(3).NoRespNode = QStringLiteral("b");
        writeNodeFile(nodes);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 4);
        // The clearing goes through the old list in slot order and within an entry in row order,
        // with row 100 last. The no-response alarm of slot 3 is cleared under its own id, 14.
        QCOMPARE(alarmLog(), (QStringList{"11 alarmCleared ifUp a", "12 alarmCleared ifTable a",
                                          "13 alarmCleared ifTable a", "14 alarmCleared ifUp b"}));
        for (const PollListEntry &e : list) {
            QCOMPARE(e.object(1).Rows.heldRows(), 0);
            QVERIFY(!e.NoRespAlarm);
        }
        // A failed build keeps the old list and clears nothing.
        list.slot(1).object(1).Rows.edit(0) = RowState{{}, {}, {}, 15, 2};
        // Without the table the build cannot read its tests. The log must stay at the four lines
        // from before: clearing alarms ahead of a sure success would end alarms that the kept list
        // still shows as open.
        f->db().exec(QStringLiteral("DROP TABLE Poll_Single"));
        writeNodeFile(nodes);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.slot(1).object(1).Rows.row(0).TrapId, 15);
        QCOMPARE(alarmLog().size(), 4);
    }

    // Each row: how the second node file or the test differs; whether the state is kept.
    void softRebuildMatch_data()
    {
        // clang-format off
        QTest::addColumn<QString>("newRow");
        // An entry is the same one when the record number, the node name and the test name are
        // equal, letter case included. The address, the port and the other cells may change
        // without ending an open alarm.
        QTest::addColumn<QString>("newTestName");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same node and test")
            << nodeRow("core1", "10.0.0.1.1161", "x", "30") << "ifUp" << true;
        // Icon, both communities, time-out and retry count differ here, and the state still stays.
        QTest::newRow("other cells changed")
            << nodeRow("core1", "10.0.0.1.1161", "y", "30", "new", "new", "9", "4") << "ifUp"
            << true;
        QTest::newRow("record number changed")
            << nodeRow("core1", "10.0.0.1.1161", "x", "31") << "ifUp" << false;
        QTest::newRow("name changed")
            << nodeRow("core2", "10.0.0.1.1161", "x", "30") << "ifUp" << false;
        QTest::newRow("name case changed")
            << nodeRow("Core1", "10.0.0.1.1161", "x", "30") << "ifUp" << false;
        QTest::newRow("address changed")
            << nodeRow("core1", "10.0.0.2.1161", "x", "30") << "ifUp" << true;
        QTest::newRow("port changed") << nodeRow("core1", "10.0.0.1", "x", "30") << "ifUp" << true;
        QTest::newRow("test renamed in case only")
            << nodeRow("core1", "10.0.0.1.1161", "x", "30") << "IfUp" << false;
        // clang-format on
    }
    void softRebuildMatch()
    {
        QFETCH(QString, newRow);
        QFETCH(QString, newTestName);
        QFETCH(bool, kept);
        sendTrapsNowhere();
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"), {{"Icon", "*"}});
        writeNodeFile({nodeRow("core1", "10.0.0.1.1161", "x", "30")});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        list.slot(1).object(1).Rows.edit(0).PollStatus = 2;
        list.slot(1).object(1).Rows.edit(0).TrapId = 77;
        // Renames the test in place, so that it stays the same database row. The state is still
        // dropped, because the match goes by the name.
        if (newTestName != QLatin1String("ifUp"))
            f->db().exec(QStringLiteral("UPDATE Poll_Single SET TestName = ?"), {newTestName});
        writeNodeFile({newRow});
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.slot(1).object(1).Rows.row(0).PollStatus, qint16(kept ? 2 : 1));
        // A state that is not kept reads as fresh, status 1 and trap id 0. Each case therefore
        // ends in one of two ways: the alarm goes on in the new entry, or it is cleared in the
        // log, never both.
        QCOMPARE(list.slot(1).object(1).Rows.row(0).TrapId, kept ? 77 : 0);
        // An alarm that is not carried over is cleared.
        QCOMPARE(alarmLog(), kept ? QStringList() : QStringList{"77 alarmCleared ifUp core1"});
    }

    // Entries of one test and node in both lists: the n-th new one takes the states of the n-th
    // old one, so that no alarm goes on twice; a new one beyond them starts fresh.
    void softRebuildDuplicates()
    {
        sendTrapsNowhere();
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"), {{"Icon", "*"}});
        const QString row = nodeRow("dup", "10.0.0.1", "x", "5");
        writeNodeFile({row, row});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 2);
        list.slot(1).object(1).Rows.edit(0) = RowState{{}, {}, {}, 1, 2};
        list.slot(2).object(1).Rows.edit(0) = RowState{{}, {}, {}, 2, 2};
        // Three equal rows meet two old entries. The third must not take over a state already
        // given away, or two entries would hold one trap id and clear the same alarm twice.
        writeNodeFile({row, row, row});
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.slot(1).object(1).Rows.row(0).TrapId, 1);
        QCOMPARE(list.slot(2).object(1).Rows.row(0).TrapId, 2);
        QCOMPARE(list.slot(3).object(1).Rows.row(0).TrapId, 0);
        QCOMPARE(alarmLog(), QStringList());
        // One of them goes: its alarm is cleared.
        writeNodeFile({row});
        // Of the three old entries the first keeps its state, the second has its alarm 2 cleared,
        // and the third had no alarm, so one line is logged.
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.slot(1).object(1).Rows.row(0).TrapId, 1);
        QCOMPARE(alarmLog(), QStringList{"2 alarmCleared ifUp dup"});
    }

    // A table test replaced by a single-instance test of the same name: that test polls one
    // row, so the alarms of the table's other rows and of its row count end at the rebuild.
    void softRebuildTableTestBecomesSingle()
    {
        sendTrapsNowhere();
        test::addSnmpTest(*f, Table, QStringLiteral("ifUp"), {{"Icon", "*"}});
        const QString node = nodeRow("core1", "10.0.0.1", "x", "30");
        writeNodeFile({node});
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        // Alarms on row 0, on a later row of the table and on the row count. The new test still
        // polls row 0, so alarm 1 can go on there; nothing would ever close the other two.
        list.slot(1).object(1).Rows.edit(0) = RowState{{}, {}, {}, 1, 2};
        list.slot(1).object(1).Rows.edit(2) = RowState{{}, {}, {}, 3, 2};
        list.slot(1).object(1).Rows.edit(100) = RowState{{}, {}, {}, 4, 2};
        f->db().exec(QStringLiteral("DELETE FROM Poll_Table"));
        test::addSnmpTest(*f, Single, QStringLiteral("ifUp"), {{"Icon", "*"}});
        writeNodeFile({node});
        UpdatePollList(f->ctx, list);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.slot(1).Type, qint16(1));
        QCOMPARE(alarmLog(),
                 (QStringList{"3 alarmCleared ifUp core1", "4 alarmCleared ifUp core1"}));
        // Status 1 on rows 2 and 100 shows that their states were dropped with the clearing and
        // were not carried along unseen.
        const RowStateTable &rows = list.slot(1).object(1).Rows;
        QCOMPARE(rows.row(0).PollStatus, qint16(2));
        QCOMPARE(rows.row(0).TrapId, 1);
        QCOMPARE(rows.row(2).PollStatus, qint16(1));
        QCOMPARE(rows.row(100).PollStatus, qint16(1));
    }

    // A table test that changed in what selects its rows leaves its next whole walk to find
    // the rows it no longer covers; another soft rebuild before that walk keeps the mark.
    // Each row: the change to the test; whether the rebuild marks it.
    void softRebuildMarksChangedTableTests_data()
    {
        // The text goes into the SET part of an UPDATE as it stands, so it has to be valid SQL for
        // the columns of the table tests. An empty text leaves the test unchanged.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("marked");
        QTest::newRow("nothing changed") << QString() << false;
        // A compare condition selects no rows.
        QTest::newRow("slot 4 condition") << "OkVal4 = '1<OR>2'" << false;
        QTest::newRow("slot 1 condition") << "OkVal1 = 'eth0'" << true;
        QTest::newRow("slot 2 condition") << "OkExp2 = '<>'" << true;
        QTest::newRow("slot 3 condition") << "OkVal3 = '10000'" << true;
        QTest::newRow("slot 3 operator") << "OkExp3 = '>'" << true;
        // Slot 4 counts by its column and not by its condition: with another Oid there, the old
        // states belong to values of another column.
        QTest::newRow("slot 4 column") << "Oid4 = '1.3.6.1.2.1.2.2.1.7'" << true;
    }
    void softRebuildMarksChangedTableTests()
    {
        QFETCH(QString, change);
        QFETCH(bool, marked);
        sendTrapsNowhere();
        test::addSnmpTest(*f, Table, QStringLiteral("links"),
                          {{"Icon", "*"},
                           {"ObjName1", "ifDescr"},
                           {"Oid1", "1.3.6.1.2.1.2.2.1.2"},
                           {"OkVal1", "eth*"},
                           {"ObjName2", "ifType"},
                           {"Oid2", "1.3.6.1.2.1.2.2.1.3"},
                           {"OkExp2", "="},
                           {"OkVal2", "6"},
                           {"ObjName3", "ifSpeed"},
                           {"Oid3", "1.3.6.1.2.1.2.2.1.5"},
                           {"OkExp3", ">="},
                           {"OkVal3", "1000"},
                           {"ObjName4", "ifOperStatus"},
                           {"Oid4", "1.3.6.1.2.1.2.2.1.8"},
                           {"OkVal4", "1"}});
        const QString node = nodeRow("core1", "10.0.0.1", "x", "30");
        // Writes the node file each time, since every build uses it up, and returns whether the
        // single entry carries the mark.
        const auto rebuild = [&] {
            writeNodeFile({node});
            UpdatePollList(f->ctx, list);
            return list.count() == 1 && list.slot(1).RowsToConfirm;
        };
        writeNodeFile({node});
        CreatePollList(f->ctx, list);
        // Neither a hard build nor a soft rebuild with an unchanged test sets the mark; both are
        // checked before the change, so that a mark seen later comes from the change.
        QVERIFY(!list.slot(1).RowsToConfirm);
        QVERIFY(!rebuild());
        if (!change.isEmpty())
            f->db().exec(QStringLiteral("UPDATE Poll_Table SET ") + change);
        QCOMPARE(rebuild(), marked);
        // Between the two rebuilds nothing changed and no walk took place. Comparing only with the
        // last list would find no difference and lose the mark, so it has to be carried over with
        // the entry.
        QCOMPARE(rebuild(), marked);
        QCOMPARE(alarmLog(), QStringList());
    }

    void softRebuildWaits_data()
    {
        // A fixed 4000 ms and 15 ms for each full 50 steps passed. One test gives three steps a
        // node: 16 nodes make 48 steps and no extra wait, 17 make 51 and one, 40 make 120 and two.
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("waitedMs");
        // Steps: the old entries, the node-file lines and the new entries, on one counter.
        QTest::newRow("16 nodes: 48 steps") << 16 << 4000;
        QTest::newRow("17 nodes: 51 steps") << 17 << 4015;
        QTest::newRow("40 nodes: 120 steps") << 40 << 4030;
    }
    void softRebuildWaits()
    {
        QFETCH(int, nodes);
        QFETCH(int, waitedMs);
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}});
        QStringList lines;
        for (int n = 0; n < nodes; ++n)
            lines << nodeRow(QStringLiteral("n%1").arg(n), "10.0.0.1", "x", QString::number(n));
        writeNodeFile(lines);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), nodes);
        writeNodeFile(lines);
        const QDateTime before = f->clock.now();
        UpdatePollList(f->ctx, list);
        QCOMPARE(before.msecsTo(f->clock.now()), qint64(waitedMs));
        QCOMPARE(list.count(), nodes);
    }

    // The old states are taken before the first wait, so an event that replaces the list
    // meanwhile (a nested rebuild) neither breaks the rebuild nor loses them.
    void softRebuildWhileTheListIsReplaced()
    {
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}});
        QStringList lines;
        for (int n = 0; n < 60; ++n)
            lines << nodeRow(QStringLiteral("n%1").arg(n), "10.0.0.1", "x", QString::number(n));
        writeNodeFile(lines);
        CreatePollList(f->ctx, list);
        QCOMPARE(list.count(), 60);
        // The state is put on the last entry, which a rebuild reading the old list as it goes
        // along would reach only after the first wait.
        list.slot(60).object(1).Rows.edit(0).TrapId = 60;
        writeNodeFile(lines);
        int pumps = 0;
        // The first call swaps in an empty list, and the old entries are destroyed at the end of
        // that statement. A reference or iterator into them held across a wait would be dangling
        // from then on.
        f->ctx.setEventPump([&] {
            if (++pumps == 1)
                PollList().swap(list);
        });
        UpdatePollList(f->ctx, list);
        // Shows that the rebuild went on waiting after the swap, so that the empty list really was
        // in place while it ran.
        QVERIFY(pumps > 1);
        QCOMPARE(list.count(), 60);
        QCOMPARE(list.slot(60).object(1).Rows.row(0).TrapId, 60);
    }

    // During the waits of a soft rebuild events see the old list, whole.
    void eventsDuringSoftRebuildSeeTheOldList()
    {
        test::addSnmpTest(*f, Single, QStringLiteral("s"), {{"Icon", "*"}});
        writeNodeFile({nodeRow("a", "10.0.0.1", "x", "1"), nodeRow("b", "10.0.0.2", "x", "2")});
        CreatePollList(f->ctx, list);
        writeNodeFile({nodeRow("c", "10.0.0.3", "x", "3")});
        QStringList seen;
        // Notes the node names at each call and adds them only when they differ from the last
        // ones. A single entry "a,b" therefore means that no call saw an empty, half-filled or new
        // list: the new one is put in place after the last wait.
        f->ctx.setEventPump([&] {
            QStringList names;
            for (const PollListEntry &e : list)
                names << e.NodeName;
            const QString s = names.join(QLatin1Char(','));
            if (seen.isEmpty() || seen.last() != s)
                seen << s;
        });
        UpdatePollList(f->ctx, list);
        QCOMPARE(seen, QStringList{"a,b"});
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.slot(1).NodeName, QStringLiteral("c"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included here, after the class.
TAVREL_SERVICE_TEST_MAIN(tst_srv_polllist)
#include "tst_srv_polllist.moc"
