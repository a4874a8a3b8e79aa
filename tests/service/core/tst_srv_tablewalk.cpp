// Table tests walked with GetNext against a fake device on loopback: one row per answer, the
// instance conditions, row alarms, hit counts and the row-count alarm of row 101, and the ends of
// a walk: outside the column, an SNMPv2c exception, a loop back to row 1, more than 100 rows, an
// error answer and a time-out in the middle.

#include "pollfixture.h"

#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FakeDevice;
using tavrel::test::PollFixture;
using tavrel::test::SlotDef;

namespace {

// Columns of a small table under 1.3.6.1.4.1.9.2.1.
QString column(int c)
{
    return QStringLiteral("1.3.6.1.4.1.9.2.1.%1").arg(c);
}
QString cell(int c, int row)
{
    return column(c) + QLatin1Char('.') + QString::number(row);
}
const QString After = QStringLiteral("1.3.6.1.4.1.9.3.0"); // the first object after the table

// A device with a name column (2) and a status column (8), and one table test: slot 1 selects
// rows by name, slot 4 tests the status.
struct Walk : PollFixture {
    FakeDevice &dev = device();

    Walk(const QString &selectNames, const QString &okStatus, const QString &okCount,
         const QString &name = QStringLiteral("Links"), int timeout = 0, int retries = 0,
         QList<SlotDef> more = {})
    {
        QList<SlotDef> defs{{1, "ifDescr", column(2), 3, "=", selectNames},
                            {4, "ifOperStatus", column(8), 1, "=", okStatus}};
        defs << more;
        addTest(name, true, defs,
                {{"OkCount4", okCount}, {"TrapInfo", "Link $1 down ($4)//Link $1 up ($4)"}});
        nodes({node("dev", dev.address(), timeout, retries)});
        dev.set(After, "after the table");
    }

    void rows(const QStringList &names, const QList<int> &status)
    {
        for (int r = 1; r <= names.size(); ++r) {
            dev.set(cell(2, r), names[r - 1]);
            dev.setInt(cell(8, r), status[r - 1]);
        }
    }
    // Walks until the poll ends (bounded).
    void walk(bool first = false)
    {
        if (first)
            start();
        else
            tick();
        for (int n = 0; n < 5 && entry(1).PollProgress; ++n)
            settle();
    }
};

} // namespace

class tst_srv_tablewalk : public QObject {
    Q_OBJECT

private slots:
    void rowsAndRowAlarms()
    {
        Walk f("eth*", "1", "n/a");
        f.rows({"eth0", "lo", "eth1", "eth2"}, {1, 2, 2, 1});
        f.walk(true);
        const PollListEntry &e = f.entry(1);
        QVERIFY(!e.PollProgress);
        QCOMPARE(f.state.Outstanding, qint16(0));
        QCOMPARE(e.InstRow, qint16(5)); // four rows and the answer outside the table
        QCOMPARE(e.NextPoll, 2);
        // One GetNext per row, each column from its own last instance.
        QCOMPARE(f.dev.requests.size(), 5);
        QCOMPARE(f.dev.requests[0].kind, int(snmp::Kind::V1GetNext));
        QCOMPARE(f.dev.requestOids(0), (QStringList{column(2), column(8)}));
        QCOMPARE(f.dev.requestOids(3), (QStringList{cell(2, 3), cell(8, 3)}));
        // Row 2 (lo) is not selected: no alarm though its status fails; row 3 opens one.
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.specific(0), 1);
        QCOMPARE(f.sink.id(0), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("Link eth1 down (2)"));
        QCOMPARE(f.row(1, 1, 2).PollStatus, qint16(2));
        QCOMPARE(f.row(1, 1, 1).PollStatus, qint16(1));
        QCOMPARE(f.row(1, 4, 2).LastVal, QStringLiteral("2"));
        QCOMPARE(f.row(1, 4, 1).LastVal, QString()); // not selected: not evaluated
        // After the walk the rows keep what later walks compare against: the compare values
        // and the alarm states, not the OIDs or the instance values.
        QCOMPARE(f.row(1, 4, 2).RowOid, QString());
        QCOMPARE(f.entry(1).object(1).Rows.heldWalkRows(), 3); // up to row 3's alarm
        QCOMPARE(f.row(1, 1, 2).LastVal, QString());
        QCOMPARE(f.entry(1).object(4).Rows.heldWalkRows(), 4);
        // Rows with the same short value share one copy of it.
        QVERIFY(f.row(1, 4, 0).LastVal.isSharedWith(f.row(1, 4, 3).LastVal));
        QCOMPARE(f.entry(1).object(2).Rows.heldRows(), 0);

