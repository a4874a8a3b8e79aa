// The access layer: its errors, NULL against the empty text, names without regard to case,
// read-only connections and bound values.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace tavrel;
using namespace tavrel::db;

using Action = std::function<void(Connection &)>;
// Lets the test data tables carry an Action as a column and QFETCH read it back. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Action)

namespace {

// Spelled exactly as in the schema: namesWithoutCase compares a record's table name with this
// constant after asking for it in capitals.
const QString General = QStringLiteral("Settings_General");
const QString Single = QStringLiteral("Poll_Single");

// The number of the error that `f` throws; 0 when it throws none.
int errorOf(const std::function<void()> &f, QString *description = nullptr)
{
    // Only the layer's own Error is caught; another exception type escapes and fails the test.
    // Since 0 means that nothing was thrown, the result can be compared with 0 to check success.
    // `description` is written only on an error, so a string used twice keeps its earlier text if
    // the later call succeeds.
    try {
        f();
    } catch (const Error &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

} // namespace

// Checks the access layer against a real database file. The data-driven tests pair a `_data` slot,
// which fills the table of cases, with the slot of the same name, which runs once for each row.
// Tests are free to drop tables or delete rows, because init gives each run a new file.
class TestDbAccess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void errors_data();
    void errors();
    void openFailures();
    void nullAndEmpty();
    void numbersAndFlags_data();
    void numbersAndFlags();
    void writeChecks_data();
    void writeChecks();
    void namesWithoutCase();
    void readOnlyRefusesWrites();
    void boundValues_data();
    void boundValues();
    void rowsInOrder();
    void lockedBeyondTimeout();
    void connectionLifetime();

private:
    // Holds the folder of the current run. Assigning a new one deletes the old folder with its
    // files, so connections have to be closed by the end of the test that opened them.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// QTest calls this before each test function and again before each data row. A failed check here
// keeps the test itself from running on a half-made database.
void TestDbAccess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Tavrel.mdb"));
    createDatabase(m_path);
}

// Each row holds an action that must throw, the error number expected and a piece of text that the
// description must contain. The lambdas don't run here; errors() runs them on a connection of its
// own.
void TestDbAccess::errors_data()
{
    // clang-format off
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("mentions");

    // One letter away from the real table "Poll_Single": the name has to match a schema table in
    // full.
    QTest::newRow("table outside the schema")
        << Action([](Connection &db) { db.readTable(QStringLiteral("Poll_Singles")); })
        << err::TableNotFound << "Poll_Singles";
    // Here the schema knows the table but the file has lost it. The caller gets the same error
    // number as for a name outside the schema, not a raw SQL failure.
    QTest::newRow("table missing in the file")
        << Action([](Connection &db) {
               db.exec(QStringLiteral("DROP TABLE \"Event_Filter\""));
               db.firstRow(QStringLiteral("Event_Filter"));
           })
        << err::TableNotFound << "Event_Filter";
    // The table is still there but empty, which must be told apart from a missing table:
    // NoCurrentRecord, not TableNotFound. The next row asks the same of an update.
    QTest::newRow("one-row table without a row")
        << Action([](Connection &db) {
               db.exec(QStringLiteral("DELETE FROM \"Poll_File_Prop\""));
               db.firstRow(QStringLiteral("Poll_File_Prop"));
           })
        << err::NoCurrentRecord << "Poll_File_Prop";
    QTest::newRow("update of a one-row table without a row")
        << Action([](Connection &db) {
               db.exec(QStringLiteral("DELETE FROM \"Settings_SNMP_Agent\""));
               db.updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                 {{QStringLiteral("Status"), QStringLiteral("Not Started")}});
           })
        << err::NoCurrentRecord << "Settings_SNMP_Agent";
    // In SQL an UPDATE or DELETE that matches no row succeeds, so the layer has to turn "nothing
    // changed" into an error. This row and the next hold it to that.
    QTest::newRow("update of a missing row")
        << Action([](Connection &db) {
               db.updateRow(General, 999, {{QStringLiteral("DebugMode"), true}});
           })
        << err::NoCurrentRecord << "999";
    QTest::newRow("removal of a missing row")
        << Action([](Connection &db) { db.removeRow(Single, 42); }) << err::NoCurrentRecord
        << "Poll_Single";
    // The column that exists is "TrapRecvAddr"; a near miss must raise an error, not read as NULL
    // or empty text.
    QTest::newRow("column missing in a record")
        << Action([](Connection &db) { db.firstRow(General).text(u"TrapRecvAddress"); })
        << err::ItemNotFound << "TrapRecvAddress";
    // Dropping the column imitates a file made before the column existed: the schema still lists
    // it, the file doesn't. Reading it fails only when the column is asked for, and the next row
    // checks the same for a write.
    QTest::newRow("column of an older file")
        << Action([](Connection &db) {
               db.exec(QStringLiteral("ALTER TABLE \"Settings_General\" DROP COLUMN "
                                      "\"SendNoRespTrap\""));
               db.firstRow(General).toBool(u"SendNoRespTrap");
           })
        << err::ItemNotFound << "SendNoRespTrap";
    QTest::newRow("write of a column of an older file")
        << Action([](Connection &db) {
               db.exec(QStringLiteral("ALTER TABLE \"Settings_General\" DROP COLUMN \"SnmpcDir\""));
               db.updateFirstRow(General, {{QStringLiteral("SnmpcDir"), QStringLiteral("/opt")}});
           })
        << err::ItemNotFound << "SnmpcDir";
    QTest::newRow("insert of a column outside the schema")
        << Action([](Connection &db) {
               db.insertRow(Single, {{QStringLiteral("TestName"), QStringLiteral("a")},
                                     {QStringLiteral("OkCount4"), QStringLiteral("n/a")}});
           })
        << err::ItemNotFound << "OkCount4";
    // The two names differ only in case and so mean one column. Taking either value silently would
    // lose the other, so the insert is refused.
    QTest::newRow("a column given twice")
        << Action([](Connection &db) {
               db.insertRow(Single, {{QStringLiteral("TestName"), QStringLiteral("a")},
                                     {QStringLiteral("testname"), QStringLiteral("b")}});
           })
        << err::InvalidArgument << "TestName";
    // An invalid QVariant stands for NULL. In this row and the next three the update is meant to
    // succeed and the typed read to refuse, since NULL has no text, number or flag to give back.
    QTest::newRow("NULL as text")
        << Action([](Connection &db) {
               db.updateFirstRow(General, {{QStringLiteral("DateFormat"), QVariant()}});
               db.firstRow(General).text(u"DateFormat");
           })
        << err::InvalidUseOfNull << "DateFormat";
    QTest::newRow("NULL as Integer")
        << Action([](Connection &db) {
               db.updateFirstRow(General, {{QStringLiteral("TrapRecvPort"), QVariant()}});
               db.firstRow(General).toInteger(u"TrapRecvPort");
           })
        << err::InvalidUseOfNull << "TrapRecvPort";
    QTest::newRow("NULL as Long")
        << Action([](Connection &db) {
               db.updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                 {{QStringLiteral("UdpPort"), QVariant()}});
               db.firstRow(QStringLiteral("Settings_SNMP_Agent")).toLong(u"UdpPort");
           })
        << err::InvalidUseOfNull << "UdpPort";
    QTest::newRow("NULL as Yes/No")
        << Action([](Connection &db) {
               db.updateFirstRow(General, {{QStringLiteral("DebugMode"), QVariant()}});
               db.firstRow(General).toBool(u"DebugMode");
           })
        << err::InvalidUseOfNull << "DebugMode";
    // A syntax error has no number of its own in the layer: it comes out as the general Failed,
    // with the database file named in the description.
    QTest::newRow("SQL outside the layer")
        << Action([](Connection &db) { db.exec(QStringLiteral("SELEC 1")); }) << err::Failed
        << "Tavrel.mdb";
    // clang-format on
}

