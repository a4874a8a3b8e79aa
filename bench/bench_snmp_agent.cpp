// The agent of the real TavrelSrv program against net-snmp's snmpd, in the same run and on the
// same work: one client of ours (a plain socket) sends SNMPv2c Gets of sysUpTime.0 over
// 127.0.0.1 to each program, keeping 1 and then 16 requests outstanding, for a few seconds
// each. A run measures every program and window in turn; the order of the programs rotates from
// run to run. Per measurement: the answers per second of wall time, and the CPU per answer of
// the server process alone (user and system of all its threads, from /proc/PID/stat). Each run
// ends with its ratios and the machine's load beside them; the table ends with the medians.
//
// TavrelSrv runs as the service on a program folder of its own (its shipped database, the agent
// on a free port, no node list), past its first poll-list build. snmpd runs twice, each with
// "rocommunity public 127.0.0.1":
//   snmpd          as set up by default: it writes a "Connection from UDP: ..." line into its
//                  log for every request;
//   snmpd quiet    the same with "dontLogTCPWrappersConnects yes", which leaves that line out.
// Both still ask TCP wrappers (hosts_ctl, reading /etc/hosts.allow and /etc/hosts.deny) about
// every request: Debian's snmpd is built with libwrap, and no setting of snmpd skips the check.
//
//   bench_snmp_agent [--runs=5] [--seconds=3] [--windows=1,16]

#include "bench/procstat.h"
#include "bench/runningservice.h"
#include "support/serviceprogram.h"
#include "support/testenv.h"

#include "common/db/schema.h"
#include "platform/snmp/codec.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

using namespace tavrel;

namespace {

// The client: a plain socket, so that it costs the same for both servers.
class Client {
public:
    explicit Client(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        m_request.kind = snmp::Kind::V2cGet;
        m_request.community = QStringLiteral("public");
        m_request.addVariable(QStringLiteral("1.3.6.1.2.1.1.3.0"));
    }
    ~Client() { ::close(m_fd); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    struct Result {
        qint64 answered = 0;
        qint64 lost = 0; // requests given up after 200 ms without an answer
    };

    // Keeps `window` requests outstanding until `count` were answered or `ns` passed.
    Result run(int window, qint64 count, qint64 ns)
    {
        Result r;
        const qint64 end = bench::nowNs() + ns;
        int outstanding = 0;
        char buf[2048];
        while (r.answered < count && bench::nowNs() < end) {
            while (outstanding < window && send())
                ++outstanding;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) {
                r.lost += outstanding;
                outstanding = 0;
                continue;
            }
            while (::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
                ++r.answered;
                if (outstanding > 0)
                    --outstanding;
            }
        }
        // What is still outstanding is read and dropped, so the next run starts clean.
        while (outstanding > 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                break;
            while (::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) > 0)
                --outstanding;
        }
        return r;
    }

private:
    bool send()
    {
        m_request.requestId = ++m_id;
        if (!m_encoder.encode(m_request))
            return false;
        return ::send(m_fd, m_encoder.data(), size_t(m_encoder.size()), 0) >= 0;
    }

    int m_fd = -1;
    qint32 m_id = 0;
    snmp::Message m_request;
    snmp::Encoder m_encoder;
};

// TavrelSrv as the service with its agent on 127.0.0.1:<free port>, answering "public".
struct Service {
    test::ServiceProgram program;
    quint16 port = test::freeUdpPort();

    bool start()
    {
        program.db().updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                                    {{"UdpPort", port},
                                     {"IpAddress", "127.0.0.1"},
                                     {"GetComm", "public"}});
        program.db().updateFirstRow(QLatin1String(db::tables::Settings_General),
                                    {{"TrapRecvAddr", "127.0.0.1"},
                                     {"TrapRecvPort", test::freeUdpPort()}});
        return bench::startPastFirstBuild(program);
    }
};

struct Sample {
    double getsPerS = 0;
    double cpuUsPerGet = 0;
    qint64 lost = 0;
};

