#pragma once
// Test rows for the database: a new test's shipped defaults with the columns a test cares about
// laid over them. Header-only, so only tests that use it link the database library.

#include "common/db/shipped.h"

namespace tavrel::test {

// The new-row values of `table` for `name`, with `changes` laid over them (columns compared
// without regard to case; a column the defaults lack is added; an invalid QVariant stores NULL).
inline db::ColumnValues newTestRow(const QString &table, const QString &name,
                                   const db::ColumnValues &changes)
{
    db::ColumnValues row = db::newRowDefaults(table, name);
    for (const db::ColumnValue &c : changes) {
        bool replaced = false;
        for (db::ColumnValue &cv : row) {
            if (cv.column.compare(c.column, Qt::CaseInsensitive) == 0) {
                cv.value = c.value;
                replaced = true;
            }
        }
        if (!replaced)
            row << c;
    }
    return row;
}

} // namespace tavrel::test
