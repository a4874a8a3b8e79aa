// A fresh database file: its mode, its journal, and the refusal to replace a file, both through
// createDatabase and through the tavrel-newdb program.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/errors.h"
#include "common/error.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::db;

namespace {

// Gives the permission bits of a file. A failed stat gives 07777, so a missing file fails the
// private-mode checks instead of passing them: 07777 & 0137 is 0137, not 0.
mode_t fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    // st_mode also carries the file type, so it is masked down to the permission, setuid, setgid
    // and sticky bits.
    return st.st_mode & 07777;
}

// A file that cannot be opened reads the same as an empty one, so a caller should compare with
// bytes that are not empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // QVERIFY returns from this helper alone. The test that called it is marked as failed but runs
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// exitCode stays -1 unless the program ran to a normal end, so a timeout, a crash or a failed
// start cannot be taken for one of its own codes 0, 1 and 2.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run newdb(const QStringList &args)
{
    QProcess p;
    p.start(test::programPath(QStringLiteral("tavrel-newdb")), args);
    Run r;
    // This is also false when the program could not be started. After a timeout the process is
    // killed and waited for, since destroying a QProcess that still runs blocks and warns.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    // exitCode() means nothing after a crash, so the exit status is looked at first.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Only the expected file is left in the folder: no temporary file, no journal.
QStringList folderEntries(const QString &dir)
{
    // QDir leaves out dot files unless Hidden is given, and dangling links unless System is given.
    // Without both, a leftover of either kind would go unnoticed.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestDbCreate : public QObject {
    Q_OBJECT

private slots:
    void modeIsPrivate_data();
    void modeIsPrivate();
    void refusesToReplace();
    void replacesWhenAsked();
    void missingFolder();
    void programCreates();
    void programRefusesToReplace();
    void programUsage_data();
    void programUsage();
};

void TestDbCreate::modeIsPrivate_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("open umask") << 0;
    QTest::newRow("usual umask") << 022;
    QTest::newRow("strict umask") << 077;
}

// Whatever the umask, the file holding the communities is readable by its group at most.
void TestDbCreate::modeIsPrivate()
{
    QFETCH(int, umask);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tavrel.mdb"));
    // The umask belongs to the whole process and acts when a file is made, so it is set before
    // createDatabase and kept until the journal has been made too.
    const mode_t old = ::umask(mode_t(umask));
    createDatabase(path);
    {
        Connection db(path); // a journal made while it is open takes the file's mode
        // A write makes SQLite create the -wal file. Closing the last connection normally removes
        // it again, so its mode is checked inside this block.
        db.updateFirstRow(QStringLiteral("Settings_General"),
                          {{QStringLiteral("DebugMode"), true}});
        const QString wal = path + QLatin1String("-wal");
        QVERIFY(QFile::exists(wal));
        // 0137 covers owner execute, group write and execute, and everything for others. 0640 &
        // 0137 is 0 and passes, while 0644 leaves 04 and fails.
        QCOMPARE(fileMode(wal) & 0137, mode_t(0));
    }
    ::umask(old);
    QCOMPARE(fileMode(path) & 0137, mode_t(0));
    // A file with no permissions would pass the mask above, so the owner's read bit is checked on
    // its own.
    QVERIFY(fileMode(path) & 0400);

    Connection db(path, Connection::Mode::ReadOnly);
    QSqlQuery q(db.database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    // WAL mode is stored in the database file itself, so a new connection that sets nothing still
    // reports it.
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
}

void TestDbCreate::refusesToReplace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavrel.mdb"));
    // The content is no database at all, so an untouched file can be told byte by byte from a new
    // one.
    writeFile(path, "operator's database");
    try {
        createDatabase(path);
        // QFAIL records the failure and returns; it throws nothing here that the catch below could
        // swallow.
        QFAIL("an existing file was replaced");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::FileExists);
        QVERIFY(e.description().contains(path));
    }
    QCOMPARE(contents(path), QByteArray("operator's database"));
    QCOMPARE(folderEntries(dir.path()), QStringList({"Tavrel.mdb"}));

    // A dangling link counts as an existing file too.
    const QString link = dir.filePath(QStringLiteral("Link.mdb"));
    // QFile::exists follows links and says false for this one, so the refusal has to rest on the
    // link itself and not on its target.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), link));
    try {
        createDatabase(link);
        QFAIL("a link was replaced");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::FileExists);
    }
}

