/*
 * Turns the version marks of the schema into upgrade work: a step compares the tables and columns
 * marked with its version to what the file holds, adds what is missing, fills one-row tables with
 * shipped values and stores its version. UpgradeDatabase checks the stored version, picks the
 * later steps, copies the file and runs them, keeping state.gVersion in line with the database. A
 * step opens no transaction, so the all-or-nothing result comes from UpgradeDatabase alone.
 */
#include "upgrade/schemaupgrade.h"

#include "common/db/connection.h"
#include "common/db/errors.h"
#include "common/db/shipped.h"
#include "common/db/snapshot.h"
#include "common/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace tavrel::upg {

namespace {

constexpr int TypeMismatch = 13;
constexpr int PathNotFound = 76;

// A mark that cannot be read counts as 3.10, so what carries it is added by the last step.
DbVersion versionOf(const QString &since)
{
    // The schema's own texts; an empty one is the first shipped file.
    return since.isEmpty() ? OldestVersion : parseDbVersion(since).value_or(CurrentVersion);
}

// SQLite ignores case in table names, so the lookup does too; otherwise a table spelled in another
// case would seem missing and creating it would fail. The count gives one row even for no match,
// so a missing row means a failed read.
bool tableExists(db::Connection &conn, const QString &table)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        throw Error(db::err::Failed,
                    QStringLiteral("Could not read the tables of '%1'.").arg(conn.path()));
    return q.value(0).toInt() > 0;
}

bool hasColumn(const QStringList &fileColumns, const QString &column)
{
    return fileColumns.contains(column, Qt::CaseInsensitive);
}

// The row of a one-row table as a fresh database ships it, limited to the columns of `table`.
db::ColumnValues shippedRow(const db::TableDef &table)
{
    for (const db::ShippedTable &t : db::shippedRows(QString())) {
        if (t.table != table.name || t.rows.isEmpty())
            continue;
        db::ColumnValues row;
        for (const db::ColumnValue &cv : t.rows.first()) {
            // At an early step `table` lacks the columns of later versions. Their shipped values
            // must be left out, as an insert naming a column the file does not have yet would
            // fail.
            if (table.findColumn(cv.column))
                row << cv;
        }
        return row;
    }
    return {};
}

// Gives an invalid QVariant when nothing is shipped for the column, which runUpgradeStep takes as
// "leave it alone".
QVariant shippedValue(const db::TableDef &table, const QString &column)
{
    for (const db::ColumnValue &cv : shippedRow(table)) {
        if (cv.column.compare(column, Qt::CaseInsensitive) == 0)
            return cv.value;
    }
    return {};
}

} // namespace

