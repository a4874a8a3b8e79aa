// The 3.10 schema against a copy written out by hand: every table, every column in order, its
// type and its width, both in the definition and in a created file.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/error.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::db;

namespace {

// Column "Name:type[width]": T text, L Long, I Integer, B Yes/No. A text without a width is one
// that no program limits; its width is ours and is checked by plainTextWidths.
const QString SnmpHead = QStringLiteral(
    "TestName:T50 Enabled:B Icon:T25 Interval:L DownSeverity:I TrapInfo:T200 ");
// Templates have no Enabled, Icon or DownSeverity column. The trailing space here and in SnmpHead
// separates the head from SnmpBody, which starts without one.
const QString SnmpTemplateHead = QStringLiteral("TestName:T50 Interval:L TrapInfo:T200 ");
// Seven objects are polled but there are only five OkExp and OkVal pairs, so the numbered groups
// differ in length.
const QString SnmpBody = QStringLiteral(
    "ObjName1:T ObjName2:T ObjName3:T ObjName4:T ObjName5:T ObjName6:T ObjName7:T "
    "Oid1:T Oid2:T Oid3:T Oid4:T Oid5:T Oid6:T Oid7:T "
    "Syntax1:I Syntax2:I Syntax3:I Syntax4:I Syntax5:I Syntax6:I Syntax7:I "
    "OkExp1:T OkExp2:T OkExp3:T OkExp4:T OkExp5:T "
    "OkVal1:T250 OkVal2:T250 OkVal3:T250 OkVal4:T250 OkVal5:T250 "
    "ComputeExp:T ComputeOkExp:T ComputeOkVal:T250 Comments:T250");
// The leading space is needed because SnmpBody ends without one. These two columns come last, and
// only in the table tests.
const QString HitCounts = QStringLiteral(" OkCount4:T OkCount5:T");

// Builds the column list shared by the file and folder tests. path is the name of the path column
// and own the columns special to one test, placed between PollInterval and TrapMethod. With
// "FolderPath" and "ShouldBe:T25" the middle reads "FolderPath:T150 PollInterval:T50 ShouldBe:T25
// TrapMethod:T25".
QString fileTest(const char *path, const char *own)
{
    return QStringLiteral("TestName:T50 Enabled:B NodeIpAddress:T15 MonitoringTimeMon:L "
                          "MonitoringTimeTue:L MonitoringTimeWed:L MonitoringTimeThu:L "
                          "MonitoringTimeFri:L MonitoringTimeSat:L MonitoringTimeSun:L ")
           + QLatin1String(path) + QStringLiteral(":T150 PollInterval:T50 ") + QLatin1String(own)
           + QStringLiteral(" TrapMethod:T25 TrapSeverity:I TrapMessage:T200");
}

// One table of the hand-written copy, with its columns still in the short notation that parse()
// reads.
struct Expected {
    const char *table;
    QString columns;
};

// The order of this list counts: tableSet compares it with schemaTables() position by position, so
// a new table goes in at the same place in both.
QList<Expected> expectedTables()
{
    return {
        {"Settings_General",
         QStringLiteral("TrapRecvAddr:T50 TrapRecvPort:L MaxPollsPerSec:I DebugMode:B BackupSp:B "
                        "DateFormat:T DelOldLogDays:I StartupMessage:B Version:T "
                        "StartupMibInfo:B SnmpcMapDbSync:B SnmpcDir:T150 SendNoRespTrap:B")},
        {"Settings_SNMP_Agent",
         QStringLiteral("Enabled:B IpAddress:T50 UdpPort:L GetComm:T50 SetComm:T50 "
                        "SysContact:T100 SysName:T100 SysLocation:T100 Status:T")},
        {"Poll_Single", SnmpHead + SnmpBody},
        {"Poll_Table", SnmpHead + SnmpBody + HitCounts},
        {"Poll_Single_Temp", SnmpTemplateHead + SnmpBody},
        {"Poll_Table_Temp", SnmpTemplateHead + SnmpBody + HitCounts},
        {"Down_Severity", QStringLiteral("SeverityText:T SeverityID:I")},
        {"Ok_Exp_Comp", QStringLiteral("ExpText:T ExpID:T")},
        {"Ok_Exp_Inst", QStringLiteral("ExpText:T ExpID:T")},
        {"Exp_Calc", QStringLiteral("ExpText:T ExpID:T")},
        {"Ok_Count", QStringLiteral("CountText:T CountID:T")},
        {"Poll_File_Modified", fileTest("FilePath", "ShouldBe:T25 CompareMethod:T25")},
        {"Poll_File_Accessed", fileTest("FilePath", "ShouldBe:T25")},
        {"Poll_File_Size", fileTest("FilePath", "ShouldBe:T5 FileSize:L SizeUnit:T10")},
        {"Poll_File_Content",
         fileTest("FilePath", "SearchString:T150 Should:T25 CaseSensitive:B SearchMethod:T50")},
        {"Poll_File_Exist", fileTest("FilePath", "Should:T25")},
        {"Poll_Folder_Modified", fileTest("FolderPath", "ShouldBe:T25")},
        {"Poll_Folder_Size",
         fileTest("FolderPath",
                  "ShouldBe:T5 FolderSize:L SizeUnit:T10 SubFolders:B FileFilter:T25")},
        {"Poll_Folder_Files",
         fileTest("FolderPath", "ShouldBe:T5 NumFiles:L SubFolders:B FileFilter:T25")},
        {"Poll_File_Prop", QStringLiteral("TimeOut:I Retries:I NoRespTrap:B")},
        {"Event_SNMP_TrapServer",
         QStringLiteral("UdpPort:L IpAddress:T15 Community:T50 Enabled:B Status:T100")},
        {"Event_Filter", QStringLiteral("TypeError:B TypeWarning:B TypeInformation:B "
                                        "TypeSuccessAudit:B TypeFailureAudit:B")},
    };
}

struct ExpectedColumn {
    QString name;
    ColumnType type;
    int width; // 0: not given
};

QList<ExpectedColumn> parse(const QString &columns)
{
    QList<ExpectedColumn> out;
    // Skipping empty parts keeps a doubled or trailing space from producing a column without a
    // name, for which spec.at(0) would be out of range.
    for (const QString &item : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const QString spec = item.section(QLatin1Char(':'), 1);
        const QChar t = spec.at(0);
        const ColumnType type = t == QLatin1Char('T')   ? ColumnType::Text
                                : t == QLatin1Char('L') ? ColumnType::Long
                                : t == QLatin1Char('I') ? ColumnType::Integer
                                                        : ColumnType::YesNo;
        // For "T" or "B" nothing follows the letter, and toInt() of an empty text is 0, the mark
        // for a width that is not given.
        out << ExpectedColumn{name, type, spec.mid(1).toInt()};
    }
    return out;
}

// Names a type for failure messages only. The switch has no default, so a compiler can warn when a
// ColumnType is added and not handled here.
const char *typeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Text:
        return "Text";
    case ColumnType::Long:
        return "Long";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::YesNo:
        return "YesNo";
    }
    return "?";
}

} // namespace

class TestDbSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tableSet();
    void tableColumns_data();
    void tableColumns();
    void plainTextWidths_data();
    void plainTextWidths();
    void upgradeMarks();
    void lookupByName();

private:
    // Lives as long as the test object and removes the folder when it is destroyed, so the one
    // database made in initTestCase serves all the test functions.
    QTemporaryDir m_dir;
    QString m_path;
};

// QtTest calls this before the other test functions and skips them if it fails, so they can rely
// on m_path. They open it read-only, which keeps their order free.
void TestDbSchema::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("Tavrel.mdb"));
    createDatabase(m_path);
}

void TestDbSchema::tableSet()
{
    QStringList expected;
    for (const Expected &e : expectedTables())
        expected << QLatin1String(e.table);
    QStringList defined;
    for (const TableDef &t : schemaTables())
        defined << t.name;
    // Compared unsorted on purpose: the definition must list the tables in the expected order as
    // well as hold the same set.
    QCOMPARE(defined, expected);

    Connection db(m_path, Connection::Mode::ReadOnly);
    QSqlQuery q(db.database());
    // Indexes and views are left out by the type. Tables that SQLite makes for itself, such as
    // sqlite_sequence for AUTOINCREMENT, would be listed, so their absence is checked too.
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")));
    QStringList inFile;
    while (q.next())
        inFile << q.value(0).toString();
    // A SELECT without ORDER BY promises no order, so both lists are sorted here. expected may
    // lose its order only now, after the comparison above.
    std::sort(inFile.begin(), inFile.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(inFile, expected);
}

void TestDbSchema::tableColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    for (const Expected &e : expectedTables())
        QTest::newRow(e.table) << QString::fromLatin1(e.table) << e.columns;
}

