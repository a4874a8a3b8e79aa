/*
 * Builds the table definitions once, on the first call of schemaTables(), and answers lookups and
 * SQL text from that single list. The small helpers make columns, snmpTestColumns and
 * fileTestTable assemble the column sets that several tables share, and buildSchema joins them
 * into the full list. Lookups by name walk the list and hand out pointers or references into it,
 * which stay valid for the rest of the run because nothing changes the list afterwards. The SQL
 * builders take their names and types from the same definitions, so the order in which columns are
 * appended here becomes the column order of a new file.
 */
#include "common/db/schema.h"

#include "common/db/errors.h"
#include "common/error.h"

namespace tavrel::db {

namespace {

// Widths of the columns that no program limits: room for every value the programs store there.
constexpr int ObjNameWidth = 100;   // a MIB object name (the MIB database keeps 50)
constexpr int OidWidth = 250;       // a dotted OID (the MIB database keeps 50)
// Used both for the ExpID and CountID columns of the lookup tables and for the test columns that
// hold such ids, so an id taken from a lookup fits the test row.
constexpr int OperatorWidth = 10;   // "<%>", "n/a", "=9"
constexpr int DateFormatWidth = 10; // "YYYY-MM-DD"
constexpr int VersionWidth = 10;    // "3.10"
constexpr int StatusWidth = 255;    // four CRLF-separated lines of an endpoint's status
// Shared by SeverityText, ExpText and CountText. The longest shipped text, "Outside n of
// Previous", takes 21 characters.
constexpr int LookupTextWidth = 50;

ColumnDef text(const QString &name, int width, const QString &since = {})
{
    return {name, ColumnType::Text, width, since};
}
// Leaves the width at 0, since a number's range follows from its type: an Integer column ends at
// 32767, a Long at 2147483647.
ColumnDef num(const QString &name, ColumnType type, const QString &since = {})
{
    return {name, type, 0, since};
}
ColumnDef yesNo(const QString &name, const QString &since = {})
{
    return {name, ColumnType::YesNo, 0, since};
}

// Makes the name of a numbered column: n("Oid", 3) gives "Oid3". The loops below count from 1, so
// there is no column with the number 0.
QString n(const char *base, int k)
{
    return QString::fromLatin1(base) + QString::number(k);
}

// The SNMP test columns. `full` adds Enabled, Icon and DownSeverity (tests, not templates);
// `table` adds the hit counts of the table tests.
QList<ColumnDef> snmpTestColumns(bool full, bool table)
{
    // The four flag combinations share one order, and the optional columns are slotted in: 38
    // columns with neither flag, 41 with `full`, 40 with `table`, 43 with both.
    QList<ColumnDef> c;
    c << text(QStringLiteral("TestName"), 50);
    if (full)
        c << yesNo(QStringLiteral("Enabled")) << text(QStringLiteral("Icon"), 25);
    c << num(QStringLiteral("Interval"), ColumnType::Long);
    if (full)
        c << num(QStringLiteral("DownSeverity"), ColumnType::Integer);
    c << text(QStringLiteral("TrapInfo"), 200);
    for (int k = 1; k <= 7; ++k)
        c << text(n("ObjName", k), ObjNameWidth);
    for (int k = 1; k <= 7; ++k)
        c << text(n("Oid", k), OidWidth);
    for (int k = 1; k <= 7; ++k)
        c << num(n("Syntax", k), ColumnType::Integer);
    // Only objects 1 to 5 have a condition of their own. Objects 6 and 7 have no OkExp or OkVal
    // column, so code that writes conditions must stop at 5.
    for (int k = 1; k <= 5; ++k)
        c << text(n("OkExp", k), OperatorWidth);
    for (int k = 1; k <= 5; ++k)
        c << text(n("OkVal", k), 250);
    c << text(QStringLiteral("ComputeExp"), OperatorWidth)
      << text(QStringLiteral("ComputeOkExp"), OperatorWidth)
      << text(QStringLiteral("ComputeOkVal"), 250) << text(QStringLiteral("Comments"), 250);
    // The numbers 4 and 5 refer to the object slots: only those two have a hit count.
    if (table)
        c << text(QStringLiteral("OkCount4"), OperatorWidth)
          << text(QStringLiteral("OkCount5"), OperatorWidth);
    return c;
}

// Puts the columns of one test kind (`own`) between a common head of 12 columns and a common tail
// of three, so Poll_File_Exist with its single own column has 16. `folder` only changes the name
// of the path column. `since` is set on the table, not on its columns, because the whole table
// arrived with that version.
TableDef fileTestTable(const char *name, bool folder, QList<ColumnDef> own, const char *since)
{
    QList<ColumnDef> c;
    c << text(QStringLiteral("TestName"), 50) << yesNo(QStringLiteral("Enabled"))
      << text(QStringLiteral("NodeIpAddress"), 15);
    // One hour mask per weekday. It must be a Long: the default mask for hours 6 to 17 is 262080,
    // far beyond the 32767 of an Integer.
    for (const char *day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
        c << num(QStringLiteral("MonitoringTime") + QLatin1String(day), ColumnType::Long);
    c << text(folder ? QStringLiteral("FolderPath") : QStringLiteral("FilePath"), 150)
      << text(QStringLiteral("PollInterval"), 50);
    c << own;
    c << text(QStringLiteral("TrapMethod"), 25)
      << num(QStringLiteral("TrapSeverity"), ColumnType::Integer)
      << text(QStringLiteral("TrapMessage"), 200);
    return {QString::fromLatin1(name), c, QString::fromLatin1(since), false};
}

// Adds the tables in the order that schemaTables() promises. The positional initialisers are name,
// columns, since and oneRow, so an empty third value means that the table is as old as the file
// format.
QList<TableDef> buildSchema()
{
    using T = ColumnType;
    const auto S = [](const char *s) { return QString::fromLatin1(s); };
    QList<TableDef> t;

    // The later columns carry a `since` of their own although the table has none: an older file
    // has the table but may lack these columns. They stand at the end, where ALTER TABLE also puts
    // an added column.
    t << TableDef{S(tables::Settings_General),
                  // A UDP port runs to 65535, past a 16-bit Integer: held as a Long.
                  {text(S("TrapRecvAddr"), 50), num(S("TrapRecvPort"), T::Long),
                   num(S("MaxPollsPerSec"), T::Integer), yesNo(S("DebugMode")),
                   yesNo(S("BackupSp")), text(S("DateFormat"), DateFormatWidth),
                   num(S("DelOldLogDays"), T::Integer), yesNo(S("StartupMessage")),
                   text(S("Version"), VersionWidth), yesNo(S("StartupMibInfo"), S("1.04")),
                   yesNo(S("SnmpcMapDbSync"), S("2.11")), text(S("SnmpcDir"), 150, S("3.06")),
                   yesNo(S("SendNoRespTrap"), S("3.10"))},
                  {},
                  true};
    t << TableDef{S(tables::Settings_SNMP_Agent),
                  {yesNo(S("Enabled")), text(S("IpAddress"), 50), num(S("UdpPort"), T::Long),
                   text(S("GetComm"), 50), text(S("SetComm"), 50), text(S("SysContact"), 100),
                   text(S("SysName"), 100), text(S("SysLocation"), 100),
                   text(S("Status"), StatusWidth)},
                  {},
                  true};
    // The template tables differ from their test tables only by the first flag. Both table
    // variants keep the hit counts, so a template can hand them on to a test.
    t << TableDef{S(tables::Poll_Single), snmpTestColumns(true, false), {}, false};
    t << TableDef{S(tables::Poll_Table), snmpTestColumns(true, true), {}, false};
    t << TableDef{S(tables::Poll_Single_Temp), snmpTestColumns(false, false), {}, false};
    t << TableDef{S(tables::Poll_Table_Temp), snmpTestColumns(false, true), {}, false};

    t << TableDef{S(tables::Down_Severity),
                  {text(S("SeverityText"), LookupTextWidth), num(S("SeverityID"), T::Integer)},
                  {},
                  false};
    // These three lookups have identical columns, with the operator itself as a text id.
    // Down_Severity above uses a number as its id instead.
    for (const char *name : {tables::Ok_Exp_Comp, tables::Ok_Exp_Inst, tables::Exp_Calc})
        t << TableDef{S(name),
                      {text(S("ExpText"), LookupTextWidth), text(S("ExpID"), OperatorWidth)},
                      {},
                      false};
    t << TableDef{S(tables::Ok_Count),
                  {text(S("CountText"), LookupTextWidth), text(S("CountID"), OperatorWidth)},
                  {},
                  false};

    // Shared by the two folder kinds that look at a folder's contents, so both get the same name,
    // type and width.
    const ColumnDef subFolders = yesNo(S("SubFolders"));
    const ColumnDef fileFilter = text(S("FileFilter"), 25);
    t << fileTestTable(tables::Poll_File_Modified, false,
                       {text(S("ShouldBe"), 25), text(S("CompareMethod"), 25)}, "2.00");
    t << fileTestTable(tables::Poll_File_Accessed, false, {text(S("ShouldBe"), 25)}, "2.00");
    // ShouldBe is only 5 wide here because it holds a comparison such as "<". In the modified and
    // accessed kinds it holds words such as "Modified", whose 8 characters need the wider column.
    t << fileTestTable(tables::Poll_File_Size, false,
                       {text(S("ShouldBe"), 5), num(S("FileSize"), T::Long),
                        text(S("SizeUnit"), 10)},
                       "2.00");
    t << fileTestTable(tables::Poll_File_Content, false,
                       {text(S("SearchString"), 150), text(S("Should"), 25),
                        yesNo(S("CaseSensitive")), text(S("SearchMethod"), 50)},
                       "2.00");
    t << fileTestTable(tables::Poll_File_Exist, false, {text(S("Should"), 25)}, "2.00");
    t << fileTestTable(tables::Poll_Folder_Modified, true, {text(S("ShouldBe"), 25)}, "2.00");
    t << fileTestTable(tables::Poll_Folder_Size, true,
                       {text(S("ShouldBe"), 5), num(S("FolderSize"), T::Long),
                        text(S("SizeUnit"), 10), subFolders, fileFilter},
                       "2.10");
    t << fileTestTable(tables::Poll_Folder_Files, true,
                       {text(S("ShouldBe"), 5), num(S("NumFiles"), T::Long), subFolders,
                        fileFilter},
                       "2.10");

    t << TableDef{S(tables::Poll_File_Prop),
                  {num(S("TimeOut"), T::Integer), num(S("Retries"), T::Integer),
                   yesNo(S("NoRespTrap"))},
                  S("2.00"),
                  true};
    t << TableDef{S(tables::Event_SNMP_TrapServer),
                  {num(S("UdpPort"), T::Long), text(S("IpAddress"), 15), text(S("Community"), 50),
                   yesNo(S("Enabled")), text(S("Status"), 100)},
                  S("3.00"),
                  true};
    t << TableDef{S(tables::Event_Filter),
                  {yesNo(S("TypeError")), yesNo(S("TypeWarning")), yesNo(S("TypeInformation")),
                   yesNo(S("TypeSuccessAudit")), yesNo(S("TypeFailureAudit"))},
                  S("3.00"),
                  true};
    return t;
}

} // namespace

// The pointer leads into this object's own `columns`, so it must not outlive the TableDef or a
// change to that list.
const ColumnDef *TableDef::findColumn(QAnyStringView column) const
{
    for (const ColumnDef &c : columns) {
        if (QAnyStringView::compare(c.name, column, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Keeps the schema order, so the names line up by position with `columns`.
QStringList TableDef::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDef &c : columns)
        names << c.name;
    return names;
}

const QList<TableDef> &schemaTables()
{
    // A function-local static is built on first use, and C++ guarantees that this happens once
    // even when several threads call at the same time. It also avoids depending on the
    // initialisation order of other globals.
    static const QList<TableDef> schema = buildSchema();
    return schema;
}

const TableDef *findTable(QAnyStringView name)
{
    for (const TableDef &t : schemaTables()) {
        if (QAnyStringView::compare(t.name, name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Returns the schema's own entry, so the caller can take the canonical spelling from its `name`
// even when it asked in another case.
const TableDef &tableDef(QAnyStringView name)
{
    if (const TableDef *t = findTable(name))
        return *t;
    throw Error(
        err::TableNotFound,
        QStringLiteral("The table '%1' is not part of the database schema.").arg(name.toString()));
}

QStringList fileTestTables()
{
    return {QString::fromLatin1(tables::Poll_File_Modified),
            QString::fromLatin1(tables::Poll_File_Accessed),
            QString::fromLatin1(tables::Poll_File_Size),
            QString::fromLatin1(tables::Poll_File_Content),
            QString::fromLatin1(tables::Poll_File_Exist),
            QString::fromLatin1(tables::Poll_Folder_Modified),
            QString::fromLatin1(tables::Poll_Folder_Size),
            QString::fromLatin1(tables::Poll_Folder_Files)};
}

// Covers tests and templates alike, so membership says that a table has the SNMP columns, not that
// its rows are polled.
QStringList snmpTestTables()
{
    return {QString::fromLatin1(tables::Poll_Single), QString::fromLatin1(tables::Poll_Table),
            QString::fromLatin1(tables::Poll_Single_Temp),
            QString::fromLatin1(tables::Poll_Table_Temp)};
}

// The three numeric types become the same SQL word. SQLite therefore knows neither their ranges
// nor the width of a Text column, and those limits have to be checked before a value is stored.
QString sqlType(ColumnType type)
{
    return type == ColumnType::Text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
}

QString quoteIdentifier(QAnyStringView name)
{
    QString q = name.toString();
    // Doubling an inner quote is the SQL escape: a"b becomes "a""b". It must happen before the
    // outer quotes are added, or those would be doubled too.
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString createTableSql(const TableDef &table)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << quoteIdentifier(c.name) + QLatin1Char(' ') + sqlType(c.type);
    // The two-argument form of arg() fills both places in one pass, so a percent sign followed by
    // a digit inside a name would not be taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdentifier(table.name), cols.join(QLatin1String(", ")));
}

// The column is added without a default, so rows already in the table hold NULL there until a
// value is written. Reading such a field as text, number or Yes/No would be Error 94.
QString addColumnSql(const TableDef &table, const ColumnDef &column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(quoteIdentifier(table.name), quoteIdentifier(column.name), sqlType(column.type));
}

} // namespace tavrel::db
