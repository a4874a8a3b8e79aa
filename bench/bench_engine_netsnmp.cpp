// The peer of the engine's round trip: net-snmp's client library alone (its asynchronous session
// API, SNMPv1) polling the same realistic list of 1001 entries from the same responder process,
// on the engine's schedule: 10 polls started together and the next 10 once all ended (as the
// round trip's ticks start them), a plain 1-ms sleep after each request (and, as the engine's
// second figure, none). The Gets of the single-instance tests and the GetNext walks of the table
// tests go out as the engine sends them; a walk goes on with the names the last answer returned
// until its first column is left. Nothing is evaluated: an answer is only counted and, in a walk,
// followed. CPU is this process's, all threads; the list is polled through once per iteration.
//   BM_RoundTripNetSnmp  CPU per answer (also from the process's CPU clock; of it the kernel's
//                        from /proc/self/stat)

#include "bench/countedpart.h"
#include "bench/engineshapes.h"
#include "bench/procstat.h"
#include "bench/responderprocess.h"

#include "service/core/polllist.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <unistd.h>

#include <vector>

using namespace tavrel;

namespace {

struct NetSnmpOid {
    std::vector<oid> arcs;
};

NetSnmpOid toOid(const QString &text)
{
    NetSnmpOid o;
    for (const quint32 arc : bench::oidKey(text))
        o.arcs.push_back(oid(arc));
    return o;
}

// The first request of one entry, as the engine sends it.
struct Poll {
    bool walk = false;
    std::vector<NetSnmpOid> oids;
};

std::vector<Poll> realisticPolls()
{
    const std::vector<bench::TestShape> tests = bench::realisticTests();
    std::vector<Poll> polls;
    const int nodes = bench::nodesForFullList(tests, srv::PollListCapacity);
    for (int n = 0; n < nodes; ++n) {
        for (const bench::TestShape &t : tests) {
            Poll p;
            p.walk = t.table;
            const auto add = [&](const bench::Obj &o) {
                p.oids.push_back(toOid(t.table ? o.oid : o.oid + QStringLiteral(".0")));
            };
            // Conditions first, then both operands of the calculation, as the engine orders them.
            for (const bench::Obj &o : t.objects)
                if (o.k <= srv::ConditionSlots)
                    add(o);
            for (const bench::Obj &o : t.objects)
                if (o.k > srv::ConditionSlots)
                    add(o);
            polls.push_back(std::move(p));
        }
    }
    polls.resize(std::min<std::size_t>(polls.size(), srv::PollListCapacity));
    return polls;
}

class Client {
public:
    Client(quint16 port, std::vector<Poll> polls, int pauseMs)
        : m_polls(std::move(polls)), m_pauseMs(pauseMs)
    {
        for (const Poll &p : m_polls)
            m_requests.push_back({this, &p});
        netsnmp_session s;
        snmp_sess_init(&s);
        const QByteArray peer = QByteArrayLiteral("127.0.0.1:") + QByteArray::number(port);
        s.peername = const_cast<char *>(peer.constData());
        s.version = SNMP_VERSION_1;
        s.community = reinterpret_cast<u_char *>(const_cast<char *>("public"));
        s.community_len = 6;
        s.timeout = 4000000; // as the node list's time-out of 4 s and 1 retry
        s.retries = 1;
        s.callback = &Client::callback;
        s.callback_magic = this;
        m_session = snmp_open(&s);
        if (!m_session)
            qFatal("net-snmp could not open its session");
    }
    ~Client() { snmp_close(m_session); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Polls every entry once; returns the answers.
    qint64 pollThrough()
    {
        m_answers = 0;
        m_done = 0;
        std::size_t next = 0;
        while (m_done < m_polls.size()) {
            // As the engine's round trip: 10 polls start together, the next 10 once all ended.
            if (m_outstanding == 0 && next < m_polls.size()) {
                for (int i = 0; i < MaxOutstanding && next < m_polls.size(); ++i) {
                    Request &r = m_requests[next++];
                    netsnmp_pdu *pdu = snmp_pdu_create(r.poll->walk ? SNMP_MSG_GETNEXT
                                                                    : SNMP_MSG_GET);
                    for (const NetSnmpOid &o : r.poll->oids)
                        snmp_add_null_var(pdu, o.arcs.data(), o.arcs.size());
                    send(pdu, r);
                    ++m_outstanding;
                }
            }
            int fds = 0, block = 1;
            fd_set set;
            timeval tv{};
            FD_ZERO(&set);
            snmp_select_info(&fds, &set, &tv, &block);
            const int n = ::select(fds, &set, nullptr, nullptr, block ? nullptr : &tv);
            if (n > 0)
                snmp_read(&set);
            else if (n == 0)
                snmp_timeout();
        }
        return m_answers;
    }

private:
    static constexpr int MaxOutstanding = 10;

    struct Request {
        Client *client;
        const Poll *poll;
    };

    // A poll has one request in flight at most; its Request is the callback's magic.
    void send(netsnmp_pdu *pdu, Request &r)
    {
        if (snmp_async_send(m_session, pdu, &Client::callback, &r) == 0) {
            snmp_free_pdu(pdu);
            qFatal("net-snmp could not send");
        }
        if (m_pauseMs > 0) {
            const timespec pause{0, m_pauseMs * 1000000L};
            ::nanosleep(&pause, nullptr);
        }
    }

    static int callback(int operation, netsnmp_session *, int, netsnmp_pdu *pdu, void *magic)
    {
        Request *r = static_cast<Request *>(magic);
        Client *c = r->client;
        if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
            c->finish();
            return 1;
        }
        ++c->m_answers;
        const Poll *p = r->poll;
        const netsnmp_variable_list *first = pdu->variables;
        const std::vector<oid> &column = p->oids.front().arcs;
        const bool inColumn = p->walk && pdu->errstat == SNMP_ERR_NOERROR && first
                              && first->name_length > column.size()
                              && std::equal(column.begin(), column.end(), first->name);
        if (!inColumn) {
            c->finish();
            return 1;
        }
        netsnmp_pdu *next = snmp_pdu_create(SNMP_MSG_GETNEXT);
        for (const netsnmp_variable_list *v = pdu->variables; v; v = v->next_variable)
            snmp_add_null_var(next, v->name, v->name_length);
        c->send(next, *r);
        return 1;
    }

