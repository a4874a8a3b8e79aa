// The file counter against `find DIR -name PATTERN | wc -l` on one generated tree, in the same
// run: all are timed alternately after a warm-up, best and median of each are printed. The
// counter runs once with bytes and once with names only; find once with names only and once
// printing each size (the like-for-like of a byte count).
//
//   bench_filecounter [--files N] [--pattern P] [--runs R] [--dir DIR]
//
// Without --dir the tree is made in a temporary folder (N files, 100 per folder, in folders
// of ten sub-folders each) and removed afterwards.

#include "common/filecounter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace tavrel;

namespace {

void makeTree(const QString &root, int files)
{
    const int perFolder = 100;
    const int folders = (files + perFolder - 1) / perFolder;
    int made = 0;
    for (int f = 0; f < folders; ++f) {
        const QString dir = QStringLiteral("%1/d%2/d%3").arg(root).arg(f / 10).arg(f % 10);
        QDir().mkpath(dir);
        const QByteArray base = QFile::encodeName(dir);
        for (int i = 0; i < perFolder && made < files; ++i, ++made) {
            const QByteArray name =
                base + "/file" + QByteArray::number(i) + (i % 2 ? ".log" : ".txt");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(name.constData());
                std::exit(1);
            }
            if (::ftruncate(fd, 100 + i) != 0)
                std::perror("ftruncate");
            ::close(fd);
        }
    }
}

struct Result {
    qint64 count = 0;
    double ms = 0;
};

Result runCounter(const QString &root, const QString &pattern, bool withBytes)
{
    QElapsedTimer t;
    t.start();
    CFileCounter counter; // pending events pass per folder, as in the programs
    counter.setCountBytes(withBytes);
    QString path = root;
    qint64 folders = 0, bytes = 0;
    Result r;
    r.count = counter.ContarArchivos(path, true, pattern, folders, bytes);
    r.ms = double(t.nsecsElapsed()) / 1e6;
    return r;
}

// With `sizes` find also looks at every matching file, as a count of bytes must.
Result runFind(const QString &root, const QString &pattern, bool sizes = false)
{
    QElapsedTimer t;
    t.start();
    QProcess find, wc;
    find.setStandardOutputProcess(&wc);
    QStringList args{root, QStringLiteral("-name"), pattern};
    if (sizes)
        args << QStringLiteral("-printf") << QStringLiteral("%s\n");
    find.start(QStringLiteral("find"), args);
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l")});
    find.waitForFinished(-1);
    wc.waitForFinished(-1);
    Result r;
    r.count = wc.readAllStandardOutput().trimmed().toLongLong();
    r.ms = double(t.nsecsElapsed()) / 1e6;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 100000;
    int runs = 7;
    QString pattern = QStringLiteral("*.txt");
    QString dir;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--pattern"))
            pattern = args[i + 1];
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }

    QTemporaryDir tmp;
    if (dir.isEmpty()) {
        dir = tmp.path() + QStringLiteral("/tree");
        std::printf("making %d files under %s ...\n", files, qPrintable(dir));
        makeTree(dir, files);
    }

    // Warm the caches for both.
    runCounter(dir, pattern, true);
    runFind(dir, pattern);

    std::vector<double> bytesMs, namesMs, findMs, findSizesMs;
    qint64 counterCount = 0, namesCount = 0, findCount = 0, findSizesCount = 0;
    for (int i = 0; i < runs; ++i) {
        const Result c = runCounter(dir, pattern, true);
        const Result n = runCounter(dir, pattern, false);
        const Result f = runFind(dir, pattern);
        const Result fs = runFind(dir, pattern, true);
        findSizesMs.push_back(fs.ms);
        findSizesCount = fs.count;
        bytesMs.push_back(c.ms);
        namesMs.push_back(n.ms);
        findMs.push_back(f.ms);
        counterCount = c.count;
        namesCount = n.count;
        findCount = f.count;
    }
    auto line = [](const char *what, qint64 count, const std::vector<double> &ms) {
        std::printf("%-34s: %lld, best %.1f ms, median %.1f ms\n", what, count,
                    *std::min_element(ms.begin(), ms.end()), median(ms));
    };
    std::printf("pattern %s, %d runs\n", qPrintable(pattern), runs);
    line("ContarArchivos, files and bytes", counterCount, bytesMs);
    line("ContarArchivos, files only", namesCount, namesMs);
    line("find DIR -name PATTERN | wc -l", findCount, findMs);
    line("find ... -printf '%s\\n' | wc -l", findSizesCount, findSizesMs);
    if (counterCount != findCount)
        std::printf("note: the counts differ (find also lists folders that match, and "
                    "compares with case)\n");
    return 0;
}