void TestDbAccess::errors()
{
    QFETCH(Action, action);
    QFETCH(int, number);
    QFETCH(QString, mentions);
    // Opened outside errorOf, so that a failure to open can't pass for the error the row expects.
    Connection db(m_path);
    QString description;
    QCOMPARE(errorOf([&] { action(db); }, &description), number);
    // Several rows share an error number; the text shows that the error is about the right table,
    // column or row.
    QVERIFY2(description.contains(mentions), qPrintable(description));
}

void TestDbAccess::openFailures()
{
    const QString missing = m_dir->filePath(QStringLiteral("Missing.mdb"));
    QString description;
    QCOMPARE(errorOf([&] { Connection db(missing); }, &description), err::Failed);
    QVERIFY(description.contains(missing));
    // SQLite creates a missing file by default when it opens one for writing, so the layer has to
    // prevent that. Otherwise a mistyped path would give an empty database in place of an error.
    QVERIFY2(!QFile::exists(missing), "opening a missing database created it");
    QCOMPARE(errorOf([&] { Connection db(missing, Connection::Mode::ReadOnly); }), err::Failed);

    const QString junk = m_dir->filePath(QStringLiteral("Junk.mdb"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // These bytes lack the SQLite file header. SQLite notices that only when it first reads the
    // file, not when it opens it, so the constructor must touch the content for the error to
    // appear here.
    f.write(QByteArray(4096, 'x'));
    f.close();
    for (const auto mode : {Connection::Mode::ReadWrite, Connection::Mode::ReadOnly}) {
        QCOMPARE(errorOf([&] { Connection db(junk, mode); }, &description), err::Failed);
        QVERIFY2(description.contains(QLatin1String("Unrecognized database format")),
                 qPrintable(description));
    }
    QCOMPARE(errorOf([&] { Connection db(m_dir->path()); }), err::Failed);
    // A constructor that throws never has its destructor run, so each failed open above must
    // itself remove the name it registered with QSqlDatabase.
    QVERIFY(!QSqlDatabase::connectionNames()
                 .join(QLatin1Char(' '))
                 .contains(QLatin1String("tavrel-db")));
}

void TestDbAccess::nullAndEmpty()
{
    Connection db(m_path);
    // Four kinds of "nothing" side by side: an empty text, an invalid QVariant, a null QString and
    // a single blank. Only the invalid QVariant may end up as NULL.
    const qint64 id = db.insertRow(Single, {{QStringLiteral("TestName"), QStringLiteral("")},
                                            {QStringLiteral("Icon"), QVariant()},
                                            {QStringLiteral("TrapInfo"), QString()},
                                            {QStringLiteral("Comments"), QStringLiteral(" ")}});
    const Record r = db.readTable(Single).constLast();
    QCOMPARE(r.rowid(), id);
    // QString() compares equal to "", so the text comparison below can't tell NULL from empty;
    // isNull has to decide it.
    QVERIFY(!r.isNull(u"TestName"));
    QCOMPARE(r.text(u"TestName"), QString());
    QVERIFY(r.isNull(u"Icon"));
    QVERIFY(!r.value(u"Icon").isValid());
    QVERIFY2(!r.isNull(u"TrapInfo"), "a null QString stores the empty text");
    QCOMPARE(r.text(u"Comments"), QStringLiteral(" "));
    QVERIFY(r.isNull(u"OkVal1")); // not named in the insert
    QCOMPARE(errorOf([&] { r.text(u"Icon"); }), err::InvalidUseOfNull);
    // Empty text isn't NULL, so a numeric read of it fails as a wrong type, not as a use of NULL.
    QCOMPARE(errorOf([&] { r.toLong(u"TestName"); }), err::TypeMismatch);
}

// Each row stores one SQL literal and reads it as Long, Integer and Yes/No. When an error column
// isn't 0, the matching value column is only a filler and isn't compared.
void TestDbAccess::numbersAndFlags_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored"); // an SQL literal
    QTest::addColumn<int>("asLong");     // or the error number, when `error` is set
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("longError");
    QTest::addColumn<int>("integerError");
    QTest::addColumn<int>("boolError");
    QTest::newRow("1") << "1" << 1 << 1 << true << 0 << 0 << 0;
    QTest::newRow("0") << "0" << 0 << 0 << false << 0 << 0 << 0;
    QTest::newRow("-1 is True") << "-1" << -1 << -1 << true << 0 << 0 << 0;
    QTest::newRow("5 is True") << "5" << 5 << 5 << true << 0 << 0 << 0;
    QTest::newRow("Integer range") << "32767" << 32767 << 32767 << true << 0 << 0 << 0;
    // Integer is 16 bits wide and ends at 32767, so 40000 overflows there but still fits a Long.
    // 3000000000 in the next row is past 2147483647 and overflows both, yet as a flag it is simply
    // not zero.
    QTest::newRow("beyond Integer") << "40000" << 40000 << 0 << true << 0 << err::Overflow << 0;
    QTest::newRow("beyond Long")
        << "3000000000" << 0 << 0 << true << err::Overflow << err::Overflow << 0;
    QTest::newRow("numeric text") << "' 75 '" << 75 << 75 << true << 0 << 0 << 0;
    // 2.5 lies halfway and goes to the even neighbour, 2; rounding halves up would give 3.
    QTest::newRow("fraction to even") << "2.5" << 2 << 2 << true << 0 << 0 << 0;
    // The word True is good as a flag but not as a number, so the three reads of one value differ.
    // Empty and other text, below, fail all three.
    QTest::newRow("text True") << "'True'" << 0 << 0 << true << err::TypeMismatch
                               << err::TypeMismatch << 0;
    QTest::newRow("empty text") << "''" << 0 << 0 << false << err::TypeMismatch
                                << err::TypeMismatch << err::TypeMismatch;
    QTest::newRow("other text") << "'abc'" << 0 << 0 << false << err::TypeMismatch
                                << err::TypeMismatch << err::TypeMismatch;
    // clang-format on
}

void TestDbAccess::numbersAndFlags()
{
    QFETCH(QString, stored);
    QFETCH(int, asLong);
    QFETCH(int, asInteger);
    QFETCH(bool, asBool);
    QFETCH(int, longError);
    QFETCH(int, integerError);
    QFETCH(int, boolError);
    Connection db(m_path);
    // Plain SQL goes round the column checks of updateRow, and SQLite lets text sit in a number
    // column. That is how values which a checked write would refuse get into the file, for the
    // reads to deal with.
    db.exec(QStringLiteral("UPDATE \"Settings_General\" SET \"MaxPollsPerSec\" = ") + stored);
    const Record r = db.firstRow(General);
    if (longError)
        QCOMPARE(errorOf([&] { r.toLong(u"MaxPollsPerSec"); }), longError);
    else
        QCOMPARE(r.toLong(u"MaxPollsPerSec"), asLong);
    if (integerError)
        QCOMPARE(errorOf([&] { r.toInteger(u"MaxPollsPerSec"); }), integerError);
    else
        QCOMPARE(int(r.toInteger(u"MaxPollsPerSec")), asInteger);
    if (boolError)
        QCOMPARE(errorOf([&] { r.toBool(u"MaxPollsPerSec"); }), boolError);
    else
        QCOMPARE(r.toBool(u"MaxPollsPerSec"), asBool);
}

// `stored` is what value() gives back after the write: numbers and flags come back as qlonglong
// whatever type went in. For a refused value it isn't used.
void TestDbAccess::writeChecks_data()
{
    // clang-format off
    QTest::addColumn<QString>("column"); // of Poll_Table
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("error");
    QTest::addColumn<QVariant>("stored"); // as read back
    // An invalid QVariant: as `value` it writes NULL, as `stored` it is what a NULL column reads
    // back as.
    const QVariant none;
    // Icon takes 25 characters and OkVal1 takes 250. Each pair of rows tests the last length that
    // fits and the first that doesn't; a longer text is refused, not cut.
    QTest::newRow("text at its width") << "Icon" << QVariant(QString(25, 'i')) << 0
                                       << QVariant(QString(25, 'i'));
    QTest::newRow("text beyond its width") << "Icon" << QVariant(QString(26, 'i'))
                                           << err::FieldTooSmall << none;
    QTest::newRow("OK list of 250") << "OkVal1" << QVariant(QString(250, 'v')) << 0
                                    << QVariant(QString(250, 'v'));
    QTest::newRow("OK list of 251") << "OkVal1" << QVariant(QString(251, 'v'))
                                    << err::FieldTooSmall << none;
    QTest::newRow("number into text") << "TrapInfo" << QVariant(42) << 0 << QVariant("42");
    QTest::newRow("Integer top") << "DownSeverity" << QVariant(32767) << 0
                                 << QVariant(qlonglong(32767));
    // One past the 16-bit top. A write out of range raises NumericOverflow, whereas a read out of
    // range raises Overflow (see numbersAndFlags_data).
    QTest::newRow("Integer beyond") << "DownSeverity" << QVariant(32768)
                                    << err::NumericOverflow << none;
    QTest::newRow("Integer below") << "Syntax1" << QVariant(-32769) << err::NumericOverflow
                                   << none;
    QTest::newRow("Long top") << "Interval" << QVariant(qlonglong(2147483647)) << 0
                              << QVariant(qlonglong(2147483647));
    QTest::newRow("Long beyond") << "Interval" << QVariant(qlonglong(2147483648LL))
                                 << err::NumericOverflow << none;
    QTest::newRow("numeric text into Long") << "Interval" << QVariant(" 600 ") << 0
                                            << QVariant(qlonglong(600));
    // Halves go to the even neighbour on writes as on reads: 600.5 becomes 600, not 601.
    QTest::newRow("fraction into Long") << "Interval" << QVariant(600.5) << 0
                                        << QVariant(qlonglong(600));
    QTest::newRow("other text into Long") << "Interval" << QVariant("ten") << err::TypeMismatch
                                          << none;
    QTest::newRow("bool") << "Enabled" << QVariant(true) << 0 << QVariant(qlonglong(1));
    // Yes is stored as 1 whatever number came in, so -1 is changed on the way. Reading is looser:
    // toBool takes a stored -1 or 5 as true.
    QTest::newRow("-1 as Yes") << "Enabled" << QVariant(-1) << 0 << QVariant(qlonglong(1));
    QTest::newRow("text False") << "Enabled" << QVariant("False") << 0 << QVariant(qlonglong(0));
    QTest::newRow("other text into Yes/No") << "Enabled" << QVariant("yes") << err::TypeMismatch
                                            << none;
    QTest::newRow("NULL") << "Interval" << none << 0 << none;
    // clang-format on
}

// Values suit their columns on every write, as the file format has it.
void TestDbAccess::writeChecks()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, error);
    QFETCH(QVariant, stored);
    const QString table = QStringLiteral("Poll_Table");
    Connection db(m_path);
    // The value goes through insertRow here and through updateRow below, because both ways of
    // writing must apply the same checks.
    QCOMPARE(errorOf([&] {
                 db.insertRow(table,
                              {{QStringLiteral("TestName"), QStringLiteral("t")}, {column, value}});
             }),
             error);
    // This row is inserted without the column under test, so that column is NULL until the update.
    // It goes in whether or not the first insert was refused.
    const qint64 id = db.insertRow(table, {{QStringLiteral("TestName"), QStringLiteral("u")}});
    QCOMPARE(errorOf([&] { db.updateRow(table, id, {{column, value}}); }), error);
    const QList<Record> rows = db.readTable(table);
    // A refused insert must leave no row behind: then only "u" is there. Otherwise "t" and "u"
    // both are.
    QCOMPARE(rows.size(), error ? 1 : 2);
    if (!error) {
        QCOMPARE(rows.first().value(column), stored);
        QCOMPARE(rows.last().value(column), stored);
    } else {
        // The one row left is "u"; its column still being NULL shows that the refused update
        // changed nothing.
        QVERIFY(rows.first().isNull(column));
    }
}

