#pragma once
// What the benchmarks that run real programs read of them: a process's CPU time and resident
// size as /proc shows them (and the benchmark's own CPU from its CPU clock), the datagrams a UDP
// socket dropped, the median of several runs, and the --name=value options of a plain benchmark
// program. Header-only.

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tavrel::bench {

inline qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Cpu {
    double user = -1;   // seconds in the program itself
    double system = -1; // seconds in the kernel on its behalf (system calls, wake-ups)
    double total() const { return user + system; }
};

// The CPU (all threads) the process has used so far, from /proc/PID/stat; -1 when it cannot be
// read. Its unit is the clock tick (10 ms), so runs must be long enough.
inline Cpu cpuUsed(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray s = f.readAll();
    // The command name may hold spaces; the fields after it start at "state" (field 3).
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {double(fields[11].toLongLong()) / tick, double(fields[12].toLongLong()) / tick};
}

// CPU seconds this process (all threads) has used so far, to the nanosecond: for counted
// parts of a fraction of a second, which /proc's clock ticks would measure to some percent.
inline double ownCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds, user and system together; -1 when they cannot be read.
inline double cpuSeconds(qint64 pid)
{
    const Cpu c = cpuUsed(pid);
    return c.user < 0 ? -1 : c.total();
}

struct Resident {
    double mb = 0;     // VmRSS: resident now
    double peakMb = 0; // VmHWM: the highest resident size so far
    double anonMb = 0; // RssAnon: of it the process's own memory (heap, stacks)
    double fileMb = 0; // RssFile: of it mapped files (the program and its libraries)
};

// The resident size of a process from /proc/PID/status.
inline Resident resident(qint64 pid)
{
    Resident r;
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const auto kb = [](const QByteArray &line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    };
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.mb = kb(line);
        else if (line.startsWith("VmHWM:"))
            r.peakMb = kb(line);
        else if (line.startsWith("RssAnon:"))
            r.anonMb = kb(line);
        else if (line.startsWith("RssFile:"))
            r.fileMb = kb(line);
    }
    return r;
}

// Datagrams dropped so far by the UDP socket bound to `port` on 127.0.0.1 or on every address
// (the last column of /proc/net/udp: a full receive buffer); nothing when no such socket.
inline std::optional<qint64> udpDrops(quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray loopback = QByteArray("0100007F:")
                                + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QByteArray any = QByteArray("00000000:") + loopback.mid(9);
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.simplified().split(' ');
        if (cells.size() >= 13 && (cells[1] == loopback || cells[1] == any))
            return cells.last().toLongLong();
    }
    return std::nullopt;
}

// The load averages of the machine (1, 5 and 15 minutes), for the reader of the figures.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> cells = f.readAll().split(' ');
    return cells.mid(0, 3).join(' ');
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value of option --name=value among `args`, or `fallback`. Other arguments (those
// scripts/bench passes to every benchmark) are left alone.
inline QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString &a : args) {
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    }
    return fallback;
}

// The number of runs, --runs=N: at least one.
inline int runsOption(const QStringList &args, int fallback)
{
    return std::max(1, option(args, QStringLiteral("runs"), QString::number(fallback)).toInt());
}

// A comma-separated list of numbers, e.g. --windows=1,16.
inline QList<qint64> numbers(const QString &list)
{
    QList<qint64> out;
    for (const QString &n : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << n.toLongLong();
    return out;
}

} // namespace tavrel::bench
