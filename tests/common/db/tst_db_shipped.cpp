// The rows of a fresh database and the values of new tests, read back through the access layer.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::db;

namespace {

// Takes one column out of the rows as text, keeping their order, so a whole lookup table can be
// compared with a list.
QStringList column(const QList<Record> &rows, const char *name)
{
    QStringList out;
    for (const Record &r : rows)
        out << r.text(QLatin1String(name));
    return out;
}

// "Col=value;Col=value" with "<empty>" for the empty text; numbers and Yes/No are compared as
// the text the record gives (1/0 for Yes/No).
QString describe(const Record &r, const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns) {
        // Nothing in this form marks a NULL, so newRows checks for NULL separately before it
        // compares the description.
        const QString v = r.text(c);
        parts << c + QLatin1Char('=') + (v.isEmpty() ? QStringLiteral("<empty>") : v);
    }
    return parts.join(QLatin1Char(';'));
}

// Gets the column names back out of a description. The name ends at the first equals sign, so
// "OkExp1==" gives OkExp1, whose value is "=". Values must not contain a semicolon, and a trailing
// one would add an empty name.
QStringList names(const QString &spec)
{
    QStringList out;
    for (const QString &p : spec.split(QLatin1Char(';')))
        out << p.section(QLatin1Char('='), 0, 0);
    return out;
}

// The pieces below are joined into whole rows. Those that begin or stand inside a row end with a
// semicolon, and those that close it do not.
const QString TestHead = QStringLiteral(
    "TestName=T1;Enabled=1;Icon=<empty>;Interval=1800;DownSeverity=3;TrapInfo=<empty>;");
// The same start without Enabled, Icon and DownSeverity, which the template tables do not have.
const QString TemplateHead = QStringLiteral("TestName=T1;Interval=1800;TrapInfo=<empty>;");
const QString SnmpCommon = QStringLiteral(
    "ObjName1=None;ObjName2=None;ObjName3=None;ObjName4=None;ObjName5=None;ObjName6=None;"
    "ObjName7=None;Oid1=<empty>;Oid2=<empty>;Oid3=<empty>;Oid4=<empty>;Oid5=<empty>;"
    "Oid6=<empty>;Oid7=<empty>;Syntax1=3;Syntax2=3;Syntax3=3;Syntax4=3;Syntax5=3;Syntax6=3;"
    "Syntax7=3;OkExp1==;OkExp2==;OkExp3==;OkExp4==;OkExp5==;");
// A new single test accepts any of its five values. In a table test, below, the fourth and fifth
// start empty instead of as "*", so the two kinds need separate texts.
const QString SingleVals = QStringLiteral("OkVal1=*;OkVal2=*;OkVal3=*;OkVal4=*;OkVal5=*;");
const QString TableVals = QStringLiteral(
    "OkVal1=*;OkVal2=*;OkVal3=*;OkVal4=<empty>;OkVal5=<empty>;");
const QString SnmpTail = QStringLiteral(
    "ComputeExp=+;ComputeOkExp==;ComputeOkVal=<empty>;Comments=<empty>");
// Monday to Friday share one value, while Saturday and Sunday start at 0.
const QString FileHead = QStringLiteral(
    "TestName=T1;Enabled=1;NodeIpAddress=0.0.0.0;MonitoringTimeMon=262080;"
    "MonitoringTimeTue=262080;MonitoringTimeWed=262080;MonitoringTimeThu=262080;"
    "MonitoringTimeFri=262080;MonitoringTimeSat=0;MonitoringTimeSun=0;");
// Starts with a semicolon because the columns special to each test, which come just before it, end
// without one.
const QString FileTail = QStringLiteral(
    ";TrapMethod=alarmNew/alarmCleared;TrapSeverity=1;TrapMessage=<empty>");

} // namespace

class TestDbShipped : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneRowTables_data();
    void oneRowTables();
    void agentCommunities();
    void lookups();
    void templates_data();
    void templates();
    void newRows_data();
    void newRows();
    void newRowFromTemplateRow();
    void noDefaultsForOtherTables();
    void valuesFitWidths();

private:
    // Shared by the whole run. Tests that need to write, or need a second database, make another
    // file in this folder and leave m_path as it was created.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestDbShipped::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("Tavrel.mdb"));
    createDatabase(m_path);
}

