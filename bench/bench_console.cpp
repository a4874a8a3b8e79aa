// The console's start to its main window and its resident size, in a real window: each program
// runs on a private X server (Xvfb) with Qt's xcb platform, as on a desktop. Three programs, in
// an order that rotates from run to run:
//   bare window   a bare Qt Widgets main window (bench_console_window bare), the floor any
//                 Qt Widgets program starts from
//   Tavrel        the console program itself, on a program folder of its own (a fresh database,
//                 no getting-started dialog, no map synchronisation, no service to reach)
//   Tavrel + log  the console started the same way (bench_console_window console --log), which
//                 then opens the SNMP-test alarm log of 10,000 lines as the operator's choice of
//                 "Log Files" in the navigation bar does
// Start to window: from the start of the process to the X server's notice that its main window
// was mapped (MapNotify on the root window, read by this program through xcb). The helpers also
// report the entry of their main() (what the dynamic loader and static initialisers took) and
// their first paint. Resident size: VmRSS once the process has been idle for half a second,
// split into the process's own memory (RssAnon) and mapped files (RssFile); the table ends
// with the medians, and with where the resident size goes, mapping by mapping, beside the bare
// window's. Every run prints the machine's load.
//
//   bench_console [--runs=7] [--lines=10000]

#include "bench/alarmlog.h"
#include "bench/procstat.h"
#include "support/testenv.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/schema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace tavrel;

namespace {

// A private X server on the first free display from :90.
class XServer {
public:
    ~XServer()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(3000))
                m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }

    bool start()
    {
        for (int n = 90; n < 190; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_proc.setProcessChannelMode(QProcess::MergedChannels);
            m_proc.start(QStringLiteral("Xvfb"),
                         {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
            if (!m_proc.waitForStarted(5000))
                return false; // not installed
            QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
                xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
                if (!xcb_connection_has_error(c)) {
                    m_conn = c;
                    watchRoot();
                    return true;
                }
                xcb_disconnect(c);
                QThread::msleep(50);
            }
            m_proc.kill(); // another server took the display meanwhile: the next one
            m_proc.waitForFinished(2000);
        }
        return false;
    }

    QString display() const { return m_display; }

    // Drops the notices that came so far.
    void drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn))
            std::free(e);
    }

    // Waits (bounded) until a top-level window is mapped; its time, or -1.
    qint64 waitForMap(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                const bool mapped =
                    (e->response_type & 0x7f) == XCB_MAP_NOTIFY
                    && !reinterpret_cast<xcb_map_notify_event_t *>(e)->override_redirect;
                std::free(e);
                if (mapped)
                    return bench::nowNs();
            }
            pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return -1;
    }

private:
    void watchRoot()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }

    QProcess m_proc;
    QString m_display;
    xcb_connection_t *m_conn = nullptr;
};

// Resident kB per mapping of a process, from /proc/PID/smaps: by file name, and "[anon]" for
// the process's own memory (heap, stacks, anonymous maps).
std::map<QString, double> residentByMapping(qint64 pid)
{
    std::map<QString, double> out;
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QString current;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("Rss:")) {
            out[current] += line.mid(4).trimmed().split(' ').value(0).toDouble();
            continue;
        }
        const QList<QByteArray> cells = line.simplified().split(' ');
        // A mapping's first line: address range, permissions, offset, device, inode, path.
        if (cells.size() >= 5 && cells[0].contains('-') && cells[1].size() == 4) {
            const QByteArray path = cells.size() >= 6 ? cells[5] : QByteArray();
            current = path.startsWith('/') ? QFileInfo(QString::fromLocal8Bit(path)).fileName()
                                           : QStringLiteral("[anon]");
        }
    }
    return out;
}

// Waits (bounded) until the process used no CPU for half a second.
void waitUntilIdle(qint64 pid)
{
    QDeadlineTimer deadline(15000);
    double last = bench::cpuSeconds(pid);
    QDeadlineTimer quiet(500);
    while (!deadline.hasExpired() && !quiet.hasExpired()) {
        QThread::msleep(50);
        const double now = bench::cpuSeconds(pid);
        if (now != last) {
            last = now;
            quiet.setRemainingTime(500);
        }
    }
}

struct Program {
    const char *name;
    QString path;
    QStringList args;
    bool helper; // reports its main(), first paint (and log) on its standard output
};

struct Sample {
    double toMapMs = -1;
    double toMainMs = -1;  // helpers only
    double toPaintMs = -1; // helpers only
    double logMs = -1;     // from the first paint to the log's rows in the pane
    int logRows = -1;
    bench::Resident rss;
    std::map<QString, double> mappings;
    double load = 0;
};

