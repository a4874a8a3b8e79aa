/*
 * Produces the row contents that go with the schema: default values for a new test, a new SNMP
 * test made from a template, and the rows a fresh database starts with. Nothing is written here;
 * callers get column and value lists. newRowDefaults walks the schema's columns and asks
 * snmpDefault or fileDefault for each value, so its rows are complete and in schema order.
 * Templates and new tests both start from such a row and then overwrite single values, through
 * set() or from a template record. A column added to a test table in the schema therefore appears
 * in these rows at once, with the fallback value unless a rule is added for it.
 */
#include "common/db/shipped.h"

#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/error.h"

namespace tavrel::db {

namespace {

QString S(const char *s)
{
    return QString::fromLatin1(s);
}

// Monday to Friday, hours 6 to 17.
constexpr qint32 WorkdayMask = 262080;

// Table names are compared without regard to case, as in the schema lookups. Column names below
// are compared exactly, because they come from the schema in its own spelling.
bool isTable(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The first matching rule wins, and a column that no rule names gets the final return. Numbered
// columns are matched by prefix, so one rule serves all slots.
QVariant snmpDefault(const QString &table, const QString &column, const QString &testName)
{
    const bool tableTest = isTable(table, tables::Poll_Table)
                           || isTable(table, tables::Poll_Table_Temp);
    if (column == QLatin1String("TestName"))
        return testName;
    if (column == QLatin1String("Enabled"))
        return true;
    if (column == QLatin1String("Interval"))
        return 1800;
    // The id of "Minor" in the shipped Down_Severity rows, which number from 1 for "Critical".
    if (column == QLatin1String("DownSeverity"))
        return 3;
    if (column.startsWith(QLatin1String("ObjName")))
        return S("None");
    if (column.startsWith(QLatin1String("Syntax")))
        return 3;
    // ComputeOkExp needs its own test because the prefix only matches names that begin with OkExp.
    // ComputeOkVal likewise escapes the OkVal rule below and takes the final return.
    if (column.startsWith(QLatin1String("OkExp")) || column == QLatin1String("ComputeOkExp"))
        return S("=");
    if (column.startsWith(QLatin1String("OkVal"))) {
        // The last character is the slot number: "OkVal4" gives 4. In a table test slots 1 to 3
        // start with "*" and slots 4 and 5 do not; in a single test all five start with "*".
        const int slot = column.right(1).toInt();
        return (!tableTest || slot <= 3) ? S("*") : QStringLiteral("");
    }
    if (column == QLatin1String("ComputeExp"))
        return S("+");
    // "n/a" is the CountID of the "Not Used" row in Ok_Count, so a new table test starts without a
    // hit count.
    if (column.startsWith(QLatin1String("OkCount")))
        return S("n/a");
    // Icon, TrapInfo, Oid1..7, ComputeOkVal, Comments
    return QStringLiteral("");
}

// One rule set serves all eight file and folder kinds, since each table only asks for the columns
// it has. The table matters just where one column name has different values by kind: ShouldBe and
// Should.
QVariant fileDefault(const QString &table, const QString &column, const QString &testName)
{
    if (column == QLatin1String("TestName"))
        return testName;
    if (column == QLatin1String("Enabled"))
        return true;
    if (column == QLatin1String("NodeIpAddress"))
        return S("0.0.0.0");
    // Each bit stands for one hour. Bits 6 to 17 give 2^18 - 2^6 = 262144 - 64 = 262080, and 0
    // leaves Saturday and Sunday without any hour.
    if (column.startsWith(QLatin1String("MonitoringTime")))
        return column.endsWith(QLatin1String("Sat")) || column.endsWith(QLatin1String("Sun"))
                   ? 0
                   : WorkdayMask;
    if (column == QLatin1String("PollInterval"))
        return S("Every Hour");
    if (column == QLatin1String("TrapMethod"))
        return S("alarmNew/alarmCleared");
    if (column == QLatin1String("TrapSeverity"))
        return 1;
    if (column == QLatin1String("ShouldBe")) {
        if (isTable(table, tables::Poll_File_Accessed))
            return S("Accessed");
        if (isTable(table, tables::Poll_File_Modified)
            || isTable(table, tables::Poll_Folder_Modified))
            return S("Modified");
        return S("<"); // the size and count kinds
    }
    if (column == QLatin1String("CompareMethod"))
        return S("Time Stamp");
    // Read together with SizeUnit and the "<" of ShouldBe: a new size test expects less than 1 Mb.
    if (column == QLatin1String("FileSize") || column == QLatin1String("FolderSize"))
        return 1;
    if (column == QLatin1String("SizeUnit"))
        return S("Mb");
    // Only two kinds have this column: the existence test gets "Exist", the content test "Match".
    if (column == QLatin1String("Should"))
        return isTable(table, tables::Poll_File_Exist) ? S("Exist") : S("Match");
    if (column == QLatin1String("CaseSensitive"))
        return true;
    if (column == QLatin1String("SearchMethod"))
        return S("Search From Beginning");
    if (column == QLatin1String("SubFolders"))
        return false;
    if (column == QLatin1String("FileFilter"))
        return S("*");
    // With the "<" of ShouldBe, a new count test expects fewer than 10 files.
    if (column == QLatin1String("NumFiles"))
        return 10;
    // FilePath, FolderPath, SearchString, TrapMessage
    return QStringLiteral("");
}

// Replaces a value that is already in the row and never adds a column. A misspelt name, or one
// that the table lacks, throws Error 3265 instead of slipping into the row.
void set(ColumnValues &row, const QString &column, const QVariant &value)
{
    for (ColumnValue &cv : row) {
        if (cv.column == column) {
            cv.value = value;
            return;
        }
    }
    throw Error(err::ItemNotFound,
                QStringLiteral("Item not found in this collection: column '%1'.").arg(column));
}

// One monitored object of a template. `k` is the slot from 1 to 7 and picks the numbered columns
// to fill; `exp` and `val` are used only up to slot 5. Their initial values equal the defaults of
// a single test, so an object can be listed without a condition.
struct Slot {
    int k;
    const char *name;
    const char *oid;
    int syntax;
    const char *exp = "=";
    const char *val = "*";
};

// Starts from the defaults of the template table, with the template's name as TestName, so slots
// not listed in `objects` keep their default values. `table` must be a test or template table of
// the SNMP kind, or newRowDefaults or set() throws.
ColumnValues snmpTemplate(const char *table, const char *name, int interval, const char *trapInfo,
                          std::initializer_list<Slot> objects, const char *comments)
{
    ColumnValues row = newRowDefaults(S(table), S(name));
    set(row, S("Interval"), interval);
    set(row, S("TrapInfo"), S(trapInfo));
    set(row, S("Comments"), S(comments));
    for (const Slot &s : objects) {
        const QString k = QString::number(s.k);
        set(row, S("ObjName") + k, S(s.name));
        set(row, S("Oid") + k, S(s.oid));
        set(row, S("Syntax") + k, s.syntax);
        // Slots 6 and 7 have no OkExp or OkVal column, so without this check set() would throw for
        // them.
        if (s.k <= 5) {
            set(row, S("OkExp") + k, S(s.exp));
            set(row, S("OkVal") + k, S(s.val));
        }
    }
    return row;
}

// The id is a QVariant because Down_Severity stores a number there and the other lookup tables
// store text.
ColumnValues lookup(const char *textColumn, const char *idColumn, const QString &text,
                    const QVariant &id)
{
    return {{S(textColumn), text}, {S(idColumn), id}};
}

} // namespace

// An unknown table throws Error 3078 from tableDef, a known one that holds no tests Error 5.
// Template tables are accepted too, and `testName` is then the name of the template.
ColumnValues newRowDefaults(const QString &table, const QString &testName)
{
    const TableDef &def = tableDef(table);
    // The check uses def.name, not `table`: contains() compares exactly, and def.name has the
    // schema's spelling whatever case the caller used.
    const bool snmp = snmpTestTables().contains(def.name);
    if (!snmp && !fileTestTables().contains(def.name))
        throw Error(err::InvalidArgument,
                    QStringLiteral("The table '%1' holds no tests, so it has no new-row values.")
                        .arg(def.name));
    ColumnValues row;
    for (const ColumnDef &c : def.columns)
        row << ColumnValue{c.name, snmp ? snmpDefault(def.name, c.name, testName)
                                        : fileDefault(def.name, c.name, testName)};
    return row;
}

// Starts with the defaults of the target table and lays the template's values over them. Only the
// two test tables are accepted as targets, so a template cannot be made from a template this way.
ColumnValues newRowFromTemplate(const QString &table, const Record &templateRow,
                                const QString &testName)
{
    const TableDef &def = tableDef(table);
    if (def.name != QLatin1String(tables::Poll_Single)
        && def.name != QLatin1String(tables::Poll_Table))
        throw Error(err::InvalidArgument,
                    QStringLiteral("Only SNMP tests are made from templates, not rows of '%1'.")
                        .arg(def.name));
    ColumnValues row = newRowDefaults(def.name, testName);
    for (ColumnValue &cv : row) {
        // These four stay as newRowDefaults set them. The name must be the caller's, not the
        // template's, and the template tables have no columns for the other three.
        if (cv.column == QLatin1String("TestName") || cv.column == QLatin1String("Enabled")
            || cv.column == QLatin1String("Icon") || cv.column == QLatin1String("DownSeverity"))
            continue;
        // A column missing in the template keeps its default. A Poll_Table row made from a single
        // template, for example, keeps "n/a" in OkCount4 and OkCount5.
        if (templateRow.hasColumn(cv.column))
            cv.value = templateRow.value(cv.column);
    }
    return row;
}

// Builds the list afresh on each call, and the agent's write community is the only value that
// comes from outside. Poll_Single, Poll_Table and the eight file-test tables are absent because
// they start without rows.
QList<ShippedTable> shippedRows(const QString &setCommunity)
{
    QList<ShippedTable> t;

    // The nested braces are, from the outside in, the list of rows, one row, and one column with
    // its value. Version comes from SchemaVersion, so a new file states the schema it was built
    // with.
    t << ShippedTable{S(tables::Settings_General),
                      {{{S("TrapRecvAddr"), S("127.0.0.1")},
                        {S("TrapRecvPort"), 162},
                        {S("MaxPollsPerSec"), 20},
                        {S("DebugMode"), false},
                        {S("BackupSp"), true},
                        {S("DateFormat"), S("YYYY-MM-DD")},
                        {S("DelOldLogDays"), 30},
                        {S("StartupMessage"), true},
                        {S("Version"), S(SchemaVersion)},
                        {S("StartupMibInfo"), true},
                        {S("SnmpcMapDbSync"), true},
                        {S("SnmpcDir"), S(" ")},
                        {S("SendNoRespTrap"), false}}}};

    // Port 16161 needs no privilege. "0.0.0.0" binds the polling manager's address, which is the
    // loopback address until the operator chooses another.
    t << ShippedTable{S(tables::Settings_SNMP_Agent),
                      {{{S("Enabled"), true},
                        {S("IpAddress"), S("0.0.0.0")},
                        {S("UdpPort"), 16161},
                        {S("GetComm"), S("public")},
                        {S("SetComm"), setCommunity},
                        {S("SysContact"), S(" ")},
                        {S("SysName"), S("Tavrel")},
                        {S("SysLocation"), S(" ")},
                        {S("Status"), S("Not Started")}}}};

    ShippedTable severity{S(tables::Down_Severity), {}};
    const char *severities[] = {"Critical", "Major", "Minor", "Warning"};
    // Ids follow the order of the array and start at 1: "Critical" is 1 and "Warning" is 4.
    // Reordering the names would change the meaning of severities already stored in tests.
    for (int i = 0; i < 4; ++i)
        severity.rows << lookup("SeverityText", "SeverityID", S(severities[i]), i + 1);
    t << severity;

    ShippedTable comp{S(tables::Ok_Exp_Comp), {}};
    const char *compOps[][2] = {{"Equal", "="},
                                {"Not Equal", "!="},
                                {"Less Than", "<"},
                                {"Greater Than", ">"},
                                {"Less or Equal", "<="},
                                {"Greater or Equal", ">="},
                                {"Within n of Previous", "<n>"},
                                {"Outside n of Previous", ">n<"},
                                {"Within % of Previous", "<%>"},
                                {"Outside % of Previous", ">%<"}};
    // The second text of each pair is what a test row stores in its OkExp columns; the first is
    // only its label.
    for (const auto &op : compOps)
        comp.rows << lookup("ExpText", "ExpID", S(op[0]), S(op[1]));
    t << comp;

    // An instance condition either matches its value list or matches none of it; the other
    // compare operators have no meaning there.
    t << ShippedTable{S(tables::Ok_Exp_Inst),
                      {lookup("ExpText", "ExpID", S("Equal"), S("=")),
                       lookup("ExpText", "ExpID", S("Not Equal"), S("!="))}};

    t << ShippedTable{S(tables::Exp_Calc),
                      {lookup("ExpText", "ExpID", S("Add (+)"), S("+")),
                       lookup("ExpText", "ExpID", S("Subtract (-)"), S("-")),
                       lookup("ExpText", "ExpID", S("Multiply (*)"), S("*")),
                       lookup("ExpText", "ExpID", S("Divide (/)"), S("/"))}};

    // Yields 30 rows: "Not Used", ten for "=", nine for "<" and ten for ">".
    ShippedTable count{S(tables::Ok_Count),
                       {lookup("CountText", "CountID", S("Not Used"), S("n/a"))}};
    for (int n = 0; n <= 9; ++n)
        count.rows << lookup("CountText", "CountID", QStringLiteral("Hits = %1").arg(n),
                             QStringLiteral("=%1").arg(n));
    // Starts at 1 because a count can never be below 0, so "Hits < 0" could not be met.
    for (int n = 1; n <= 9; ++n)
        count.rows << lookup("CountText", "CountID", QStringLiteral("Hits < %1").arg(n),
                             QStringLiteral("<%1").arg(n));
    for (int n = 0; n <= 9; ++n)
        count.rows << lookup("CountText", "CountID", QStringLiteral("Hits > %1").arg(n),
                             QStringLiteral(">%1").arg(n));
    t << count;

    // The number after "$" in a trap text is the slot of the object it refers to, so moving an
    // object to another slot means changing its text as well. sysUpTime counts hundredths of a
    // second: 60000 / 100 = 600 seconds, the 10 minutes named in the comment text.
    t << ShippedTable{
        S(tables::Poll_Single_Temp),
        {snmpTemplate(tables::Poll_Single_Temp, "System Restarted", 300,
                      "Device restarted, up for $1 ticks//Device up for more than 10 minutes",
                      {{1, "sysUpTime", "1.3.6.1.2.1.1.3", 1, ">", "60000"}},
                      "sysUpTime read as a plain number: the alarm stays open during the first "
                      "10 minutes after a restart."),
         snmpTemplate(tables::Poll_Single_Temp, "TCP Connections", 1800,
                      "$1 TCP connections established//TCP connections back to normal",
                      {{1, "tcpCurrEstab", "1.3.6.1.2.1.6.9", 1, "<", "1000"}},
                      "Number of established TCP connections."),
         snmpTemplate(tables::Poll_Single_Temp, "SNMP Bad Community", 900,
                      "$1 SNMP requests with an unknown community since the last poll//"
                      "No more SNMP requests with an unknown community",
                      {{1, "snmpInBadCommunityNames", "1.3.6.1.2.1.11.4", 2, "<", "10"}},
                      "Counter: compares the increase since the previous poll."),
         [] {
             // The compute columns are not parameters of snmpTemplate, so this row is made first
             // and completed by set() in a lambda called on the spot. Slots 6 and 7 supply the two
             // operands: 20 errors in 1000 datagrams give 0.02, which is not below 0.01, while 5
             // errors give 0.005, which is.
             ColumnValues r = snmpTemplate(
                 tables::Poll_Single_Temp, "UDP Error Rate", 900,
                 "UDP receive errors at $%6 % of the datagrams//UDP receive errors back below 1 %",
                 {{6, "udpInErrors", "1.3.6.1.2.1.7.3", 2},
                  {7, "udpInDatagrams", "1.3.6.1.2.1.7.1", 2}},
                 "Errors divided by datagrams received since the previous poll.");
             set(r, S("ComputeExp"), S("/"));
             set(r, S("ComputeOkExp"), S("<"));
             set(r, S("ComputeOkVal"), S("0.01"));
             return r;
         }()}};

    // Slot 1 picks the interfaces by ifAdminStatus 1, which is "up" in the standard interface
    // table, and the values to judge start at slot 4, the first slot with a hit count. Slots 2 and
    // 3 keep their defaults.
    t << ShippedTable{
        S(tables::Poll_Table_Temp),
        {snmpTemplate(tables::Poll_Table_Temp, "Interface Status", 300,
                      "Interface down (ifOperStatus $4)//Interface up again",
                      {{1, "ifAdminStatus", "1.3.6.1.2.1.2.2.1.7", 1, "=", "1"},
                       {4, "ifOperStatus", "1.3.6.1.2.1.2.2.1.8", 1, "=", "1"}},
                      "Every interface that is administratively up must be operationally up."),
         snmpTemplate(tables::Poll_Table_Temp, "Interface Errors", 900,
                      "Interface errors since the last poll: in $4, out $5//"
                      "Interface errors back to normal",
                      {{1, "ifAdminStatus", "1.3.6.1.2.1.2.2.1.7", 1, "=", "1"},
                       {4, "ifInErrors", "1.3.6.1.2.1.2.2.1.14", 2, "<", "100"},
                       {5, "ifOutErrors", "1.3.6.1.2.1.2.2.1.20", 2, "<", "100"}},
                      "Counters: compares the increase since the previous poll.")}};

    t << ShippedTable{S(tables::Poll_File_Prop),
                      {{{S("TimeOut"), 4}, {S("Retries"), 1}, {S("NoRespTrap"), false}}}};

    // Port 163 differs from the 162 that Settings_General ships as TrapRecvPort, so the two
    // settings do not name the same port.
    t << ShippedTable{S(tables::Event_SNMP_TrapServer),
                      {{{S("UdpPort"), 163},
                        {S("IpAddress"), S("0.0.0.0")},
                        {S("Community"), S("public")},
                        {S("Enabled"), false},
                        {S("Status"), S("Not Started")}}}};

    // Of the five event types, only errors and warnings are switched on at first.
    t << ShippedTable{S(tables::Event_Filter),
                      {{{S("TypeError"), true},
                        {S("TypeWarning"), true},
                        {S("TypeInformation"), false},
                        {S("TypeSuccessAudit"), false},
                        {S("TypeFailureAudit"), false}}}};
    return t;
}

} // namespace tavrel::db
