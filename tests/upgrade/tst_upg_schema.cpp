// The schema upgrade: databases of every older version, built by the old chain's own steps (and
// some with a step an earlier run had cut short), brought to the tables and columns of a fresh
// database with their rows kept; the versions it refuses; a step that fails midway, or another
// program holding a write, leaving the file as it was.
#include "upgrade/schemaupgrade.h"

#include "olddatabase.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::upg;

namespace {

const QString General = QString::fromLatin1(db::tables::Settings_General);

// The schema text and every row of every table, in a stable order.
QStringList dump(const QString &path)
{
    db::Connection conn(path, db::Connection::Mode::ReadOnly);
    QStringList out;
    QStringList tables;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    while (q.next()) {
        out << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        if (q.value(0).toString() == QLatin1String("table"))
            tables << q.value(1).toString();
    }
    for (const QString &t : tables) {
        QSqlQuery rows(conn.database());
        rows.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(db::quoteIdentifier(t)));
        while (rows.next()) {
            QStringList cells;
            for (int i = 0; i < rows.record().count(); ++i)
                cells << rows.record().fieldName(i) + u'=' + rows.value(i).toString();
            out << t + u':' + cells.join(u',');
        }
    }
    return out;
}

// Rows of `table` as column -> value, in stored order.
QList<QVariantMap> rowsOf(const QString &path, const QString &table)
{
    db::Connection conn(path, db::Connection::Mode::ReadOnly);
    QList<QVariantMap> out;
    for (const db::Record &r : conn.readTable(table)) {
        QVariantMap m;
        for (const QString &c : r.columns())
            m.insert(c, r.value(c));
        out << m;
    }
    return out;
}

struct Recorder {
    QList<int> waits;
    Wait wait()
    {
        return [this](int ms) { waits << ms; };
    }
    int total() const { return std::accumulate(waits.cbegin(), waits.cend(), 0); }
};

} // namespace