QString DbVersion::text() const
{
    // The minor number is padded because parseDbVersion accepts exactly two digits: {3, 6} gives
    // "3.06", not "3.6".
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

std::optional<DbVersion> parseDbVersion(const QString &text)
{
    // At most four major digits, so toInt cannot overflow; "12345.00" is refused.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,4})\\.([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return DbVersion{m.captured(1).toInt(), m.captured(2).toInt()};
}

DbVersion storedVersion(const QString &text)
{
    const std::optional<DbVersion> v = parseDbVersion(text);
    if (!v)
        throw Error(TypeMismatch,
                    QStringLiteral("The version \"%1\" stored in Tavrel.mdb is not a version of "
                                   "Tavrel. Nothing was changed.")
                        .arg(text));
    // Versions compare by major, then minor number, so 2.11 is older than 3.00.
    if (*v < OldestVersion)
        throw Error(TypeMismatch, QStringLiteral("Tavrel.mdb has the version %1, older than any "
                                                 "this program can upgrade (%2). Nothing was "
                                                 "changed.")
                                      .arg(v->text(), OldestVersion.text()));
    if (*v > CurrentVersion)
        throw Error(TypeMismatch, QStringLiteral("Tavrel.mdb has the version %1, newer than this "
                                                 "upgrade program (%2). Nothing was changed.")
                                      .arg(v->text(), CurrentVersion.text()));
    return *v;
}

// Must stay in ascending order and end with CurrentVersion. A table or column whose mark is not
// listed here is added by no step, because runUpgradeStep looks for marks equal to its step.
const QList<DbVersion> &upgradeSteps()
{
    static const QList<DbVersion> steps{{1, 4}, {1, 8}, {2, 0}, {2, 10}, {2, 11},
                                        {3, 0}, {3, 6}, {3, 7}, {3, 10}};
    return steps;
}

QList<db::TableDef> schemaAt(DbVersion v)
{
    QList<db::TableDef> out;
    for (const db::TableDef &t : db::schemaTables()) {
        if (versionOf(t.since) > v)
            continue;
        db::TableDef then = t;
        then.columns.clear();
        for (const db::ColumnDef &c : t.columns) {
            if (versionOf(c.since) <= v)
                then.columns << c;
        }
        out << then;
    }
    return out;
}

void runUpgradeStep(db::Connection &conn, DbVersion step, const Wait &wait)
{
    // The pauses the chain has always made after each change of the schema.
    const int pause = step == upgradeSteps().first() ? 500 : 200;
    // An empty `wait` runs the changes without pauses.
    const auto paced = [&](const QString &sql) {
        conn.exec(sql);
        if (wait)
            wait(pause);
    };

    // The schema as of this step, not the newest one: a table added in 2.00 with a column from
    // 3.06 is created without that column, which step 3.06 then adds.
    for (const db::TableDef &t : schemaAt(step)) {
        if (versionOf(t.since) == step) {
            if (!tableExists(conn, t.name)) {
                paced(db::createTableSql(t));
            } else {
                // Left by an earlier run: what is missing is added.
                const QStringList have = conn.fileColumns(t.name);
                for (const db::ColumnDef &c : t.columns) {
                    if (!hasColumn(have, c.name))
                        paced(db::addColumnSql(t, c));
                }
            }
            // The shipped row goes only into an empty table, so a row left by an earlier run keeps
            // its values.
            if (t.oneRow && conn.readTable(t.name).isEmpty())
                conn.insertRow(t.name, shippedRow(t));
            continue;
        }
        QStringList have;
        for (const db::ColumnDef &c : t.columns) {
            if (versionOf(c.since) != step)
                continue;
            // Read once per table, and only when this step has a column for it.
            if (have.isEmpty())
                have = conn.fileColumns(t.name);
            const bool added = !hasColumn(have, c.name);
            if (added)
                paced(db::addColumnSql(t, c));
            if (!t.oneRow)
                continue;
            const QVariant value = shippedValue(t, c.name);
            // A column just added takes the shipped value; one that was already there takes it
            // only while it is null, so a value set earlier survives.
            if (value.isValid() && (added || conn.firstRow(t.name).isNull(c.name)))
                conn.updateFirstRow(t.name, {{c.name, value}});
        }
    }
    // Stored last, once all changes of the step have gone through.
    conn.updateFirstRow(QLatin1String(db::tables::Settings_General),
                        {{QStringLiteral("Version"), step.text()}});
}

// cleanPath folds the doubled slash of a folder that ends in one: "/opt/tavrel/" and 2.11 give
// "/opt/tavrel/Backup/Tavrel_2.11.mdb".
QString upgradeBackupPath(const UpgState &state, DbVersion stored)
{
    return QDir::cleanPath(state.gInstallPath + QStringLiteral("/Backup/Tavrel_") + stored.text()
                           + QStringLiteral(".mdb"));
}

void UpgradeDatabase(UpgState &state, const Wait &wait)
{
    // Kept as a copy, because the loop overwrites state.gVersion and a failure has to put the old
    // text back.
    const QString storedText = state.gVersion;
    const DbVersion from = storedVersion(storedText);
    QList<DbVersion> steps;
    // A stored version need not be a step itself: 1.05 starts with 1.08, and 3.07 leaves only
    // 3.10. For 3.10 nothing is left, and the return below comes before any copy is made.
    for (const DbVersion &s : upgradeSteps()) {
        if (from < s)
            steps << s;
    }
    if (steps.isEmpty())
        return;

    const QString backup = upgradeBackupPath(state, from);
    if (!QDir().mkpath(QFileInfo(backup).absolutePath()))
        throw Error(PathNotFound,
                    QStringLiteral("Path not found: %1").arg(QFileInfo(backup).absolutePath()));
    // Outside the try block: when the copy fails, its own error reaches the caller and no step has
    // run.
    db::copyDatabaseSnapshot(state.gDbConnect, backup);

    // The whole chain is one transaction: a failure anywhere, or a run cut short, leaves the
    // database as it was, and what another program wrote to it stays. The file itself, its
    // journals, its mode and its owner are never touched.
    DbVersion failing = steps.first();
    try {
        db::Connection conn(state.gDbConnect);
        // IMMEDIATE takes the write lock at once, so another writer is met here and not halfway
        // through the steps.
        conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const DbVersion &step : steps) {
                // Set before the step runs, so the message names the step that failed. A failing
                // BEGIN is reported under the first step, a failing COMMIT under the last.
                failing = step;
                runUpgradeStep(conn, step, wait);
                state.gVersion = step.text();
            }
            conn.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                conn.exec(QStringLiteral("ROLLBACK"));
            } catch (const Error &) {
                // Closing the connection takes the transaction back all the same.
            }
            throw;
        }
    } catch (const Error &e) {
        state.gVersion = storedText;
        // The four texts go in with one arg call, so a "%1" inside a path or description is not
        // taken for a placeholder.
        throw Error(e.number(), QStringLiteral("The database upgrade to version %1 failed: %2\n"
                                               "Tavrel.mdb was left as it was before the upgrade "
                                               "(version %3); its copy from then is %4.")
                                    .arg(failing.text(), e.description(), storedText, backup));
    }
}

} // namespace tavrel::upg
