// The polling engine against a device in a process of its own (bench_engine_responder, an SNMP
// agent on loopback answering from a fixed table), so that the CPU counted is the engine's alone.
//
// In this process, on the real clock and with the service's fastest pacing (100 polls/s: 10
// requests outstanding at most, a plain 1-ms sleep after each request), the engine on a full list
// of 1001 entries; CPU is this process's (all threads), so the pacing sleeps are in the figures.
// Its event loop watches what the service's does for the engine: the manager's socket and the
// agent's (the responder is spoken to through plain pipes, the silent target is a bare socket):
//   BM_TickNothingDue    CPU of one timer1 tick that walks 1001 waiting entries
//   BM_RequestsSent      CPU per request built and sent (Get and first GetNext), every entry
//                        due at once and let through
//   BM_AnswersEvaluated  CPU per answer handed to the handler (decoded already); a table answer
//                        also sends the walk's next GetNext
//   BM_RoundTrip         CPU per answer on the whole path: ticks, requests sent, answers read,
//                        decoded and evaluated, table walks continued (also from the process's
//                        CPU clock, to the nanosecond; of it the kernel's from /proc/self/stat);
//                        with the 1-ms pause and without it. Its peer, net-snmp's client library
//                        on the same polls, is BM_RoundTripNetSnmp (bench_engine_netsnmp.cpp);
//                        scripts/bench-engine-pair runs the two at once, under one load
//   BM_PacingSleep       CPU of the 1-ms pacing sleep alone, the share of the pacing in the above
// CPU time on a shared machine varies with its load; the instructions do not. Those of the round
// trips' counted passes alone, and of their peer's (divide by the answers each reports):
//   valgrind --tool=callgrind --collect-atstart=no bench_engine --benchmark_filter=RoundTrip
// Its call counts are not limited so: callgrind counts calls while it collects nothing, so they
// take in the two passes before each counted one (some 3x the answers counted).
//
// The real TavrelSrv program on a program folder of its own, its list full (1001 entries) and
// polled once through against the responder, as the service runs (its 2-s tick, the same pacing):
//   BM_ServiceMemory     its resident size (VmRSS from /proc/PID/status, no trim) when started,
//                        with the list built, and with every entry polled once; its peak; what
//                        of it is the process's own (RssAnon) and mapped files (RssFile); and its
//                        CPU per answer while it polled (/proc/PID/stat). Two lists: the realistic
//                        mix (shape 0: 8 single-instance tests, 3 table tests walking 24, 10 and
//                        100 rows), the worst case (shape 1: every entry a table test with 7
//                        columns x 100 rows), and long texts (shape 2: the same with slots 1, 4
//                        and 5 holding texts of 100 characters, each node's and row's its own).
//                        Each takes some 3.5 minutes: the tick lets 10 polls start every 2 s.
//   bench_engine --benchmark_filter=ServiceMemory
//   BM_PolledListMemory  the worst case's list in this process, built and polled through once
//                        and twice (every row's alarm open): the heap it takes (mallinfo2) and
//                        the list's own count of its bytes, entries and row states apart

#include "bench/countedpart.h"
#include "bench/engineshapes.h"
#include "bench/procstat.h"
#include "bench/responderprocess.h"
#include "bench/runningservice.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"

#include "service/core/context.h"
#include "service/core/gensettings.h"
#include "service/core/pollengine.h"
#include "service/core/polllist.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/schema.h"
#include "platform/clock/clock.h"
#include "platform/eventlog/eventlog.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::srv;
using bench::Obj;
using bench::Responder;
using bench::Table;
using bench::TestShape;

namespace {

// A UDP socket on 127.0.0.1, bound and never read: a target that answers nothing. A plain
// descriptor, so that the event loop does not watch it (the service's watches its own sockets
// alone).
struct SilentTarget {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    quint16 port = 0;

