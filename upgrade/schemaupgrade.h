#pragma once
// The schema upgrade of "Tavrel.mdb" (UpgradeDatabase): a chain of version steps that brings a
// database of any version since 1.00 to 3.10.
//
// Step V adds what the schema (common/db/schema.h) records as added in version V: its tables,
// each with the row a one-row table is shipped with, and its columns of older tables, set on
// the first row of a one-row table to the value a fresh database is shipped with. Then it
// stores V in Settings_General.Version. A step runs when the version reached so far is older
// than V, so every upgraded database ends with the whole 3.10 schema, whatever it started at.
// Each step checks what is there before it adds it, so a step that was cut short, or a table
// that exists already, does not stop a later run.
//
// Before the first step the file is copied with SQLite's backup into
// "Backup/Tavrel_<stored version>.mdb". The steps run in one transaction, so a failed upgrade
// leaves the database as it was, without replacing the file that other programs may hold.

#include "upgrade/upgstate.h"

#include "common/db/schema.h"

#include <QList>
#include <QString>

#include <compare>
#include <optional>

namespace tavrel::db {
class Connection;
}

namespace tavrel::upg {

struct DbVersion {
    int major = 0;
    int minor = 0;

    // "2.11": the major number, a point and the minor number in two digits.
    QString text() const;
    auto operator<=>(const DbVersion &) const = default;
};

// A stored version: one or more digits, a point and exactly two digits ("1.02", "3.10",
// "10.00"). Nothing for any other text ("3.1", "", " 3.10", "3.10a").
std::optional<DbVersion> parseDbVersion(const QString &text);

inline constexpr DbVersion OldestVersion{1, 0};
inline constexpr DbVersion CurrentVersion{3, 10};

// The stored version as the chain takes it. Throws an Error (13) whose text is the message to
// show when it cannot be read or lies outside 1.00 to 3.10: a newer database is never touched
// by an older upgrade.
DbVersion storedVersion(const QString &text);

// The steps in order: 1.04, 1.08, 2.00, 2.10, 2.11, 3.00, 3.06, 3.07, 3.10.
const QList<DbVersion> &upgradeSteps();

// The tables of a database at version `v`, each with the columns it had then, in order: the
// history that the schema records (a table or column belongs to `v` when it was added in `v`
// or before, or came with the first shipped file).
QList<db::TableDef> schemaAt(DbVersion v);

// Runs one step on an open connection, without a transaction of its own. `wait` paces the
// schema changes as the chain always has (it keeps the window painted).
void runUpgradeStep(db::Connection &conn, DbVersion step, const Wait &wait);

// The file that keeps a database of version `stored` while it is upgraded.
QString upgradeBackupPath(const UpgState &state, DbVersion stored);

// Brings the database state.gDbConnect from the stored version state.gVersion to 3.10, setting
// state.gVersion to each version it stores. A stored version that cannot be read, is older
// than 1.00 or newer than 3.10 throws before anything is written. A failing step throws an
// Error whose text names the step; the database is then as it was before the chain
// (state.gVersion holds the stored version again).
void UpgradeDatabase(UpgState &state, const Wait &wait);

} // namespace tavrel::upg