class tst_upg_schema : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString freshPath;

    UpgState stateFor(const QString &path, const QString &version) const
    {
        return UpgState{QFileInfo(path).absolutePath() + u'/', path, version};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        freshPath = dir.filePath(QStringLiteral("fresh.mdb"));
        db::createDatabase(freshPath);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("1.02") << "1.02" << true << 1 << 2;
        QTest::newRow("3.10") << "3.10" << true << 3 << 10;
        QTest::newRow("10.00") << "10.00" << true << 10 << 0;
        QTest::newRow("one digit after the point") << "3.1" << false << 0 << 0;
        QTest::newRow("three digits after the point") << "3.100" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        QTest::newRow("leading blank") << " 3.10" << false << 0 << 0;
        QTest::newRow("trailing text") << "3.10a" << false << 0 << 0;
        QTest::newRow("comma") << "3,10" << false << 0 << 0;
        QTest::newRow("no major") << ".10" << false << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, major);
        QFETCH(int, minor);
        const std::optional<DbVersion> v = parseDbVersion(text);
        QCOMPARE(v.has_value(), valid);
        if (valid) {
            QCOMPARE(v->major, major);
            QCOMPARE(v->minor, minor);
            QCOMPARE(v->text(), text);
        }
    }

    void stepsCoverTheRecordedHistory()
    {
        // Every version the schema names for a table or column is a step of the chain.
        for (const db::TableDef &t : db::schemaTables()) {
            if (!t.since.isEmpty())
                QVERIFY2(upgradeSteps().contains(*parseDbVersion(t.since)), qPrintable(t.name));
            for (const db::ColumnDef &c : t.columns) {
                if (!c.since.isEmpty())
                    QVERIFY2(upgradeSteps().contains(*parseDbVersion(c.since)), qPrintable(c.name));
            }
        }
        QCOMPARE(upgradeSteps().last(), CurrentVersion);
        QCOMPARE(schemaAt(CurrentVersion).size(), db::schemaTables().size());
    }

    void upgradesToTheFreshSchema_data()
    {
        // clang-format off
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("waited"); // the chain's pauses add up to what it changed
        QTest::addColumn<int>("cutShort"); // statements of the next step an earlier run made
        QTest::addColumn<bool>("lowerCase"); // ... spelling its names in small letters
        QTest::newRow("1.00") << "1.00" << 3300 << 0 << false;
        QTest::newRow("1.02") << "1.02" << 3300 << 0 << false;
        QTest::newRow("1.03") << "1.03" << 3300 << 0 << false;
        QTest::newRow("1.04") << "1.04" << 2800 << 0 << false;
        QTest::newRow("1.08") << "1.08" << 2800 << 0 << false;
        QTest::newRow("1.09") << "1.09" << 2800 << 0 << false;
        QTest::newRow("2.00") << "2.00" << 1400 << 0 << false;
        QTest::newRow("2.10") << "2.10" << 1000 << 0 << false;
        QTest::newRow("2.11") << "2.11" << 800 << 0 << false;
        QTest::newRow("2.12") << "2.12" << 800 << 0 << false;
        QTest::newRow("3.00") << "3.00" << 400 << 0 << false;
        QTest::newRow("3.06") << "3.06" << 200 << 0 << false;
        QTest::newRow("3.07") << "3.07" << 200 << 0 << false;
        // Steps an earlier run had started: their columns added, not yet filled; tables made
        // in part, or without their row.
        QTest::newRow("1.02, 1.04 cut short") << "1.02" << 2800 << 1 << false;
        QTest::newRow("1.09, 2.00 cut short in its second table")
            << "1.09" << 2800 - 400 + 11 * 200 << 20 << false;
        QTest::newRow("2.10, 2.11 cut short") << "2.10" << 800 << 1 << false;
        QTest::newRow("2.11, 3.00 cut short before its second table's row")
            << "2.11" << 800 - 400 + 3 * 200 << 5 << false;
        QTest::newRow("3.00, 3.06 cut short") << "3.00" << 200 << 1 << false;
        QTest::newRow("3.07, 3.10 cut short") << "3.07" << 0 << 1 << false;
        // Names that differ from the program's only in letter case.
        QTest::newRow("3.07, column in small letters") << "3.07" << 0 << 1 << true;
        QTest::newRow("2.00, table in small letters")
            << "2.00" << 1400 - 200 + 16 * 200 << 3 << true;
        // clang-format on
    }
    void upgradesToTheFreshSchema()
    {
        QFETCH(QString, stored);
        QFETCH(int, waited);
        QFETCH(int, cutShort);
        QFETCH(bool, lowerCase);
        const DbVersion v = *parseDbVersion(stored);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, v, stored, test::CutShort{cutShort, lowerCase});
        if (QTest::currentTestFailed())
            return;
        const QStringList tablesBefore = [&] {
            db::Connection conn(path, db::Connection::Mode::ReadOnly);
            QSqlQuery q(conn.database());
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
            QStringList names;
            while (q.next())
                names << db::tableDef(q.value(0).toString()).name;
            return names;
        }();
        QHash<QString, QList<QVariantMap>> before;
        for (const QString &t : tablesBefore)
            before.insert(t, rowsOf(path, t));

        UpgState st = stateFor(path, stored);
        Recorder rec;
        try {
            UpgradeDatabase(st, rec.wait());
        } catch (const Error &e) {
            QFAIL(qPrintable(e.description()));
        }

        QCOMPARE(st.gVersion, QStringLiteral("3.10"));
        QCOMPARE(rec.total(), waited);
        QCOMPARE(test::databaseShape(path, lowerCase), test::databaseShape(freshPath, lowerCase));

        // Every row is kept with every value it had; a one-row table made without its row got
        // it, and what an earlier run had left empty is filled.
        for (const QString &t : tablesBefore) {
            const QList<QVariantMap> after = rowsOf(path, t);
            if (before[t].isEmpty() && db::tableDef(t).oneRow) {
                QCOMPARE(after, rowsOf(freshPath, t));
                continue;
            }
            QCOMPARE(after.size(), before[t].size());
            for (qsizetype i = 0; i < after.size(); ++i) {
                for (auto it = before[t][i].cbegin(); it != before[t][i].cend(); ++it) {
                    if (t == General && it.key() == QLatin1String("Version"))
                        continue;
                    const QVariant now = after[i].value(it.key());
                    if (it.value().isValid())
                        QCOMPARE(now, it.value());
                    else if (db::tableDef(t).oneRow)
                        QVERIFY2(now.isValid(), qPrintable(t + u'.' + it.key() + " left empty"));
                }
            }
        }
        const db::Record general = db::Connection(path).firstRow(General);
        QCOMPARE(general.text("Version"), QStringLiteral("3.10"));
        QCOMPARE(general.text("TrapRecvAddr"), QStringLiteral("10.1.2.3"));
        QCOMPARE(general.toBool("StartupMibInfo"), true);
        // A value the operator had set is kept; a column the chain added has its shipped value.
        const bool hadMapSync = v >= DbVersion{2, 11};
        const bool hadSnmpcDir = v >= DbVersion{3, 6};
        QCOMPARE(general.toBool("SnmpcMapDbSync"), !hadMapSync);
        QCOMPARE(general.text("SnmpcDir"),
                 hadSnmpcDir ? QStringLiteral("/opt/snmpc") : QStringLiteral(" "));
        QCOMPARE(general.toBool("SendNoRespTrap"), false);
        for (const char *t : {db::tables::Poll_File_Prop, db::tables::Event_SNMP_TrapServer,
                              db::tables::Event_Filter}) {
            const QList<QVariantMap> rows = rowsOf(path, QString::fromLatin1(t));
            QCOMPARE(rows.size(), 1);
            if (!tablesBefore.contains(QString::fromLatin1(t)))
                QCOMPARE(rows, rowsOf(freshPath, QString::fromLatin1(t)));
        }
        const int timeOut = v >= DbVersion{2, 0} ? 6 : 4;
        QCOMPARE(rowsOf(path, QStringLiteral("Poll_File_Prop")).first().value("TimeOut").toInt(),
                 timeOut);

        // The copy made before the chain holds the database as it was.
        const QString backup = home.filePath(QStringLiteral("Backup/Tavrel_") + v.text()
                                             + QStringLiteral(".mdb"));
        QVERIFY(QFile::exists(backup));
        QCOMPARE(db::Connection(backup).firstRow(General).text("Version"), stored);
        struct stat sb {};
        QCOMPARE(::stat(QFile::encodeName(backup).constData(), &sb), 0);
        QCOMPARE(sb.st_mode & 0777, mode_t(0640));
    }

    void currentVersionIsLeftAlone()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        db::createDatabase(path);
        const QStringList before = dump(path);
        UpgState st = stateFor(path, QStringLiteral("3.10"));
        Recorder rec;
        UpgradeDatabase(st, rec.wait());
        QCOMPARE(dump(path), before);
        QVERIFY(rec.waits.isEmpty());
        QVERIFY(!QDir(home.filePath(QStringLiteral("Backup"))).exists());
    }

    void refusedVersions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer") << "3.11" << "newer than this upgrade program";
        QTest::newRow("much newer") << "10.00" << "newer than this upgrade program";
        QTest::newRow("older than any") << "0.99" << "older than any";
        QTest::newRow("one digit") << "3.1" << "is not a version of Tavrel";
        QTest::newRow("empty") << "" << "is not a version of Tavrel";
        // clang-format on
    }
    void refusedVersions()
    {
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, DbVersion{1, 2}, stored);
        const QStringList before = dump(path);
        UpgState st = stateFor(path, stored);
        try {
            UpgradeDatabase(st, {});
            QFAIL("the version was taken");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
        QCOMPARE(dump(path), before);
        QCOMPARE(st.gVersion, stored);
        QVERIFY(!QDir(home.filePath(QStringLiteral("Backup"))).exists());
    }

    // Something in the way of step 3.00 (a view holding a table's name): the steps before it
    // had run, yet the file ends as it was and the error names the step.
    void failingStepLeavesTheOriginal()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, DbVersion{1, 2}, QStringLiteral("1.02"));
        db::Connection(path).exec(QStringLiteral("CREATE VIEW Event_Filter AS SELECT 1 AS x"));
        const QStringList before = dump(path);

        UpgState st = stateFor(path, QStringLiteral("1.02"));
        Recorder rec;
        try {
            UpgradeDatabase(st, rec.wait());
            QFAIL("the upgrade went through");
        } catch (const Error &e) {
            QVERIFY2(e.description().startsWith(
                         QLatin1String("The database upgrade to version 3.00 failed:")),
                     qPrintable(e.description()));
            QVERIFY2(e.description().contains(
                         QLatin1String("Tavrel.mdb was left as it was before the upgrade (version "
                                       "1.02); its copy from then is ")
                         + home.filePath(QStringLiteral("Backup/Tavrel_1.02.mdb"))),
                     qPrintable(e.description()));
        }
        QVERIFY(rec.total() > 0); // earlier steps had changed the file
        QCOMPARE(dump(path), before);
        QCOMPARE(st.gVersion, QStringLiteral("1.02"));
    }

    // A program started by hand (a service, a console, an SQLite tool) writes to the database
    // in WAL mode and holds a write while the upgrade runs: the upgrade fails and leaves
    // everything of that program's alone, its journal, what it had committed and what it
    // commits afterwards, and the file keeps its mode.
    void anotherWriterKeepsItsRows()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, DbVersion{3, 7}, QStringLiteral("3.07"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::ReadOther));
        test::WalWriter writer(path, {QStringLiteral("Written 1"), QStringLiteral("Written 2")},
                               QStringLiteral("Later"));
        QVERIFY(writer.isHolding());

        UpgState st = stateFor(path, QStringLiteral("3.07"));
        try {
            UpgradeDatabase(st, {});
            QFAIL("the upgrade went through");
        } catch (const Error &e) {
            QCOMPARE(e.number(), 3218);
            QVERIFY2(e.description().contains(QLatin1String("locked")),
                     qPrintable(e.description()));
        }
        QCOMPARE(st.gVersion, QStringLiteral("3.07"));
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(QFile::exists(path + QStringLiteral("-shm")));
        QVERIFY(writer.finish());

        QStringList tests;
        for (const QVariantMap &r : rowsOf(path, QStringLiteral("Poll_Single")))
            tests << r.value(QStringLiteral("TestName")).toString();
        QCOMPARE(tests, (QStringList{"Operator's test", "Written 1", "Written 2", "Later"}));
        QCOMPARE(db::Connection(path).firstRow(General).text("Version"), QStringLiteral("3.07"));
        struct stat sb {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &sb), 0);
        QCOMPARE(sb.st_mode & 0777, mode_t(0644));

        // Once that program is done, the upgrade goes through.
        UpgradeDatabase(st, {});
        QCOMPARE(db::Connection(path).firstRow(General).text("Version"), QStringLiteral("3.10"));
        QCOMPARE(rowsOf(path, QStringLiteral("Poll_Single")).size(), 4);
    }

    // A table that exists already (an earlier run cut short) does not stop the step: what it
    // lacks is added and the chain goes on.
    void existingTableIsCompleted()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, DbVersion{2, 0}, QStringLiteral("2.00"));
        db::Connection(path).exec(QStringLiteral(
            "CREATE TABLE \"Poll_Folder_Size\" (\"TestName\" TEXT, \"Enabled\" INTEGER)"));
        UpgState st = stateFor(path, QStringLiteral("2.00"));
        UpgradeDatabase(st, {});
        QCOMPARE(st.gVersion, QStringLiteral("3.10"));
        QCOMPARE(db::Connection(path).fileColumns(QStringLiteral("Poll_Folder_Size")),
                 db::tableDef("Poll_Folder_Size").columnNames());
    }

    void stepIsSafeToRepeat()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tavrel.mdb"));
        test::buildDatabaseAt(path, DbVersion{2, 11}, QStringLiteral("2.11"));
        {
            db::Connection conn(path);
            runUpgradeStep(conn, DbVersion{3, 0}, {});
        }
        const QStringList once = dump(path);
        {
            db::Connection conn(path);
            Recorder rec;
            runUpgradeStep(conn, DbVersion{3, 0}, rec.wait());
            QVERIFY(rec.waits.isEmpty()); // nothing left to add
        }
        QCOMPARE(dump(path), once);
    }
};

QTEST_GUILESS_MAIN(tst_upg_schema)
#include "tst_upg_schema.moc"