void TestDbShipped::oneRowTables_data()
{
    // clang-format off
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    // SnmpcDir is a single space, as are SysContact and SysLocation in the next row. An empty text
    // would be described as <empty> and fail.
    QTest::newRow("Settings_General")
        << "Settings_General"
        << "TrapRecvAddr=127.0.0.1;TrapRecvPort=162;MaxPollsPerSec=20;DebugMode=0;BackupSp=1;"
           "DateFormat=YYYY-MM-DD;DelOldLogDays=30;StartupMessage=1;Version=3.10;"
           "StartupMibInfo=1;SnmpcMapDbSync=1;SnmpcDir= ;SendNoRespTrap=0";
    // SetComm is left out because it differs from one database to the next. Only the columns named
    // in the text are compared, and agentCommunities checks that one.
    QTest::newRow("Settings_SNMP_Agent")
        << "Settings_SNMP_Agent"
        << "Enabled=1;IpAddress=0.0.0.0;UdpPort=16161;GetComm=public;SysContact= ;"
           "SysName=Tavrel;SysLocation= ;Status=Not Started";
    QTest::newRow("Poll_File_Prop") << "Poll_File_Prop" << "TimeOut=4;Retries=1;NoRespTrap=0";
    QTest::newRow("Event_SNMP_TrapServer")
        << "Event_SNMP_TrapServer"
        << "UdpPort=163;IpAddress=0.0.0.0;Community=public;Enabled=0;Status=Not Started";
    QTest::newRow("Event_Filter")
        << "Event_Filter"
        << "TypeError=1;TypeWarning=1;TypeInformation=0;TypeSuccessAudit=0;TypeFailureAudit=0";
    // clang-format on
}

void TestDbShipped::oneRowTables()
{
    QFETCH(QString, table);
    QFETCH(QString, expected);
    Connection db(m_path, Connection::Mode::ReadOnly);
    const QList<Record> rows = db.readTable(table);
    // The count comes first, since first() may not be called on an empty list, and a second row
    // would otherwise go unseen.
    QCOMPARE(rows.size(), 1);
    // The expected text also says which columns to read and in what order, so the two sides differ
    // only where a value does.
    QCOMPARE(describe(rows.first(), names(expected)), expected);
}

// The write community is made per database; the read community is the usual one.
void TestDbShipped::agentCommunities()
{
    // One database cannot show that the community differs between databases, so a second one is
    // made.
    const QString second = m_dir.filePath(QStringLiteral("Second.mdb"));
    createDatabase(second);
    Connection a(m_path, Connection::Mode::ReadOnly);
    Connection b(second, Connection::Mode::ReadOnly);
    const QString setA = a.firstRow(QStringLiteral("Settings_SNMP_Agent")).text(u"SetComm");
    const QString setB = b.firstRow(QStringLiteral("Settings_SNMP_Agent")).text(u"SetComm");
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(setA).hasMatch());
    // A fixed text of 20 letters and digits would pass the pattern above but fail here. Two random
    // ones being equal by chance is out of the question in practice, with 62 choices for each
    // character.
    QVERIFY(setA != setB);
    QVERIFY(setA != QLatin1String("public"));
}

void TestDbShipped::lookups()
{
    Connection db(m_path, Connection::Mode::ReadOnly);
    // The lists are compared in order, so this fixes the sequence in which readTable gives the
    // rows as well as the set of operators.
    QCOMPARE(column(db.readTable(QStringLiteral("Ok_Exp_Comp")), "ExpID"),
             QStringList({"=", "!=", "<", ">", "<=", ">=", "<n>", ">n<", "<%>", ">%<"}));
    QCOMPARE(column(db.readTable(QStringLiteral("Ok_Exp_Inst")), "ExpID"),
             QStringList({"=", "!="}));
    QCOMPARE(column(db.readTable(QStringLiteral("Exp_Calc")), "ExpID"),
             QStringList({"+", "-", "*", "/"}));

    const QStringList counts = column(db.readTable(QStringLiteral("Ok_Count")), "CountID");
    QCOMPARE(counts.first(), QStringLiteral("n/a"));
    // One operator and one digit, or n/a, allows at most 3 * 10 + 1 = 31 different entries. A text
    // such as "<=5" or "=10" does not match.
    const QRegularExpression countForm(QStringLiteral("^(n/a|[=<>][0-9])$"));
    for (const QString &c : counts)
        QVERIFY2(countForm.match(c).hasMatch(), qPrintable(c));
    // A set drops repeated entries, so equal sizes mean that no count is listed twice.
    QCOMPARE(QSet<QString>(counts.begin(), counts.end()).size(), counts.size());
    QVERIFY(counts.contains(QLatin1String("=0")) && counts.contains(QLatin1String(">9")));

    QList<int> severities;
    for (const Record &r : db.readTable(QStringLiteral("Down_Severity"))) {
        severities << r.toInteger(u"SeverityID");
        QVERIFY(!r.text(u"SeverityText").trimmed().isEmpty());
    }
    // These are the numbers new tests start with: TrapSeverity=1 in FileTail and DownSeverity=3 in
    // TestHead.
    QVERIFY(severities.contains(1) && severities.contains(3));
    for (const char *t : {"Ok_Exp_Comp", "Ok_Exp_Inst", "Exp_Calc"}) {
        for (const Record &r : db.readTable(QLatin1String(t)))
            QVERIFY(!r.text(u"ExpText").trimmed().isEmpty());
    }
}