void TestDbAccess::namesWithoutCase()
{
    Connection db(m_path);
    const Record r = db.firstRow(QStringLiteral("SETTINGS_GENERAL"));
    // The record gives the schema's spelling, not the one it was asked for with.
    QCOMPARE(r.table(), General);
    QCOMPARE(r.text(u"traprecvaddr"), QStringLiteral("127.0.0.1"));
    // The two calls also pass different string types, a plain char literal and a QLatin1String,
    // which must find the same column.
    QCOMPARE(r.text("TRAPRECVADDR"), r.text(QLatin1String("TrapRecvAddr")));
    QVERIFY(r.hasColumn(u"snmpcdir"));
    QCOMPARE(r.columns(), tableDef(General).columnNames());

    // The update has to match the table and both columns in the wrong case; the read below, in the
    // schema's spelling, shows that the values reached the real columns.
    db.updateRow(QStringLiteral("settings_general"), r.rowid(),
                 {{QStringLiteral("dateformat"), QStringLiteral("DD/MM/YYYY")},
                  {QStringLiteral("DEBUGMODE"), true}});
    const Record after = db.firstRow(General);
    QCOMPARE(after.text(u"DateFormat"), QStringLiteral("DD/MM/YYYY"));
    QCOMPARE(after.value(u"DebugMode"), QVariant(qlonglong(1)));
    QCOMPARE(after.toBool(u"DebugMode"), true);
}