void TestDbSchema::tableColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    const QList<ExpectedColumn> expected = parse(columns);
    const TableDef &def = tableDef(table);
    // Shows that the lookup gave the table asked for, spelled the same way, before its columns are
    // judged.
    QCOMPARE(def.name, table);

    QStringList expectedNames;
    for (const ExpectedColumn &c : expected)
        expectedNames << c.name;
    // A mismatch ends the test here, so def.columns.at(i) in the loop below cannot run past the
    // end.
    QCOMPARE(def.columnNames(), expectedNames);
    for (int i = 0; i < expected.size(); ++i) {
        const ColumnDef &c = def.columns.at(i);
        QVERIFY2(c.type == expected.at(i).type,
                 qPrintable(c.name + QLatin1String(" is ") + QLatin1String(typeName(c.type))));
        // There are three cases: a column that is not text must have width 0, a text with a width
        // in the copy must match it exactly, and a text without one must still have some width
        // above 0. Whether that last width is large enough is left to plainTextWidths.
        if (c.type != ColumnType::Text)
            QCOMPARE(c.width, 0);
        else if (expected.at(i).width > 0)
            QCOMPARE(c.width, expected.at(i).width);
        else
            QVERIFY2(c.width > 0, qPrintable(c.name + QLatin1String(" has no width")));
    }

    // The created file holds the same columns in the same order, with the mapped types.
    Connection db(m_path, Connection::Mode::ReadOnly);
    // Also keeps expected.at(i) in range in the loop below, which takes one row per column of the
    // file.
    QCOMPARE(db.fileColumns(table), expectedNames);
    QSqlQuery q(db.database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))));
    // Each row of table_info is cid, name, type, notnull, dflt_value and pk, so the values read
    // below are numbers 2 to 5.
    for (int i = 0; q.next(); ++i) {
        // Long, Integer and Yes/No share one SQLite type. The difference between them exists only
        // in the definition, and the file alone cannot give it back.
        const QString want = expected.at(i).type == ColumnType::Text ? QStringLiteral("TEXT")
                                                                     : QStringLiteral("INTEGER");
        QCOMPARE(q.value(2).toString(), want);
        QVERIFY2(q.value(3).toInt() == 0, "no column is declared NOT NULL");
        // The default is SQL NULL when none was declared, whereas DEFAULT '' would come back as a
        // text.
        QVERIFY2(q.value(4).isNull(), "no column has a default value");
        QVERIFY2(q.value(5).toInt() == 0, "no column is a key");
    }
}

// Plain text columns must hold the longest value the programs put there.
void TestDbSchema::plainTextWidths_data()
{
    // clang-format off
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // This is 19 + 18 + 18 + 10 characters and three line breaks of two, 71 in all. The failure
    // text below comes to 61, so this one sets the least width for Status in Settings_SNMP_Agent.
    const QString agentStatus = QStringLiteral(
        "2026-12-31 23:59:59\r\nSNMP Agent Started\r\nIP=255.255.255.255\r\nPort=65535");
    const QString failStatus =
        QStringLiteral("31/12/2026 23:59:59\r\nFailed to Start\r\nIP Address is not valid");
    // 52 characters, just over the 50 of the "MIB OID" row, so a width of 50 would be too small
    // for an Oid column.
    const QString oid = QStringLiteral("1.3.6.1.4.1.87311.1.12.1.3.4.1.2.3.4.5.6.7.8.9.10.11");
    QTest::newRow("agent status") << "Settings_SNMP_Agent" << "Status" << agentStatus;
    QTest::newRow("agent failure") << "Settings_SNMP_Agent" << "Status" << failStatus;
    // One character longer than the agent's text, 72, because "Trap Server Started" has 19
    // characters.
    QTest::newRow("receiver status")
        << "Event_SNMP_TrapServer" << "Status"
        << QStringLiteral("2026-12-31 23:59:59\r\nTrap Server Started\r\nIP=255.255.255.255\r\n"
                          "Port=65535");
    QTest::newRow("date format") << "Settings_General" << "DateFormat" << "YYYY-MM-DD";
    // One character longer than the present "3.10", so the column has room for a two-digit major
    // version.
    QTest::newRow("version") << "Settings_General" << "Version" << "10.00";
    QTest::newRow("MIB object name")
        << "Poll_Single" << "ObjName7" << QString(50, QLatin1Char('x'));
    QTest::newRow("MIB OID") << "Poll_Table_Temp" << "Oid1" << QString(50, QLatin1Char('1'));
    QTest::newRow("long OID") << "Poll_Table" << "Oid7" << oid;
    QTest::newRow("operator") << "Poll_Single" << "OkExp5" << ">%<";
    QTest::newRow("compute operator") << "Poll_Table" << "ComputeOkExp" << "<n>";
    QTest::newRow("calc operator") << "Poll_Single_Temp" << "ComputeExp" << "/";
    QTest::newRow("hit count") << "Poll_Table" << "OkCount5" << "n/a";
    QTest::newRow("severity text") << "Down_Severity" << "SeverityText" << "Critical";
    QTest::newRow("expression id") << "Ok_Exp_Comp" << "ExpID" << "<%>";
    QTest::newRow("count id") << "Ok_Count" << "CountID" << ">9";
    // clang-format on
}

