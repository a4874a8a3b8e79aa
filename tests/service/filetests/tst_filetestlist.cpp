// The file-test list built from the database: enabled rows in order, the fields of each kind,
// the initial run-time state, the size units, the capacity of 300, the failures that end a
// build, and the run-time state kept over a rebuild by exact name.

#include "filetestfixture.h"

#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FileTestFixture;

// Fills the tables of a fresh database, builds the file-test list from them and checks what the
// slots hold afterwards. A slot joins two things: the columns of its row and the run-time state of
// its test. Several cases therefore build twice, to see which of the two a second build replaces,
// keeps or leaves untouched. A completed build resets the state; calling save, create and restore
// in that order carries it over. The macro makes the kind usable as a column of the data tables.
Q_DECLARE_METATYPE(tavrel::srv::FileKind)

class tst_filetestlist : public QObject {
    Q_OBJECT

private slots:
    void enabledRowsTakeSlotsInOrder()
    {
        // Disabled rows leave no gap in the list: of five rows the third and the fifth are
        // enabled, and they land in slots 0 and 1. Null and 0 count as disabled just like false.
        FileTestFixture f;
        f.addTest(FileKind::FileExist, "off1", {{"Enabled", false}});
        f.addTest(FileKind::FileExist, "null", {{"Enabled", QVariant()}});
        f.addTest(FileKind::FileExist, "first");
        f.addTest(FileKind::FileExist, "off2", {{"Enabled", 0}});
        f.addTest(FileKind::FileExist, "second");
        f.build();
        // Null in Enabled is read as "off" and reports nothing, unlike Null in a column such as
        // NodeIpAddress, which ends the build with an error.
        QVERIFY(f.errors().isEmpty());
        QCOMPARE(f.sched.list().count(FileKind::FileExist), 2);
        QCOMPARE(f.test(FileKind::FileExist, 0).TestName, QString("first"));
        QCOMPARE(f.test(FileKind::FileExist, 1).TestName, QString("second"));
        // The kinds have separate lists, so rows of File Exist leave the count of File Modified at
        // 0.
        QCOMPARE(f.sched.list().count(FileKind::FileModified), 0);
    }

