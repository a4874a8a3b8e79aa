// Encode and decode per message, as the poll engine, the agent and the relay use them, and one
// request answered over the loopback by our own agent (kernel and event loop included).

#include "platform/snmp/agent.h"
#include "platform/snmp/codec.h"
#include "platform/snmp/manager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace tavrel::snmp;

namespace {

// Builds a Get for columns of one ifTable row, the one with index 12. With objects = 7, i + 9 runs
// from 10 (ifInOctets) to 16 (ifOutOctets).
Message pollGet(int objects)
{
    Message m;
    m.kind = Kind::V2cGet;
    m.community = "public";
    m.requestId = 123456;
    for (int i = 1; i <= objects; ++i)
        m.addVariable(QStringLiteral("1.3.6.1.2.1.2.2.1.%1.12").arg(i + 9));
    return m;
}

// Starts from the matching Get, so the answer keeps its community, request id and object names;
// only the kind, types and values differ.
Message pollAnswer(int objects)
{
    Message m = pollGet(objects);
    m.kind = Kind::V2cResponse;
    for (VarBind &vb : m.variables) {
        vb.type = Type::Counter32;
        // Above 2^31 - 1 but within 32 bits: the top bit is set, so BER needs a leading zero byte
        // and the value takes five content bytes.
        vb.value = QStringLiteral("3123456789");
    }
    return m;
}

Message alarmTrap()
{
    Message m;
    m.kind = Kind::V1Trap;
    m.community = "public";
    m.enterprise = "1.3.6.1.4.1.87311.1.12.2";
    m.agentAddress = "192.168.10.20";
    // 6 is enterpriseSpecific in SNMPv1, which makes specificTrap, together with the enterprise,
    // identify the trap.
    m.genericTrap = 6;
    m.specificTrap = 1;
    // Hundredths of a second: 8640000 is one day of uptime.
    m.timeStamp = 8640000;
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.1", Type::Integer, "4711");
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.2", Type::OctetString, "Interface errors");
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.3", Type::Integer, "3");
    m.addVariable("1.3.6.1.4.1.87311.1.12.1.3.4", Type::OctetString,
                  "Errors on port 12 rose above 100 per minute");
    return m;
}

void encodeBench(benchmark::State &state, const Message &m)
{
    // One encoder serves all iterations, so its construction stays out of the measured time.
    Encoder encoder;
    for (auto _ : state) {
        const bool ok = encoder.encode(m);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(encoder.data());
    }
    state.counters["bytes"] = double(encoder.size());
}

void decodeBench(benchmark::State &state, const Message &m)
{
    // Encoded once before the loop, so only decoding is timed; `out` is reused from one iteration
    // to the next.
    const QByteArray bytes = encodeMessage(m);
    Message out;
    for (auto _ : state) {
        const bool ok = decodeMessage(bytes, out);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_EncodeGet(benchmark::State &s)
{
    encodeBench(s, pollGet(int(s.range(0))));
}
void BM_DecodeGet(benchmark::State &s)
{
    decodeBench(s, pollGet(int(s.range(0))));
}
void BM_EncodeResponse(benchmark::State &s)
{
    encodeBench(s, pollAnswer(int(s.range(0))));
}
void BM_DecodeResponse(benchmark::State &s)
{
    decodeBench(s, pollAnswer(int(s.range(0))));
}
void BM_EncodeTrap(benchmark::State &s)
{
    encodeBench(s, alarmTrap());
}
void BM_DecodeTrap(benchmark::State &s)
{
    decodeBench(s, alarmTrap());
}

// A handler that keeps the strings of each answer forces fresh storage every time.
void BM_DecodeResponseKeptByHandler(benchmark::State &state)
{
    const QByteArray bytes = encodeMessage(pollAnswer(int(state.range(0))));
    Message out;
    Message kept;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeMessage(bytes, out));
        // The copy is part of the timed work, and it still holds the strings when the next decode
        // writes to `out`.
        kept = out;
    }
}

// One Get sent by our manager, answered by our agent, its answer delivered: the whole round
// over 127.0.0.1 on one thread.
void BM_LoopbackGetRoundTrip(benchmark::State &state)
{
    Agent agent;
    Manager manager;
    // Port 0 lets the system pick a free port; the agent's is read back below for the manager to
    // send to.
    if (!agent.open(0, "127.0.0.1") || !manager.open(0, "127.0.0.1")) {
        state.SkipWithError("cannot open the endpoints");
        return;
    }
    QObject::connect(&agent, &Agent::Request, [&](Message &m) {
        for (VarBind &vb : m.variables) {
            vb.type = Type::TimeTicks;
            vb.value = QStringLiteral("123456");
        }
        // The request becomes its own answer in place, keeping its id and names. The kind follows
        // the request's version, so V2cGet gives V2cResponse.
        m.kind = makeKind(m.version(), Pdu::Response);
        agent.send();
    });
    bool answered = false;
    QObject::connect(&manager, &Manager::Response,
                     [&](const Message &, const QHostAddress &, quint16) { answered = true; });
    manager.setRemoteHost(QHostAddress(QHostAddress::LocalHost));
    manager.setRemotePort(agent.localPort());
    manager.message() = pollGet(1);
    for (auto _ : state) {
        // Cleared before sending, or the wait below would end at once on the previous round's
        // answer.
        answered = false;
        ++manager.message().requestId;
        manager.send();
        // Agent and manager share this thread, so these calls drive both sides. processEvents()
        // returns without blocking, so the loop spins instead of sleeping.
        while (!answered)
            QCoreApplication::processEvents();
    }
}

} // namespace

// Each Arg is a separate run and reaches the function as range(0), here the number of variables.
BENCHMARK(BM_EncodeGet)->Arg(1)->Arg(7);
BENCHMARK(BM_DecodeGet)->Arg(1)->Arg(7);
BENCHMARK(BM_EncodeResponse)->Arg(1)->Arg(7);
BENCHMARK(BM_DecodeResponse)->Arg(1)->Arg(7);
BENCHMARK(BM_DecodeResponseKeptByHandler)->Arg(1)->Arg(7);
BENCHMARK(BM_EncodeTrap);
BENCHMARK(BM_DecodeTrap);
BENCHMARK(BM_LoopbackGetRoundTrip);