// The value of the helper's line "what ..." (its last number), or -1.
qint64 reported(const QList<QByteArray> &lines, const char *what, qint64 *first = nullptr)
{
    for (const QByteArray &line : lines) {
        const QList<QByteArray> cells = line.trimmed().split(' ');
        if (cells.value(0) == what) {
            if (first)
                *first = cells.size() > 2 ? cells[1].toLongLong() : -1;
            return cells.last().toLongLong();
        }
    }
    return -1;
}

Sample launch(XServer &x, const Program &p, const QProcessEnvironment &env)
{
    Sample s;
    s.load = bench::loadAverage().split(' ').value(0).toDouble();
    x.drain();
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 t0 = bench::nowNs();
    proc.start(p.path, p.args);
    proc.waitForStarted(10000); // the exec done: no more than that
    const qint64 mapped = x.waitForMap(30000);
    if (mapped > 0)
        s.toMapMs = double(mapped - t0) / 1e6;
    QList<QByteArray> lines;
    if (p.helper) {
        // Its reports, up to the last one this run waits for.
        const char *last = p.args.contains(QStringLiteral("--log")) ? "log" : "painted";
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && reported(lines, last) < 0
               && proc.state() == QProcess::Running) {
            proc.waitForReadyRead(200);
            while (proc.canReadLine())
                lines << proc.readLine();
        }

        const auto since = [&](qint64 ns) { return ns > 0 ? double(ns - t0) / 1e6 : -1.0; };
        s.toMainMs = since(reported(lines, "main"));
        s.toPaintMs = since(reported(lines, "painted"));
        qint64 rows = -1;
        const qint64 logged = reported(lines, "log", &rows);
        if (logged > 0) {
            s.logRows = int(rows);
            s.logMs = double(logged - reported(lines, "painted")) / 1e6;
        }
    }
    const qint64 pid = proc.processId();
    waitUntilIdle(pid);
    s.rss = bench::resident(pid);
    s.mappings = residentByMapping(pid);
    proc.terminate();
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(3000);
    }
    return s;
}

// The console's program folder: a fresh database as a user who has been through the
// getting-started dialog leaves it, without map synchronisation, and the alarm log.
bool prepareFolder(const QString &folder, int lines)
{
    QDir(folder).mkpath(QStringLiteral("windows"));
    const QString database = folder + QStringLiteral("/Tavrel.mdb");
    db::createDatabase(database);
    db::Connection(database).updateFirstRow(QLatin1String(db::tables::Settings_General),
                                            {{QStringLiteral("StartupMessage"), false},
                                             {QStringLiteral("SnmpcMapDbSync"), false}});
    QFile mib(test::programPath(QStringLiteral("TavrelMib.mdb")));
    mib.copy(folder + QStringLiteral("/TavrelMib.mdb"));
    QFile log(folder + QStringLiteral("/LogFiles-Snmp.txt"));
    return log.open(QIODevice::WriteOnly) && log.write(bench::alarmLog(lines)) > 0;
}

double medianOf(const std::vector<Sample> &samples, double Sample::*field)
{
    std::vector<double> v;
    for (const Sample &s : samples) {
        if (s.*field >= 0)
            v.push_back(s.*field);
    }
    return v.empty() ? -1 : bench::median(v);
}

double medianRss(const std::vector<Sample> &samples, double bench::Resident::*field)
{
    std::vector<double> v;
    for (const Sample &s : samples)
        v.push_back(s.rss.*field);
    return bench::median(v);
}

