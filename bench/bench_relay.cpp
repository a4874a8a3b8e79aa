// The trap relay of the real TavrelSrv program against net-snmp's snmptrapd, in the same run and
// on the same stream: a sender of ours offers one SNMPv1 trap (three variables) at a steady rate
// (a batch every 100 us) for a few seconds per step to one program at a time. Three programs:
//   TavrelSrv           relays each trap to its trap receiver, a counting sink of ours;
//   snmptrapd forward   forwards each trap to a second counting sink (its `forward` directive,
//                       logging off): the same work as the relay;
//   snmptrapd log       writes one line per trap into its log file (numeric OIDs and addresses,
//                       so no name look-ups), as the figures of the relay were first set against.
//
// What counts is what arrives: the traps the sink received (or the lines logged) once the step
// has drained, that is once everything sent arrived or nothing more came for two seconds (at
// most 30 s, or ten times the step when that is longer). Beside it, where the rest went: the datagrams the program's own
// socket dropped (the drops of /proc/net/udp, read before and after the step) and those the
// sink's socket dropped (which would void the step: the sink, not the program, lost them). The
// CPU of each program is its process's per trap it took from its socket (user and system of
// all threads, from /proc/PID/stat, the drain included). The offered rate climbs by 500/s up
// to 6,000/s, then by a tenth at most; the programs take their turns in a rotating order, and a
// program leaves the sweep after two steps in a row at which traps went missing. The figure of
// each is the highest offered rate before the first step that lost any. Longer runs at 10,000
// traps/s, alternated, end the table. Every line carries the machine's load (1-minute average).
//
// TavrelSrv runs as the service on a program folder of its own (its shipped database, the relay
// switched on with the community "public", no node list), past its first poll-list build.
//
//   bench_relay [--rates=500,1000,...] [--seconds=2] [--hold-rate=10000] [--hold-seconds=10]
//               [--hold-runs=3]

#include "bench/procstat.h"
#include "bench/runningservice.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"

#include "common/db/schema.h"
#include "platform/snmp/codec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace tavrel;

namespace {

// The relay's trap receiver: counts datagrams in a thread of its own.
class CountingSink {
public:
    CountingSink()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 8 << 20;
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CountingSink()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    CountingSink(const CountingSink &) = delete;
    CountingSink &operator=(const CountingSink &) = delete;
    quint16 port() const { return m_port; }
    qint64 count() const { return m_count.load(); }
    // Datagrams its own socket dropped so far (a full receive buffer).
    qint64 drops() const { return bench::udpDrops(m_port).value_or(0); }

private:
    void run()
    {
        constexpr int Batch = 64;
        std::vector<char> bufs(Batch * 2048);
        mmsghdr msgs[Batch];
        iovec iov[Batch];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            for (int i = 0; i < Batch; ++i) {
                iov[i] = {bufs.data() + i * 2048, 2048};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(m_fd, msgs, Batch, MSG_DONTWAIT, nullptr);
            if (n > 0)
                m_count += n;
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_count{0};
    std::thread m_thread;
};

// Sends `total` copies of one datagram to 127.0.0.1:port at `rate` per second, a batch every
// 100 us.
void sendSteady(const QByteArray &datagram, quint16 port, qint64 total, qint64 rate)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);