void TestDbSchema::plainTextWidths()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    // findColumn gives a null pointer for an unknown name, so it is checked before c->width is
    // read.
    const ColumnDef *c = tableDef(table).findColumn(column);
    QVERIFY(c);
    // A value exactly as long as the width fits. size() counts UTF-16 units, which equal
    // characters for the plain ASCII values used here.
    QVERIFY2(value.size() <= c->width,
             qPrintable(QStringLiteral("%1 chars > width %2").arg(value.size()).arg(c->width)));
}

// The versions that added tables and columns, which the schema upgrade follows.
void TestDbSchema::upgradeMarks()
{
    const TableDef &gen = tableDef(u"Settings_General");
    // Each mark is written as name@version, so one comparison covers which columns carry one,
    // their versions and their order. An empty since means the column has no mark of its own.
    QStringList added;
    for (const ColumnDef &c : gen.columns) {
        if (!c.since.isEmpty())
            added << c.name + QLatin1Char('@') + c.since;
    }
    QCOMPARE(added, QStringList({"StartupMibInfo@1.04", "SnmpcMapDbSync@2.11", "SnmpcDir@3.06",
                                 "SendNoRespTrap@3.10"}));

    QStringList created;
    for (const TableDef &t : schemaTables()) {
        if (!t.since.isEmpty())
            created << t.name + QLatin1Char('@') + t.since;
        // Outside Settings_General no column carries a mark. A table that came later is marked as
        // a whole, through its own since.
        if (t.name != QLatin1String("Settings_General")) {
            for (const ColumnDef &c : t.columns)
                QVERIFY2(c.since.isEmpty(), qPrintable(t.name + QLatin1Char('.') + c.name));
        }
    }
    // The list follows the order of schemaTables(), not that of the versions: Poll_File_Prop from
    // 2.00 stands after two tables from 2.10.
    QCOMPARE(created,
             QStringList({"Poll_File_Modified@2.00", "Poll_File_Accessed@2.00",
                          "Poll_File_Size@2.00", "Poll_File_Content@2.00", "Poll_File_Exist@2.00",
                          "Poll_Folder_Modified@2.00", "Poll_Folder_Size@2.10",
                          "Poll_Folder_Files@2.10", "Poll_File_Prop@2.00",
                          "Event_SNMP_TrapServer@3.00", "Event_Filter@3.00"}));

    QStringList oneRow;
    for (const TableDef &t : schemaTables()) {
        if (t.oneRow)
            oneRow << t.name;
    }
    QCOMPARE(oneRow, QStringList({"Settings_General", "Settings_SNMP_Agent", "Poll_File_Prop",
                                  "Event_SNMP_TrapServer", "Event_Filter"}));
    // The statement carries no width, NOT NULL or default. SQLite refuses to add a NOT NULL column
    // without a default that is not null, and rows already there read NULL in the new column. The
    // plain form also matches what tableColumns expects of a created file.
    QCOMPARE(addColumnSql(gen, *gen.findColumn(u"SnmpcDir")),
             QStringLiteral("ALTER TABLE \"Settings_General\" ADD COLUMN \"SnmpcDir\" TEXT"));
}

void TestDbSchema::lookupByName()
{
    // Lookup ignores case for tables and for columns, but the definition found keeps the schema's
    // own spelling.
    QVERIFY(findTable(u"poll_single"));
    QCOMPARE(findTable(u"POLL_SINGLE")->name, QStringLiteral("Poll_Single"));
    QCOMPARE(tableDef(u"poll_table").findColumn(u"okcount4")->name, QStringLiteral("OkCount4"));
    QVERIFY(!tableDef(u"Poll_Single").findColumn(u"OkCount4"));
    // One letter too many finds nothing, so a name is matched whole and not by its beginning.
    // findTable reports this with a null pointer and tableDef by throwing TableNotFound.
    QVERIFY(!findTable(u"Poll_Singles"));
    try {
        tableDef(u"Poll_Singles");
        QFAIL("an unknown table was accepted");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::TableNotFound);
        QVERIFY(e.description().contains(QLatin1String("Poll_Singles")));
    }
    // Eight is the number of tables in expectedTables() that are built with fileTest;
    // Poll_File_Prop has settings columns and is not one of them. The four SNMP tables are the two
    // test tables and their two _Temp forms.
    QCOMPARE(fileTestTables().size(), 8);
    QCOMPARE(snmpTestTables().size(), 4);
}

QTEST_GUILESS_MAIN(TestDbSchema)
#include "tst_db_schema.moc"
