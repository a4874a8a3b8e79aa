#pragma once
// A "Tavrel.mdb" of an older version, built from the history the schema records. Header-only.

#include "upgrade/schemaupgrade.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

namespace tavrel::test {

// A database as version `v` had it: its tables and columns, the shipped rows of those, and rows
// an operator made: a test, a file test where the version has them, and changed settings.
inline void buildDatabaseAt(const QString &path, upg::DbVersion v, const QString &storedText)
{
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    db::Connection conn(path);
    const QString general = QLatin1String(db::tables::Settings_General);
    const QList<db::TableDef> tables = upg::schemaAt(v);
    for (const db::TableDef &t : tables)
        conn.exec(db::createTableSql(t));
    for (const db::ShippedTable &shipped : db::shippedRows(QStringLiteral("OldSetCommunity"))) {
        const auto def = std::find_if(tables.cbegin(), tables.cend(), [&](const db::TableDef &t) {
            return t.name == shipped.table;
        });
        if (def == tables.cend())
            continue;
        for (const db::ColumnValues &row : shipped.rows) {
            db::ColumnValues then;
            for (const db::ColumnValue &cv : row) {
                if (def->findColumn(cv.column))
                    then << cv;
            }
            conn.insertRow(def->name, then);
        }
    }
    conn.updateFirstRow(general, {{QStringLiteral("Version"), storedText},
                                  {QStringLiteral("TrapRecvAddr"), QStringLiteral("10.1.2.3")}});
    conn.insertRow(QStringLiteral("Poll_Single"),
                   db::newRowDefaults(QStringLiteral("Poll_Single"),
                                      QStringLiteral("Operator's test")));
    if (v >= upg::DbVersion{2, 0}) {
        conn.insertRow(QStringLiteral("Poll_File_Size"),
                       db::newRowDefaults(QStringLiteral("Poll_File_Size"),
                                          QStringLiteral("Big log")));
        conn.updateFirstRow(QStringLiteral("Poll_File_Prop"), {{QStringLiteral("TimeOut"), 6}});
    }
    if (v >= upg::DbVersion{2, 11})
        conn.updateFirstRow(general, {{QStringLiteral("SnmpcMapDbSync"), false}});
    if (v >= upg::DbVersion{3, 6})
        conn.updateFirstRow(general, {{QStringLiteral("SnmpcDir"), QStringLiteral("/opt/snmpc")}});
}

} // namespace tavrel::test