// The median resident kB of each mapping over the samples.
std::map<QString, double> medianMappings(const std::vector<Sample> &samples)
{
    std::map<QString, std::vector<double>> all;
    for (const Sample &s : samples) {
        for (const auto &[name, kb] : s.mappings)
            all[name];
    }
    std::map<QString, double> out;
    for (auto &[name, values] : all) {
        for (const Sample &s : samples) {
            const auto it = s.mappings.find(name);
            values.push_back(it == s.mappings.end() ? 0 : it->second);
        }
        out[name] = bench::median(values);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = bench::runsOption(args, 7);
    const int lines = bench::option(args, QStringLiteral("lines"), QStringLiteral("10000")).toInt();

    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "bench_console: Xvfb is not installed or did not start "
                             "(TAVREL_WITH_BENCH=1 scripts/deps)\n");
        return 1;
    }
    QTemporaryDir home;
    if (!prepareFolder(home.path(), lines)) {
        std::fprintf(stderr, "bench_console: cannot prepare the program folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TAVREL_HOME"), home.path());
    env.insert(QStringLiteral("TAVREL_EVENTLOG_FILE"), home.filePath(QStringLiteral("events.log")));
    env.insert(QStringLiteral("WINDIR"), home.filePath(QStringLiteral("windows")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    const QString helper = QStringLiteral(TAVREL_BENCH_HELPERS_DIR "/bench_console_window");
    const Program programs[] = {
        {"bare window", helper, {QStringLiteral("bare")}, true},
        {"Tavrel", test::programPath(QStringLiteral("Tavrel")), {}, false},
        {"Tavrel + log", helper, {QStringLiteral("console"), QStringLiteral("--log")}, true},
    };
    constexpr int Programs = 3;

    std::printf("a real window on Xvfb %s (xcb); an alarm log of %d lines; %d runs; load %s\n",
                qPrintable(x.display()), lines, runs, bench::loadAverage().constData());
    std::printf("%-4s %-13s %10s %10s %10s %8s %9s %9s %9s %6s\n", "run", "program", "to main",
                "to paint", "to window", "log ms", "RSS MB", "own MB", "files MB", "load");
    std::vector<Sample> samples[Programs];
    for (int run = 1; run <= runs; ++run) {
        for (int i = 0; i < Programs; ++i) {
            const int p = (run - 1 + i) % Programs;
            const Sample s = launch(x, programs[p], env);
            samples[p].push_back(s);
            std::printf("%-4d %-13s %10.1f %10.1f %10.1f %8.1f %9.1f %9.1f %9.1f %6.2f\n", run,
                        programs[p].name, s.toMainMs, s.toPaintMs, s.toMapMs, s.logMs, s.rss.mb,
                        s.rss.anonMb, s.rss.fileMb, s.load);
            std::fflush(stdout);
            if (programs[p].args.contains(QStringLiteral("--log")) && s.logRows != lines)
                std::printf("     (the log pane shows %d rows)\n", s.logRows);
        }
    }

    std::printf("\nmedian of %d runs (ms from the process's start; -1: not reported); load %s\n",
                runs, bench::loadAverage().constData());
    std::printf("%-13s %10s %10s %10s %8s %9s %9s %9s\n", "program", "to main", "to paint",
                "to window", "log ms", "RSS MB", "own MB", "files MB");
    for (int p = 0; p < Programs; ++p)
        std::printf("%-13s %10.1f %10.1f %10.1f %8.1f %9.1f %9.1f %9.1f\n", programs[p].name,
                    medianOf(samples[p], &Sample::toMainMs),
                    medianOf(samples[p], &Sample::toPaintMs),
                    medianOf(samples[p], &Sample::toMapMs), medianOf(samples[p], &Sample::logMs),
                    medianRss(samples[p], &bench::Resident::mb),
                    medianRss(samples[p], &bench::Resident::anonMb),
                    medianRss(samples[p], &bench::Resident::fileMb));
    const double bareMap = medianOf(samples[0], &Sample::toMapMs);
    std::printf("Tavrel/bare window: %.2fx the time to its window, %+.1f MB resident; the log "
                "open: %+.1f MB\n",
                medianOf(samples[1], &Sample::toMapMs) / bareMap,
                medianRss(samples[1], &bench::Resident::mb)
                    - medianRss(samples[0], &bench::Resident::mb),
                medianRss(samples[2], &bench::Resident::mb)
                    - medianRss(samples[1], &bench::Resident::mb));

    // Where the resident size goes: every mapping of 0.3 MB or more in any of them.
    std::map<QString, double> byMapping[Programs];
    for (int p = 0; p < Programs; ++p)
        byMapping[p] = medianMappings(samples[p]);
    std::vector<std::pair<double, QString>> rows;
    std::map<QString, bool> seen;
    for (int p = 0; p < Programs; ++p) {
        for (const auto &[name, kb] : byMapping[p]) {
            if (seen[name])
                continue;
            seen[name] = true;
            double most = 0;
            for (int q = 0; q < Programs; ++q) {
                const auto it = byMapping[q].find(name);
                most = std::max(most, it == byMapping[q].end() ? 0.0 : it->second);
            }
            if (most >= 300)
                rows.emplace_back(most, name);
        }
    }
    std::sort(rows.rbegin(), rows.rend());
    std::printf("\nresident MB by mapping (median), the larger ones\n");
    std::printf("%-36s %12s %12s %12s\n", "mapping", programs[0].name, programs[1].name,
                programs[2].name);
    for (const auto &[most, name] : rows) {
        std::printf("%-36s", qPrintable(name.left(36)));
        for (int p = 0; p < Programs; ++p) {
            const auto it = byMapping[p].find(name);
            std::printf(" %12.1f", it == byMapping[p].end() ? 0.0 : it->second / 1024.0);
        }
        std::printf("\n");
    }
    std::printf("%-36s", "mapped files in all (count)");
    for (int p = 0; p < Programs; ++p)
        std::printf(" %12d", int(byMapping[p].size())
                                 - (byMapping[p].count(QStringLiteral("[anon]")) ? 1 : 0));
    std::printf("\n");
    return 0;
}
