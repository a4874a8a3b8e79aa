// CFileCounter on real temporary trees: filters, sub-folders on and off, bytes, links and link
// loops, folders that cannot be read or are no folders (each said what it is), cancel, and the
// totals' add-to rule.

#include "common/filecounter.h"
#include "support/ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;

namespace {

void writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

void makeLink(const QString &target, const QString &link)
{
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
                 == 0,
             qPrintable(link));
}

struct Count {
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0;
};

Count count(CFileCounter &counter, const QString &path, bool sub, const QString &filter)
{
    QString p = path;
    Count c;
    c.files = counter.ContarArchivos(p, sub, filter, c.folders, c.bytes);
    return c;
}

// Removes a tree whose paths may be longer than the system accepts in one piece.
void removeTreeAt(int parentFd, const char *name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    if (DIR *d = ::fdopendir(fd)) {
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(d)) {
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.emplace_back(e->d_name);
        }
        for (const auto &n : names)
            removeTreeAt(fd, n.c_str());
        ::closedir(d);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

class TestFileCounter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void emptyFolder();
    void totalsAreAddedTo();
    void pathHoldsLastSubFolder();
    void missingFolder_data();
    void missingFolder();
    void invalidFilter();
    void links();
    void unreadableFolder();
    void tooLongPathIsReportedOnce();
    void largeSizes();
    void eventsOncePerFolder();
    void cancelBeforeStart();
    void cancelDuringWalk();

private:
    QString tree(); // the standard tree under m_dir
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileCounter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileCounter::cleanup()
{
    // Give back every permission a test took away, so the folder can be removed.
    const QString path = m_dir->path();
    ::chmod(QFile::encodeName(path + "/root/locked").constData(), 0755);
    ::chmod(QFile::encodeName(path + "/root/listonly").constData(), 0755);
    m_dir.reset();
}

// root/
//   a.txt 10, B.TXT 20, c.log 30, .hidden.txt 5
//   sub1/ d.txt 100, e.dat 200, deep/ f.TXT 1000
//   sub2/ (empty)
QString TestFileCounter::tree()
{
    const QString root = m_dir->path() + "/root";
    writeFile(root + "/a.txt", 10);
    writeFile(root + "/B.TXT", 20);
    writeFile(root + "/c.log", 30);
    writeFile(root + "/.hidden.txt", 5);
    writeFile(root + "/sub1/d.txt", 100);
    writeFile(root + "/sub1/e.dat", 200);
    writeFile(root + "/sub1/deep/f.TXT", 1000);
    QDir().mkpath(root + "/sub2");
    return root;
}

void TestFileCounter::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("sub");
    QTest::addColumn<qint64>("files");
    QTest::addColumn<qint64>("folders");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("all, sub-folders") << "*" << true << 7LL << 3LL << 1365LL;
    QTest::newRow("all, own files") << "*" << false << 4LL << 0LL << 65LL;
    QTest::newRow("txt any case, sub-folders") << "*.txt" << true << 5LL << 3LL << 1135LL;
    QTest::newRow("txt any case, own files") << "*.txt" << false << 3LL << 0LL << 35LL;
    QTest::newRow("upper pattern") << "*.TXT" << true << 5LL << 3LL << 1135LL;
    QTest::newRow("empty filter walks folders") << "" << true << 0LL << 3LL << 0LL;
    QTest::newRow("one char name") << "?.dat" << true << 1LL << 3LL << 200LL;
    QTest::newRow("list") << "[ab].*" << false << 2LL << 0LL << 30LL;
    QTest::newRow("double star") << "**" << true << 7LL << 3LL << 1365LL;
    QTest::newRow("no match") << "*.none" << true << 0LL << 3LL << 0LL;
    QTest::newRow("folder names are not files") << "sub*" << true << 0LL << 3LL << 0LL;
}

