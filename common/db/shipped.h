#pragma once
// The rows that come with a fresh "Tavrel.mdb", and the values of a new row that the console
// adds to a test or template table.

#include "common/db/connection.h"

#include <QList>
#include <QString>

namespace tavrel::db {

struct ShippedTable {
    QString table;
    QList<ColumnValues> rows;
};

// The shipped rows of every table that comes filled: the settings and one-row tables, the
// lookup tables and the templates. `setCommunity` is the agent's write community of this
// installation (see createDatabase).
QList<ShippedTable> shippedRows(const QString &setCommunity);

// Column -> value of a new test or template named `testName` made from no template, in column
// order, for the four SNMP test tables and the eight file-test tables. Any other table throws 5.
ColumnValues newRowDefaults(const QString &table, const QString &testName);

// A new test in `table` (Poll_Single or Poll_Table) made from a template row: every column of
// the template that the table has, then the test's own name, Enabled True, Icon empty and
// DownSeverity 3.
ColumnValues newRowFromTemplate(const QString &table, const Record &templateRow,
                                const QString &testName);

} // namespace tavrel::db
