#pragma once
// Test rows for the database: a new test's shipped defaults with the columns a test cares about
// laid over them. Header-only, so only tests that use it link the database library.

#include "common/db/shipped.h"

namespace tavrel::test {

// What becomes of a change to a column the defaults lack: added as it stands, or skipped (for
// changes written once for tables of several kinds; the templates have no Icon).
enum class OtherColumns { Add, Skip };

// The new-row values of `table` for `name`, with `changes` laid over them (columns compared
// without regard to case; an invalid QVariant stores NULL).
inline db::ColumnValues newTestRow(const QString &table, const QString &name,
                                   const db::ColumnValues &changes,
                                   OtherColumns other = OtherColumns::Add)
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
        if (!replaced && other == OtherColumns::Add)
            row << c;
    }
    return row;
}

} // namespace tavrel::test