void TestDbAccess::readOnlyRefusesWrites()
{
    {
        // The inner block closes the reader and the writer before the last checks, which look at
        // the file through a fresh connection.
        Connection ro(m_path, Connection::Mode::ReadOnly);
        QCOMPARE(ro.firstRow(General).text(u"Version"), QStringLiteral("3.10"));
        const qint64 id = ro.firstRow(General).rowid();
        QCOMPARE(errorOf([&] {
                     ro.updateRow(General, id, {{QStringLiteral("Version"), QStringLiteral("9")}});
                 }),
                 err::ReadOnly);
        // newRowDefaults supplies a ready set of values, so that the mode is the reason for the
        // refusal and not a bad column.
        QCOMPARE(errorOf(
                     [&] { ro.insertRow(Single, newRowDefaults(Single, QStringLiteral("x"))); }),
                 err::ReadOnly);
        QCOMPARE(errorOf([&] { ro.removeRow(General, id); }), err::ReadOnly);
        // The engine itself refuses, not only this layer.
        QCOMPARE(errorOf([&] {
                     ro.exec(QStringLiteral("UPDATE \"Settings_General\" SET \"Version\" = ?"),
                             {QStringLiteral("9")});
                 }),
                 err::ReadOnly);
        QCOMPARE(errorOf([&] { ro.exec(QStringLiteral("DROP TABLE \"Poll_Single\"")); }),
                 err::ReadOnly);
        // A writer beside the reader goes on working.
        Connection rw(m_path);
        rw.updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                          {{QStringLiteral("Status"), QStringLiteral("Not Started")}});
        // The reader still works after the other connection's write, and the refused insert and
        // DROP have left the table present and empty.
        QCOMPARE(ro.readTable(QStringLiteral("Poll_Single")).size(), 0);
    }
    // Reads the file anew: the version is unchanged and no row was added by any of the refused
    // writes.
    Connection db(m_path);
    QCOMPARE(db.firstRow(General).text(u"Version"), QStringLiteral("3.10"));
    QVERIFY(db.readTable(Single).isEmpty());
}

