// The polling engine on a full list of 1001 entries against an in-process responder (an SNMP
// agent on loopback in a thread of its own, so its work is not counted), on a clock that stands
// still so that the pacing sleeps cost nothing (the service sleeps 1 or 2 ms after each request):
//   BM_TickNothingDue    CPU of one timer1 tick that walks 1001 waiting entries
//   BM_RequestsSent      CPU per request built and sent (Get and first GetNext)
//   BM_AnswersEvaluated  CPU per answer handed to the handler (decoded already); a table answer
//                        also sends the walk's next GetNext
//   BM_RoundTrip         CPU per answer on the whole path: requests sent, answers read, decoded
//                        and evaluated, table walks continued
//   BM_FullListMemory    the resident size and heap with the whole list polled: the realistic
//                        mix (8 single-instance tests, 3 table tests walking 24, 10 and 100 rows)
//                        and the worst case (every entry a table test with 7 columns x 100 rows)

#include "service/core/context.h"
#include "service/core/pollengine.h"
#include "service/core/polllist.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "platform/clock/clock.h"
#include "platform/eventlog/eventlog.h"
#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <future>
#include <map>

using namespace tavrel;
using namespace tavrel::srv;

namespace {

std::vector<quint32> oidKey(const QString &oid)
{
    std::vector<quint32> key;
    for (const QString &part : oid.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        key.push_back(part.toUInt());
    return key;
}

using Table = std::map<std::vector<quint32>, snmp::VarBind>;

// An agent answering Get and GetNext from a fixed table, in its own thread.
class Responder : public QThread {
public:
    explicit Responder(Table table) : m_table(std::move(table)) {}
    quint16 start()
    {
        QThread::start();
        return m_port.get_future().get();
    }
    void stop()
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        snmp::Agent agent;
        agent.open(0, QStringLiteral("127.0.0.1"));
        QObject::connect(&agent, &snmp::Agent::Request, &agent, [&](snmp::Message &m) {
            for (int i = 0; i < m.variables.size(); ++i) {
                snmp::VarBind &v = m.variables[i];
                const auto key = oidKey(v.oid);
                auto it = m.pdu() == snmp::Pdu::GetNext ? m_table.upper_bound(key) : m_table.find(key);
                if (it == m_table.end()) {
                    m.errorStatus = 2;
                    m.errorIndex = i + 1;
                    break;
                }
                v = it->second;
            }
            m.kind = snmp::makeKind(m.version(), snmp::Pdu::Response);
            agent.send();
        });
        m_port.set_value(agent.localPort());
        exec();
    }

private:
    Table m_table;
    std::promise<quint16> m_port;
};

struct Obj {
    int k;
    QString oid;
    int syntax;
    QString exp;
    QString val;
};

struct TestShape {
    QString name;
    bool table;
    QList<Obj> objects;
    int rows = 0; // table tests: rows in the responder
    QString computeExp = QStringLiteral("+");
};

QString singleOid(int t, int k)
{
    return QStringLiteral("1.3.6.1.4.1.99.1.%1.%2").arg(t).arg(k);
}
QString columnOid(int t, int c)
{
    return QStringLiteral("1.3.6.1.4.1.99.2.%1.1.%2").arg(t).arg(c);
}

// The realistic mix: 8 single-instance tests and 3 table tests.
std::vector<TestShape> realisticTests()
{
    std::vector<TestShape> t;
    const auto single = [&](int n, QList<Obj> objs) {
        for (Obj &o : objs)
            o.oid = singleOid(n, o.k);
        t.push_back({QStringLiteral("single%1").arg(n), false, objs});
    };
    single(1, {{1, {}, 1, ">", "60000"}});
    single(2, {{1, {}, 1, "<", "100"}, {2, {}, 3, "=", "Router*"}});
    single(3, {{1, {}, 2, "<", "1000"}});
    single(4, {{1, {}, 1, "<", "90"}, {2, {}, 1, "<", "90"}, {3, {}, 1, "<n>", "10"}});
    single(5, {{6, {}, 2, "", ""}, {7, {}, 2, "", ""}});
    t.back().computeExp = QStringLiteral("/");
    single(6, {{1, {}, 6, "!=", "00 00 00 00 00 00"}});
    single(7, {{1, {}, 1, ">=", "1"}, {4, {}, 3, "!=", "down<AND>dead"}});
    single(8, {{1, {}, 3, "=", "ok<OR>fine<OR>up*"}});
    const auto table = [&](int n, int rows, QList<Obj> objs, const QString &calc = QStringLiteral("+")) {
        for (Obj &o : objs)
            o.oid = columnOid(n, o.k);
        t.push_back({QStringLiteral("table%1").arg(n), true, objs, rows, calc});
    };
    table(1, 24, {{1, {}, 3, "=", "Gigabit*"}, {4, {}, 1, "=", "1"}, {5, {}, 2, "<", "100"}});
    table(2, 10, {{1, {}, 3, "=", "*"}, {4, {}, 1, "<", "95"}, {6, {}, 1, "", ""}, {7, {}, 1, "", ""}},
          QStringLiteral("/"));
    table(3, 100, {{1, {}, 3, "=", "10.*"}, {4, {}, 1, "=", "3"}});
    return t;
}

// The worst case: one table test with every slot in use, 100 rows.
std::vector<TestShape> worstTests()
{
    QList<Obj> objs;
    for (int k = 1; k <= 7; ++k)
        objs << Obj{k, columnOid(9, k), k == 5 ? 2 : 1, k <= 3 ? "=" : "<", k <= 3 ? "*" : "1000000"};
    return {{QStringLiteral("wide"), true, objs, 100, QStringLiteral("+")}};
}

// The values the responder serves for the tests.
Table responderTable(const std::vector<TestShape> &tests)
{
    Table table;
    const auto put = [&](const QString &oid, int type, const QString &value) {
        table[oidKey(oid)] = snmp::VarBind{oid, type, value};
    };
    for (size_t n = 0; n < tests.size(); ++n) {
        const TestShape &t = tests[n];
        for (const Obj &o : t.objects) {
            const int type = o.syntax == 2 ? snmp::Type::Counter32
                             : o.syntax == 1 ? snmp::Type::Integer
                                             : snmp::Type::OctetString;
            const auto value = [&](int row) -> QString {
                switch (o.syntax) {
                case 2:
                    return QString::number(3000000000u + quint32(row) * 7);
                case 1:
                    return QString::number(row % 5 + 1);
                case 6:
                    return QString::fromLatin1("\x00\x1a\x2b\x3c\x4d\x5e", 6);
                default:
                    return t.table ? QStringLiteral("GigabitEthernet0/%1").arg(row)
                                   : QStringLiteral("Router in rack %1").arg(row);
                }
            };
            if (!t.table) {
                put(o.oid + QStringLiteral(".0"), type, value(1));
                continue;
            }
            for (int r = 1; r <= t.rows; ++r) {
                if (o.k == 1 && tests[n].name == QLatin1String("table3"))
                    put(o.oid + QStringLiteral(".%1").arg(r), type, QStringLiteral("10.1.%1.%2").arg(r / 250).arg(r % 250));
                else
                    put(o.oid + QStringLiteral(".%1").arg(r), type, value(r));
            }
        }
    }
    put(QStringLiteral("1.3.6.1.4.1.99.3.0"), snmp::Type::Integer, QStringLiteral("0")); // after every table
    return table;
}

// Heap in use, small chunks and mmapped ones alike.
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// A clock that stands still; its sleeps return at once. (A manual clock would move its local
// time at every sleep, and each move costs a time-zone look-up that the service never makes.)
class StillClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    quint32 tickCount() const override { return 1000; }
    void sleepMs(int) override {}

private:
    QDateTime m_now = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
};