    SilentTarget()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            qFatal("no silent target");
        port = ntohs(a.sin_port);
    }
    ~SilentTarget() { ::close(fd); }
    SilentTarget(const SilentTarget &) = delete;
    SilentTarget &operator=(const SilentTarget &) = delete;
};

struct Site {
    QTemporaryDir home;
    SystemClock clock;
    EventLog eventLog{QStringLiteral("Tavrel"), home.filePath(QStringLiteral("events.log"))};
    snmp::Manager manager;
    snmp::Agent agent;
    snmp::Manager trapReceiver;
    SrvState state;
    ServiceContext ctx{state, clock, eventLog, manager, agent, trapReceiver};
    PollEngine engine{ctx};
    Responder responder;
    SilentTarget silent;
    qint64 answers = 0;

    explicit Site(const QString &shape) : responder(shape)
    {
        const std::vector<TestShape> tests = bench::testsNamed(shape);
        state.AppPath = home.path();
        state.GenSettings.DateFormat = QStringLiteral("YYYY-MM-DD");
        state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        QDir(home.path()).mkpath(QStringLiteral("Debug"));
        QDir(home.path()).mkpath(QStringLiteral("Backup"));
        db::createDatabase(ctx.databasePath());
        ctx.setEventPump([] {});
        state.GenSettings.TrapRecvPort = silent.port;
        manager.open(0, QStringLiteral("127.0.0.1"));
        // The service's agent listens beside the engine, and its loop watches it too.
        agent.open(0, QStringLiteral("127.0.0.1"));
        manager.setResponseHandler(
            [this](const snmp::Message &m, const QHostAddress &from, quint16 port) {
                engine.SnmpManager_Response(m, from, port);
                ++answers;
            });

        db::Connection conn(ctx.databasePath());
        bench::insertTests(conn, tests, 0);
        const int nodes = bench::nodesForFullList(tests, PollListCapacity);
        QByteArray file =
            "#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;Retries\r\n";
        for (int n = 0; n < nodes; ++n)
            file += QStringLiteral("node%1;127.0.0.1.%2;3;router.bmp;%1;public;traps;Lab;4;1\r\n")
                        .arg(n)
                        .arg(responder.port())
                        .toUtf8();
        QFile f(ctx.appFile(QStringLiteral("Kelvo.tmp")));
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            qFatal("cannot write the node file");
        f.close();

        // Running state: past the start delay, node file ready, the service's fastest pacing.
        state.StartTime = clock.now().addSecs(-3600);
        state.NodeFileReady = true;
        state.LastHour = clock.now().time().hour();
        Pacing pacing{};
        pacingFor(100, pacing);
        state.GenSettings.MaxOutstanding = pacing.maxOutstanding;
        state.GenSettings.PollPauseMs = pacing.pollPauseMs;
    }
    void build()
    {
        CreatePollList(ctx, engine.list());
        if (engine.list().count() != PollListCapacity)
            qFatal("the list has %d entries", engine.list().count());
    }
    void pointAt(quint16 port)
    {
        for (PollListEntry &e : engine.list())
            e.Port = port;
    }
    void allDue(int interval)
    {
        for (PollListEntry &e : engine.list()) {
            e.PollProgress = false;
            e.NextPoll = 0;
            e.Interval = interval;
        }
        state.Outstanding = 0;
    }
    void tick() { engine.timer1_Timer(); }
    // Every entry answered since allDue(): singles filled their slots, tables walked to the end.
    bool polledThrough() const
    {
        for (const PollListEntry &e : engine.list()) {
            if (e.PollProgress || e.NextPoll <= 0)
                return false;
        }
        return true;
    }
    // Every entry polled once from now, a tick at a time, at most `maxTicks`.
    bool pollThrough(int maxTicks)
    {
        allDue(1 << 30);
        for (int ticks = 0; ticks < maxTicks && !polledThrough(); ++ticks) {
            tick();
            drain();
        }
        return polledThrough();
    }
    // Waits, blocking in the event loop as the service's does, until no poll is outstanding; a
    // tick every 2 s meanwhile, as the service's timer gives, resends what was lost. (The
    // overload of processEvents() with a time limit never blocks: it would spin, and count the
    // spinning as the engine's CPU.)
    void drain()
    {
        QTimer ticks;
        ticks.setInterval(2000);
        QObject::connect(&ticks, &QTimer::timeout, [this] { tick(); });
        ticks.start();
        while (state.Outstanding > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

void BM_TickNothingDue(benchmark::State &st)
{
    Site site(QStringLiteral("realistic"));
    site.build();
    for (PollListEntry &e : site.engine.list()) {
        e.Interval = 1 << 30;
        e.NextPoll = 1 << 30;
    }
    for (auto _ : st)
        site.tick();
    st.counters["entries"] = double(site.engine.list().count());
}

void BM_RequestsSent(benchmark::State &st)
{
    Site site(QStringLiteral("realistic"));
    site.build();
    site.pointAt(site.silent.port);
    site.state.GenSettings.MaxOutstanding = PollListCapacity;
    qint64 sent = 0;
    for (auto _ : st) {
        st.PauseTiming();
        site.allDue(1 << 30);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        site.tick();
        sent += site.state.Outstanding;
    }
    st.SetItemsProcessed(sent);
    st.counters["requests_per_tick"] = double(sent) / double(st.iterations());
}

// Each entry's answer to its first request, built as a device would answer it.
snmp::Message answerFor(const PollListEntry &e, const Table &values)
{
    snmp::Message m;
    m.kind = snmp::Kind::V1Response;
    m.requestId = e.MessId;
    const auto add = [&](const QString &oid) {
        const auto it = values.find(bench::oidKey(oid));
        if (it != values.end())
            m.variables << it->second;
    };
    const bool calc = e.object(6).ObjName != QLatin1String("None")
                      && e.object(7).ObjName != QLatin1String("None");
    for (int k = 1; k <= ObjectSlots; ++k) {
        const PollObject &o = e.object(k);
        if (o.ObjName == QLatin1String("None") || (k >= 6 && !calc))
            continue;
        add(e.Type == 1 ? o.Oid : o.Oid + QStringLiteral(".1"));
    }
    return m;
}

void BM_AnswersEvaluated(benchmark::State &st)
{
    const bool tables = st.range(0) != 0;
    const Table values = bench::responderTable(bench::realisticTests());
    Site site(QStringLiteral("realistic"));
    site.build();
    site.pointAt(site.silent.port);
    site.state.GenSettings.MaxOutstanding = PollListCapacity;
    const QHostAddress from(QStringLiteral("127.0.0.1"));
    qint64 evaluated = 0;
    std::vector<snmp::Message> answers;
    answers.reserve(PollListCapacity);
    for (auto _ : st) {
        st.PauseTiming();
        site.allDue(1 << 30);
        site.tick();
        answers.clear();
        for (const PollListEntry &e : site.engine.list()) {
            if ((e.Type != 1) == tables)
                answers.push_back(answerFor(e, values));
        }
        QCoreApplication::processEvents();
        st.ResumeTiming();
        for (const snmp::Message &m : answers)
            site.engine.SnmpManager_Response(m, from, site.silent.port);
        evaluated += qint64(answers.size());
    }
    st.SetItemsProcessed(evaluated);
}

// What one pacing pause costs on this machine: the plain 1-ms sleep the engine takes after each
// request, alone (waking up is not free, least of all in a virtual machine).
void BM_PacingSleep(benchmark::State &st)
{
    SystemClock clock;
    for (auto _ : st)
        clock.sleepMs(1);
}

void BM_RoundTrip(benchmark::State &st)
{
    Site site(QStringLiteral("realistic"));
    site.state.GenSettings.PollPauseMs = qint16(st.range(0));
    site.build();
    // Two passes, not counted: the first gives the counters their baselines, the second raises
    // the alarms the list has (a counter's delta fails its test). The counted passes then poll
    // as the service does most of the time, with the alarm states standing. In each pass every
    // entry is polled once: 10 start at a tick, and their next poll is a long way off.
    for (int pass = 0; pass < 2; ++pass) {
        if (!site.pollThrough(200))
            st.SkipWithError("the list was not polled through");
    }
    site.allDue(1 << 30);
    site.answers = 0;
    const qint32 alarms0 = site.state.TrapIdCounter;
    const bench::Cpu cpu0 = bench::cpuUsed(::getpid());
    const double own0 = bench::ownCpuSeconds();
    {
        const bench::CountedPart counted;
        for (auto _ : st) {
            site.tick();
            site.drain();
        }
    }
    const double cpu = bench::ownCpuSeconds() - own0;
    const bench::Cpu cpu1 = bench::cpuUsed(::getpid());
    st.counters["alarms_opened"] = double(site.state.TrapIdCounter - alarms0);
    st.SetItemsProcessed(site.answers);
    st.counters["answers_per_tick"] = double(site.answers) / double(st.iterations());
    st.counters["cpu_us_per_answer"] = cpu * 1e6 / double(std::max<qint64>(1, site.answers));
    st.counters["sys_us_per_answer"] = (cpu1.system - cpu0.system) * 1e6
                                       / double(std::max<qint64>(1, site.answers));
}

// Heap in use (small blocks and mapped large ones), as malloc counts it.
double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1e6;
}

// Where the memory of a polled list goes, in this process: the list of the worst case built,
// then polled through once (pacing pause 0), the heap measured around both; and the list's own
// count of its bytes, its entries apart from their row states.
void BM_PolledListMemory(benchmark::State &st)
{
    for (auto _ : st) {
        Site site(QStringLiteral("worst"));
        site.state.GenSettings.PollPauseMs = 0;
        const double before = heapMb();
        site.build();
        const double built = heapMb();
        // The first pass opens no alarm (a counter has no baseline yet); the second opens one on
        // every row (the calculation fails) and gives slot 5 its deltas: the list as it stays.
        const auto pass = [&] {
            if (!site.pollThrough(400))
                st.SkipWithError("the list was not polled through");
        };
        const auto rowBytes = [&] {
            std::size_t rows = 0;
            for (const PollListEntry &e : site.engine.list()) {
                for (const PollObject &o : e.Objects)
                    rows += o.Rows.memoryBytes();
            }
            return rows;
        };
        pass();
        const double polled = heapMb();
        const std::size_t rowsOnce = rowBytes();
        pass();
        const double polledTwice = heapMb();
        const std::size_t rows = rowBytes();
        const std::size_t all = site.engine.list().memoryBytes();
        st.counters["heap_MB_list_built"] = built - before;
        st.counters["heap_MB_polled"] = polled - before;
        st.counters["heap_MB_polled_twice"] = polledTwice - before;
        st.counters["estimate_MB_entries"] = double(all - rows) / 1e6;
        st.counters["estimate_MB_row_states"] = double(rowsOnce) / 1e6;
        st.counters["estimate_MB_row_states_twice"] = double(rows) / 1e6;
        st.counters["row_state_bytes_per_entry_twice"] = double(rows) / site.engine.list().count();
        st.counters["answers"] = double(site.answers);
    }
}

// Lines of "PollList.txt" after its time-stamp and header: the entries of the list built.
int listedEntries(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int lines = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        lines += line.trimmed().isEmpty() ? 0 : 1;
    return std::max(0, lines - 2);
}

void BM_ServiceMemory(benchmark::State &st)
{
    const QString shape = st.range(0) == 2   ? QString::fromLatin1(bench::LongTextShape)
                          : st.range(0) == 1 ? QStringLiteral("worst")
                                             : QStringLiteral("realistic");
    const std::vector<TestShape> tests = bench::testsNamed(shape);
    for (auto _ : st) {
        Responder responder(shape);
        QUdpSocket traps; // the trap receiver: bound, never read
        traps.bind(QHostAddress::LocalHost, 0);
        test::ServiceProgram srv;
        {
            db::Connection conn = srv.db();
            conn.updateFirstRow(QLatin1String(db::tables::Settings_General),
                                {{"TrapRecvAddr", "127.0.0.1"},
                                 {"TrapRecvPort", traps.localPort()},
                                 {"MaxPollsPerSec", 100},
                                 {"DebugMode", false}});
            conn.updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                                {{"UdpPort", test::freeUdpPort()}, {"IpAddress", "127.0.0.1"}});
            // Polled once while we watch: the next poll is a day away.
            bench::insertTests(conn, tests, 86400);
        }
        QFile nodes(srv.path(QStringLiteral("Kelvo.txt")));
        if (!nodes.open(QIODevice::WriteOnly)
            || nodes.write(bench::handMadeNodeList(bench::nodesForFullList(tests, PollListCapacity),
                                                   responder.port(), st.range(0) == 2))
                   < 0)
            qFatal("cannot write the node list");
        nodes.close();

        bench::prepareFirstBuild(srv);
        if (!srv.start()) {
            st.SkipWithError("TavrelSrv did not start");
            return;
        }
        const qint64 pid = srv.pid();
        const bench::Resident started = bench::resident(pid);
        if (!bench::waitForFirstBuild(srv)) {
            st.SkipWithError("TavrelSrv built no poll list");
            return;
        }
        const bench::Resident built = bench::resident(pid);
        const double cpu0 = bench::cpuSeconds(pid);
        const Responder::Counts counts0 = responder.counts(0);

        // Every entry polled once: a Get answered or a walk ended per entry (bounded).
        QDeadlineTimer deadline(900000);
        Responder::Counts c = counts0;
        while (c.polls < PollListCapacity && !deadline.hasExpired() && srv.isRunning())
            c = responder.counts(1000);
        const double cpu = bench::cpuSeconds(pid) - cpu0;
        QThread::msleep(1000); // the last answers evaluated
        const bench::Resident polled = bench::resident(pid);
        if (c.polls < PollListCapacity)
            st.SkipWithError("the list was not polled through in 15 minutes");

        st.counters["rss_MB_started"] = started.mb;
        st.counters["rss_MB_list_built"] = built.mb;
        st.counters["rss_MB_polled"] = polled.mb;
        st.counters["rss_MB_peak"] = polled.peakMb;
        // What the resident size is made of: the process's own memory, and the program and
        // its libraries (Qt, SQLite) as mapped files.
        st.counters["rss_anon_MB_polled"] = polled.anonMb;
        st.counters["rss_file_MB_polled"] = polled.fileMb;
        st.counters["rss_anon_MB_started"] = started.anonMb;
        st.counters["entries"] = listedEntries(srv.path(QLatin1String(PollListFileName)));
        st.counters["polls"] = double(c.polls);
        st.counters["answers"] = double(c.answers - counts0.answers);
        st.counters["cpu_us_per_answer"] =
            cpu * 1e6 / double(std::max<qint64>(1, c.answers - counts0.answers));
    }
}

} // namespace

// The real service first: its figures do not depend on this process's history.
BENCHMARK(BM_ServiceMemory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("shape")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_PolledListMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
// Fixed counts where an iteration sleeps far longer than it works (the pacing).
BENCHMARK(BM_RequestsSent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_AnswersEvaluated)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tables")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);
// With the service's pause after each request, and without it (the work alone).
// Three times each, the median shown: the figures of a busy machine vary from run to run.
BENCHMARK(BM_RoundTrip)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("pause_ms")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PacingSleep)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