Sample measure(qint64 pid, quint16 port, int window, double seconds)
{
    Client client(port);
    client.run(window, 500, 2000000000LL); // warm-up
    const double cpu0 = bench::cpuSeconds(pid);
    const qint64 t0 = bench::nowNs();
    const Client::Result r = client.run(window, std::numeric_limits<qint64>::max(),
                                        qint64(seconds * 1e9));
    const qint64 t1 = bench::nowNs();
    const double cpu1 = bench::cpuSeconds(pid);
    Sample s;
    s.getsPerS = double(r.answered) / (double(t1 - t0) / 1e9);
    s.cpuUsPerGet = (cpu1 - cpu0) * 1e6 / double(std::max<qint64>(1, r.answered));
    s.lost = r.lost;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = bench::runsOption(args, 5);
    const double seconds =
        bench::option(args, QStringLiteral("seconds"), QStringLiteral("3")).toDouble();
    const QList<qint64> windows = bench::numbers(
        bench::option(args, QStringLiteral("windows"), QStringLiteral("1,16")));

    const QString access = QStringLiteral("rocommunity public 127.0.0.1");
    test::Snmpd snmpd;
    test::Snmpd quiet;
    if (!snmpd.start({access}) || !snmpd.waitReady(QStringLiteral("public"))
        || !quiet.start({access, QStringLiteral("dontLogTCPWrappersConnects yes")})
        || !quiet.waitReady(QStringLiteral("public"))) {
        std::fprintf(stderr, "bench_snmp_agent: snmpd is not installed or did not start\n");
        return 1;
    }
    Service srv;
    if (!srv.start()) {
        std::fprintf(stderr, "bench_snmp_agent: TavrelSrv did not start (build it first)\n");
        return 1;
    }

    struct Peer {
        const char *name;
        qint64 pid;
        quint16 port;
    };
    constexpr int Peers = 3;
    const Peer peers[Peers] = {{"TavrelSrv", srv.program.pid(), srv.port},
                               {"snmpd", snmpd.pid(), snmpd.port()},
                               {"snmpd quiet", quiet.pid(), quiet.port()}};

    std::printf(
        "SNMPv2c Get of sysUpTime.0 over 127.0.0.1, %.1f s per measurement, %d runs; load %s\n",
        seconds, runs, bench::loadAverage().constData());
    std::printf("%-4s %-7s %-12s %12s %14s %6s %6s\n", "run", "window", "server", "GET/s",
                "CPU us/GET", "lost", "load");
    std::map<std::pair<int, int>, std::vector<double>> rates, cpus; // (window, peer)
    const auto ratios = [&](qint64 window, const char *prefix,
                            const std::function<double(int)> &rate,
                            const std::function<double(int)> &cpu, const QByteArray &load) {
        for (int p = 1; p < Peers; ++p)
            std::printf("%s%-7lld TavrelSrv/%-11s %5.2fx the GET rate, %5.2fx the CPU per GET; "
                        "load %s\n",
                        prefix, (long long)window, peers[p].name, rate(0) / rate(p),
                        cpu(0) / cpu(p), load.constData());
    };
    for (int run = 1; run <= runs; ++run) {
        for (const qint64 window : windows) {
            double runRate[Peers] = {}, runCpu[Peers] = {};
            for (int i = 0; i < Peers; ++i) {
                const int p = (run - 1 + i) % Peers; // the order rotates from run to run
                const QByteArray load = bench::loadAverage().split(' ').value(0);
                const Sample s = measure(peers[p].pid, peers[p].port, int(window), seconds);
                rates[{int(window), p}].push_back(s.getsPerS);
                cpus[{int(window), p}].push_back(s.cpuUsPerGet);
                runRate[p] = s.getsPerS;
                runCpu[p] = s.cpuUsPerGet;
                std::printf("%-4d %-7lld %-12s %12.0f %14.1f %6lld %6s\n", run, (long long)window,
                            peers[p].name, s.getsPerS, s.cpuUsPerGet, (long long)s.lost,
                            load.constData());
                std::fflush(stdout);
            }
            ratios(
                window, "     ", [&](int p) { return runRate[p]; },
                [&](int p) { return runCpu[p]; }, bench::loadAverage());
        }
    }

    std::printf("\nmedian of %d runs; load %s\n", runs, bench::loadAverage().constData());
    std::printf("%-7s %-12s %12s %14s\n", "window", "server", "GET/s", "CPU us/GET");
    for (const qint64 window : windows) {
        for (int p = 0; p < Peers; ++p)
            std::printf("%-7lld %-12s %12.0f %14.1f\n", (long long)window, peers[p].name,
                        bench::median(rates[{int(window), p}]),
                        bench::median(cpus[{int(window), p}]));
    }
    for (const qint64 window : windows)
        ratios(
            window, "",
            [&](int p) {
                return bench::median(rates[{int(window), p}]);
            },
            [&](int p) {
                return bench::median(cpus[{int(window), p}]);
            },
            bench::loadAverage());
    return 0;
}
