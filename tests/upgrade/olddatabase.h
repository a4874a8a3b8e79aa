#pragma once
// A "Tavrel.mdb" of an older version, as the upgrade chain of those versions left it. The steps
// below are written out on their own, statement by statement, as the old chain ran them (the
// type words it spelled, CREATE TABLE with the first two columns and one ALTER TABLE for each
// further one, the rows it added), and not taken from the history the upgrade program itself
// reads: a wrong history in the program then fails the tests. The tables that predate the chain
// come with the shipped file. Header-only.

#include "upgrade/schemaupgrade.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace tavrel::test {

namespace olddb {

// One action of a version step: a statement of the schema, or a value written.
struct Action {
    QString sql;         // a data-definition statement; empty for a row or a value
    QString table;       // a row added to this table, or (Settings_General) values set
    QStringList columns; // of the row or the values
    QVariantList values;
};

struct Step {
    upg::DbVersion version;
    QList<Action> actions; // in order; "Version" is set after them
};

struct OldColumn {
    const char *name;
    const char *type;
};

inline QList<Action> createTable(const char *table, const QList<OldColumn> &columns)
{
    const QString t = QLatin1String(table);
    QList<Action> out;
    out << Action{QStringLiteral("CREATE TABLE %1 (%2 %3, %4 %5)")
                      .arg(t, QLatin1String(columns[0].name), QLatin1String(columns[0].type),
                           QLatin1String(columns[1].name), QLatin1String(columns[1].type)),
                  {},
                  {},
                  {}};
    for (qsizetype i = 2; i < columns.size(); ++i)
        out << Action{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(t, QLatin1String(columns[i].name), QLatin1String(columns[i].type)),
                      {},
                      {},
                      {}};
    return out;
}

inline QList<Action> fileTestTable(const char *table, bool folder, const QList<OldColumn> &middle)
{
    QList<OldColumn> c{{"TestName", "varChar(50)"},
                       {"Enabled", "BIT"},
                       {"NodeIpAddress", "varChar(15)"},
                       {"MonitoringTimeMon", "integer"},
                       {"MonitoringTimeTue", "integer"},
                       {"MonitoringTimeWed", "integer"},
                       {"MonitoringTimeThu", "integer"},
                       {"MonitoringTimeFri", "integer"},
                       {"MonitoringTimeSat", "integer"},
                       {"MonitoringTimeSun", "integer"},
                       {folder ? "FolderPath" : "FilePath", "varChar(150)"},
                       {"PollInterval", "varChar(50)"}};
    c << middle;
    c << QList<OldColumn>{{"TrapMethod", "varChar(25)"},
                          {"TrapSeverity", "smallInt"},
                          {"TrapMessage", "varChar(200)"}};
    return createTable(table, c);
}

inline Action row(const char *table, const QStringList &columns, const QVariantList &values)
{
    return Action{{}, QLatin1String(table), columns, values};
}

inline QList<Action> generalColumn(const char *column, const char *type, const QVariant &value)
{
    return {Action{QStringLiteral("ALTER TABLE Settings_General ADD COLUMN %1 %2")
                       .arg(QLatin1String(column), QLatin1String(type)),
                   {},
                   {},
                   {}},
            row("Settings_General", {QLatin1String(column)}, {value})};
}

// The chain as the versions 1.04 to 3.10 ran it.
inline const QList<Step> &steps()
{
    static const QList<Step> chain = [] {
        QList<Step> s;
        s << Step{{1, 4}, generalColumn("StartupMibInfo", "BIT", 1)};
        s << Step{{1, 8}, {}};
        QList<Action> v200;
        v200 << fileTestTable("Poll_File_Modified", false,
                              {{"ShouldBe", "varChar(25)"}, {"CompareMethod", "varChar(25)"}});
        v200 << fileTestTable("Poll_File_Accessed", false, {{"ShouldBe", "varChar(25)"}});
        v200 << fileTestTable("Poll_File_Size", false,
                              {{"ShouldBe", "varChar(5)"},
                               {"FileSize", "integer"},
                               {"SizeUnit", "varChar(10)"}});
        v200 << fileTestTable("Poll_File_Content", false,
                              {{"SearchString", "varChar(150)"},
                               {"Should", "varChar(25)"},
                               {"CaseSensitive", "BIT"},
                               {"SearchMethod", "varChar(50)"}});
        v200 << fileTestTable("Poll_File_Exist", false, {{"Should", "varChar(25)"}});
        v200 << fileTestTable("Poll_Folder_Modified", true, {{"ShouldBe", "varChar(25)"}});
        v200 << createTable("Poll_File_Prop", {{"TimeOut", "smallInt"},
                                               {"Retries", "smallInt"},
                                               {"NoRespTrap", "BIT"}});
        v200 << row("Poll_File_Prop", {"TimeOut", "Retries", "NoRespTrap"}, {4, 1, 0});
        s << Step{{2, 0}, v200};
        QList<Action> v210;
        v210 << fileTestTable("Poll_Folder_Size", true,
                              {{"ShouldBe", "varChar(5)"},
                               {"FolderSize", "integer"},
                               {"SizeUnit", "varChar(10)"},
                               {"SubFolders", "BIT"},
                               {"FileFilter", "varChar(25)"}});
        v210 << fileTestTable("Poll_Folder_Files", true,
                              {{"ShouldBe", "varChar(5)"},
                               {"NumFiles", "integer"},
                               {"SubFolders", "BIT"},
                               {"FileFilter", "varChar(25)"}});
        s << Step{{2, 10}, v210};
        s << Step{{2, 11}, generalColumn("SnmpcMapDbSync", "BIT", 1)};
        QList<Action> v300;
        v300 << createTable("Event_SNMP_TrapServer", {{"UdpPort", "integer"},
                                                      {"IpAddress", "varChar(15)"},
                                                      {"Community", "varChar(50)"},
                                                      {"Enabled", "BIT"},
                                                      {"Status", "varChar(100)"}});
        v300 << row("Event_SNMP_TrapServer",
                    {"UdpPort", "IpAddress", "Community", "Enabled", "Status"},
                    {163, "0.0.0.0", "public", 0, "Not Started"});
        v300 << createTable("Event_Filter", {{"TypeError", "BIT"},
                                             {"TypeWarning", "BIT"},
                                             {"TypeInformation", "BIT"},
                                             {"TypeSuccessAudit", "BIT"},
                                             {"TypeFailureAudit", "BIT"}});
        v300 << row("Event_Filter",
                    {"TypeError", "TypeWarning", "TypeInformation", "TypeSuccessAudit",
                     "TypeFailureAudit"},
                    {1, 1, 0, 0, 0});
        s << Step{{3, 0}, v300};
        s << Step{{3, 6}, generalColumn("SnmpcDir", "varChar(150)", " ")};
        s << Step{{3, 7}, {}};
        s << Step{{3, 10}, generalColumn("SendNoRespTrap", "BIT", 0)};
        return s;
    }();
    return chain;
}

// The tables the shipped file brings, before any step.
inline const QStringList &baseTables()
{
    static const QStringList names{"Settings_General", "Settings_SNMP_Agent",
                                   "Poll_Single",      "Poll_Table",
                                   "Poll_Single_Temp", "Poll_Table_Temp",
                                   "Down_Severity",    "Ok_Exp_Comp",
                                   "Ok_Exp_Inst",      "Exp_Calc",
                                   "Ok_Count"};
    return names;
}

// The columns the steps add to Settings_General.
inline QStringList addedGeneralColumns()
{
    QStringList names;
    for (const Step &s : steps()) {
        for (const Action &a : s.actions) {
            if (a.sql.startsWith(QLatin1String("ALTER TABLE Settings_General ")))
                names << a.sql.section(u' ', 5, 5);
        }
    }
    return names;
}

inline void perform(db::Connection &conn, const Action &a)
{
    if (!a.sql.isEmpty()) {
        conn.exec(a.sql);
        return;
    }
    QStringList marks;
    for (qsizetype i = 0; i < a.columns.size(); ++i)
        marks << QStringLiteral("?");
    if (a.table == QLatin1String("Settings_General")) {
        QStringList sets;
        for (const QString &c : a.columns)
            sets << c + QStringLiteral(" = ?");
        conn.exec(QStringLiteral("UPDATE Settings_General SET %1 WHERE rowid = (SELECT min(rowid) "
                                 "FROM Settings_General)")
                      .arg(sets.join(QStringLiteral(", "))),
                  a.values);
    } else {
        conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(a.table, a.columns.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  a.values);
    }
}

} // namespace olddb