void TestDbShipped::templates_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("single") << "Poll_Single_Temp";
    QTest::newRow("table") << "Poll_Table_Temp";
}

// Every shipped template is a test the service can run as it stands.
void TestDbShipped::templates()
{
    QFETCH(QString, table);
    // Table tests follow other rules for their first three operators and have two count columns
    // more.
    const bool tableTest = table == QLatin1String("Poll_Table_Temp");
    Connection db(m_path, Connection::Mode::ReadOnly);
    // The lookup lists come from the same file as the templates, so the operators and counts of a
    // template are checked against what this database itself offers.
    const QStringList comp = column(db.readTable(QStringLiteral("Ok_Exp_Comp")), "ExpID");
    const QStringList inst = column(db.readTable(QStringLiteral("Ok_Exp_Inst")), "ExpID");
    const QStringList calc = column(db.readTable(QStringLiteral("Exp_Calc")), "ExpID");
    const QStringList count = column(db.readTable(QStringLiteral("Ok_Count")), "CountID");
    // Requires at least one number after the 1.3.6.1.2.1 prefix. 1.3.6.1.2.1.1.3 passes, while the
    // bare prefix or an OID under 1.3.6.1.4.1 does not.
    const QRegularExpression mib2(QStringLiteral("^1\\.3\\.6\\.1\\.2\\.1(\\.[0-9]+)+$"));

    const QList<Record> rows = db.readTable(table);
    QVERIFY(rows.size() >= 2);
    QSet<QString> seen;
    for (const Record &r : rows) {
        const QString name = r.text(u"TestName");
        QVERIFY(!name.isEmpty());
        // Names are compared in lower case, so two templates that differ only in case count as
        // duplicates.
        QVERIFY2(!seen.contains(name.toLower()), qPrintable(name));
        seen.insert(name.toLower());
        // The upper limit is far above 32767, which an Interval held in a Long column allows.
        QVERIFY(r.toLong(u"Interval") >= 30 && r.toLong(u"Interval") <= 605000);
        int used = 0;
        for (int k = 1; k <= 7; ++k) {
            const QString n = QString::number(k);
            const bool none = r.text(QStringLiteral("ObjName") + n) == QLatin1String("None");
            // Name and OID go together: a place named "None" must have an empty OID, and a named
            // object must have one. Either half alone fails.
            QCOMPARE(r.text(QStringLiteral("Oid") + n).isEmpty(), none);
            if (!none) {
                ++used;
                QVERIFY2(mib2.match(r.text(QStringLiteral("Oid") + n)).hasMatch(),
                         qPrintable(name));
            }
            // Checked for unused places too, since they hold a number as well; newRows expects 3
            // in each of them.
            const int syntax = r.toInteger(QStringLiteral("Syntax") + n);
            QVERIFY(syntax >= 1 && syntax <= 7);
            // Operators exist only for the first five of the seven objects, so reading OkExp6
            // would ask for a column that is not there.
            if (k <= 5) {
                const QString op = r.text(QStringLiteral("OkExp") + n);
                // In a table test, operators 1 to 3 must come from Ok_Exp_Inst, which has just "="
                // and "!=". Operators 4 and 5, and all five of a single test, may use the full
                // list in Ok_Exp_Comp, so "<" is valid in OkExp4 of a table test but not in
                // OkExp1.
                QVERIFY2((tableTest && k <= 3 ? inst : comp).contains(op), qPrintable(name + op));
            }
        }
        // A template with "None" in all seven places would pass the checks in the loop and still
        // poll nothing.
        QVERIFY(used > 0);
        QVERIFY(calc.contains(r.text(u"ComputeExp")));
        QVERIFY(comp.contains(r.text(u"ComputeOkExp")));
        QVERIFY(r.text(u"TrapInfo").contains(QLatin1String("//")));
        // The single templates have no OkCount columns, so these are read for table tests only.
        if (tableTest) {
            QVERIFY(count.contains(r.text(u"OkCount4")));
            QVERIFY(count.contains(r.text(u"OkCount5")));
        }
    }
}

