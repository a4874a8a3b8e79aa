// The file counter against `find DIR -iname PATTERN | wc -l` on one generated tree, timed the
// same way: each is a process started from here and timed from its start to its end (wall time,
// and the CPU of the processes, find and wc together, from the rusage of the children reaped).
// The counter matches names without regard to case, so its peer is find's -iname; the tree's
// names mix ".txt" and ".TXT" so that the counts show it (find -name, which takes case into
// account and so finds fewer, is printed as well, for reference).
// The counter runs in this program started again with --walk, as a program of ours would run
// it, once with bytes and once with names only; find once with names only and once printing
// each size (the like-for-like of a byte count). All alternate after a warm-up; best and median
// of each are printed, and the machine's load before and after.
//
//   bench_filecounter [--files=N] [--pattern=P] [--runs=R] [--dir=DIR]
//
// Without --dir the tree is made in a temporary folder (N files, 100 per folder, in folders
// of ten sub-folders each) and removed afterwards. Other arguments are ignored, so that
// scripts/bench may pass its own to every benchmark.

#include "bench/procstat.h"

#include "common/filecounter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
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
            const char *ext = i % 2 ? ".log" : i % 4 ? ".txt" : ".TXT";
            const QByteArray name = base + "/file" + QByteArray::number(i) + ext;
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

// The walk of a program of ours: the count printed on the standard output.
int walk(const QString &root, const QString &pattern, bool withBytes)
{
    CFileCounter counter; // pending events pass per folder, as in the programs
    counter.setCountBytes(withBytes);
    QString path = root;
    qint64 folders = 0, bytes = 0;
    const qint64 count = counter.ContarArchivos(path, true, pattern, folders, bytes);
    std::printf("%lld\n", (long long)count);
    return 0;
}

struct Result {
    qint64 count = 0;
    double ms = 0;    // wall time from the start of the first process to the end of the last
    double cpuMs = 0; // CPU of the processes, user and system
};

double childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs `first`, its output piped into `second` when given; the count is what the last printed.
Result timeProcesses(const QString &first, const QStringList &firstArgs, const QString &second = {},
                     const QStringList &secondArgs = {})
{
    const double cpu0 = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    QProcess a, b;
    if (!second.isEmpty())
        a.setStandardOutputProcess(&b);
    a.start(first, firstArgs);
    if (!second.isEmpty())
        b.start(second, secondArgs);
    a.waitForFinished(-1);
    if (!second.isEmpty())
        b.waitForFinished(-1);
    Result r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.cpuMs = childrenCpuMs() - cpu0;
    r.count = (second.isEmpty() ? a : b).readAllStandardOutput().trimmed().toLongLong();
    return r;
}

Result runCounter(const QString &root, const QString &pattern, bool withBytes)
{
    return timeProcesses(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--walk"), root, pattern,
                          withBytes ? QStringLiteral("bytes") : QStringLiteral("names")});
}

// With `sizes` find also looks at every matching file, as a count of bytes must; with
// `withCase` it compares as -name does.
Result runFind(const QString &root, const QString &pattern, bool sizes = false,
               bool withCase = false)
{
    QStringList args{root, withCase ? QStringLiteral("-name") : QStringLiteral("-iname"), pattern};
    if (sizes)
        args << QStringLiteral("-printf") << QStringLiteral("%s\n");
    return timeProcesses(QStringLiteral("find"), args, QStringLiteral("wc"),
                         {QStringLiteral("-l")});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--walk"))
        return walk(args[2], args[3], args[4] == QLatin1String("bytes"));
    int files = 100000;
    int runs = 7;
    QString pattern = QStringLiteral("*.txt");
    QString dir;
    // --name=value, or --name value as before.
    const auto value = [&](const char *name, const QString &fallback) {
        const QString plain = QStringLiteral("--") + QLatin1String(name);
        const qsizetype at = args.indexOf(plain);
        if (at > 0 && at + 1 < args.size())
            return args[at + 1];
        return bench::option(args, QLatin1String(name), fallback);
    };
    files = value("files", QString::number(files)).toInt();
    runs = std::max(1, value("runs", QString::number(runs)).toInt());
    pattern = value("pattern", pattern);
    dir = value("dir", dir);

    QTemporaryDir tmp;
    if (dir.isEmpty()) {
        dir = tmp.path() + QStringLiteral("/tree");
        std::printf("making %d files under %s ...\n", files, qPrintable(dir));
        makeTree(dir, files);
    }

    // Warm the caches for both.
    runCounter(dir, pattern, true);
    runFind(dir, pattern);

    struct Series {
        const char *what;
        std::function<Result()> run;
        qint64 count = 0;
        std::vector<double> ms, cpuMs;
    };
    Series series[] = {
        {"ContarArchivos, files and bytes",
         [&] { return runCounter(dir, pattern, true); },
         0,
         {},
         {}},
        {"ContarArchivos, files only", [&] { return runCounter(dir, pattern, false); }, 0, {}, {}},
        {"find DIR -iname PATTERN | wc -l", [&] { return runFind(dir, pattern); }, 0, {}, {}},
        {"find ... -iname ... -printf '%s\\n' | wc -l",
         [&] { return runFind(dir, pattern, true); },
         0,
         {},
         {}},
        {"find DIR -name PATTERN | wc -l (case)",
         [&] { return runFind(dir, pattern, false, true); },
         0,
         {},
         {}},
    };
    const QByteArray loadBefore = bench::loadAverage();
    for (int i = 0; i < runs; ++i) {
        for (Series &s : series) {
            const Result r = s.run();
            s.count = r.count;
            s.ms.push_back(r.ms);
            s.cpuMs.push_back(r.cpuMs);
        }
    }
    std::printf("pattern %s, %d runs, each a process timed from its start to its end; load %s "
                "before, %s after\n",
                qPrintable(pattern), runs, loadBefore.constData(),
                bench::loadAverage().constData());
    std::printf("%-44s %8s %10s %12s %14s\n", "", "count", "best ms", "median ms", "median CPU ms");
    for (const Series &s : series)
        std::printf("%-44s %8lld %10.1f %12.1f %14.1f\n", s.what, (long long)s.count,
                    *std::min_element(s.ms.begin(), s.ms.end()), bench::median(s.ms),
                    bench::median(s.cpuMs));
    const auto ratio = [&](const Series &a, const Series &b) {
        std::printf("%s / %s: %.2fx the time (median), %.2fx the CPU\n", a.what, b.what,
                    bench::median(a.ms) / bench::median(b.ms),
                    bench::median(a.cpuMs) / bench::median(b.cpuMs));
    };
    ratio(series[1], series[2]);
    ratio(series[0], series[3]);
    if (series[0].count != series[2].count)
        std::printf("note: the counts differ (find also lists folders that match)\n");
    return 0;
}
