#pragma once
// The schema of "Tavrel.mdb", version 3.10: every table with its columns in order, type and
// width. It is the one definition that the DDL, the access layer's name checks, the console's
// input limits and the schema upgrade all read.

#include <QList>
#include <QString>
#include <QStringList>
#include <QAnyStringView>

namespace tavrel::db {

inline constexpr char SchemaVersion[] = "3.10";

// Stored types: Text as TEXT; Long (signed 32-bit), Integer (signed 16-bit) and YesNo (1 or 0)
// as INTEGER.
enum class ColumnType { Text, Long, Integer, YesNo };

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0; // most characters of a Text column; 0 for the other types
    QString since; // schema version that added the column; empty: in every version
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QString since;       // schema version that created the table; empty: shipped with the file
    bool oneRow = false; // settings table read at its first row

    // The column of that name, compared without regard to case; nullptr when there is none.
    const ColumnDef *findColumn(QAnyStringView column) const;
    QStringList columnNames() const;
};

// Table names, as the programs spell them.
namespace tables {
inline constexpr char Settings_General[] = "Settings_General";
inline constexpr char Settings_SNMP_Agent[] = "Settings_SNMP_Agent";
inline constexpr char Poll_Single[] = "Poll_Single";
inline constexpr char Poll_Table[] = "Poll_Table";
inline constexpr char Poll_Single_Temp[] = "Poll_Single_Temp";
inline constexpr char Poll_Table_Temp[] = "Poll_Table_Temp";
inline constexpr char Down_Severity[] = "Down_Severity";
inline constexpr char Ok_Exp_Comp[] = "Ok_Exp_Comp";
inline constexpr char Ok_Exp_Inst[] = "Ok_Exp_Inst";
inline constexpr char Exp_Calc[] = "Exp_Calc";
inline constexpr char Ok_Count[] = "Ok_Count";
inline constexpr char Poll_File_Modified[] = "Poll_File_Modified";
inline constexpr char Poll_File_Accessed[] = "Poll_File_Accessed";
inline constexpr char Poll_File_Size[] = "Poll_File_Size";
inline constexpr char Poll_File_Content[] = "Poll_File_Content";
inline constexpr char Poll_File_Exist[] = "Poll_File_Exist";
inline constexpr char Poll_Folder_Modified[] = "Poll_Folder_Modified";
inline constexpr char Poll_Folder_Size[] = "Poll_Folder_Size";
inline constexpr char Poll_Folder_Files[] = "Poll_Folder_Files";
inline constexpr char Poll_File_Prop[] = "Poll_File_Prop";
inline constexpr char Event_SNMP_TrapServer[] = "Event_SNMP_TrapServer";
inline constexpr char Event_Filter[] = "Event_Filter";
} // namespace tables

// Every table of version 3.10: settings, SNMP tests, templates, lookups, the eight file-test
// tables in kind order, then Poll_File_Prop, Event_SNMP_TrapServer and Event_Filter.
const QList<TableDef> &schemaTables();

// The table of that name, compared without regard to case; nullptr when the schema has none.
const TableDef *findTable(QAnyStringView name);
// As findTable, but an unknown name throws Error 3078.
const TableDef &tableDef(QAnyStringView name);

// The eight file-test tables in kind order (File Modified .. Folder Files).
QStringList fileTestTables();
// Poll_Single, Poll_Table, Poll_Single_Temp, Poll_Table_Temp.
QStringList snmpTestTables();

// The SQLite type word of a column type: "TEXT" or "INTEGER".
QString sqlType(ColumnType type);
// CREATE TABLE statement of one table, every column in order; no key, index or default.
QString createTableSql(const TableDef &table);
// The ALTER TABLE statement that adds one column to an existing table.
QString addColumnSql(const TableDef &table, const ColumnDef &column);
// An identifier quoted for SQL. Only schema names ever reach it.
QString quoteIdentifier(QAnyStringView name);

} // namespace tavrel::db