// Texts that would break or change a statement if they were pasted into the SQL. Passed as bound
// values, they have to come back character for character.
void TestDbAccess::boundValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("double quote") << "say \"hi\"";
    QTest::newRow("statement") << "x'); DROP TABLE \"Poll_Single\"; --";
    QTest::newRow("update of all rows") << "a', \"Enabled\" = 0 WHERE 1=1; --";
    QTest::newRow("parameter mark") << "? :name @p $1";
    QTest::newRow("wildcards") << "%_*<OR>[!a]";
    // The zero character in the middle would end a C string, so "end" comes back only if the text
    // is bound with its length.
    QTest::newRow("control characters") << QStringLiteral("tab\there\r\nnul") + QChar(0) + "end";
    QTest::newRow("non-Latin") << QStringLiteral("Zürich Ωmega 東京");
}

void TestDbAccess::boundValues()
{
    QFETCH(QString, value);
    Connection db(m_path);
    // The value goes in by an insert for the first row and by an update for the second, so both
    // kinds of statement are tried with it.
    const qint64 a = db.insertRow(Single, {{QStringLiteral("TestName"), value},
                                           {QStringLiteral("Enabled"), true}});
    const qint64 b = db.insertRow(Single, {{QStringLiteral("TestName"), QStringLiteral("other")},
                                           {QStringLiteral("Enabled"), true}});
    db.updateRow(Single, b, {{QStringLiteral("Comments"), value}});
    const QList<Record> rows = db.readTable(Single);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).rowid(), a);
    QCOMPARE(rows.at(0).text(u"TestName"), value);
    QCOMPARE(rows.at(1).text(u"Comments"), value);
    QCOMPARE(rows.at(1).text(u"TestName"), QStringLiteral("other"));
    // Both flags were set to true, so a value that had run as "Enabled" = 0 for all rows would
    // show here.
    QVERIFY(rows.at(0).toBool(u"Enabled") && rows.at(1).toBool(u"Enabled"));
    // fileColumns is compared with the schema to show that the table's structure came through as
    // well.
    QCOMPARE(db.fileColumns(Single), tableDef(Single).columnNames());
}

