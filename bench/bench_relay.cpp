// Trap relay rate of the TavrelSrv program against a plain snmptrapd logging to a file, in the
// same run. A small sender offers SNMPv1 traps at a steady rate (a batch every 100 us) for a few
// seconds per step; the relay forwards to a counting receiver of ours, snmptrapd writes one line
// per trap. A step counts what arrived once nothing more comes; the figure of each peer is the
// highest offered rate at which nothing was lost.
//
//   bench_relay [--rates=5000,10000,...] [--seconds=2]
// Other arguments (those scripts/bench passes to every benchmark) are ignored.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "platform/snmp/codec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tavrel;

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

quint16 freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The relay's receiver: counts datagrams in a thread of its own with a large buffer, so that it
// is never what loses a trap.
class CountingReceiver {
public:
    CountingReceiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 32 << 20;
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
    ~CountingReceiver()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    qint64 count() const { return m_count.load(); }
    qint64 lastNs() const { return m_lastNs.load(); }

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
            if (n > 0) {
                m_count += n;
                m_lastNs = nowNs();
            }
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_count{0};
    std::atomic<qint64> m_lastNs{0};
    std::thread m_thread;
};

// Sends `total` copies of one trap to 127.0.0.1:port at `rate` per second, a batch every 100 us.
// Returns the nanoseconds the sending took.
qint64 sendSteady(const QByteArray &trap, quint16 port, qint64 total, qint64 rate)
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
    iovec iov{const_cast<char *>(trap.constData()), size_t(trap.size())};
    mmsghdr msgs[MaxBatch];
    for (mmsghdr &m : msgs) {
        m = {};
        m.msg_hdr.msg_iov = &iov;
        m.msg_hdr.msg_iovlen = 1;
    }
    constexpr qint64 StepNs = 100000;
    const qint64 start = nowNs();
    qint64 sent = 0;
    qint64 next = start;
    while (sent < total) {
        // Due by the next step: what the rate allows since the start, no more.
        next += StepNs;
        timespec ts{time_t(next / 1000000000), long(next % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        const qint64 due = std::min(total, (nowNs() - start) * rate / 1000000000);
        while (sent < due) {
            const int n = int(std::min<qint64>(MaxBatch, due - sent));
            const int done = ::sendmmsg(fd, msgs, n, 0);
            if (done <= 0)
                break;
            sent += done;
        }
    }
    const qint64 took = nowNs() - start;
    ::close(fd);
    return took;
}

// What arrived at a peer, read through `count`, once it stops growing (bounded).
template <typename Count>
qint64 waitForDrain(Count count, qint64 expected)
{
    qint64 last = count();
    QDeadlineTimer quiet(1000);
    QDeadlineTimer limit(20000);
    while (last < expected && !quiet.hasExpired() && !limit.hasExpired()) {
        QThread::msleep(20);
        const qint64 c = count();
        if (c != last) {
            last = c;
            quiet.setRemainingTime(1000);
        }
    }
    return last;
}

QProcessEnvironment netSnmpEnvironment(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir(dir).mkpath(QStringLiteral("mibs"));
    QDir(dir).mkpath(QStringLiteral("persist"));
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), dir + QStringLiteral("/mibs"));
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir + QStringLiteral("/persist"));
    env.insert(QStringLiteral("SNMPCONFPATH"), dir);
    return env;
}

void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

