// GET rate of an agent built on our Agent endpoint against net-snmp's snmpd, in the same run:
// one client keeps a window of Get requests of sysUpTime.0 outstanding over 127.0.0.1 and counts
// the answers. The agent runs in a thread of its own with its event loop, as it does in the
// service; snmpd runs as its own process (skipped when it is not installed).

#include "platform/snmp/agent.h"
#include "platform/snmp/codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tavrel::snmp;

namespace {

constexpr int Window = 16;
constexpr int RequestsPerIteration = 2000;

// The client: a plain socket, so that it costs as little as possible and the same for both.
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
        m_request.kind = Kind::V2cGet;
        m_request.community = "public";
        m_request.addVariable("1.3.6.1.2.1.1.3.0");
    }
    ~Client() { ::close(m_fd); }

    bool send()
    {
        m_request.requestId = ++m_id;
        if (!m_encoder.encode(m_request))
            return false;
        return ::send(m_fd, m_encoder.data(), size_t(m_encoder.size()), 0) >= 0;
    }

    // Sends `count` requests with `Window` outstanding; returns the answers that came back.
    int run(int count)
    {
        int sent = 0, answered = 0, outstanding = 0;
        char buf[2048];
        while (answered < count) {
            while (outstanding < Window && sent < count) {
                send();
                ++sent;
                ++outstanding;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) {
                // Lost in the kernel's queues: give the window back and go on.
                if (sent >= count)
                    break;
                outstanding = 0;
                continue;
            }
            while (::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
                ++answered;
                if (outstanding > 0)
                    --outstanding;
            }
        }
        return answered;
    }

private:
    int m_fd = -1;
    qint32 m_id = 0;
    Message m_request;
    Encoder m_encoder;
};

// An agent of ours that answers sysUpTime.0, in a thread with its own event loop.
class AgentThread {
public:
    AgentThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_agent = std::make_unique<Agent>();
                QObject::connect(m_agent.get(), &Agent::Request, [this](Message &m) {
                    if (m.community != QLatin1String("public"))
                        return;
                    for (VarBind &vb : m.variables) {
                        if (vb.oid == QLatin1String("1.3.6.1.2.1.1.3.0")) {
                            vb.type = Type::TimeTicks;
                            vb.value = QString::number(++m_ticks);
                        } else {
                            m.errorStatus = 2;
                        }
                    }
                    m.kind = makeKind(m.version(), Pdu::Response);
                    m_agent->send();
                });
                m_agent->open(0, "127.0.0.1");
                m_port = m_agent->localPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~AgentThread()
    {
        QMetaObject::invokeMethod(&m_context, [this] { m_agent.reset(); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

    AgentThread(const AgentThread &) = delete;
    AgentThread &operator=(const AgentThread &) = delete;

private:
    QThread m_thread;
    QObject m_context; // lives in m_thread; work for the agent is queued to it
    std::unique_ptr<Agent> m_agent;
    quint16 m_port = 0;
    quint32 m_ticks = 0;
};

// snmpd on 127.0.0.1 with a community of its own, stopped at exit.
class SnmpdProcess {
public:
    bool start()
    {
        QString exe;
        for (const char *p : {"/usr/sbin/snmpd", "/usr/local/sbin/snmpd"}) {
            if (QFile::exists(p))
                exe = p;
        }
        if (exe.isEmpty() || !m_dir.isValid())
            return false;
        QDir(m_dir.path()).mkpath("mibs");
        QDir(m_dir.path()).mkpath("persist");
        const QString conf = m_dir.filePath("snmpd.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("rocommunity public 127.0.0.1\n");
        f.close();
        // A port that was free a moment ago.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::close(fd);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIBS", "");
        env.insert("MIBDIRS", m_dir.filePath("mibs"));
        env.insert("SNMP_PERSISTENT_DIR", m_dir.filePath("persist"));
        env.insert("SNMPCONFPATH", m_dir.path());
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(exe, {"-f", "-C", "-c", conf, "-Lf", m_dir.filePath("snmpd.log"),
                           QStringLiteral("udp:127.0.0.1:%1").arg(m_port)});
        if (!m_proc.waitForStarted(5000))
            return false;
        // Ready once it answers.
        Client probe(m_port);
        for (int i = 0; i < 50; ++i) {
            if (probe.run(1) == 1)
                return true;
        }
        return false;
    }
    ~SnmpdProcess()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(3000))
                m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    quint16 m_port = 0;
};

void measure(benchmark::State &state, quint16 port)
{
    Client client(port);
    client.run(200); // warm up
    qint64 answered = 0;
    for (auto _ : state)
        answered += client.run(RequestsPerIteration);
    state.counters["gets_per_s"] =
        benchmark::Counter(double(answered), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(qint64(state.iterations()) * RequestsPerIteration - answered);
}

void BM_GetRate_OurAgent(benchmark::State &state)
{
    AgentThread agent;
    measure(state, agent.port());
}

void BM_GetRate_Snmpd(benchmark::State &state)
{
    SnmpdProcess snmpd;
    if (!snmpd.start()) {
        state.SkipWithError("snmpd is not installed or did not start");
        return;
    }
    measure(state, snmpd.port());
}

} // namespace

BENCHMARK(BM_GetRate_Snmpd)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GetRate_OurAgent)->UseRealTime()->MinTime(2.0);
