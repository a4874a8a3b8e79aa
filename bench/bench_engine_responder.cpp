// The device that the engine benchmark polls, in a process of its own so that its work is not
// counted with the engine's: an SNMP agent on 127.0.0.1 answering Get and GetNext from the values
// of one shape of tests ("realistic", "worst" or "longtext", the first argument). In the long-text
// shape every text answered is made long and distinct by the community of the node that asks.
//
// It writes "port N" on its standard output once it listens, then for every "?" read on its
// standard input "polls P answers A": A the requests answered, P the polls finished (a Get
// answered, or a table walk whose GetNext left the walked column). It ends when its standard
// input does.

#include "bench/engineshapes.h"

#include "platform/snmp/agent.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace tavrel;

namespace {

// The benchmark's columns are 1.3.6.1.4.1.99.2.<test>.1.<column>: a walk request holds the
// column alone (11 arcs) or a row of it.
constexpr std::size_t ColumnArcs = 11;

bool sameColumn(const std::vector<quint32> &a, const std::vector<quint32> &b)
{
    return a.size() >= ColumnArcs && b.size() >= ColumnArcs
           && std::equal(a.begin(), a.begin() + ColumnArcs, b.begin());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString shape = app.arguments().value(1);
    const bench::Table table = bench::responderTable(bench::testsNamed(shape));
    const bool longTexts = shape == QLatin1String(bench::LongTextShape);

    snmp::Agent agent;
    if (!agent.open(0, QStringLiteral("127.0.0.1"))) {
        std::fprintf(stderr, "bench_engine_responder: cannot open the agent\n");
        return 1;
    }
    qint64 polls = 0, answers = 0;
    QObject::connect(&agent, &snmp::Agent::Request, &agent, [&](snmp::Message &m) {
        const bool next = m.pdu() == snmp::Pdu::GetNext;
        bool walkEnded = false;
        for (int i = 0; i < m.variables.size(); ++i) {
            snmp::VarBind &v = m.variables[i];
            const auto key = bench::oidKey(v.oid);
            const auto it = next ? table.upper_bound(key) : table.find(key);
            if (it == table.end()) {
                m.errorStatus = 2;
                m.errorIndex = i + 1;
                walkEnded = true;
                break;
            }
            if (i == 0 && next)
                walkEnded = !sameColumn(key, it->first);
            v = it->second;
            if (longTexts && v.type == snmp::Type::OctetString)
                v.value = bench::longText(v.value, v.oid, m.community);
        }
        m.kind = snmp::makeKind(m.version(), snmp::Pdu::Response);
        agent.send();
        ++answers;
        if (!next || walkEnded)
            ++polls;
    });
    std::printf("port %d\n", int(agent.localPort()));
    std::fflush(stdout);

    // Ends with the benchmark: its end closes our standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) <= 0) {
            app.quit();
            return;
        }
        if (c == '?') {
            std::printf("polls %lld answers %lld\n", (long long)polls, (long long)answers);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