void TestDbCreate::replacesWhenAsked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavrel.mdb"));
    writeFile(path, "old");
    // SQLite pairs a journal with a database by name alone, so an old -wal left beside the new
    // file could be taken for its journal.
    writeFile(path + QLatin1String("-wal"), "stale journal of the old file");
    createDatabase(path, Overwrite::Yes);
    // The folder is listed before the connection below is opened, because opening a WAL database
    // can put -wal and -shm files beside it.
    QCOMPARE(folderEntries(dir.path()), QStringList({"Tavrel.mdb"}));
    Connection db(path, Connection::Mode::ReadOnly);
    QCOMPARE(db.firstRow(QStringLiteral("Settings_General")).text(u"Version"),
             QStringLiteral("3.10"));

    // Overwrite::Yes reaches files only. A folder of that name gives Failed and not FileExists,
    // since asking for a replacement would not help.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Folder.mdb")));
    try {
        createDatabase(dir.filePath(QStringLiteral("Folder.mdb")), Overwrite::Yes);
        QFAIL("a folder was replaced");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::Failed);
    }
}

void TestDbCreate::missingFolder()
{
    QTemporaryDir dir;
    try {
        createDatabase(dir.filePath(QStringLiteral("no/such/Tavrel.mdb")));
        QFAIL("created in a missing folder");
    } catch (const Error &e) {
        QCOMPARE(e.number(), err::Failed);
    }
    QVERIFY(folderEntries(dir.path()).isEmpty());
}

void TestDbCreate::programCreates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavrel.mdb"));
    const Run r = newdb({path});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(path));
    QCOMPARE(fileMode(path) & 0137, mode_t(0));
    Connection db(path, Connection::Mode::ReadOnly);
    QCOMPARE(db.firstRow(QStringLiteral("Settings_General")).text(u"Version"),
             QStringLiteral("3.10"));
    QCOMPARE(db.readTable(QStringLiteral("Ok_Exp_Inst")).size(), 2);
}

void TestDbCreate::programRefusesToReplace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavrel.mdb"));
    QCOMPARE(newdb({path}).exitCode, 0);
    {
        // The block closes the connection before the bytes are read, so SQLite can move the
        // journal's content into the main file and "mine" is part of the comparison.
        Connection db(path);
        db.insertRow(QStringLiteral("Poll_Single"),
                     {{QStringLiteral("TestName"), QStringLiteral("mine")}});
    }
    const QByteArray before = contents(path);

    const Run again = newdb({path});
    // A refusal is exit code 1, while programUsage expects 2 for wrong arguments.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QLatin1String("already exists")), qPrintable(again.err));
    QCOMPARE(contents(path), before);

    const Run forced = newdb({QStringLiteral("--force"), path});
    QCOMPARE(forced.exitCode, 0);
    Connection db(path, Connection::Mode::ReadOnly);
    // The row "mine" is gone, which shows that --force made a new database and did not just open
    // the old one.
    QVERIFY(db.readTable(QStringLiteral("Poll_Single")).isEmpty());
}

void TestDbCreate::programUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no path") << QStringList();
    QTest::newRow("only --force") << QStringList({"--force"});
    QTest::newRow("two paths") << QStringList({"a.mdb", "b.mdb"});
    // A misspelt --force has to be refused as an option, not taken as a first path.
    QTest::newRow("unknown option") << QStringList({"--forse", "a.mdb"});
}

void TestDbCreate::programUsage()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QProcess p;
    // The rows use relative paths such as a.mdb, so the program runs inside the empty folder and a
    // file made by mistake shows up in the listing below. The newdb helper sets no working folder,
    // hence the separate QProcess.
    p.setWorkingDirectory(dir.path());
    p.start(test::programPath(QStringLiteral("tavrel-newdb")), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String("usage")));
    QVERIFY(folderEntries(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestDbCreate)
#include "tst_db_create.moc"