// snmptrapd on 127.0.0.1 writing one line per trap into a file.
class PlainSnmptrapd {
public:
    bool start()
    {
        QString exe;
        for (const char *p : {"/usr/sbin/snmptrapd", "/usr/local/sbin/snmptrapd"})
            if (QFile::exists(QLatin1String(p)))
                exe = QLatin1String(p);
        if (exe.isEmpty())
            return false;
        const QString conf = m_dir.filePath(QStringLiteral("snmptrapd.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("disableAuthorization yes\n");
        f.close();
        m_port = freeUdpPort();
        m_log = m_dir.filePath(QStringLiteral("traps.log"));
        m_proc.setProcessEnvironment(netSnmpEnvironment(m_dir.path()));
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(exe, {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-c"), conf,
                           QStringLiteral("-On"), QStringLiteral("-Lf"), m_log, QStringLiteral("-F"),
                           QStringLiteral("%N|%q|%w|%A|%v\n"),
                           QStringLiteral("udp:127.0.0.1:%1").arg(m_port)});
        if (!m_proc.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (lines() > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~PlainSnmptrapd() { stopProcess(m_proc); }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_proc.processId(); }
    // Lines in the log file, its banner line included.
    qint64 lines() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        qint64 n = 0;
        char buf[1 << 16];
        for (;;) {
            const qint64 got = f.read(buf, sizeof buf);
            if (got <= 0)
                break;
            n += std::count(buf, buf + got, '\n');
        }
        return n;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    QString m_log;
    quint16 m_port = 0;
};

// The TavrelSrv program on a program folder of its own, relaying to `receiverPort`.
class RelayService {
public:
    bool start(quint16 receiverPort)
    {
        const QString exe = QStringLiteral(TAVREL_BIN_DIR "/TavrelSrv");
        if (!QFile::exists(exe))
            return false;
        QDir(m_home.path()).mkpath(QStringLiteral("windows"));
        const QString dbPath = m_home.filePath(QStringLiteral("Tavrel.mdb"));
        m_port = freeUdpPort();
        try {
            db::createDatabase(dbPath);
            db::Connection db(dbPath);
            db.updateFirstRow(QStringLiteral("Settings_General"),
                              {{"TrapRecvAddr", "127.0.0.1"}, {"TrapRecvPort", receiverPort},
                               {"SnmpcMapDbSync", false}, {"DebugMode", false}});
            db.updateFirstRow(QStringLiteral("Settings_SNMP_Agent"), {{"UdpPort", freeUdpPort()}});
            db.updateFirstRow(QStringLiteral("Event_SNMP_TrapServer"),
                              {{"Enabled", true}, {"UdpPort", m_port}, {"IpAddress", "127.0.0.1"},
                               {"Community", "public"}});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "database: %s\n", e.what());
            return false;
        }
        m_events = m_home.filePath(QStringLiteral("events.log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_HOME"), m_home.path());
        env.insert(QStringLiteral("TAVREL_EVENTLOG_FILE"), m_events);
        env.insert(QStringLiteral("TAVREL_SERVICE_MANAGER"), QStringLiteral("local"));
        env.insert(QStringLiteral("TAVREL_SERVICE_REGISTRY"), m_home.filePath(QStringLiteral("registry")));
        env.insert(QStringLiteral("WINDIR"), m_home.filePath(QStringLiteral("windows")));
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedChannels);
        m_proc.start(exe, {});
        if (!m_proc.waitForStarted(5000))
            return false;
        // Started once event 101 is in the event file.
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            QFile f(m_events);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\t4\t101\t"))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~RelayService() { stopProcess(m_proc); }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_proc.processId(); }

private:
    QTemporaryDir m_home;
    QProcess m_proc;
    QString m_events;
    quint16 m_port = 0;
};

// CPU seconds a process has used so far.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Step {
    qint64 rate = 0;
    qint64 sent = 0;
    qint64 received = 0;
    double perSecond = 0; // received over the time from the first send to the last arrival
    double cpuUsPerTrap = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> rates = {5000, 10000, 20000, 40000, 80000, 160000};
    double seconds = 2.0;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--rates="))) {
            rates.clear();
            for (const QString &r : arg.mid(8).split(QLatin1Char(',')))
                rates << r.toLongLong();
        } else if (arg.startsWith(QLatin1String("--seconds="))) {
            seconds = arg.mid(10).toDouble();
        }
    }