struct Site {
    QTemporaryDir home;
    StillClock clock;
    EventLog eventLog{QStringLiteral("Tavrel"), home.filePath(QStringLiteral("events.log"))};
    snmp::Manager manager;
    snmp::Agent agent;
    snmp::Manager trapReceiver;
    SrvState state;
    ServiceContext ctx{state, clock, eventLog, manager, agent, trapReceiver};
    PollEngine engine{ctx};
    Responder responder;
    quint16 responderPort = 0;
    QUdpSocket silent; // bound, never read: a target that answers nothing
    qint64 answers = 0;

    explicit Site(const std::vector<TestShape> &tests)
        : responder(responderTable(tests))
    {
        state.AppPath = home.path();
        state.GenSettings.DateFormat = QStringLiteral("YYYY-MM-DD");
        state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        QDir(home.path()).mkpath(QStringLiteral("Debug"));
        QDir(home.path()).mkpath(QStringLiteral("Backup"));
        db::createDatabase(ctx.databasePath());
        ctx.setEventPump([] {});
        silent.bind(QHostAddress::LocalHost, 0);
        state.GenSettings.TrapRecvPort = silent.localPort();
        responderPort = responder.start();
        manager.open(0, QStringLiteral("127.0.0.1"));
        QObject::connect(&manager, &snmp::Manager::Response, &manager,
                         [this](const snmp::Message &m, const QHostAddress &from, quint16 port) {
                             engine.SnmpManager_Response(m, from, port);
                             ++answers;
                         });

        db::Connection conn(ctx.databasePath());
        for (const TestShape &t : tests) {
            const char *table = t.table ? db::tables::Poll_Table : db::tables::Poll_Single;
            db::ColumnValues row = db::newRowDefaults(QLatin1String(table), t.name);
            const auto set = [&](const QString &column, const QVariant &v) {
                for (db::ColumnValue &cv : row)
                    if (cv.column == column)
                        cv.value = v;
            };
            set(QStringLiteral("Icon"), QStringLiteral("*"));
            set(QStringLiteral("Interval"), 0);
            set(QStringLiteral("TrapInfo"), QStringLiteral("$1 $4//ok"));
            set(QStringLiteral("ComputeExp"), t.computeExp);
            set(QStringLiteral("ComputeOkExp"), QStringLiteral("<"));
            set(QStringLiteral("ComputeOkVal"), QStringLiteral("0.5"));
            for (const Obj &o : t.objects) {
                const QString k = QString::number(o.k);
                // A single-instance test stores the object; the build adds ".0".
                set(QStringLiteral("ObjName") + k, QStringLiteral("obj") + k);
                set(QStringLiteral("Oid") + k, o.oid);
                set(QStringLiteral("Syntax") + k, o.syntax);
                if (o.k <= 5) {
                    set(QStringLiteral("OkExp") + k, o.exp);
                    set(QStringLiteral("OkVal") + k, o.val);
                }
            }
            conn.insertRow(QLatin1String(table), row);
        }
        const int nodes = (PollListCapacity + int(tests.size()) - 1) / int(tests.size());
        QByteArray file = "#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;Retries\r\n";
        for (int n = 0; n < nodes; ++n)
            file += QStringLiteral("node%1;127.0.0.1.%2;3;router.bmp;%1;public;traps;Lab;4;1\r\n")
                        .arg(n)
                        .arg(responderPort)
                        .toUtf8();
        QFile f(ctx.appFile(QStringLiteral("Kelvo.tmp")));
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            qFatal("cannot write the node file");
        f.close();

        // Running state: past the start delay, node file ready, no day change.
        state.StartTime = clock.now().addSecs(-3600);
        state.NodeFileReady = true;
        state.LastHour = clock.now().time().hour();
        state.GenSettings.PollPauseMs = 0;
    }
    void build()
    {
        CreatePollList(ctx, engine.list());
        if (engine.list().count() != PollListCapacity)
            qFatal("the list has %d entries", engine.list().count());
    }
    ~Site() { responder.stop(); }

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
    // The clock stands still: the ticks never reach an hour or day change.
    void tick() { engine.timer1_Timer(); }
    // Waits (blocking in the event loop, not spinning) until no poll is outstanding.
    void drain()
    {
        while (state.Outstanding > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

void BM_TickNothingDue(benchmark::State &st)
{
    Site site(realisticTests());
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
    Site site(realisticTests());
    site.build();
    site.pointAt(site.silent.localPort());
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
        const auto it = values.find(oidKey(oid));
        if (it != values.end())
            m.variables << it->second;
    };
    const bool calc = e.object(6).ObjName != QLatin1String("None") && e.object(7).ObjName != QLatin1String("None");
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
    const std::vector<TestShape> tests = realisticTests();
    const Table values = responderTable(tests);
    Site site(tests);
    site.build();
    site.pointAt(site.silent.localPort());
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
            site.engine.SnmpManager_Response(m, from, site.silent.localPort());
        evaluated += qint64(answers.size());
    }
    st.SetItemsProcessed(evaluated);
}

void BM_RoundTrip(benchmark::State &st)
{
    Site site(realisticTests());
    site.build();
    site.state.GenSettings.MaxOutstanding = 100;
    site.allDue(0);
    for (auto _ : st) {
        site.tick();
        site.drain();
    }
    st.SetItemsProcessed(site.answers);
    st.counters["answers_per_tick"] = double(site.answers) / double(st.iterations());
}

void BM_FullListMemory(benchmark::State &st)
{
    const bool worst = st.range(0) != 0;
    for (auto _ : st) {
        Site site(worst ? worstTests() : realisticTests());
        // Measured from here: the database, the endpoints and the responder are in place, as
        // they are in the service before its first build.
        malloc_trim(0);
        const double rssStart = residentMB();
        const std::size_t heapStart = heapInUse();
        site.build();
        const double rssBuilt = residentMB();
        site.state.GenSettings.MaxOutstanding = 100;
        site.allDue(1 << 30);
        // Poll until every entry has answered once: singles fill their slots, tables walk
        // their rows to the end.
        for (int ticks = 0; ticks < 200; ++ticks) {
            site.tick();
            site.drain();
            bool done = true;
            for (const PollListEntry &e : site.engine.list())
                done = done && e.MessId != 0 && !e.PollProgress;
            if (done)
                break;
        }
        qint64 rows = 0;
        for (const PollListEntry &e : site.engine.list())
            for (const PollObject &o : e.Objects)
                rows += o.Rows.heldRows();
        st.counters["rss_MB_polled_untrimmed"] = residentMB();
        malloc_trim(0);
        st.counters["rss_MB_before_list"] = rssStart;
        st.counters["rss_MB_list_built"] = rssBuilt;
        st.counters["rss_MB_polled"] = residentMB();
        st.counters["heap_MB_polled"] = double(heapInUse() - heapStart) / 1e6;
        st.counters["list_MB_estimate"] = double(site.engine.list().memoryBytes()) / 1e6;
        st.counters["rows_held"] = double(rows);
        st.counters["answers"] = double(site.answers);
    }
}

} // namespace

// The memory figures first, while the process has not yet been through the other runs.
BENCHMARK(BM_FullListMemory)->Arg(0)->Arg(1)->ArgName("worst")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RequestsSent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswersEvaluated)->Arg(0)->Arg(1)->ArgName("tables")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond);