void TestDbShipped::newRows_data()
{
    // clang-format off
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected"); // every column, in order
    // Starts with a semicolon because it follows SnmpTail, which has none at its end.
    const QString hits = QStringLiteral(";OkCount4=n/a;OkCount5=n/a");
    QTest::newRow("Poll_Single") << "Poll_Single" << TestHead + SnmpCommon + SingleVals + SnmpTail;
    QTest::newRow("Poll_Table")
        << "Poll_Table" << TestHead + SnmpCommon + TableVals + SnmpTail + hits;
    QTest::newRow("Poll_Single_Temp")
        << "Poll_Single_Temp" << TemplateHead + SnmpCommon + SingleVals + SnmpTail;
    QTest::newRow("Poll_Table_Temp")
        << "Poll_Table_Temp" << TemplateHead + SnmpCommon + TableVals + SnmpTail + hits;
    // Builds the whole expected row of a file or folder test. path is the name of the path column,
    // which starts empty, and own holds the test's special columns in schema order.
    const auto file = [](const char *path, const char *own) {
        return FileHead + QLatin1String(path) + QStringLiteral("=<empty>;PollInterval=Every Hour;")
               + QLatin1String(own) + FileTail;
    };
    QTest::newRow("Poll_File_Modified")
        << "Poll_File_Modified" << file("FilePath", "ShouldBe=Modified;CompareMethod=Time Stamp");
    QTest::newRow("Poll_File_Accessed")
        << "Poll_File_Accessed" << file("FilePath", "ShouldBe=Accessed");
    // The value here is "<" alone; the first equals sign ends the name, as names() expects.
    QTest::newRow("Poll_File_Size")
        << "Poll_File_Size" << file("FilePath", "ShouldBe=<;FileSize=1;SizeUnit=Mb");
    QTest::newRow("Poll_File_Content")
        << "Poll_File_Content"
        << file("FilePath", "SearchString=<empty>;Should=Match;CaseSensitive=1;"
                            "SearchMethod=Search From Beginning");
    QTest::newRow("Poll_File_Exist") << "Poll_File_Exist" << file("FilePath", "Should=Exist");
    QTest::newRow("Poll_Folder_Modified")
        << "Poll_Folder_Modified" << file("FolderPath", "ShouldBe=Modified");
    QTest::newRow("Poll_Folder_Size")
        << "Poll_Folder_Size"
        << file("FolderPath", "ShouldBe=<;FolderSize=1;SizeUnit=Mb;SubFolders=0;FileFilter=*");
    QTest::newRow("Poll_Folder_Files")
        << "Poll_Folder_Files"
        << file("FolderPath", "ShouldBe=<;NumFiles=10;SubFolders=0;FileFilter=*");
    // clang-format on
}

// The defaults name every column in order, and stored and read back they give the new test.
void TestDbShipped::newRows()
{
    QFETCH(QString, table);
    QFETCH(QString, expected);
    const ColumnValues row = newRowDefaults(table, QStringLiteral("T1"));
    QStringList cols;
    for (const ColumnValue &cv : row)
        cols << cv.column;
    // Two separate checks: the defaults must follow the schema in number and order, and so must
    // the text written out above. Together they catch a column added to the schema but forgotten
    // in either.
    QCOMPARE(cols, tableDef(table).columnNames());
    QCOMPARE(cols, names(expected));

    // Each table gets a database of its own, so the inserted row cannot disturb m_path or the
    // other data rows.
    const QString path = m_dir.filePath(QStringLiteral("new-%1.mdb").arg(table));
    createDatabase(path);
    Connection db(path);
    const qint64 id = db.insertRow(table, row);
    const QList<Record> rows = db.readTable(table);
    // The row is found by the id that insertRow gave back. The template tables already hold
    // shipped rows, so neither the first row nor the row count would tell which one is new.
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [id](const Record &r) { return r.rowid() == id; });
    QVERIFY(it != rows.end());
    // The access layer can tell NULL from an empty text. A column that was left out of the insert,
    // or stored as NULL, would otherwise pass for <empty>.
    for (const QString &c : cols)
        QVERIFY2(!it->isNull(c), qPrintable(c + QLatin1String(" is NULL, not empty")));
    QCOMPARE(describe(*it, cols), expected);
}

