// TaskExist: a child process started from a copy of a small program under a distinctive name is
// found by that name in any case, and no longer after it ended; the trace list.

#include "common/taskexist.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;

namespace {

// A running copy of sleep under `name` in `folder`; stopped by its destructor.
class Sleeper {
public:
    bool start(const QString &folder, const QString &name)
    {
        m_path = folder + "/" + name;
        if (!QFile::copy(QStringLiteral("/bin/sleep"), m_path))
            return false;
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_proc.start(m_path, {QStringLiteral("60")});
        return m_proc.waitForStarted(5000);
    }
    void stop()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    ~Sleeper() { stop(); }
    QString path() const { return m_path; }

private:
    QProcess m_proc;
    QString m_path;
};

QString uniqueName(const char *stem)
{
    return QString::fromLatin1(stem)
           + QString::number(QRandomGenerator::global()->generate(), 16).toUpper();
}

} // namespace

class TestTaskExist : public QObject {
    Q_OBJECT

private slots:
    void pathMatches_data();
    void pathMatches();
    void findsChildByName();
    void findsReplacedExecutable();
    void traceList();
};

void TestTaskExist::pathMatches_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("exact end") << "/opt/snmpc/Kelvo" << "Kelvo" << true;
    QTest::newRow("any case") << "/opt/snmpc/KELVO.EXE" << "Kelvo.exe" << true;
    QTest::newRow("longer file name") << "/opt/snmpc/mycrserv.exe" << "crserv.exe" << true;
    QTest::newRow("folder name") << "/opt/Kelvo/bin/other" << "Kelvo" << false;
    QTest::newRow("longer program") << "/opt/tavrel/TavrelSrv" << "Tavrel" << false;
    QTest::newRow("console itself") << "/opt/tavrel/Tavrel" << "tavrel" << true;
    QTest::newRow("replaced file") << "/opt/tavrel/Tavrel (deleted)" << "Tavrel" << true;
    QTest::newRow("windows path in cmdline") << "C:\\SNMPc\\snmpc32.exe" << "snmpc32.exe" << true;
    // clang-format on
}

void TestTaskExist::pathMatches()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(taskPathMatches(path, name), expected);
}

void TestTaskExist::findsChildByName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = uniqueName("TavrelProbe");
    QVERIFY(!TaskExist(name));

    Sleeper child;
    QVERIFY(child.start(dir.path(), name));
    QVERIFY(TaskExist(name));
    QVERIFY(TaskExist(name.toLower()));
    QVERIFY(TaskExist(name.mid(3))); // the end of a longer file name
    QVERIFY(TaskExist(QStringLiteral("no-such-program-here"), name.toUpper()));
    QVERIFY(TaskExist(name, name));
    QVERIFY(!TaskExist(name + "X"));
    // The temporary folder's name is part of the path but not the program's name.
    QVERIFY(!TaskExist(QFileInfo(dir.path()).fileName()));

    child.stop();
    QVERIFY(!TaskExist(name));
    QVERIFY(!TaskExist(name, name));
}

void TestTaskExist::findsReplacedExecutable()
{
    // A program whose file was deleted while it runs still counts as running.
    QTemporaryDir dir;
    const QString name = uniqueName("GoneProbe");
    Sleeper child;
    QVERIFY(child.start(dir.path(), name));
    QVERIFY(QFile::remove(child.path()));
    QVERIFY(TaskExist(name));
}

void TestTaskExist::traceList()
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("Task.txt");
    ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(14, 7, 9)));

    // An old list is replaced, not appended to.
    {
        QFile old(trace);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old line\r\n");
    }

    const QString name = uniqueName("TraceProbe");
    Sleeper child;
    QVERIFY(child.start(dir.path(), name));
    QVERIFY(TaskExist(name, name, trace, &clock));

    QFile f(trace);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.endsWith("\r\n"));
    QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // after the last line end
    QVERIFY(!lines.isEmpty());
    for (const QByteArray &line : lines) {
        QVERIFY2(line.startsWith("14:07:09\t") && line.endsWith('\r'), line.constData());
        QVERIFY(line.size() > 11);
    }
    // The walk ends at the first match: the child is the last line.
    QCOMPARE(lines.last(), "14:07:09\t" + QFile::encodeName(child.path()) + "\r");
    QVERIFY(!text.contains("old line"));
    QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // Without a match every readable process is listed, this test among them.
    child.stop();
    QVERIFY(!TaskExist(name, name, trace, &clock));
    QFile all(trace);
    QVERIFY(all.open(QIODevice::ReadOnly));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    QVERIFY(all.readAll().contains("\t" + self + "\r\n"));

    // A list that cannot be written is an error.
    QVERIFY_THROWS_EXCEPTION(Error,
                             TaskExist(name, name, dir.filePath("no/such/Task.txt"), &clock));
}

QTEST_GUILESS_MAIN(TestTaskExist)
#include "tst_taskexist.moc"