    void finish()
    {
        --m_outstanding;
        ++m_done;
    }

    netsnmp_session *m_session = nullptr;
    std::vector<Poll> m_polls;
    int m_pauseMs = 0;
    std::vector<Request> m_requests; // one per poll
    int m_outstanding = 0;
    std::size_t m_done = 0;
    qint64 m_answers = 0;
};

void BM_RoundTripNetSnmp(benchmark::State &st)
{
    // No MIB files, configuration or persistent state of this machine's; set up once.
    static QTemporaryDir state;
    static const bool ready = [] {
        qputenv("MIBS", "");
        qputenv("MIBDIRS", state.path().toLocal8Bit());
        qputenv("SNMPCONFPATH", state.path().toLocal8Bit());
        qputenv("SNMP_PERSISTENT_DIR", state.path().toLocal8Bit());
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        init_snmp("bench_engine");
        return true;
    }();
    Q_UNUSED(ready);

    bench::Responder responder(QStringLiteral("realistic"));
    Client client(responder.port(), realisticPolls(), int(st.range(0)));
    qint64 answers = 0;
    const bench::Cpu cpu0 = bench::cpuUsed(::getpid());
    const double own0 = bench::ownCpuSeconds();
    {
        const bench::CountedPart counted;
        for (auto _ : st)
            answers += client.pollThrough();
    }
    const double cpu = bench::ownCpuSeconds() - own0;
    const bench::Cpu cpu1 = bench::cpuUsed(::getpid());
    st.SetItemsProcessed(answers);
    st.counters["answers"] = double(answers);
    st.counters["cpu_us_per_answer"] = cpu * 1e6 / double(std::max<qint64>(1, answers));
    st.counters["sys_us_per_answer"] = (cpu1.system - cpu0.system) * 1e6
                                       / double(std::max<qint64>(1, answers));
}

} // namespace

BENCHMARK(BM_RoundTripNetSnmp)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("pause_ms")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