void TestDbShipped::newRowFromTemplateRow()
{
    Connection db(m_path, Connection::Mode::ReadOnly);
    // Stays empty when no template has the name looked for. The comparison after the loop catches
    // that before the record is used.
    Record tmpl;
    for (const Record &r : db.readTable(QStringLiteral("Poll_Table_Temp"))) {
        if (r.text(u"TestName") == QLatin1String("Interface Status"))
            tmpl = r;
    }
    QCOMPARE(tmpl.text(u"TestName"), QStringLiteral("Interface Status"));
    const ColumnValues row = newRowFromTemplate(QStringLiteral("Poll_Table"), tmpl,
                                                QStringLiteral("Core Ports"));
    // One value per column of the target table, which has three more than the template: Enabled,
    // Icon and DownSeverity.
    QCOMPARE(row.size(), tableDef(u"Poll_Table").columns.size());
    // The name comes from the argument, and the three columns a template lacks get the values of a
    // new test: enabled, no icon, severity 3. What remains must equal the template's own values,
    // with no conversion in between.
    for (const ColumnValue &cv : row) {
        if (cv.column == QLatin1String("TestName"))
            QCOMPARE(cv.value.toString(), QStringLiteral("Core Ports"));
        else if (cv.column == QLatin1String("Enabled"))
            QCOMPARE(cv.value.toBool(), true);
        else if (cv.column == QLatin1String("Icon"))
            QCOMPARE(cv.value.toString(), QString());
        else if (cv.column == QLatin1String("DownSeverity"))
            QCOMPARE(cv.value.toInt(), 3);
        else
            QVERIFY2(cv.value == tmpl.value(cv.column), qPrintable(cv.column));
    }
    // The target has to be a table of tests. Naming a template table as the target is refused with
    // InvalidArgument, although newRowDefaults accepts the same table.
    try {
        newRowFromTemplate(QStringLiteral("Poll_Table_Temp"), tmpl, QStringLiteral("x"));
        QFAIL("a template made from a template");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::InvalidArgument);
    }
}

void TestDbShipped::noDefaultsForOtherTables()
{
    // One each of the general settings, a lookup list and the file test settings. The last has a
    // name much like the file tests but is not one of them.
    for (const char *t : {"Settings_General", "Ok_Count", "Poll_File_Prop"}) {
        try {
            newRowDefaults(QLatin1String(t), QStringLiteral("x"));
            QFAIL(t);
        } catch (const Error &e) {
            QCOMPARE(e.number(), err::InvalidArgument);
        }
    }
}

// Shipped rows and new-row values stay within the widths the console enforces.
void TestDbShipped::valuesFitWidths()
{
    // The write community is passed in, so shippedRows is given a random one like those made for
    // real databases and its length is checked along with the rest.
    QList<ShippedTable> all = shippedRows(randomCommunity());
    // The test name has 50 characters, exactly the width of TestName, so the defaults are tried
    // with the longest name allowed.
    for (const QString &t : snmpTestTables() + fileTestTables())
        all << ShippedTable{t, {newRowDefaults(t, QString(50, QLatin1Char('n')))}};
    for (const ShippedTable &t : all) {
        const TableDef &def = tableDef(t.table);
        for (const ColumnValues &row : t.rows) {
            for (const ColumnValue &cv : row) {
                // A value for a column that the schema does not have gives a null pointer here,
                // and the check reports the table and column by name.
                const ColumnDef *c = def.findColumn(cv.column);
                QVERIFY2(c, qPrintable(t.table + QLatin1Char('.') + cv.column));
                // Text is measured against its width and Integer against the signed 16-bit range.
                // SQLite enforces neither, so a value that is too large would be stored without an
                // error. The 262080 of MonitoringTimeMon is above 32767 and needs its Long column.
                if (c->type == ColumnType::Text)
                    QVERIFY2(cv.value.toString().size() <= c->width,
                             qPrintable(t.table + QLatin1Char('.') + cv.column));
                else if (c->type == ColumnType::Integer)
                    QVERIFY(cv.value.toInt() >= -32768 && cv.value.toInt() <= 32767);
            }
        }
    }
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDbShipped)
#include "tst_db_shipped.moc"