// How a step after the stored version was cut short: its first `statements` schema statements
// ran (with the rows between them), nothing after; with `lowerCase` they spelled every table and
// column name in small letters.
struct CutShort {
    int statements = 0;
    bool lowerCase = false;
};

// A database as version `v` had it, storing `storedText` as its version: the shipped tables and
// rows, every step up to `v`, and rows an operator made: a test, a file test where the version
// has them, and changed settings. With `cut`, the step after `v` was started and cut short.
inline void buildDatabaseAt(const QString &path, upg::DbVersion v, const QString &storedText,
                            CutShort cut = {})
{
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    db::Connection conn(path);
    const QStringList added = olddb::addedGeneralColumns();
    for (const QString &name : olddb::baseTables()) {
        db::TableDef t = db::tableDef(name);
        t.columns.removeIf([&](const db::ColumnDef &c) { return added.contains(c.name); });
        conn.exec(db::createTableSql(t));
    }
    for (const db::ShippedTable &shipped : db::shippedRows(QStringLiteral("OldSetCommunity"))) {
        if (!olddb::baseTables().contains(shipped.table))
            continue;
        for (const db::ColumnValues &row : shipped.rows) {
            db::ColumnValues then;
            for (const db::ColumnValue &cv : row) {
                if (!added.contains(cv.column, Qt::CaseInsensitive))
                    then << cv;
            }
            conn.insertRow(shipped.table, then);
        }
    }
    const QString general = QLatin1String(db::tables::Settings_General);
    bool cutDone = cut.statements == 0;
    for (const olddb::Step &s : olddb::steps()) {
        if (s.version <= v) {
            for (const olddb::Action &a : s.actions)
                olddb::perform(conn, a);
            continue;
        }
        if (cutDone)
            break;
        int left = cut.statements;
        for (olddb::Action a : s.actions) {
            if (left == 0)
                break;
            if (cut.lowerCase) {
                a.sql = a.sql.toLower();
                a.table = a.table.toLower();
                for (QString &c : a.columns)
                    c = c.toLower();
            }
            if (!a.sql.isEmpty())
                --left;
            olddb::perform(conn, a);
        }
        cutDone = true;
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

// The tables and their columns in order, each column with the kind of value it keeps (the
// type words of old statements differ from today's, "varChar(50)" against "TEXT"); with
// `foldCase`, names in small letters. Indexes and views are listed by name.
inline QStringList databaseShape(const QString &path, bool foldCase = false)
{
    db::Connection conn(path, db::Connection::Mode::ReadOnly);
    QStringList out;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY lower(name)"));
    while (q.next()) {
        const QString type = q.value(0).toString();
        QString name = q.value(1).toString();
        QStringList columns;
        if (type == QLatin1String("table")) {
            QSqlQuery info(conn.database());
            info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(db::quoteIdentifier(name)));
            while (info.next()) {
                const QString declared = info.value(2).toString().toUpper();
                const QString kind = declared.contains(QLatin1String("CHAR"))
                                             || declared.contains(QLatin1String("TEXT"))
                                         ? QStringLiteral("text")
                                         : QStringLiteral("number");
                columns << info.value(1).toString() + u'/' + kind;
            }
        }
        QString line = type + u'|' + name + u'|' + columns.join(u',');
        out << (foldCase ? line.toLower() : line);
    }
    return out;
}

// Another program writing to the database in WAL mode (a service or console started by hand, an
// SQLite tool): it has committed rows of its own to Poll_Single, still in its journal, and holds
// a write transaction that adds one more. Header-only like the rest.
class WalWriter {
public:
    WalWriter(const QString &path, const QStringList &committed, const QString &pending)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        m_holding = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        for (const QString &test : committed)
            m_holding = m_holding && insert(q, test);
        m_holding = m_holding && q.exec(QStringLiteral("BEGIN IMMEDIATE")) && insert(q, pending);
    }
    ~WalWriter() { finish(false); }
    WalWriter(const WalWriter &) = delete;
    WalWriter &operator=(const WalWriter &) = delete;

    bool isHolding() const { return m_holding; }

    // Commits (or takes back) the pending row and closes; true when the commit went through.
    bool finish(bool commit = true)
    {
        if (m_name.isEmpty())
            return false;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                ok = QSqlQuery(db).exec(commit ? QStringLiteral("COMMIT")
                                               : QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return ok;
    }

private:
    static bool insert(QSqlQuery &q, const QString &test)
    {
        if (!q.prepare(QStringLiteral("INSERT INTO Poll_Single (TestName) VALUES (?)")))
            return false;
        q.addBindValue(test);
        return q.exec();
    }

    QString m_name = QStringLiteral("wal-writer");
    bool m_holding = false;
};

} // namespace tavrel::test