        f.dev.setInt(cell(8, 3), 1);
        f.walk();
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.sink.specific(1), 2);
        QCOMPARE(f.sink.id(1), 1);
        QCOMPARE(f.sink.info(1), QStringLiteral("Link eth1 up (1)"));
        QCOMPARE(f.dev.requests.size(), 10);

        // The alarm belongs to the row position: a new first row shifts eth1 to row 4.
        f.dev.clear();
        f.dev.set(After, "x");
        f.rows({"eth9", "eth0", "lo", "eth1"}, {2, 1, 1, 1});
        f.walk();
        QCOMPARE(f.sink.traps.size(), 3);
        QCOMPARE(f.sink.info(2), QStringLiteral("Link eth9 down (2)"));
        QCOMPARE(f.sink.id(2), 2);
    }

    // Rows 1 and 2 hold open alarms when a soft rebuild brings a changed test. Each row: the
    // change, and the ids of the alarms that the first walk after it clears.
    void rowsNoLongerCovered_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("cleared");
        QTest::newRow("instance condition narrowed") << "narrowed" << QList<int>{2};
        QTest::newRow("instance object changed") << "instance column" << QList<int>{2};
        QTest::newRow("table of fewer rows") << "other table" << QList<int>{2};
        QTest::newRow("compare object changed") << "compare column" << QList<int>{};
        QTest::newRow("test unchanged, row renamed on the device") << "device" << QList<int>{};
    }
    void rowsNoLongerCovered()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, cleared);
        Walk f("eth0<OR>eth1", "1", "n/a");
        f.rows({"eth0", "eth1", "eth2"}, {2, 2, 1});
        f.walk(true);
        QCOMPARE(f.sink.traps.size(), 2);
        QCOMPARE(f.row(1, 1, 1).PollStatus, qint16(2));

        if (change == QLatin1String("narrowed")) {
            f.db().exec("UPDATE Poll_Table SET OkVal1 = 'eth0'");
        } else if (change == QLatin1String("instance column")) {
            for (int r = 1; r <= 3; ++r)
                f.dev.set(cell(3, r), r == 2 ? "b" : "a");
            f.db().exec("UPDATE Poll_Table SET Oid1 = ?, OkVal1 = 'a'", {column(3)});
        } else if (change == QLatin1String("other table")) {
            // Columns 4 and 5 hold one row: row 2 is never reached again.
            f.dev.set(cell(4, 1), "eth0");
            f.dev.setInt(cell(5, 1), 2);
            f.db().exec("UPDATE Poll_Table SET Oid1 = ?, Oid4 = ?", {column(4), column(5)});
        } else if (change == QLatin1String("compare column")) {
            for (int r = 1; r <= 3; ++r)
                f.dev.setInt(cell(9, r), r == 3 ? 1 : 2);
            f.db().exec("UPDATE Poll_Table SET Oid4 = ?", {column(9)});
        } else {
            f.dev.set(cell(2, 2), "lo");
        }
        f.state.CommandWord = 3;
        f.walk();
        QVERIFY(!f.entry(1).PollProgress);
        QList<int> ids;
        for (int n = 2; n < f.sink.traps.size(); ++n) {
            QCOMPARE(f.sink.specific(n), 2);
            ids << f.sink.id(n);
        }
        QCOMPARE(ids, cleared);
        // Row 1 stays selected and failing: its alarm goes on under its id.
        QCOMPARE(f.row(1, 1, 0).PollStatus, qint16(2));
        QCOMPARE(f.row(1, 1, 0).TrapId, 1);
        QCOMPARE(f.row(1, 1, 1).PollStatus, qint16(cleared.contains(2) ? 1 : 2));
        QCOMPARE(f.alarmLog().size(), 2 + cleared.size());

        // Later walks send nothing more.
        const int traps = int(f.sink.traps.size());
        f.walk();
        QCOMPARE(int(f.sink.traps.size()), traps);
    }

    void rowCountConditions_data()
    {
        QTest::addColumn<QString>("okCount");
        QTest::addColumn<QList<int>>("status");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<int>("hits");
        QTest::newRow("empty table, =0 holds") << "=0" << QList<int>{} << false << 0;
        QTest::newRow("empty table, >0 fails") << ">0" << QList<int>{} << true << 0;
        QTest::newRow(">2 with three hits") << ">2" << QList<int>{1, 1, 2, 1} << false << 3;
        QTest::newRow("=1 with three hits") << "=1" << QList<int>{1, 1, 2, 1} << true << 3;
        QTest::newRow("<5 with two hits") << "<5" << QList<int>{2, 1, 2, 1} << false << 2;
        QTest::newRow("<2 with two hits") << "<2" << QList<int>{2, 1, 2, 1} << true << 2;
        QTest::newRow("no digit: not tested") << ">" << QList<int>{2, 2} << false << 0;
    }
    void rowCountConditions()
    {
        QFETCH(QString, okCount);
        QFETCH(QList<int>, status);
        QFETCH(bool, alarm);
        QFETCH(int, hits);
        Walk f("*", "1", okCount);
        QStringList names;
        for (int r = 1; r <= status.size(); ++r)
            names << QStringLiteral("if%1").arg(r);
        f.rows(names, status);
        f.walk(true);
        QVERIFY(!f.entry(1).PollProgress);
        // With a row-count condition, rows that fail their "=" are counted, not alarmed.
        QCOMPARE(f.sink.traps.size(), alarm ? 1 : 0);
        QCOMPARE(f.entry(1).object(4).TotHits, qint16(hits));
        QCOMPARE(f.row(1, 4, 100).LastVal, QString::number(hits));
        QCOMPARE(f.row(1, 1, 100).PollStatus, qint16(alarm ? 2 : 1));
        if (alarm)
            QCOMPARE(f.sink.info(0), QStringLiteral("Link  down (%1)").arg(hits));
    }

    void compareWithoutHitCount()
    {
        // "<" never counts: a row over the limit opens its own alarm and the count stays 0.
        Walk f("*", "3", "=1");
        f.db().exec("UPDATE Poll_Table SET OkExp4 = '<'");
        f.rows({"a", "b"}, {1, 5});
        f.walk(true);
        QCOMPARE(f.entry(1).object(4).TotHits, qint16(0));
        QCOMPARE(f.row(1, 1, 1).PollStatus, qint16(2));
        QCOMPARE(f.row(1, 1, 100).PollStatus, qint16(2)); // 0 hits, "=1" fails
        QCOMPARE(f.sink.traps.size(), 2);
    }

    void instanceConditionSelection_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("alarms");
        QTest::newRow("* selects every row") << "*" << 2;
        QTest::newRow("empty selects none") << "" << 0;
        QTest::newRow("a list") << "b<OR>c" << 1;
    }
    void instanceConditionSelection()
    {
        QFETCH(QString, select);
        QFETCH(int, alarms);
        Walk f(select, "1", "n/a");
        f.rows({"a", "b", "c"}, {2, 2, 1});
        f.walk(true);
        QCOMPARE(int(f.sink.traps.size()), alarms);
        QCOMPARE(f.dev.requests.size(), 4);
    }

    void instanceSlotValuesAreTrimmedRaw()
    {
        // A counter in an instance slot is its trimmed raw value, never a delta.
        Walk f("5", "1", "n/a");
        f.db().exec("UPDATE Poll_Table SET Syntax1 = 2");
        f.dev.set(cell(2, 1), " 5 ", snmp::Type::OctetString);
        f.dev.setInt(cell(8, 1), 2);
        f.walk(true);
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("Link 5 down (2)"));
    }

    void sparseTable()
    {
        // Column 3 lacks the cell of row 3: that slot is out of step in row 3 and its next
        // request starts again from row 3's instance. Compare column 9 lacks it on the second
        // walk only: its value of row 3 stays as the first walk left it.
        Walk f("*", "1", "n/a", "Links", 0, 0,
               {{2, "ifType", column(3), 1, "=", "6"}, {5, "ifSpeed", column(9), 1, "=", "*"}});
        f.rows({"a", "b", "c", "d"}, {1, 1, 1, 1});
        for (int r : {1, 2, 4})
            f.dev.setInt(cell(3, r), 6);
        for (int r = 1; r <= 4; ++r)
            f.dev.setInt(cell(9, r), 100 * r);
        f.walk(true);
        QCOMPARE(f.dev.requests.size(), 5);
        // Row 3: slot 2 got ifType.4, another instance.
        QCOMPARE(f.dev.requestOids(3),
                 (QStringList{cell(2, 3), cell(3, 3), cell(8, 3), cell(9, 3)}));
        QCOMPARE(f.dev.requestOids(4),
                 (QStringList{cell(2, 4), cell(3, 4), cell(8, 4), cell(9, 4)}));
        QCOMPARE(f.row(1, 5, 2).LastVal, QStringLiteral("300"));
        QVERIFY(f.sink.traps.isEmpty());

        f.dev.remove(cell(9, 3));
        f.walk();
        QCOMPARE(f.row(1, 5, 2).LastVal, QStringLiteral("300"));
        QCOMPARE(f.dev.requestOids(8),
                 (QStringList{cell(2, 3), cell(3, 3), cell(8, 3), cell(9, 3)}));
        QCOMPARE(f.row(1, 5, 3).LastVal, QStringLiteral("400"));
        QVERIFY(f.sink.traps.isEmpty());
    }

    void columnTheDeviceLeavesEmpty_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("instance slot") << 2;
        QTest::newRow("compare slot") << 5;
    }

    void columnTheDeviceLeavesEmpty()
    {
        // Column 3 has no cells: its GetNext brings the status column's cell of the same row,
        // whose text after column 3's OID is the row's instance too. The slot is out of step in
        // every row and asks again from each row's instance; every row is read.
        QFETCH(int, slot);
        Walk f("*", "1", "n/a", "Links", 0, 0, {{slot, "ifType", column(3), 1, "=", "*"}});
        f.rows({"a", "b", "c"}, {1, 2, 1});
        f.walk(true);
        QCOMPARE(f.state.ErrorCount, 0);
        QCOMPARE(f.eventTexts(106), QStringList());
        QCOMPARE(f.entry(1).InstRow, qint16(4));
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.dev.requests.size(), 4);
        for (int r = 1; r <= 3; ++r) {
            const QStringList asked = f.dev.requestOids(r);
            QCOMPARE(asked.size(), 3);
            QVERIFY2(asked.contains(cell(3, r)), qPrintable(asked.join(' ')));
            QVERIFY(asked.contains(cell(8, r)));
            QCOMPARE(f.row(1, slot, r - 1).LastVal, QString());
        }
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("Link b down (2)"));
    }

    void twoSlotsOnOneColumn()
    {
        // Slots 1 and 2 both select on the name column: each keeps its own walk position.
        Walk f("eth*", "1", "n/a", "Links", 0, 0, {{2, "ifName", column(2), 3, "!=", "eth1"}});
        f.rows({"eth0", "lo", "eth1", "eth2"}, {2, 2, 2, 1});
        f.walk(true);
        QCOMPARE(f.dev.requests.size(), 5);
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(f.dev.requestOids(r), (QStringList{cell(2, r), cell(2, r), cell(8, r)}));
        QCOMPARE(f.entry(1).InstRow, qint16(5));
        QCOMPARE(f.state.ErrorCount, 0);
        QCOMPARE(f.eventTexts(106), QStringList());
        // Only eth0 passes both selections and fails its status; no no-response alarm.
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("Link eth0 down (2)"));
    }

    void loopBackToTheFirstRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("3 rows") << 3;
        // Past the rows a walk keeps taken out: the first row's OIDs are read from the packed
        // rows, those of the rows between are gone.
        QTest::newRow("40 rows") << 40;
    }
    void loopBackToTheFirstRow()
    {
        // A device whose table wraps: after the last row it answers the first again. The walk
        // ends without the row-count test, which would fail here.
        QFETCH(int, rows);
        Walk f("*", "1", ">50");
        QStringList names;
        for (int r = 1; r <= rows; ++r)
            names << QStringLiteral("if%1").arg(r);
        f.rows(names, QList<int>(rows, 1));
        f.dev.remove(After);
        f.dev.custom = [&f](snmp::Message &m) {
            for (snmp::VarBind &v : m.variables) {
                const QString col = v.oid.section('.', 0, 9);
                if (!f.dev.next(v.oid, v) || !v.oid.startsWith(col + '.'))
                    f.dev.next(col, v);
            }
            return true;
        };
        f.walk(true);
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.dev.requests.size(), rows + 1);
        QCOMPARE(f.entry(1).InstRow, qint16(rows + 1));
        QCOMPARE(f.dev.requestOids(rows), (QStringList{cell(2, rows), cell(8, rows)}));
        QCOMPARE(f.row(1, 1, 100).PollStatus, qint16(1));
        QVERIFY(f.sink.traps.isEmpty());
        QCOMPARE(f.state.Outstanding, qint16(0));
    }

    void moreThan100Rows()
    {
        // "<" never counts: the count stays 0, so ">0" would fail if it were tested.
        Walk f("*", "2", ">0");
        f.db().exec("UPDATE Poll_Table SET OkExp4 = '<'");
        QStringList names;
        QList<int> status;
        for (int r = 1; r <= 105; ++r) {
            names << QStringLiteral("if%1").arg(r);
            status << (r == 100 ? 2 : 1);
        }
        f.rows(names, status);
        f.walk(true);
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.dev.requests.size(), 101);
        QCOMPARE(f.entry(1).InstRow, qint16(100));
        QCOMPARE(f.row(1, 1, 99).PollStatus, qint16(2)); // row 100 evaluated
        QCOMPARE(f.row(1, 4, 99).LastVal, QStringLiteral("2"));
        // No row-count test.
        QCOMPARE(f.row(1, 1, 100).PollStatus, qint16(1));
        QCOMPARE(f.sink.traps.size(), 1);
    }

    void v2cEndOfMibViewEndsTheTable_data()
    {
        QTest::addColumn<QString>("okCount");
        QTest::addColumn<int>("traps");
        QTest::newRow("=3 holds") << "=3" << 0;
        QTest::newRow(">3 fails") << ">3" << 1;
    }
    void v2cEndOfMibViewEndsTheTable()
    {
        QFETCH(QString, okCount);
        QFETCH(int, traps);
        // The device's view ends with each column: past its last cell a column answers
        // endOfMibView under the OID asked.
        Walk f("*", "1", okCount, "Links-v2");
        f.rows({"a", "b", "c"}, {1, 1, 1});
        f.dev.custom = [&f](snmp::Message &m) {
            for (snmp::VarBind &v : m.variables) {
                const QString col = v.oid.section('.', 0, 9);
                snmp::VarBind next;
                if (f.dev.next(v.oid, next) && next.oid.startsWith(col + '.'))
                    v = next;
                else
                    v = {v.oid, snmp::Type::EndOfMibView, QStringLiteral("endOfMibView")};
            }
            return true;
        };
        f.walk(true);
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.dev.requests.size(), 4);
        QCOMPARE(f.dev.requests[0].kind, int(snmp::Kind::V2cGetNext));
        QCOMPARE(f.entry(1).object(4).TotHits, qint16(3));
        QCOMPARE(int(f.sink.traps.size()), traps);
        QCOMPARE(f.row(1, 1, 100).PollStatus, qint16(traps ? 2 : 1));
    }

    void errorAnswerEndsTheWalk()
    {
        // An SNMPv1 device that answers noSuchName past the end of a column: the walk ends
        // without the row-count test.
        Walk f("*", "1", ">5");
        f.rows({"a", "b"}, {1, 1});
        f.dev.custom = [&f](snmp::Message &m) {
            for (snmp::VarBind &v : m.variables) {
                const QString col = v.oid.section('.', 0, 9);
                snmp::VarBind next;
                if (!f.dev.next(v.oid, next) || !next.oid.startsWith(col + '.')) {
                    m.errorStatus = 2;
                    m.errorIndex = 1;
                    return true;
                }
                v = next;
            }
            return true;
        };
        f.walk(true);
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.entry(1).ErrStatus, qint16(2));
        QCOMPARE(f.dev.requests.size(), 3);
        QCOMPARE(test::readCrlfLines(f.ctx.appFile("SnmpErr.txt")).size(), 1);
        QVERIFY(f.sink.traps.isEmpty());
        // The next poll starts a new walk from row 1.
        f.dev.custom = nullptr;
        f.walk();
        QCOMPARE(f.dev.requestOids(3), (QStringList{column(2), column(8)}));
        QCOMPARE(f.sink.traps.size(), 1); // now the count is tested: 2 hits, ">5" fails
    }

    void timeoutResendsTheCurrentRow()
    {
        Walk f("*", "1", "n/a", "Links", 2, 1);
        f.rows({"a", "b", "c"}, {1, 1, 1});
        int answers = 0;
        f.dev.custom = [&](snmp::Message &m) {
            if (++answers == 3)
                return false; // the third request goes unanswered once
            for (snmp::VarBind &v : m.variables)
                f.dev.next(v.oid, v);
            return true;
        };
        f.start();
        f.settle();
        QCOMPARE(f.dev.requests.size(), 3);
        QVERIFY(f.entry(1).PollProgress);
        QCOMPARE(f.entry(1).InstRow, qint16(2));
        f.tick(); // Timeout 2: not yet
        QCOMPARE(f.dev.requests.size(), 3);
        f.tick(); // resent: the same row again
        for (int n = 0; n < 5 && f.entry(1).PollProgress; ++n)
            f.settle();
        QCOMPARE(f.dev.requestOids(3), f.dev.requestOids(2));
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.dev.requests.size(), 5);
        QCOMPARE(f.state.Outstanding, qint16(0));
    }

    void giveUpKeepsTheRowCountRow()
    {
        Walk f("*", "1", ">0");
        f.rows({"a", "b"}, {1, 1});
        f.walk(true);
        QCOMPARE(f.row(1, 4, 100).LastVal, QStringLiteral("2"));
        QCOMPARE(f.row(1, 4, 1).LastVal, QStringLiteral("1"));
        f.dev.silent = true;
        f.tick();
        f.tick();
        QVERIFY(!f.entry(1).PollProgress);
        QCOMPARE(f.row(1, 4, 1).LastVal, QString());
        QCOMPARE(f.row(1, 4, 1).PrevRaw, QString());
        QCOMPARE(f.entry(1).object(4).Rows.heldWalkRows(), 0);
        QCOMPARE(f.row(1, 4, 100).LastVal, QStringLiteral("2"));
    }

    void calculationPerRow()
    {
        // Octets in (6) over octets out (7) per row; the calculation needs both in step.
        Walk f("*", "*", "n/a", "Links", 0, 0,
               {{6, "in", column(10), 1}, {7, "out", column(16), 1}});
        f.db().exec(
            "UPDATE Poll_Table SET ComputeExp = '/', ComputeOkExp = '<', ComputeOkVal = '2', "
            "TrapInfo = 'Ratio $%6 on $1//ok'");
        f.rows({"a", "b", "c"}, {1, 1, 1});
        f.dev.setInt(cell(10, 1), 10);
        f.dev.setInt(cell(16, 1), 10);
        f.dev.setInt(cell(10, 2), 30);
        f.dev.setInt(cell(16, 2), 10);
        f.dev.setInt(cell(10, 3), 50); // no out cell in row 3: no calculation there
        f.walk(true);
        QCOMPARE(f.row(1, 6, 0).LastVal, QStringLiteral("1"));
        QCOMPARE(f.row(1, 6, 1).LastVal, QStringLiteral("3"));
        QCOMPARE(f.row(1, 6, 2).LastVal, QString());
        QCOMPARE(f.sink.traps.size(), 1);
        QCOMPARE(f.sink.info(0), QStringLiteral("Ratio 300.00 on b"));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_tablewalk)
#include "tst_srv_tablewalk.moc"