void TestDbAccess::rowsInOrder()
{
    Connection db(m_path);
    QList<qint64> ids;
    for (const char *name : {"c", "a", "b"})
        ids << db.insertRow(Single, {{QStringLiteral("TestName"), QLatin1String(name)}});
    // Removing the middle row leaves a gap in the ids. The row added next must go to the end, not
    // into the gap.
    db.removeRow(Single, ids.at(1));
    ids << db.insertRow(Single, {{QStringLiteral("TestName"), QStringLiteral("d")}});
    QStringList names;
    QList<qint64> read;
    for (const Record &r : db.readTable(Single)) {
        names << r.text(u"TestName");
        read << r.rowid();
    }
    // The order is that of insertion, by rising rowid: c, b, d. Sorted by name it would be b, c,
    // d.
    QCOMPARE(names, QStringList({"c", "b", "d"}));
    QCOMPARE(read, QList<qint64>({ids.at(0), ids.at(2), ids.at(3)}));
    // An insert without values is allowed, and its id is one above the highest. If the first three
    // ids are 1, 2 and 3, "d" gets 4 and this row 5.
    QCOMPARE(db.insertRow(Single, {}), ids.at(3) + 1);
}

// Another program holding the write lock makes a write fail after the busy time-out, not hang.
void TestDbAccess::lockedBeyondTimeout()
{
    Connection holder(m_path);
    // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the first write
    // and leave `other` free to go ahead.
    holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
    Connection other(m_path);
    QElapsedTimer t;
    t.start();
    QCOMPARE(errorOf([&] {
                 other.updateFirstRow(General, {{QStringLiteral("DebugMode"), true}});
             }),
             err::Locked);
    // A generous limit for slow machines; connectionLifetime checks that the busy time-out itself
    // is at most 2000 ms.
    QVERIFY2(t.elapsed() < 10000, "the wait is bounded");
    // Readers are not blocked by a writer in WAL mode.
    QCOMPARE(other.firstRow(General).toBool(u"DebugMode"), false);
    // Frees the lock. The write that follows uses the connection that failed before, so a time-out
    // must leave it fit for use.
    holder.exec(QStringLiteral("ROLLBACK"));
    other.updateFirstRow(General, {{QStringLiteral("DebugMode"), true}});
    QCOMPARE(holder.firstRow(General).toBool(u"DebugMode"), true);
}

void TestDbAccess::connectionLifetime()
{
    // Compared with the names found at the start, not with an empty list, so that connections
    // registered elsewhere don't matter.
    const QStringList before = QSqlDatabase::connectionNames();
    {
        Connection a(m_path);
        Connection b(m_path, Connection::Mode::ReadOnly);
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
        // Declared after `a`, so it is destroyed first: Qt wants no query still using a connection
        // when that connection is removed.
        QSqlQuery q(a.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
        // More than 0, so that a short lock held by another program is waited out, and bounded, so
        // that a long one ends in an error.
        QVERIFY(q.value(0).toInt() > 0 && q.value(0).toInt() <= 2000);
    }
    // Both destructors must take their names out of Qt's registry; otherwise each open and close
    // would leave an entry behind.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// The GUI-less main makes a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDbAccess)
#include "tst_db_access.moc"