    constexpr int MaxBatch = 256;
    iovec iov{const_cast<char *>(datagram.constData()), size_t(datagram.size())};
    mmsghdr msgs[MaxBatch];
    for (mmsghdr &m : msgs) {
        m = {};
        m.msg_hdr.msg_iov = &iov;
        m.msg_hdr.msg_iovlen = 1;
    }
    constexpr qint64 StepNs = 100000;
    const qint64 start = bench::nowNs();
    qint64 sent = 0;
    qint64 next = start;
    while (sent < total) {
        // Due by this step: what the rate allows since the start, no more.
        next += StepNs;
        timespec ts{time_t(next / 1000000000), long(next % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        const qint64 due = std::min(total, (bench::nowNs() - start) * rate / 1000000000);
        while (sent < due) {
            const int n = int(std::min<qint64>(MaxBatch, due - sent));
            const int done = ::sendmmsg(fd, msgs, n, 0);
            if (done <= 0)
                break;
            sent += done;
        }
    }
    ::close(fd);
}

// What arrived, read through `count`, once it reached `expected` or stopped growing for two
// seconds; at most `limitMs`. A program that is still working off a backlog keeps it going.
qint64 waitForDrain(const std::function<qint64()> &count, qint64 expected, qint64 limitMs)
{
    constexpr int QuietMs = 2000;
    qint64 last = count();
    QDeadlineTimer quiet(QuietMs);
    QDeadlineTimer limit(limitMs);
    while (last < expected && !quiet.hasExpired() && !limit.hasExpired()) {
        QThread::msleep(20);
        const qint64 c = count();
        if (c != last) {
            last = c;
            quiet.setRemainingTime(QuietMs);
        }
    }
    return last;
}

// Lines of a growing log file, read on from where the last call stopped.
class LineCounter {
public:
    explicit LineCounter(const QString &path) : m_file(path) {}
    qint64 lines()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return m_lines;
        char buf[1 << 16];
        for (;;) {
            const qint64 got = m_file.read(buf, sizeof buf);
            if (got <= 0)
                break;
            m_lines += std::count(buf, buf + got, '\n');
        }
        return m_lines;
    }

private:
    QFile m_file;
    qint64 m_lines = 0;
};

// One program under the stream.
struct Peer {
    const char *name;
    qint64 pid;
    quint16 port;                      // where the traps go
    std::function<qint64()> out;       // traps that arrived at the sink, or lines logged, so far
    std::function<qint64()> sinkDrops; // what the sink's own socket dropped so far (none: 0)
};

struct Step {
    qint64 rate = 0;
    qint64 sent = 0;
    qint64 dropped = 0;   // at the program's own socket
    qint64 out = 0;       // arrived at the sink / logged
    qint64 sinkDrops = 0; // at the sink's socket: not the program's loss
    double cpuUsPerTrap = 0;
    double load = 0;
    qint64 missing() const { return sent - out; }
};

double loadNow()
{
    return bench::loadAverage().split(' ').value(0).toDouble();
}

Step offer(const Peer &peer, const QByteArray &datagram, qint64 rate, double seconds)
{
    Step s;
    s.rate = rate;
    s.sent = std::max<qint64>(1000, qint64(double(rate) * seconds));
    s.load = loadNow();
    const qint64 drops0 = bench::udpDrops(peer.port).value_or(0);
    const qint64 sinkDrops0 = peer.sinkDrops();
    const qint64 out0 = peer.out();
    const double cpu0 = bench::cpuSeconds(peer.pid);
    sendSteady(datagram, peer.port, s.sent, rate);
    s.out = waitForDrain([&] { return peer.out() - out0; }, s.sent,
                         std::max<qint64>(30000, qint64(seconds * 10000)));
    s.dropped = bench::udpDrops(peer.port).value_or(0) - drops0;
    s.sinkDrops = peer.sinkDrops() - sinkDrops0;
    const double cpu = bench::cpuSeconds(peer.pid) - cpu0;
    s.cpuUsPerTrap = cpu * 1e6 / double(std::max<qint64>(1, s.sent - s.dropped));
    return s;
}

void printStep(const char *first, const char *name, const Step &s)
{
    std::printf("%-8s %-18s %9lld %9lld %9lld %9lld %6lld %11.1f %6.1f\n", first, name,
                (long long)s.sent, (long long)s.out, (long long)s.missing(), (long long)s.dropped,
                (long long)s.sinkDrops, s.cpuUsPerTrap, s.load);
    std::fflush(stdout);
}

void printStepHeader(const char *first)
{
    std::printf("%-8s %-18s %9s %9s %9s %9s %6s %11s %6s\n", first, "program", "sent", "arrived",
                "missing", "dropped", "sink", "CPU us/trap", "load");
    std::printf("%-8s %-18s %9s %9s %9s %9s %6s %11s %6s\n", "", "", "", "", "", "(socket)",
                "drops", "", "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<qint64> rates = bench::numbers(bench::option(
        args, QStringLiteral("rates"),
        QStringLiteral(
            "500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,6000,7000,8000,9000,10000,"
            "11000,12000,13500,15000,16500,"
            "18000,20000,22000,24000,27000,30000,33000,36000,40000,44000,48000,53000,"
            "58000,64000,70000,77000,85000,93000,100000,110000,120000,130000,145000,"
            "160000,180000,200000")));
    const double seconds =
        bench::option(args, QStringLiteral("seconds"), QStringLiteral("2")).toDouble();
    const qint64 holdRate =
        bench::option(args, QStringLiteral("hold-rate"), QStringLiteral("10000")).toLongLong();
    const double holdSeconds =
        bench::option(args, QStringLiteral("hold-seconds"), QStringLiteral("10")).toDouble();
    const int holdRuns =
        bench::option(args, QStringLiteral("hold-runs"), QStringLiteral("3")).toInt();

