// The daily housekeeping under the manual clock: the log trims (age in calendar days, the
// newest 2501 lines, unreadable lines kept) and the database backups (weekday copies and the
// MIB copy, made while another connection writes, readable afterwards).
#include "service/core/housekeeping.h"

#include "support/fullfilesystem.h"
#include "support/servicefixture.h"
#include "support/servicetestmain.h"

#include "common/dateformat.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

namespace {

// Tests call the trim functions, BackupDatabase and copyDatabaseSnapshot directly on files in the
// fixture's folder and compare the bytes that remain. Input comes from small helpers: logLine
// stamps a line, crlf joins lines, writeFile stores them, and makeMibDatabase creates a real
// SQLite file whose marker mibMarker reads back from the copy. The days to keep and the backup
// switch are rows in Settings_General, so a test stores them with setGeneral before it calls the
// procedure. The clock sets both the age of a log line and the weekday of a backup, and errors
// appear in the counter and as 106 events.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker for a file that cannot be opened differs from the empty result of an empty file,
    // so a missing file does not pass as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Replaces earlier content, which lets a test put a log back to its first state. A failed
    // check leaves only this helper; the test itself goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

QByteArray crlf(const QList<QByteArray> &lines)
{
    // Every line gets an end, the last one too, and an empty list gives an empty file. This is the
    // form the trim writes, so expected contents can be built the same way.
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// A log line written at `t`.
QByteArray logLine(const QDateTime &t, const QByteArray &rest)
{
    // The trim reads the age from the text before the first tab; what follows the tab plays no
    // part in it.
    return logTimestamp(t).toLatin1() + '\t' + rest;
}

// A small SQLite database of the console's kind, standing in for "TavrelMib.mdb".
void makeMibDatabase(const QString &path, const QString &marker)
{
    {
        // The database and query objects live in an inner scope because removeDatabase may run
        // only once they are gone. Otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("mib"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE MibObjects (Name TEXT, Oid TEXT)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO MibObjects VALUES (?, ?)")));
        q.addBindValue(marker);
        q.addBindValue(QStringLiteral("1.3.6.1"));
        QVERIFY(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mib"));
}

// Returns an empty string when the file cannot be opened or read as a database, so comparing the
// result with the marker also proves that the copy is usable.
QString mibMarker(const QString &path)
{
    QString out;
    {
        // A connection name of its own, so it cannot replace the one makeMibDatabase uses.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("mibread"));
        db.setDatabaseName(path);
        // Has to be set before open. Read-only access does not create a missing file and does not
        // alter the copy under test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // next() has to move to the first row before value() is valid, and it is tried only if
            // the query worked.
            if (q.exec(QStringLiteral("SELECT Name FROM MibObjects")) && q.next())
                out = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mibread"));
    return out;
}

} // namespace

// Each test gets its own fixture with a temporary program folder, so logs and backups of one test
// cannot be seen by another. cleanup drops the fixture before the next one is built.
class tst_srv_housekeeping : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;

    QString backup(const QString &name) const { return f->ctx.backupFile(name); }
    QStringList backupFolder() const
    {
        // An empty name gives the Backup folder itself. Hidden entries and folders are listed too,
        // so that temporary copies with a leading dot are noticed.
        QStringList names = QDir(f->ctx.backupFile(QString()))
                                .entryList(QDir::Files | QDir::Hidden | QDir::Dirs
                                           | QDir::NoDotAndDotDot);
        // Sorted by character code, in which "M" comes before "_": TavrelMib.mdb stands before
        // Tavrel_Tue.mdb in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    void setGeneral(const db::ColumnValues &values)
    {
        f->db().updateFirstRow(QStringLiteral("Settings_General"), values);
    }

private slots:
    void init() { f = std::make_unique<test::ServiceFixture>(); }
    void cleanup() { f.reset(); }

    // ---- trims ---------------------------------------------------------------------------

    void trimByAge_data()
    {
        // clang-format off
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QByteArray>>("kept");

        // The cases pass their own time to the trim, so they do not depend on the fixture's clock.
        const QDateTime now(QDate(2026, 3, 11), QTime(10, 0));
        const QByteArray four = logLine(now.addDays(-4), "4\talarmNew\tT\tN\tfour days");
        const QByteArray five = logLine(now.addDays(-5), "5\talarmNew\tT\tN\tfive days");
        const QByteArray today = logLine(now.addSecs(-3600), "6\talarmCleared\tT\tN\ttoday");
        // A line stays while its age is below the limit: 4 < 5 is kept, 5 < 5 is not. The dropped
        // line stands first, and the others keep their order.
        QTest::newRow("5 days: 4 days old kept, 5 dropped")
            << 5 << now << QList<QByteArray>{five, four, today} << QList<QByteArray>{four, today};

        // The two times are only two minutes apart, yet the date has changed, so the age is 1 day.
        // With a limit of 1 the line goes (1 < 1 is false); with 2 it stays.
        const QDateTime justAfterMidnight(QDate(2026, 3, 11), QTime(0, 1));
        const QByteArray lateYesterday = logLine(QDateTime(QDate(2026, 3, 10), QTime(23, 59)), "x");
        const QByteArray early = logLine(QDateTime(QDate(2026, 3, 11), QTime(0, 0)), "y");
        QTest::newRow("23:59 yesterday is one day old at 00:01: dropped with 1")
            << 1 << justAfterMidnight << QList<QByteArray>{lateYesterday, early}
            << QList<QByteArray>{early};
        QTest::newRow("23:59 yesterday is one day old at 00:01: kept with 2")
            << 2 << justAfterMidnight << QList<QByteArray>{lateYesterday, early}
            << QList<QByteArray>{lateYesterday, early};

        // Each entry spoils the stamp in a different way: no tab, an impossible month, no time,
        // nothing at all, an empty first cell, a blank too many. A line whose age cannot be told
        // must not be deleted.
        const QList<QByteArray> unreadable = {
            "no tab at all",
            "2026-13-01 00:00:00\tmonth 13",
            "2026-03-01\tdate without time",
            "",
            "\tempty first cell",
            "2026-03-01 00:00:00 \ttrailing blank",
        };
        // Put in front of the unreadable lines at 40 days against a limit of 30, so the trim has
        // something to remove and is forced to carry the rest over.
        const QByteArray old = logLine(now.addDays(-40), "old");
        QList<QByteArray> mixed = {old};
        mixed += unreadable;
        mixed += today;
        QTest::newRow("lines without a readable date are kept in place")
            << 30 << now << mixed << (unreadable + QList<QByteArray>{today});

        // Its age is -2 days, which is below any limit from 0 up.
        QTest::newRow("a line from the future is kept")
            << 3 << now << QList<QByteArray>{logLine(now.addDays(2), "ahead"), old}
            << QList<QByteArray>{logLine(now.addDays(2), "ahead")};
        // The byte after "caf" is not valid UTF-8. A trim that decoded and encoded the text again
        // would change it, so lines have to be handled as bytes.
        QTest::newRow("bytes that are no UTF-8 are kept as they are")
            << 3 << now << QList<QByteArray>{logLine(now, "caf\xe9\t\x01")}
            << QList<QByteArray>{logLine(now, "caf\xe9\t\x01")};
        // Even today's line has age 0, and 0 < 0 is false. The undated line stays, so a limit of 0
        // does not simply empty the file.
        QTest::newRow("0 days drops every dated line")
            << 0 << now << QList<QByteArray>{today, "undated"} << QList<QByteArray>{"undated"};
        // clang-format on
    }

    void trimByAge()
    {
        QFETCH(int, days);
        QFETCH(QDateTime, now);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QByteArray>, kept);
        const QString path = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));
        writeFile(path, crlf(lines));
        // Only the date is passed, which is what makes the age a count of calendar days.
        const TrimResult r = trimLogFile(path, days, now.date());
        QCOMPARE(readAll(path), crlf(kept));
        // The count of lines read includes empty and unreadable ones.
        QCOMPARE(r.read, qint64(lines.size()));
        QCOMPARE(r.written, qint64(kept.size()));
    }

    void lineEnds()
    {
        // LF-only lines and a last line without an end come back with CR LF.
        const QString path = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));
        const QDateTime now = f->clock.now();
        // Three kinds of line end in one file: LF, CR LF and none. All lines are from today, so
        // only the ends can change.
        writeFile(path, logLine(now, "a") + "\n" + logLine(now, "b") + "\r\n" + logLine(now, "c"));
        trimLogFile(path, 1, now.date());
        QCOMPARE(readAll(path), crlf({logLine(now, "a"), logLine(now, "b"), logLine(now, "c")}));
    }

    void newest2501_data()
    {
        QTest::addColumn<int>("oldLines");
        QTest::addColumn<int>("youngLines");
        QTest::addColumn<int>("firstKept"); // number of the first young line kept (1-based)
        // With 2501 lines allowed, the first one kept is 3000 - 2501 + 1 = 500.
        QTest::newRow("3000 young: 500 to 3000") << 0 << 3000 << 500;
        QTest::newRow("2501 young: all") << 0 << 2501 << 1;
        QTest::newRow("2500 young: all") << 0 << 2500 << 1;
        // One line over the limit drops exactly one: 2502 - 2501 + 1 = 2.
        QTest::newRow("2502 young: 2 to 2502") << 0 << 2502 << 2;
        // Of 3000 lines in the file, the age test removes 1000 first. The 2000 left are under the
        // limit, so none of them is lost to the old ones.
        QTest::newRow("1000 old and 2000 young: the 2000") << 1000 << 2000 << 1;
        QTest::newRow("20000 young: the newest 2501") << 0 << 20000 << 17500;
    }

    void newest2501()
    {
        QFETCH(int, oldLines);
        QFETCH(int, youngLines);
        QFETCH(int, firstKept);
        const QDateTime now = f->clock.now();
        QList<QByteArray> lines;
        // 31 days old against the limit of 30 used below, so age alone removes these.
        for (int i = 1; i <= oldLines; ++i)
            lines << logLine(now.addDays(-31), "old " + QByteArray::number(i));
        QList<QByteArray> young;
        // One second apart and ending at the current time. Even 20000 lines reach back only about
        // five and a half hours, so no young line is dropped for its age.
        for (int i = 1; i <= youngLines; ++i)
            young << logLine(now.addSecs(-youngLines + i), "young " + QByteArray::number(i));
        const QString path = f->ctx.appFile(QStringLiteral("LogFiles-FileSys.txt"));
        writeFile(path, crlf(lines + young));
        const TrimResult r = trimLogFile(path, 30, now.date());
        // kept counts the lines that passed the age test, before the line limit is applied;
        // written is what reached the file. For 3000 young lines these are 3000 and 2501.
        QCOMPARE(r.kept, qint64(youngLines));
        // firstKept counts from 1 and mid from 0, hence the subtraction.
        QCOMPARE(readAll(path), crlf(young.mid(firstKept - 1)));
        QVERIFY(r.written <= TrimMaxLines);
    }

    void emptyAndMissingLogs()
    {
        const QString empty = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));
        writeFile(empty, QByteArray());
        const QString missing = f->ctx.appFile(QStringLiteral("LogFiles-WinEvent.txt"));
        // An empty log stays in place as an empty file, and a missing one is neither an error nor
        // created.
        trimLogFile(empty, 30, f->clock.now().date());
        trimLogFile(missing, 30, f->clock.now().date());
        QVERIFY(QFile::exists(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);
        QVERIFY(!QFile::exists(missing));
        // No temporary file stays behind.
        QCOMPARE(QDir(f->home.path())
                     .entryList({QStringLiteral("*LogFiles*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("LogFiles-Snmp.txt")});
    }

    void trimKeepsTheFileMode()
    {
        const QString path = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));
        writeFile(path, crlf({logLine(f->clock.now(), "x")}));
        // Owner read and write, group read: 0640. The trim writes a new file and puts it in the
        // place of the old one, so the mode has to be carried over for other readers to keep
        // access.
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        trimLogFile(path, 30, f->clock.now().date());
        // QFile reports the rights of the current user beside those of the owner. The user bits
        // are masked out, since the expected mode names only owner and group.
        QCOMPARE(QFile::permissions(path)
                     & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 mode);
    }

    void theThreeProcedures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("module");
        QTest::newRow("SNMP") << "LogFiles-Snmp.txt" << "DeleteOldLogEntries_SNMP";
        QTest::newRow("FileSys") << "LogFiles-FileSys.txt" << "DeleteOldLogEntries_FileSys";
        QTest::newRow("WinEvent") << "LogFiles-WinEvent.txt" << "DeleteOldLogEntries_WinEvent";
        // clang-format on
    }

    void theThreeProcedures()
    {
        QFETCH(QString, file);
        QFETCH(QString, module);
        using Proc = void (*)(ServiceContext &);
        // The procedure is picked by the end of its module name, the same name that its error
        // events have to carry.
        const Proc proc = module.endsWith(QLatin1String("SNMP")) ? &DeleteOldLogEntries_SNMP
                          : module.endsWith(QLatin1String("FileSys"))
                              ? &DeleteOldLogEntries_FileSys
                              : &DeleteOldLogEntries_WinEvent;
        const QDateTime now = f->clock.now();
        // Exactly at the limit of 3 days set below, so it is dropped, while the line of 2 days
        // stays.
        const QByteArray old = logLine(now.addDays(-3), "old");
        const QByteArray young = logLine(now.addDays(-2), "young");
        const QString path = f->ctx.appFile(file);
        const QString backupCopy = f->ctx.backupFile(file);
        writeFile(path, crlf({old, young}));
        writeFile(backupCopy, crlf({old, young}));
        // The other two logs are not touched.
        const QStringList all = {"LogFiles-Snmp.txt", "LogFiles-FileSys.txt",
                                 "LogFiles-WinEvent.txt"};
        // The other logs hold only a line that is old enough to be dropped, so a procedure working
        // on the wrong file would empty it.
        for (const QString &other : all)
            if (other != file)
                writeFile(f->ctx.appFile(other), crlf({old}));

        // The procedure reads the setting from the database when called, so one fixture can be
        // used for both halves of the test.
        setGeneral({{"DelOldLogDays", 3}});
        proc(f->ctx);
        QCOMPARE(readAll(path), crlf({young}));
        QCOMPARE(readAll(backupCopy), crlf({old, young})); // the Backup copies only grow
        for (const QString &other : all)
            if (other != file)
                QCOMPARE(readAll(f->ctx.appFile(other)), crlf({old}));
        QCOMPARE(f->state.ErrorCount, 0);

        // An empty setting is reported and leaves the log as it was.
        writeFile(path, crlf({old, young}));
        // A null value is stored, which is not the same as 0: a limit of 0 would delete every
        // dated line, while an empty setting has to delete none.
        setGeneral({{"DelOldLogDays", QVariant()}});
        proc(f->ctx);
        QCOMPARE(readAll(path), crlf({old, young}));
        QCOMPARE(f->state.ErrorCount, 1);
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), 1);
        // The end of the text names the procedure, which tells the three logs apart in the event
        // log.
        QVERIFY2(errors[0].endsWith(QStringLiteral("(Module: %1)").arg(module)),
                 qPrintable(errors[0]));
    }

    // A full disk: the trim cannot write the new log, so the old one stays whole and the
    // failure is reported.
    void trimOnAFullDisk()
    {
        test::FullFileSystem disk;
        qInfo("full disk: %s", disk.kindName());
        // From here on the context's paths, the database path included, lead to the small disk.
        // The fixture's home still holds the original database, which is copied over next.
        f->state.AppPath = disk.path();
        QVERIFY(QFile::copy(f->home.filePath(QStringLiteral("Tavrel.mdb")), f->ctx.databasePath()));
        QList<QByteArray> lines;
        for (int i = 0; i < 21; ++i)
            lines << logLine(f->clock.now().addDays(i < 5 ? -40 : -1),
                             "line " + QByteArray::number(i));
        const QString path = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));
        writeFile(path, crlf(lines));
        setGeneral({{"DelOldLogDays", 30}});
        // The settings stay readable: a connection held open keeps the database's shared files.
        db::Connection held(f->ctx.databasePath());
        // SQLite opens its files only when they are first used, so a read is needed before the
        // disk is filled.
        held.firstRow(QStringLiteral("Settings_General"));
        // Last step of the preparation: the log, the database copy and the setting all need room
        // to be written.
        QVERIFY(disk.fill());

        DeleteOldLogEntries_SNMP(f->ctx);
        // Even a trim that would shrink the log needs room for its new file before the old one can
        // go, so the log has to come through unchanged.
        QCOMPARE(readAll(path), crlf(lines));
        QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // The file that takes up the free space is not of interest here. The -shm and -wal files
        // expected below belong to the connection held open, and a temporary log left behind would
        // show up as an extra name.
        files.removeAll(QStringLiteral(".filler"));
        QCOMPARE(files, (QStringList{"LogFiles-Snmp.txt", "Tavrel.mdb", "Tavrel.mdb-shm",
                                     "Tavrel.mdb-wal"}));
        QCOMPARE(f->state.ErrorCount, 1);
        QCOMPARE(f->eventTexts(106),
                 QStringList{QStringLiteral("[61] Disk full: %1 (Module: DeleteOldLogEntries_SNMP)")
                                 .arg(path)});

        // With room again the next trim goes through.
        disk.release();
        DeleteOldLogEntries_SNMP(f->ctx);
        // The first five lines are the old ones. The failed attempt left nothing behind that would
        // stop this one.
        QCOMPARE(readAll(path), crlf(lines.mid(5)));
    }

    // ---- backups -------------------------------------------------------------------------

    void weekdayNames()
    {
        // One fixed name for each weekday, so a copy is replaced a week later and at most seven
        // exist. Qt numbers Sunday as 7, not 0, so starting the list with Sunday also covers the
        // wrap of the index.
        const QStringList expected = {"Tavrel_Sun.mdb", "Tavrel_Mon.mdb", "Tavrel_Tue.mdb",
                                      "Tavrel_Wed.mdb", "Tavrel_Thu.mdb", "Tavrel_Fri.mdb",
                                      "Tavrel_Sat.mdb"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(weekdayBackupName(QDate(2026, 1, 4).addDays(i)),
                     expected[i]); // 4 Jan 2026 is a Sunday
    }

    void dayChangeWhileAnotherConnectionWrites()
    {
        makeMibDatabase(f->ctx.appFile(QStringLiteral("TavrelMib.mdb")),
                        QStringLiteral("mib of Wednesday"));
        // Plain text and not databases, so it is easy to tell which of the three files were
        // replaced.
        writeFile(backup(QStringLiteral("Tavrel_Tue.mdb")), "Tuesday's copy");
        writeFile(backup(QStringLiteral("Tavrel_Wed.mdb")), "last week's copy");
        writeFile(backup(QStringLiteral("TavrelMib.mdb")), "yesterday's mib");
        const QString snmpLog = f->ctx.appFile(QStringLiteral("LogFiles-Snmp.txt"));

        // Tuesday 23:59:58; the day changes between two ticks.
        f->clock.setNow(QDateTime(QDate(2026, 1, 6), QTime(23, 59, 58)));
        const QDateTime tuesday = f->clock.now();
        // At a limit of 30 none of these lines is due on Tuesday; the first becomes due only
        // because the day changes.
        writeFile(snmpLog,
                  crlf({logLine(tuesday.addDays(-29), "29 days"),
                        logLine(tuesday.addDays(-28), "28 days"), logLine(tuesday, "just now")}));
        // SnmpcDir serves as a marker here. This value is committed before the console's
        // transaction begins.
        setGeneral({{"DelOldLogDays", 30}, {"BackupSp", true}, {"SnmpcDir", "committed"}});

        // The console holds a write transaction open with a change not yet committed.
        db::Connection console(f->ctx.databasePath());
        // Takes SQLite's write lock at once, not at the first change, so the backup and the trims
        // run against a database that is locked for writing.
        console.exec(QStringLiteral("BEGIN IMMEDIATE"));
        console.updateFirstRow(QStringLiteral("Settings_General"), {{"SnmpcDir", "uncommitted"}});

        // 23:59:58 plus 4 s is 00:00:02 on Wednesday, which Qt numbers as day 3.
        f->clock.advanceMs(4000);
        QCOMPARE(f->clock.now().date().dayOfWeek(), 3);
        BackupDatabase(f->ctx);
        DeleteOldLogEntries_SNMP(f->ctx);
        DeleteOldLogEntries_FileSys(f->ctx);
        DeleteOldLogEntries_WinEvent(f->ctx);
        // Committed only after the backup and the trims, so all of them ran with the transaction
        // open.
        console.exec(QStringLiteral("COMMIT"));

        QCOMPARE(f->eventTexts(106), QStringList());
        QCOMPARE(f->state.ErrorCount, 0);
        // On Wednesday the line of 29 days became 30 days old.
        QCOMPARE(readAll(snmpLog),
                 crlf({logLine(tuesday.addDays(-28), "28 days"), logLine(tuesday, "just now")}));

        // Wednesday's copy is a whole database as committed; the other weekdays are left alone.
        QCOMPARE(readAll(backup(QStringLiteral("Tavrel_Tue.mdb"))), QByteArray("Tuesday's copy"));
        {
            // The scope closes the copy before the folder is listed, so that files SQLite may keep
            // beside an open database do not appear in the list.
            db::Connection copy(backup(QStringLiteral("Tavrel_Wed.mdb")),
                                db::Connection::Mode::ReadOnly);
            // A backup sees only committed data. "uncommitted" here would mean that a change in
            // progress had leaked into the copy.
            QCOMPARE(copy.firstRow(QStringLiteral("Settings_General")).text("SnmpcDir"),
                     QStringLiteral("committed"));
            // A second table with rows in it shows that more than the settings was copied.
            QVERIFY(copy.readTable(QStringLiteral("Down_Severity")).size() > 0);
        }
        QCOMPARE(mibMarker(backup(QStringLiteral("TavrelMib.mdb"))),
                 QStringLiteral("mib of Wednesday"));
        const auto groupRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                               | QFileDevice::ReadGroup;
        for (const QString &name :
             {QStringLiteral("Tavrel_Wed.mdb"), QStringLiteral("TavrelMib.mdb")}) {
            // The copies hold the settings, communities among them, so other users must get no
            // access and the group must not be able to write.
            const auto p = QFile::permissions(backup(name));
            QVERIFY2(
                !(p & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup)),
                qPrintable(name));
            QVERIFY(p & groupRead);
        }
        // The full list also proves that no copies for other weekdays and no temporary files were
        // made.
        QCOMPARE(backupFolder(),
                 (QStringList{"TavrelMib.mdb", "Tavrel_Tue.mdb", "Tavrel_Wed.mdb"}));
    }

    // A copy cut off by a kill -9 leaves its hidden file and journal; the next backup removes
    // them first, with the rewrites' left-overs in the program folder.
    void leftOversAreRemovedBeforeABackup()
    {
        // Names of the kind a killed run leaves: a dot, the target's name and six random
        // characters, with a journal for the database copy. The last one lies in the program
        // folder and comes from a log trim.
        const QStringList leftOvers = {"Backup/.Tavrel_Mon.mdb.k3J4l5",
                                       "Backup/.Tavrel_Mon.mdb.k3J4l5-journal",
                                       "Backup/.TavrelMib.mdb.m6N7o8",
                                       ".LogFiles-FileSys.txt.a1B2c3"};
        // These have to stay: an ordinary name, an ending of three characters, and a hidden name
        // without a random part.
        const QStringList others = {"Backup/notes.txt", "Backup/.Tavrel_Mon.mdb.old",
                                    ".LogFiles-FileSys.txt"};
        for (const QString &name : leftOvers + others)
            writeFile(f->home.filePath(name), "x");
        // A missing MIB database would be reported as an error and spoil the check of the counter.
        makeMibDatabase(f->ctx.appFile(QStringLiteral("TavrelMib.mdb")), QStringLiteral("m"));
        BackupDatabase(f->ctx);
        // The fixture's clock is on a Monday, so the new copy has the very name that the left-over
        // was meant for.
        QVERIFY(QFileInfo(backup(QStringLiteral("Tavrel_Mon.mdb"))).isFile());
        for (const QString &name : leftOvers)
            QVERIFY2(!QFile::exists(f->home.filePath(name)), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(f->home.filePath(name)), qPrintable(name));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void backupOff()
    {
        // The MIB database is there to be copied, so its absence from the Backup folder can only
        // be due to the switch.
        makeMibDatabase(f->ctx.appFile(QStringLiteral("TavrelMib.mdb")), QStringLiteral("m"));
        writeFile(backup(QStringLiteral("Tavrel_Mon.mdb")), "kept");
        setGeneral({{"BackupSp", false}});
        BackupDatabase(f->ctx); // the fixture's clock is on a Monday
        // The switch covers both copies: nothing is added and the old weekday copy is not
        // replaced.
        QCOMPARE(backupFolder(), QStringList{QStringLiteral("Tavrel_Mon.mdb")});
        QCOMPARE(readAll(backup(QStringLiteral("Tavrel_Mon.mdb"))), QByteArray("kept"));
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void failures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("weekdayCopy");
        QTest::addColumn<bool>("mibCopy");
        // The number of errors expected, each counted once in the state and logged once as an
        // event.
        QTest::addColumn<int>("reports");
        QTest::newRow("no MIB database: the weekday copy is still made")
            << "nomib" << true << false << 1;
        // The two copies are independent: an error in the first is reported and the second is
        // still tried.
        QTest::newRow("weekday copy fails: the MIB copy is still made")
            << "weekday" << false << true << 1;
        QTest::newRow("MIB database is no database") << "badmib" << true << false << 1;
        // An empty switch is not read as off: nothing is copied, as with false, but it is
        // reported.
        QTest::newRow("BackupSp empty: nothing") << "nullsetting" << false << false << 1;
        QTest::newRow("Backup folder missing: made again") << "nobackup" << true << true << 0;
        // clang-format on
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, weekdayCopy);
        QFETCH(bool, mibCopy);
        QFETCH(int, reports);
        const QString mib = f->ctx.appFile(QStringLiteral("TavrelMib.mdb"));
        // The text is longer than SQLite's file header of 100 bytes, so the file is refused for
        // its content and not for being too short.
        if (fault == QLatin1String("badmib"))
            writeFile(mib,
                      "this is no database, and it is long enough to have a header of 100 bytes"
                      " .......................................................................");
        else if (fault != QLatin1String("nomib"))
            makeMibDatabase(mib, QStringLiteral("m"));
        if (fault == QLatin1String("weekday")) // a folder in the way of the copy
            QVERIFY(QDir(f->ctx.backupFile(QString())).mkpath(QStringLiteral("Tavrel_Mon.mdb")));
        // Stored as null after the fixture has been set up, replacing the shipped value.
        if (fault == QLatin1String("nullsetting"))
            setGeneral({{"BackupSp", QVariant()}});
        // Deletes the folder with all it holds. The backup has to create it again without
        // reporting an error.
        if (fault == QLatin1String("nobackup"))
            QVERIFY(QDir(f->ctx.backupFile(QString())).removeRecursively());

        BackupDatabase(f->ctx);
        // isFile and not exists, because in the weekday case a folder of that name is present and
        // must not pass for a copy.
        QCOMPARE(QFileInfo(backup(QStringLiteral("Tavrel_Mon.mdb"))).isFile(), weekdayCopy);
        QCOMPARE(QFileInfo::exists(backup(QStringLiteral("TavrelMib.mdb"))), mibCopy);
        if (mibCopy)
            QCOMPARE(mibMarker(backup(QStringLiteral("TavrelMib.mdb"))), QStringLiteral("m"));
        // The counter and the event list have to agree, so no failure is counted without being
        // logged or the other way round.
        QCOMPARE(f->state.ErrorCount, reports);
        const QStringList errors = f->eventTexts(106);
        QCOMPARE(errors.size(), reports);
        for (const QString &e : errors)
            QVERIFY2(e.endsWith(QLatin1String("(Module: BackupDatabase)")), qPrintable(e));
        // No temporary copy stays behind.
        for (const QString &name : backupFolder())
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    }

    void copyReplacesOnlyWhenWhole()
    {
        // A snapshot that cannot be made leaves the old copy as it was.
        const QString target = backup(QStringLiteral("TavrelMib.mdb"));
        // Text that is no database, so that both outcomes can be recognised: still there after the
        // failure, gone after the good copy.
        writeFile(target, "old copy");
        // The source does not exist. The function reports this by throwing Error, and callers that
        // want to go on have to catch it.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 copyDatabaseSnapshot(f->ctx.appFile(QStringLiteral("none.mdb")),
                                                      target));
        QCOMPARE(readAll(target), QByteArray("old copy"));
        // The same target is used again, which shows that an existing file is replaced when the
        // snapshot succeeds.
        copyDatabaseSnapshot(f->ctx.databasePath(), target);
        db::Connection copy(target, db::Connection::Mode::ReadOnly);
        // Opening the target and reading a shipped value proves that it is now a complete
        // database.
        QCOMPARE(copy.firstRow(QStringLiteral("Settings_General")).text("Version"),
                 QStringLiteral("3.10"));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_housekeeping)
#include "tst_srv_housekeeping.moc"