void TestFileCounter::filters()
{
    QFETCH(QString, filter);
    QFETCH(bool, sub);
    QFETCH(qint64, files);
    QFETCH(qint64, folders);
    QFETCH(qint64, bytes);

    const QString root = tree();
    CFileCounter counter([] {});
    const Count c = count(counter, root, sub, filter);
    QCOMPARE(c.files, files);
    QCOMPARE(c.folders, folders);
    QCOMPARE(c.bytes, bytes);
    QVERIFY(counter.failures().empty());

    // A count of names alone gives the same files and folders and adds no bytes.
    CFileCounter names([] {});
    names.setCountBytes(false);
    QString p = root;
    qint64 nFolders = 0, nBytes = 11;
    QCOMPARE(names.ContarArchivos(p, sub, filter, nFolders, nBytes), files);
    QCOMPARE(nFolders, folders);
    QCOMPARE(nBytes, 11);
}

void TestFileCounter::emptyFolder()
{
    CFileCounter counter([] {});
    for (bool sub : {true, false}) {
        const Count c = count(counter, m_dir->path(), sub, "*");
        QCOMPARE(c.files, 0);
        QCOMPARE(c.folders, 0);
        QCOMPARE(c.bytes, 0);
    }
    QVERIFY(counter.failures().empty());
}

void TestFileCounter::totalsAreAddedTo()
{
    const QString root = tree();
    CFileCounter counter([] {});
    QString p = root;
    qint64 folders = 5, bytes = 7;
    QCOMPARE(counter.ContarArchivos(p, true, "*", folders, bytes), 7);
    QCOMPARE(folders, 5 + 3);
    QCOMPARE(bytes, 7 + 1365);
}

void TestFileCounter::pathHoldsLastSubFolder()
{
    const QString root = m_dir->path() + "/chain";
    writeFile(root + "/one/two/x.txt", 1);
    CFileCounter counter([] {});
    QString p = root;
    qint64 folders = 0, bytes = 0;
    QCOMPARE(counter.ContarArchivos(p, true, "*", folders, bytes), 1);
    QCOMPARE(p, root + "/one/two");

    // Without sub-folders, or with none to visit, the path stays as it was.
    p = root;
    counter.ContarArchivos(p, false, "*", folders, bytes);
    QCOMPARE(p, root);
    p = root + "/one/two";
    counter.ContarArchivos(p, true, "*", folders, bytes);
    QCOMPARE(p, root + "/one/two");
}

void TestFileCounter::missingFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");

    // A path that is no folder says what it is.
    QTest::newRow("missing") << "nothing-here" << 53 << "File not found";
    QTest::newRow("below a file") << "plain.txt/x" << 76 << "Path not found";
    QTest::newRow("a file") << "plain.txt" << 75
                            << "Path/File access error: PATH (a file, not a folder)";
    QTest::newRow("a named pipe") << "pipe" << 75
                                  << "Path/File access error: PATH (a named pipe, not a folder)";
    QTest::newRow("a link loop") << "loop" << 75
                                 << "Path/File access error: PATH (a symbolic-link loop)";
}

void TestFileCounter::missingFolder()
{
    QFETCH(QString, relative);
    QFETCH(int, number);
    QFETCH(QString, description);

    writeFile(m_dir->path() + "/plain.txt", 3);
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->path() + "/pipe").constData(), 0600), 0);
    QVERIFY(QFile::link("loop", m_dir->path() + "/loop"));
    const QString path = m_dir->path() + "/" + relative;
    int reports = 0;
    int pumps = 0;
    CFileCounter counter([&] { ++pumps; });
    counter.setFailureHandler([&](const CFileCounter::Failure &) { ++reports; });
    QString p = path;
    qint64 folders = 4, bytes = 9;
    QCOMPARE(counter.ContarArchivos(p, true, "*", folders, bytes), 0);
    QCOMPARE(folders, 4);
    QCOMPARE(bytes, 9);
    QCOMPARE(p, path);
    QCOMPARE(reports, 1);
    QCOMPARE(pumps, 0);
    QCOMPARE(counter.failures().size(), size_t(1));
    const auto &f = counter.failures().front();
    QCOMPARE(f.error.number(), number);
    QCOMPARE(f.error.description(), QString(description).replace("PATH", path));
    QCOMPARE(f.module, QStringLiteral("CFileCounter_ContarArchivos"));
    QCOMPARE(f.path, path);
}