    // A foreign trap of a common size: three variables.
    snmp::Message trap;
    trap.kind = snmp::Kind::V1Trap;
    trap.community = QStringLiteral("public");
    trap.enterprise = QStringLiteral("1.3.6.1.4.1.99999.1");
    trap.agentAddress = QStringLiteral("10.0.0.1");
    trap.genericTrap = 6;
    trap.specificTrap = 1;
    trap.timeStamp = 12345;
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.1.0"), snmp::Type::Integer, QStringLiteral("42"));
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.2.0"), snmp::Type::OctetString,
                     QStringLiteral("interface eth0 went down on the core switch"));
    trap.addVariable(QStringLiteral("1.3.6.1.4.1.99999.1.3.0"), snmp::Type::Counter32, QStringLiteral("987654"));
    const QByteArray datagram = snmp::encodeMessage(trap);

    CountingReceiver receiver;
    RelayService relay;
    if (!relay.start(receiver.port())) {
        std::fprintf(stderr, "bench_relay: TavrelSrv did not start (build it first)\n");
        return 1;
    }
    PlainSnmptrapd trapd;
    const bool haveTrapd = trapd.start();
    if (!haveTrapd)
        std::fprintf(stderr, "bench_relay: snmptrapd is not installed or did not start\n");

    std::printf("Trap relay, %d-byte SNMPv1 traps, %.1f s per step\n", int(datagram.size()), seconds);
    std::printf("%-10s %10s | %10s %6s %12s %8s | %10s %6s %12s %8s\n", "offered/s", "sent", "relayed",
                "lost", "relayed/s", "us/trap", "snmptrapd", "lost", "logged/s", "us/trap");
    qint64 bestRelay = 0, bestTrapd = 0;
    Step relayAt10k, trapdAt10k;
    for (const qint64 rate : rates) {
        const qint64 total = std::max<qint64>(1000, qint64(double(rate) * seconds));
        Step r{rate, total};
        {
            const qint64 before = receiver.count();
            const double cpu0 = cpuSeconds(relay.pid());
            const qint64 t0 = nowNs();
            sendSteady(datagram, relay.port(), total, rate);
            r.received = waitForDrain([&] { return receiver.count() - before; }, total);
            r.perSecond = double(r.received) / (double(receiver.lastNs() - t0) / 1e9);
            r.cpuUsPerTrap = (cpuSeconds(relay.pid()) - cpu0) * 1e6 / double(std::max<qint64>(1, r.received));
        }
        Step t{rate, total};
        if (haveTrapd) {
            const qint64 before = trapd.lines();
            const double cpu0 = cpuSeconds(trapd.pid());
            const qint64 t0 = nowNs();
            sendSteady(datagram, trapd.port(), total, rate);
            qint64 lastChange = nowNs();
            qint64 seen = 0;
            t.received = waitForDrain(
                [&] {
                    const qint64 c = trapd.lines() - before;
                    if (c != seen) {
                        seen = c;
                        lastChange = nowNs();
                    }
                    return c;
                },
                total);
            t.perSecond = double(t.received) / (double(lastChange - t0) / 1e9);
            t.cpuUsPerTrap = (cpuSeconds(trapd.pid()) - cpu0) * 1e6 / double(std::max<qint64>(1, t.received));
        }
        if (r.received == total)
            bestRelay = std::max(bestRelay, rate);
        if (haveTrapd && t.received == total)
            bestTrapd = std::max(bestTrapd, rate);
        if (rate == 10000) {
            relayAt10k = r;
            trapdAt10k = t;
        }
        std::printf("%-10lld %10lld | %10lld %6lld %12.0f %8.1f | %10lld %6lld %12.0f %8.1f\n",
                    (long long)rate, (long long)total, (long long)r.received,
                    (long long)(total - r.received), r.perSecond, r.cpuUsPerTrap,
                    (long long)t.received, (long long)(total - t.received), t.perSecond, t.cpuUsPerTrap);
        std::fflush(stdout);
    }
    std::printf("\nhighest offered rate with none lost: relay %lld/s, snmptrapd %lld/s",
                (long long)bestRelay, (long long)bestTrapd);
    if (bestTrapd > 0)
        std::printf(" (%.1fx)", double(bestRelay) / double(bestTrapd));
    std::printf("\n");
    if (relayAt10k.sent > 0)
        std::printf("at 10000/s: relay lost %lld of %lld, snmptrapd lost %lld\n",
                    (long long)(relayAt10k.sent - relayAt10k.received), (long long)relayAt10k.sent,
                    (long long)(trapdAt10k.sent - trapdAt10k.received));
    return 0;
}
