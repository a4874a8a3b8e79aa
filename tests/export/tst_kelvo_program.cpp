// The Kelvo program as the service runs it: SNMPc's folder found through win.ini ($WINDIR),
// the password from snmpc.ini, the file written in the working folder; and its failures.

#include "export/kelvo.h"
#include "samplemap.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;

namespace {

// An exit code of -1 means the program did not start or did not end in time, and -2 means it
// crashed. Real exit statuses are never negative on Unix, so neither value can match an expected
// one.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runKelvo(const test::SampleSite &site, const QStringList &arguments, const QString &windowsDir)
{
    Run r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only WINDIR is replaced; the rest of the environment is inherited, so the program still
    // finds its libraries as the test does.
    env.insert(QStringLiteral("WINDIR"), windowsDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(site.workDir());
    p.start(test::programPath(QStringLiteral("Kelvo")), arguments);
    if (!p.waitForStarted(5000))
        return r;
    // After the kill a second wait lets the process end before QProcess is destroyed. The early
    // return leaves exitCode at -1 and both outputs empty.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    // QProcess gives a meaningful exitCode() only after a normal exit, so a crash is turned into
    // -2 instead.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A file that can't be opened reads as "<missing>", which keeps it apart from an existing but
// empty file in a comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The mask keeps the permission bits with setuid, setgid and sticky and drops the file type. A
// failed stat gives -1, which no masked mode can equal.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The split gives 12 arguments. The first is the output file name, which failures() replaces by
// index, so it must stay in front.
const QStringList ServiceArguments =
    QString::fromLatin1(
        "Kelvo.tmp comma name address status icon ident group setcomm getcomm user1 user2")
        .split(QLatin1Char(' '));

} // namespace

class TestKelvoProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test skips the other test functions, so a missing program
        // gives one clear message instead of a failure in every row.
        QVERIFY2(QFile::exists(test::programPath(QStringLiteral("Kelvo"))), "Kelvo is not built");
    }

    void golden_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("service command line")
            << ServiceArguments << "Kelvo.tmp" << "service-comma.txt";
        // The whole command line arrives as a single argument with spaces in it. The expected
        // fixture is the same as in the row above, so the program has to split the text itself.
        QTest::newRow("service command line as one text")
            << QStringList{ServiceArguments.join(QLatin1Char(' '))} << "Kelvo.tmp"
            << "service-comma.txt";
        QTest::newRow("tab separator")
            << QString::fromLatin1("nodes.txt name type parent description hasip hassnmp ident macaddr objectid "
                                   "pollint hassmtp user3").split(QLatin1Char(' '))
            << "nodes.txt" << "tab-fields.txt";
        // clang-format on
    }
    void golden()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QString, fixture);
        // Each row gets its own site, so the folder listing at the end shows only what this one
        // run left behind.
        test::SampleSite site;
        QVERIFY(site.create());
        const Run r = runKelvo(site, arguments, site.windowsDir());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, QByteArray());
        const QString path = site.workDir() + QLatin1Char('/') + output;
        QCOMPARE(readFile(path),
                 readFile(QStringLiteral(TAVREL_FIXTURES_DIR "/export/") + fixture));
        QCOMPARE(fileMode(path), 0600);
        // Hidden files are listed too, so a leftover temporary or dot file beside the output fails
        // the test.
        QCOMPARE(QDir(site.workDir()).entryList(QDir::Files | QDir::Hidden), QStringList{output});
    }

    void usage()
    {
        test::SampleSite site;
        QVERIFY(site.create());
        const Run r = runKelvo(site, {}, site.windowsDir());
        // Unix keeps only the low 8 bits of an exit status, so a program that returns -1 is also
        // seen here as 255.
        QCOMPARE(r.exitCode, 255);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, kelvo::usageText() + '\n');
        // The comparison above follows any change made to usageText(); this literal pins the
        // opening words themselves.
        QVERIFY(r.err.startsWith(
            "Kelvo ver 1.0\n\nNeed parameters to function:\n ./Kelvo filename.txt comma name"));
        QVERIFY(
            QDir(site.workDir()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // Each row: what is wrong; the program ends with the status, writes no file and says nothing
    // (so the password never shows).
    void failures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("iniPassword");
        QTest::addColumn<bool>("withWinIni");
        QTest::addColumn<QString>("mapChange");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        const QString pw = test::SamplePassword;
        QTest::newRow("log-on refused: wrong password")
            << "Wrong-Secret-42" << true << "" << "Kelvo.tmp" << 1;
        // The password is right here, but win.ini is removed before the run. The status is the
        // same 1 as for a wrong password.
        QTest::newRow("log-on refused: SNMPc's folder unknown")
            << pw << false << "" << "Kelvo.tmp" << 1;
        // The SQL runs on the map file before the program starts. With the password and win.ini
        // intact, log-on passes and the run ends at the later database step with 2.
        QTest::newRow("database not opened")
            << pw << true << "DROP TABLE MapAttribute" << "Kelvo.tmp" << 2;
        QTest::newRow("output folder not writable")
            << pw << true << "" << "snmpc.lnk/Kelvo.tmp" << 3;
        QTest::newRow("output folder missing") << pw << true << "" << "gone/Kelvo.tmp" << 3;
        // clang-format on
    }
    void failures()
    {
        QFETCH(QString, iniPassword);
        QFETCH(bool, withWinIni);
        QFETCH(QString, mapChange);
        QFETCH(QString, output);
        QFETCH(int, status);
        test::SampleSite site;
        QVERIFY(site.create(test::sampleMap(), iniPassword));
        if (!withWinIni)
            QVERIFY(QFile::remove(site.windowsDir() + QStringLiteral("/win.ini")));
        if (!mapChange.isEmpty()) {
            {
                // The inner block destroys the QSqlDatabase handle before removeDatabase() runs;
                // Qt warns that the connection is still in use if a handle is alive at that point.
                QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                             QStringLiteral("raw"));
                raw.setDatabaseName(site.mapFile());
                QVERIFY(raw.open());
                QVERIFY(QSqlQuery(raw).exec(mapChange));
                raw.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        }
        // A plain file where the output folder should be: not writable even for root.
        QFile blocker(site.workDir() + QStringLiteral("/snmpc.lnk"));
        // The blocker is made for every row, not just the one that writes below it, so the final
        // listing is the same for all.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QStringList arguments = ServiceArguments;
        arguments[0] = output;
        const Run r = runKelvo(site, arguments, site.windowsDir());
        QCOMPARE(r.exitCode, status);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, QByteArray());
        // Only the blocker may remain: no output, no temporary file, and no "gone" folder created
        // on the way.
        QCOMPARE(
            QDir(site.workDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("snmpc.lnk")});
    }
};

QTEST_GUILESS_MAIN(TestKelvoProgram)
#include "tst_kelvo_program.moc"