void TestFileCounter::invalidFilter()
{
    const QString root = tree();
    CFileCounter counter([] {});
    const Count c = count(counter, root, true, "[abc");
    QCOMPARE(c.files, 0);
    QCOMPARE(c.folders, 3);
    QCOMPARE(c.bytes, 0);
    // One report for the whole count, not one per file.
    QCOMPARE(counter.failures().size(), size_t(1));
    QCOMPARE(counter.failures().front().error.number(), 93);
    QCOMPARE(counter.failures().front().module, QStringLiteral("StringCompareText"));
}

void TestFileCounter::links()
{
    const QString root = m_dir->path() + "/root";
    writeFile(root + "/real.txt", 10);
    writeFile(root + "/inner/x.txt", 1);
    writeFile(m_dir->path() + "/outside/big.txt", 500);
    makeLink(root, root + "/inner/up");                              // loop back to the top
    makeLink(m_dir->path() + "/outside", root + "/elsewhere");       // a folder elsewhere
    makeLink(m_dir->path() + "/outside/big.txt", root + "/big.txt"); // a file elsewhere
    makeLink(root + "/nowhere", root + "/dangling.txt");
    makeLink(root + "/self.txt", root + "/self.txt");

    CFileCounter counter([] {});
    const Count c = count(counter, root, true, "*");
    // real.txt, big.txt (through the link, with the target's size), inner/x.txt.
    QCOMPARE(c.files, 3);
    QCOMPARE(c.folders, 1);
    QCOMPARE(c.bytes, 511);
    QVERIFY(counter.failures().empty());
    counter.setCountBytes(false);
    QCOMPARE(count(counter, root, true, "*").files, 3); // links are still looked through
    counter.setCountBytes(true);

    // The folder named by the caller may itself be a link.
    makeLink(root, m_dir->path() + "/rootlink");
    const Count viaLink = count(counter, m_dir->path() + "/rootlink", true, "*");
    QCOMPARE(viaLink.files, 3);
    QCOMPARE(viaLink.bytes, 511);
}