    void fieldsOfEachKind()
    {
        FileTestFixture f;
        // The seven masks differ from one another, so two swapped weekday columns would show. -1
        // and 16777216, which is one above AllHours (0xFFFFFF), prove that a mask is stored as it
        // is and not cut down to 24 bits.
        const QMap<QString, QVariant> common{{"NodeIpAddress", " 10.1.2.3 "},
                                             {"MonitoringTimeMon", 1},
                                             {"MonitoringTimeTue", 2},
                                             {"MonitoringTimeWed", 4},
                                             {"MonitoringTimeThu", 8},
                                             {"MonitoringTimeFri", -1},
                                             {"MonitoringTimeSat", 16777216},
                                             {"MonitoringTimeSun", 0},
                                             {"PollInterval", "Every 5 Minutes"},
                                             {"TrapMethod", "infoSingle"},
                                             {"TrapSeverity", 4},
                                             {"TrapMessage", " a // b "}};
        // The common values are inserted last and would win over an own value of the same column.
        // The callers below pass no column that is also in `common`.
        auto with = [&](QMap<QString, QVariant> own) {
            for (auto it = common.begin(); it != common.end(); ++it)
                own.insert(it.key(), it.value());
            return own;
        };
        f.addTest(FileKind::FileModified, " Mod ",
                  with({{"FilePath", "/a b"},
                        {"ShouldBe", "Not Modified"},
                        {"CompareMethod", "File Length"}}));
        f.addTest(FileKind::FileContent, "Content",
                  with({{"FilePath", "/log"},
                        {"SearchString", "*ERR*"},
                        {"Should", "Not Match"},
                        {"CaseSensitive", false},
                        {"SearchMethod", "Continue From Last Search"}}));
        f.addTest(FileKind::FolderFiles, "Files",
                  with({{"FolderPath", "/var/tmp"},
                        {"ShouldBe", ">"},
                        {"NumFiles", 123456},
                        {"SubFolders", true},
                        {"FileFilter", "*.LOG"}}));
        f.build();
        // The error texts go into the failure message, because a build that ended early would
        // otherwise show up as nothing more than wrong fields further down.
        QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));

        const FileTestDef &m = f.test(FileKind::FileModified);
        QCOMPARE(m.TestName, QString(" Mod ")); // taken as stored
        QCOMPARE(m.NodeIpAddress, QString(" 10.1.2.3 "));
        QCOMPARE(m.FilePath, QString("/a b"));
        // path() picks the column that fits the kind: FilePath here, FolderPath for the Folder
        // Files test below.
        QCOMPARE(m.path(FileKind::FileModified), QString("/a b"));
        QCOMPARE(m.ShouldBe, QString("Not Modified"));
        QCOMPARE(m.CompareMethod, QString("File Length"));
        // Days run from 1 for Monday to 7 for Sunday, while the array starts at 0, hence day - 1.
        // Day 5, for example, must give masks[4], the -1 stored for Friday.
        for (int day = 1; day <= 7; ++day) {
            static const qint32 masks[] = {1, 2, 4, 8, -1, 16777216, 0};
            QCOMPARE(m.monitoringTime(day), masks[day - 1]);
        }
        QCOMPARE(m.PollInterval, QString("Every 5 Minutes"));
        QCOMPARE(m.TrapMethod, QString("infoSingle"));
        QCOMPARE(m.TrapSeverity, qint16(4));
        QCOMPARE(m.TrapMessage, QString(" a // b "));

        const FileTestDef &c = f.test(FileKind::FileContent);
        QCOMPARE(c.SearchString, QString("*ERR*"));
        QCOMPARE(c.Should, QString("Not Match"));
        QCOMPARE(c.CaseSensitive, false);
        QCOMPARE(c.SearchMethod, QString("Continue From Last Search"));

        const FileTestDef &n = f.test(FileKind::FolderFiles);
        QCOMPARE(n.FolderPath, QString("/var/tmp"));
        QCOMPARE(n.path(FileKind::FolderFiles), QString("/var/tmp"));
        QCOMPARE(n.ShouldBe, QString(">"));
        // 123456 does not fit into 16 bits, so a field or a conversion of that width would fail
        // here.
        QCOMPARE(n.NumFiles, 123456);
        QCOMPARE(n.SubFolders, true);
        QCOMPARE(n.FileFilter, QString("*.LOG"));
    }

    void initialRunTime_data()
    {
        // The three kinds that compare dates start with status 0, and their first run takes a
        // baseline that moves it to 1. The other kinds judge from their first run on and start
        // with 1. The kinds that hold a number begin with the text "0", the rest with "init".
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("File Modified") << FileKind::FileModified << "init" << 0;
        QTest::newRow("File Accessed") << FileKind::FileAccessed << "init" << 0;
        QTest::newRow("File Size") << FileKind::FileSize << "0" << 1;
        QTest::newRow("File Content") << FileKind::FileContent << "init" << 1;
        QTest::newRow("File Exist") << FileKind::FileExist << "init" << 1;
        QTest::newRow("Folder Modified") << FileKind::FolderModified << "init" << 0;
        QTest::newRow("Folder Size") << FileKind::FolderSize << "0" << 1;
        QTest::newRow("Folder Files") << FileKind::FolderFiles << "0" << 1;
    }

    void initialRunTime()
    {
        QFETCH(FileKind, kind);
        QFETCH(QString, value);
        QFETCH(int, status);
        FileTestFixture f;
        f.addTest(kind, "t");
        f.build();
        // The reference stays bound to slot 0 across the second build below, which fills the same
        // slot again. That is why `t` can be marked before that build and read after it.
        FileTestDef &t = f.test(kind);
        QCOMPARE(t.TestName, QString("t"));
        QCOMPARE(t.LastPollValue, value);
        QCOMPARE(int(t.LastPollStatus), status);
        QCOMPARE(t.TrapId, 0);
        QCOMPARE(t.SearchLine, 0);
        QCOMPARE(t.SearchLength, 0);
        QCOMPARE(t.NoRespSent, false);

        // A fresh build forgets whatever the test carried.
        t.LastPollValue = "x";
        t.LastPollStatus = 2;
        t.TrapId = 9;
        t.NoRespSent = true;
        // No save and restore surround this build, so nothing brings the marked values back.
        f.build();
        QCOMPARE(t.LastPollValue, value);
        QCOMPARE(int(t.LastPollStatus), status);
        QCOMPARE(t.TrapId, 0);
        QCOMPARE(t.NoRespSent, false);
    }

    void sizeUnits_data()
    {
        // clang-format off
        QTest::addColumn<FileKind>("kind");
        // The unit is a QVariant and not a QString so that one row can store a database Null,
        // which is a different case from the empty string.
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<int>("amount");
        QTest::addColumn<qint64>("bytes"); // -1: refused
        for (FileKind kind : {FileKind::FileSize, FileKind::FolderSize}) {
            // The prefix keeps the row names of the two kinds apart; without it both passes of the
            // loop would add the same names.
            const QByteArray k = kind == FileKind::FileSize ? "File Size " : "Folder Size ";
            QTest::newRow(k + "bytes") << kind << QVariant("bytes") << 7 << qint64(7);
            QTest::newRow(k + "Kb is 1000") << kind << QVariant("Kb") << 3 << qint64(3000);
            QTest::newRow(k + "Mb") << kind << QVariant("Mb") << 2 << qint64(2000000);
            // 5 * 1000000000 is above 4294967295, so the limit has to be computed and kept in 64
            // bits.
            QTest::newRow(k + "5 Gb beyond 32 bits")
                << kind << QVariant("Gb") << 5 << qint64(5000000000);
            // The first operand is widened before the multiplication, which would overflow in 32
            // bits. The product, about 2.1e18, stays below the 64-bit maximum of about 9.2e18, so
            // even the largest column value cannot overflow.
            QTest::newRow(k + "largest Long in Gb") << kind << QVariant("Gb") << 2147483647
                                                    << qint64(2147483647) * 1000000000;
            // Units are matched to the letter, so a different case is refused and not read as the
            // nearest unit.
            QTest::newRow(k + "kb (case)") << kind << QVariant("kb") << 3 << qint64(-1);
            QTest::newRow(k + "MB (case)") << kind << QVariant("MB") << 3 << qint64(-1);
            QTest::newRow(k + "KiB") << kind << QVariant("KiB") << 3 << qint64(-1);
            QTest::newRow(k + "empty") << kind << QVariant("") << 3 << qint64(-1);
            QTest::newRow(k + "Null") << kind << QVariant() << 3 << qint64(-1);
        }
        // clang-format on
    }

    void sizeUnits()
    {
        QFETCH(FileKind, kind);
        QFETCH(QVariant, unit);
        QFETCH(int, amount);
        QFETCH(qint64, bytes);
        FileTestFixture f;
        // The two kinds keep their limit in differently named columns and fields; the unit column
        // has the same name in both.
        const QString column = kind == FileKind::FileSize ? "FileSize" : "FolderSize";
        // A test of another scale ahead of it: a refused row must not take over its limit.
        f.addTest(kind, "other", {{column, 9}, {"SizeUnit", "Mb"}});
        f.build();
        // The row goes away but slot 0 still holds "other" with its limit of 9000000 bytes until
        // the next build. Were a refused row to keep its slot, that stale limit would be applied
        // to it.
        f.db().removeRow(fileKindTable(kind), 1);
        f.addTest(kind, "sized", {{column, amount}, {"SizeUnit", unit}});
        f.addTest(kind, "after", {{column, 1}, {"SizeUnit", "bytes"}});
        f.build();

        const FileTestDef &t = f.test(kind, 0);
        if (bytes < 0) {
            QCOMPARE(f.errors().size(), 1);
            // The message is checked in pieces, its number and start, the test name in quotes and
            // the module at the end, which leaves the wording in between free to change.
            QVERIFY2(f.errors()[0].startsWith("[5] Unknown size unit"), qPrintable(f.errors()[0]));
            QVERIFY(f.errors()[0].contains("\"sized\""));
            QVERIFY(f.errors()[0].endsWith(" (Module: FilePollList_Create)"));
            QCOMPARE(f.state.ErrorCount, 1);
            // The refused row takes no slot; the build goes on with the next row.
            QCOMPARE(t.TestName, QString("after"));
            // Two rows were added and one refused, so "after" moves up to slot 0 and the count is
            // 1. With a known unit both rows count.
            QCOMPARE(f.sched.list().count(kind), 1);
        } else {
            QVERIFY(f.errors().isEmpty());
            QCOMPARE(t.TestName, QString("sized"));
            QCOMPARE(kind == FileKind::FileSize ? t.FileSize : t.FolderSize, bytes);
            QCOMPARE(f.sched.list().count(kind), 2);
        }
    }

    void sizeUnitFactors()
    {
        // A factor of 0 stands for an unknown unit; the build has to test for it before
        // multiplying, or the limit would silently become 0. Blanks are not trimmed and case
        // matters, so " Kb" and "Bytes" both give 0.
        QCOMPARE(sizeUnitFactor("bytes"), 1);
        QCOMPARE(sizeUnitFactor("Kb"), 1000);
        QCOMPARE(sizeUnitFactor("Mb"), 1000000);
        QCOMPARE(sizeUnitFactor("Gb"), 1000000000);
        QCOMPARE(sizeUnitFactor(" Kb"), 0);
        QCOMPARE(sizeUnitFactor("Bytes"), 0);
    }

    void capacity_data()
    {
        // The last number of rows that fits, and the first that does not.
        QTest::addColumn<int>("rows");
        QTest::newRow("300 enabled rows") << 300;
        QTest::newRow("301 enabled rows") << 301;
    }

    void capacity()
    {
        QFETCH(int, rows);
        FileTestFixture f;
        // This test serves as a probe: Folder Files is built after File Content, so the name found
        // in its slot 0 later tells whether the build got past File Content.
        f.addTest(FileKind::FolderFiles, "old folder test");
        f.build();
        f.db().removeRow(fileKindTable(FileKind::FolderFiles), 1);
        f.addTest(FileKind::FolderFiles, "new folder test");
        {
            // One connection is held for the whole block, since BEGIN, the inserts and COMMIT
            // belong together. A single transaction also spares a commit for each of some 300
            // rows.
            db::Connection conn = f.db();
            conn.exec("BEGIN");
            const QString table = fileKindTable(FileKind::FileContent);
            for (int i = 1; i <= rows; ++i) {
                // The default values already leave a row enabled, as the count of 300 below shows,
                // so Enabled needs no override.
                db::ColumnValues row = db::newRowDefaults(table, QString("c%1").arg(i));
                conn.insertRow(table, row);
            }
            conn.exec("COMMIT");
        }
        f.build();
        FileTestList &l = f.sched.list();
        // This holds in both cases: row 301 fails, but the 300 slots filled before it stay filled
        // and counted.
        QCOMPARE(l.count(FileKind::FileContent), 300);
        QCOMPARE(l.test(FileKind::FileContent, 299).TestName, QString("c300"));
        if (rows == 300) {
            QVERIFY(f.errors().isEmpty());
            QCOMPARE(l.test(FileKind::FolderFiles, 0).TestName, QString("new folder test"));
            // Save and restore walk all 300 and go on with the next kinds.
            l.test(FileKind::FileContent, 299).TrapId = 300;
            l.test(FileKind::FolderFiles, 0).TrapId = 8;
            // The state has to be saved before the build, which resets it, and restored after it,
            // when the new names are in their slots.
            l.FilePollList_SaveStatus(f.ctx);
            f.build();
            l.FilePollList_RestoreStatus(f.ctx);
            QCOMPARE(l.test(FileKind::FileContent, 299).TrapId, 300);
            QCOMPARE(l.test(FileKind::FolderFiles, 0).TrapId, 8);
        } else {
            QCOMPARE(f.errors(),
                     QStringList("[9] Subscript out of range (Module: FilePollList_Create)"));
            // The kinds after the failing one keep their previous lists.
            QCOMPARE(l.test(FileKind::FolderFiles, 0).TestName, QString("old folder test"));
        }
    }

    void failureEndsTheBuild()
    {
        // A Null in a required column ends the whole build, whereas an unknown size unit costs no
        // more than its own row. The lists are then a mixture: the kinds before the failure are
        // new, the failing kind is cut short, and the kinds after it are as they were.
        FileTestFixture f;
        f.addTest(FileKind::FileModified, "mod old");
        f.addTest(FileKind::FileSize, "size old 1");
        f.addTest(FileKind::FileSize, "size old 2");
        f.addTest(FileKind::FileExist, "exist old");
        f.build();
        // Marks the old run-time state, to show that a kind the build did not reach keeps its
        // state as well as its names.
        f.test(FileKind::FileExist).TrapId = 5;
        {
            db::Connection conn = f.db();
            for (FileKind k : {FileKind::FileModified, FileKind::FileSize, FileKind::FileExist})
                conn.exec(QString("DELETE FROM %1").arg(fileKindTable(k)));
        }
        f.addTest(FileKind::FileModified, "mod new");
        f.addTest(FileKind::FileSize, "size new 1");
        // The failing row stands between two good ones, so the case shows both that the row before
        // it is kept and that the row after it is not reached.
        f.addTest(FileKind::FileSize, "size new 2", {{"NodeIpAddress", QVariant()}});
        f.addTest(FileKind::FileSize, "size new 3");
        f.addTest(FileKind::FileExist, "exist new");
        f.build();

        QCOMPARE(f.errors(),
                 QStringList("[94] Invalid use of Null (column 'NodeIpAddress' of table "
                             "'Poll_File_Size') (Module: FilePollList_Create)"));
        FileTestList &l = f.sched.list();
        QCOMPARE(l.test(FileKind::FileModified, 0).TestName, QString("mod new"));
        // The old list had two entries and the new table has three rows. A count of 1 means that
        // "size new 1" was taken and that "size old 2" is no longer counted.
        QCOMPARE(l.count(FileKind::FileSize), 1);
        QCOMPARE(l.test(FileKind::FileSize, 0).TestName, QString("size new 1"));
        QCOMPARE(l.test(FileKind::FileExist, 0).TestName, QString("exist old"));
        QCOMPARE(l.test(FileKind::FileExist, 0).TrapId, 5);
    }

    void filePollProp_data()
    {
        // clang-format off
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("timeOutMs");
        // The column holds seconds and the property milliseconds, so the shipped row with its 4000
        // ms stands for 4 s.
        QTest::newRow("shipped row") << "" << "" << 4000;
        QTest::newRow("TimeOut 32 fits") << "32" << "" << 32000;
        QTest::newRow("TimeOut -32 fits") << "-32" << "" << -32000;
        // The milliseconds are held in 16 bits: 32 * 1000 = 32000 is still within 32767, but 33 *
        // 1000 = 33000 is not. The build reports an overflow instead of storing a wrapped value.
        QTest::newRow("TimeOut 33 overflows")
            << "33" << "[6] Overflow (Module: FilePollList_Create)" << 0;
        QTest::newRow("no row") << "delete"
                                << "[3021] " << 0;
        // clang-format on
    }

    void filePollProp()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QFETCH(int, timeOutMs);
        FileTestFixture f;
        f.addTest(FileKind::FileExist, "old");
        f.build();
        f.db().removeRow(fileKindTable(FileKind::FileExist), 1);
        f.addTest(FileKind::FileExist, "new");
        // An empty setup leaves the shipped row as it is. A number replaces TimeOut and also
        // changes the other two columns, to 2 and true, so that the checks below can tell a row
        // that was read from the defaults.
        if (setup == "delete")
            f.db().exec("DELETE FROM Poll_File_Prop");
        else if (!setup.isEmpty())
            f.setProp(setup.toInt(), 2, true);
        f.build();
        const FileTestList &l = f.sched.list();
        if (error.isEmpty()) {
            QVERIFY(f.errors().isEmpty());
            QCOMPARE(int(l.FilePollProp.TimeOutMs), timeOutMs);
            QCOMPARE(int(l.FilePollProp.Retries), setup.isEmpty() ? 1 : 2);
            QCOMPARE(l.FilePollProp.NoRespTrap, !setup.isEmpty());
            QCOMPARE(l.test(FileKind::FileExist, 0).TestName, QString("new"));
        } else {
            QCOMPARE(f.errors().size(), 1);
            // The data row for the deleted property row gives just the error number, so the text
            // is compared by its start.
            QVERIFY2(f.errors()[0].startsWith(error), qPrintable(f.errors()[0]));
            QVERIFY(f.errors()[0].endsWith("(Module: FilePollList_Create)"));
            // A failure in the common properties leaves every list and the properties alone.
            QCOMPARE(l.test(FileKind::FileExist, 0).TestName, QString("old"));
            // 4000 was read by the first build, from the shipped row; the failed build has not
            // overwritten it.
            QCOMPARE(int(l.FilePollProp.TimeOutMs), 4000);
        }
    }

    void emptyNameEndsTheList()
    {
        FileTestFixture f;
        f.addTest(FileKind::FileAccessed, "a");
        f.addTest(FileKind::FileAccessed, "");
        f.addTest(FileKind::FileAccessed, "c");
        // A row with an empty name ends the list: of "a", "" and "c" just the first counts,
        // although the third is enabled too.
        f.build();
        QCOMPARE(f.sched.list().count(FileKind::FileAccessed), 1);
    }

    void rebuildKeepsStateByExactName()
    {
        FileTestFixture f;
        f.addTest(FileKind::FileContent, "same", {{"FilePath", "/old"}});
        f.addTest(FileKind::FileContent, "Renamed");
        f.addTest(FileKind::FileContent, "dropped");
        f.addTest(FileKind::FileExist, "same");
        f.build();
        FileTestList &l = f.sched.list();
        auto mark = [](FileTestDef &t, int id) {
            t.LastPollValue = QString("v%1").arg(id);
            t.LastPollStatus = 2;
            t.TrapId = id;
            t.SearchLine = id * 10;
            t.SearchLength = qint64(id) << 33;
            t.NoRespSent = true;
        };
        mark(l.test(FileKind::FileContent, 0), 1);
        mark(l.test(FileKind::FileContent, 1), 2);
        mark(l.test(FileKind::FileContent, 2), 3);
        mark(l.test(FileKind::FileExist, 0), 4);

        {
            db::Connection conn = f.db();
            const QString t = fileKindTable(FileKind::FileContent);
            // Three edits, three outcomes: row 1 changes columns but keeps its name, row 2 changes
            // the case of one letter, and row 3 is switched off and gives up its slot.
            conn.updateRow(t, 1, {{"FilePath", "/new"}, {"Should", "Not Match"}});
            conn.updateRow(t, 2, {{"TestName", "renamed"}});
            conn.updateRow(t, 3, {{"Enabled", false}});
        }
        f.addTest(FileKind::FileContent, "brand new");

        // The order matters: create wipes the state, so save has to come before it, and restore
        // finds tests by the names that create has just filled in.
        l.FilePollList_SaveStatus(f.ctx);
        l.FilePollList_Create(f.ctx);
        l.FilePollList_RestoreStatus(f.ctx);
        QVERIFY(f.errors().isEmpty());

        QCOMPARE(l.count(FileKind::FileContent), 3);
        const FileTestDef &same = l.test(FileKind::FileContent, 0);
        // The columns come from the edited row while the state comes from the save, so a test
        // whose path changed still carries the line and length it had reached in the old file.
        QCOMPARE(same.FilePath, QString("/new"));
        QCOMPARE(same.LastPollValue, QString("v1"));
        QCOMPARE(int(same.LastPollStatus), 2);
        QCOMPARE(same.TrapId, 1);
        QCOMPARE(same.SearchLine, 10);
        QCOMPARE(same.SearchLength, qint64(1) << 33);
        QCOMPARE(same.NoRespSent, true);
        for (int slot : {1, 2}) { // a change of case is a new name; a new test starts afresh
            const FileTestDef &t = l.test(FileKind::FileContent, slot);
            QCOMPARE(t.LastPollValue, QString("init"));
            QCOMPARE(t.TrapId, 0);
            QCOMPARE(t.SearchLine, 0);
            QCOMPARE(t.NoRespSent, false);
        }
        // Slot 2 belonged to "dropped", which was marked with id 3. The state follows the name and
        // not the slot, so the new test there must not inherit it.
        QCOMPARE(l.test(FileKind::FileContent, 2).TestName, QString("brand new"));
        // The same name in another kind keeps its own state.
        QCOMPARE(l.test(FileKind::FileExist, 0).TrapId, 4);

        // A fresh build after that starts every test anew.
        l.FilePollList_Create(f.ctx);
        QCOMPARE(l.test(FileKind::FileContent, 0).SearchLine, 0);
        QCOMPARE(l.test(FileKind::FileContent, 0).TrapId, 0);
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_filetestlist)
#include "tst_filetestlist.moc"