    // A foreign trap of a common size: three variables.
    snmp::Message trap;
    trap.kind = snmp::Kind::V1Trap;
    trap.community = QStringLiteral("public");
    trap.enterprise = QStringLiteral("1.3.6.1.4.1.99999.1");
    trap.agentAddress = QStringLiteral("10.0.0.1");
    trap.genericTrap = 6;
    trap.specificTrap = 1;
    trap.timeStamp = 12345;
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.1.0"), snmp::Type::Integer,
                     QStringLiteral("42"));
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.2.0"), snmp::Type::OctetString,
                     QStringLiteral("interface eth0 went down on the core switch"));
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.3.0"), snmp::Type::Counter32,
                     QStringLiteral("987654"));
    const QByteArray datagram = snmp::encodeMessage(trap);

    CountingSink relaySink;
    CountingSink forwardSink;
    test::ServiceProgram srv;
    const quint16 relayPort = test::freeUdpPort();
    srv.db().updateFirstRow(QLatin1String(db::tables::Settings_General),
                            {{"TrapRecvAddr", "127.0.0.1"},
                             {"TrapRecvPort", relaySink.port()},
                             {"DebugMode", false}});
    srv.db().updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                            {{"UdpPort", test::freeUdpPort()}, {"IpAddress", "127.0.0.1"}});
    srv.db().updateFirstRow(QLatin1String(db::tables::Event_SNMP_TrapServer),
                            {{"Enabled", true},
                             {"UdpPort", relayPort},
                             {"IpAddress", "127.0.0.1"},
                             {"Community", "public"}});
    if (!bench::startPastFirstBuild(srv)) {
        std::fprintf(stderr, "bench_relay: TavrelSrv did not start (build it first)\n");
        return 1;
    }
    const QString format = QStringLiteral("%N|%q|%w|%a|%v\n");
    test::Snmptrapd forwarder;
    if (!forwarder.start(
            format, 0,
            {QStringLiteral("doNotLogTraps yes"),
             QStringLiteral("forward default udp:127.0.0.1:%1").arg(forwardSink.port())})) {
        std::fprintf(stderr, "bench_relay: snmptrapd is not installed or did not start\n");
        return 1;
    }
    test::Snmptrapd logger;
    if (!logger.start(format)) {
        std::fprintf(stderr, "bench_relay: snmptrapd is not installed or did not start\n");
        return 1;
    }
    LineCounter logLines(logger.logPath());

    constexpr int Peers = 3;
    const Peer peers[Peers] = {
        {"TavrelSrv", srv.pid(), relayPort, [&] { return relaySink.count(); },
         [&] { return relaySink.drops(); }},
        {"snmptrapd forward", forwarder.pid(), forwarder.port(),
         [&] { return forwardSink.count(); }, [&] { return forwardSink.drops(); }},
        {"snmptrapd log", logger.pid(), logger.port(), [&] { return logLines.lines(); },
         [] { return qint64(0); }},
    };

    std::printf("SNMPv1 trap of %d bytes, %.1f s per step; TavrelSrv relays to a sink, snmptrapd "
                "forwards to a sink or logs to a file; load %s\n",
                int(datagram.size()), seconds, bench::loadAverage().constData());
    printStepHeader("offered");
    qint64 firstLoss[Peers] = {}, allArrived[Peers] = {};
    int lossesInARow[Peers] = {};
    qint64 voided = 0;
    for (int step = 0; step < rates.size(); ++step) {
        const qint64 rate = rates[step];
        bool anyLeft = false;
        for (int i = 0; i < Peers; ++i) {
            const int p = (step + i) % Peers; // the order rotates from step to step
            if (lossesInARow[p] >= 2)
                continue;
            anyLeft = true;
            const Step s = offer(peers[p], datagram, rate, seconds);
            printStep(QByteArray::number(rate).constData(), peers[p].name, s);
            if (s.sinkDrops > 0) {
                ++voided; // the sink lost them: says nothing of the program
                continue;
            }
            if (s.missing() > 0) {
                ++lossesInARow[p];
                if (firstLoss[p] == 0)
                    firstLoss[p] = rate;
            } else {
                lossesInARow[p] = 0;
                if (firstLoss[p] == 0)
                    allArrived[p] = rate;
            }
        }
        if (!anyLeft)
            break;
    }

    std::printf("\n%d runs of %.0f s at %lld/s, alternated; load %s\n", holdRuns, holdSeconds,
                (long long)holdRate, bench::loadAverage().constData());
    printStepHeader("run");
    std::vector<double> holdCpu[Peers];
    qint64 holdDropped[Peers] = {}, holdMissing[Peers] = {}, holdSent[Peers] = {};
    for (int run = 1; run <= holdRuns; ++run) {
        for (int i = 0; i < Peers; ++i) {
            const int p = (run - 1 + i) % Peers;
            const Step s = offer(peers[p], datagram, holdRate, holdSeconds);
            holdCpu[p].push_back(s.cpuUsPerTrap);
            holdDropped[p] += s.dropped;
            holdMissing[p] += s.missing();
            holdSent[p] += s.sent;
            printStep(QByteArray::number(run).constData(), peers[p].name, s);
        }
    }

    std::printf("\nload %s\n", bench::loadAverage().constData());
    std::printf("%-18s %20s %14s %20s %28s\n", "program", "every trap arrives", "first loss",
                "CPU us/trap (median)", "missing / socket drops / sent");
    std::printf("%-18s %20s %14s %20s %28s\n", "", "up to (offered/s)", "at", "at hold rate",
                "at hold rate");
    for (int p = 0; p < Peers; ++p)
        std::printf("%-18s %20lld %14lld %20.1f %14lld / %lld / %lld\n", peers[p].name,
                    (long long)allArrived[p], (long long)firstLoss[p], bench::median(holdCpu[p]),
                    (long long)holdMissing[p], (long long)holdDropped[p], (long long)holdSent[p]);
    for (int p = 1; p < Peers; ++p) {
        if (allArrived[p] > 0 && bench::median(holdCpu[p]) > 0)
            std::printf("TavrelSrv/%s: %.2fx the rate at which every trap arrives, %.2fx the CPU "
                        "per trap at %lld/s\n",
                        peers[p].name, double(allArrived[0]) / double(allArrived[p]),
                        bench::median(holdCpu[0]) / bench::median(holdCpu[p]), (long long)holdRate);
    }
    if (voided > 0)
        std::printf("%lld steps were not counted: the sink's own socket dropped traps\n",
                    (long long)voided);
    return 0;
}