void TestFileCounter::unreadableFolder()
{
    if (test::rerunAsNobody())
        return; // permissions do not hold for root

    const QString root = tree();
    writeFile(root + "/locked/hidden.txt", 1000);
    writeFile(root + "/locked/below/more.txt", 1000);
    writeFile(root + "/listonly/name.txt", 1000);
    QCOMPARE(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
    // Names can be listed but not looked at: nothing of it can be counted.
    QCOMPARE(::chmod(QFile::encodeName(root + "/listonly").constData(), 0444), 0);

    CFileCounter counter([] {});
    int reports = 0;
    counter.setFailureHandler([&](const CFileCounter::Failure &f) {
        ++reports;
        QCOMPARE(f.error.number(), 70);
    });
    const Count c = count(counter, root, true, "*");
    QCOMPARE(c.files, 7);
    QCOMPARE(c.folders, 5); // both are still folders below the root
    QCOMPARE(c.bytes, 1365);
    QCOMPARE(reports, 2);
}

void TestFileCounter::tooLongPathIsReportedOnce()
{
    // A chain of folders whose full path outgrows what the system accepts: the first folder
    // past the limit cannot be opened. It is reported once and the rest is still counted.
    const QString root = m_dir->path() + "/root";
    writeFile(root + "/top.txt", 3);
    writeFile(root + "/side/s.txt", 4);
    const std::string segment(200, 'n');
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    qint64 reachable = 0; // folders whose path still fits
    qsizetype length = QFile::encodeName(root).size();
    for (int depth = 0; depth < 30; ++depth) {
        QCOMPARE(::mkdirat(fd, segment.c_str(), 0755), 0);
        const int next = ::openat(fd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(next >= 0);
        ::close(fd);
        fd = next;
        length += 1 + qsizetype(segment.size());
        if (length < PATH_MAX)
            ++reachable;
        // A file in every level, counted only where the path fits.
        const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(file >= 0);
        ::close(file);
    }
    ::close(fd);
    QVERIFY(reachable < 30);

    CFileCounter counter([] {});
    const Count c = count(counter, root, true, "*");
    removeTreeAt(AT_FDCWD, QFile::encodeName(root).constData());
    QCOMPARE(counter.failures().size(), size_t(1));
    QCOMPARE(counter.failures().front().error.number(), 52);
    QCOMPARE(c.files, 2 + reachable);
    QCOMPARE(c.folders, 1 + reachable + 1); // side, the reachable chain, the first one past it
    QCOMPARE(c.bytes, 7);
}

void TestFileCounter::largeSizes()
{
    // Sizes beyond 32 bits add up exactly (sparse files take no room).
    const QString root = m_dir->path() + "/big";
    writeFile(root + "/one.bin", 5'000'000'001LL);
    writeFile(root + "/sub/two.bin", 3'000'000'000LL);
    CFileCounter counter([] {});
    const Count c = count(counter, root, true, "*.bin");
    QCOMPARE(c.files, 2);
    QCOMPARE(c.bytes, 8'000'000'001LL);
}

void TestFileCounter::eventsOncePerFolder()
{
    const QString root = tree();
    int pumps = 0;
    CFileCounter counter([&] { ++pumps; });
    count(counter, root, true, "*");
    QCOMPARE(pumps, 4); // root, sub1, deep, sub2
    pumps = 0;
    count(counter, root, false, "*");
    QCOMPARE(pumps, 1);
}

void TestFileCounter::cancelBeforeStart()
{
    const QString root = tree();
    int pumps = 0;
    CFileCounter counter([&] { ++pumps; });
    QVERIFY(!counter.Cancel());
    counter.setCancel(true);
    QString p = root;
    qint64 folders = 5, bytes = 9;
    QCOMPARE(counter.ContarArchivos(p, true, "*", folders, bytes), 0);
    QCOMPARE(folders, 0);
    QCOMPARE(bytes, 0);
    QCOMPARE(pumps, 1); // the folder is opened, then the flag stops it
    // The counter never clears the flag itself: the next count stops as well.
    QVERIFY(counter.Cancel());
    QCOMPARE(count(counter, root, true, "*").files, 0);
    counter.setCancel(false);
    QCOMPARE(count(counter, root, true, "*").files, 7);
}

void TestFileCounter::cancelDuringWalk()
{
    // A chain root/a/b/c with one file in each: 1, 2, 4 and 8 bytes.
    const QString root = m_dir->path() + "/chain";
    writeFile(root + "/r.txt", 1);
    writeFile(root + "/a/a.txt", 2);
    writeFile(root + "/a/b/b.txt", 4);
    writeFile(root + "/a/b/c/c.txt", 8);

    // The Cancel click is handled while "b" is being opened.
    int pumps = 0;
    CFileCounter *self = nullptr;
    CFileCounter counter([&] {
        if (++pumps == 3)
            self->setCancel(true);
    });
    self = &counter;
    QString p = root;
    qint64 folders = 100, bytes = 100;
    const qint64 files = counter.ContarArchivos(p, true, "*", folders, bytes);
    // The files of root and a were counted; "b" reset the totals and counted nothing; then
    // "a" and root added their own folders (one each) and bytes (2 and 1).
    QCOMPARE(files, 2);
    QCOMPARE(folders, 2);
    QCOMPARE(bytes, 3);
    QCOMPARE(pumps, 3); // "c" was never opened
}

QTEST_APPLESS_MAIN(TestFileCounter)
#include "tst_filecounter.moc"
