#pragma once
// The SNMP polling engine: timer1's 2-s tick, the Get and GetNext requests, the rebuilds of the
// poll list, and the evaluation of every answer with its alarm traps.
//
// The tick does nothing in the first 30 s after the start; then it carries out a pending console
// command (1 re-read the settings, 2 rebuild fresh, 3 rebuild keeping the alarm states), rebuilds
// while the node file is not ready and at a day change (with the daily housekeeping), and walks
// the list: each entry counts its NextPoll down by 2 per tick and is polled when due, with no
// more requests outstanding than MaxOutstanding allows, PollPauseMs of plain sleep after each;
// an entry in flight counts its time-out down, is resent, or is given up with the no-response
// alarm. A tick that falls due while the previous one still waits (its waits let events run) is
// skipped.
//
// Answers are evaluated at once: an answer is taken only for the entry in flight whose request
// carried its id, and only from the address and port that request went to. Error status 2 ends
// the poll with a row in "SnmpErr.txt"; a good answer clears an open no-response alarm and is
// evaluated against the test, a single-instance test as a whole, a table test one row per answer
// of its GetNext walk.

#include "service/core/context.h"
#include "service/core/nodelist.h"
#include "service/core/polllist.h"

#include "platform/snmp/message.h"

#include <QHostAddress>

#include <array>
#include <vector>

namespace tavrel::srv {

inline constexpr char SnmpErrLogName[] = "SnmpErr.txt";

// How long the tick stays idle after the start, in ms; TavrelSrv takes another value from the
// environment variable TAVREL_TEST_START_DELAY_MS (a test aid).
inline constexpr qint64 DefaultStartDelayMs = 30000;
// The wait before a rebuild that the tick runs.
inline constexpr int RebuildWaitMs = 10000;

class PollEngine {
public:
    explicit PollEngine(ServiceContext &ctx);

    PollList &list() { return m_list; }
    const PollList &list() const { return m_list; }

    void setStartDelayMs(qint64 ms) { m_startDelayMs = ms; }
    qint64 startDelayMs() const { return m_startDelayMs; }
    // What the node-list import may use in place of the defaults (tests).
    void setNodeImportOptions(NodeImportOptions options) { m_nodeOptions = std::move(options); }

    // The tick of timer1.
    void timer1_Timer();

    // Sends the request of entry `entry` (1..count): a Get of its objects, or a GetNext that goes
    // on from the row its table walk reached. False when it could not be sent; that is an error
    // event ("SnmpPollGet" / "SnmpPollGetNext").
    bool SnmpPollGet(int entry);
    bool SnmpPollGetNext(int entry);

    // The rebuilds: Debug folder cleared, settings re-read, "SnmpErr.txt" deleted, the node file
    // made (export tool or hand-made list), then CreatePollList or UpdatePollList. A failed build
    // keeps the old list, its count and "PollList.txt".
    void ResetPollHard();
    void ResetPollSoft();

    // An answer of the polling manager, `from`:`port` being where it came from.
    void SnmpManager_Response(const snmp::Message &message, const QHostAddress &from, quint16 port);

    // Requests in flight that the engine still waits for (for tests and the benchmark).
    int pendingRequests() const { return int(m_pending.size()); }

private:
    struct Pending {
        qint32 id;       // request id
        int entry;       // 1-based slot
        quint32 address; // IPv4 the request went to
        quint16 port;
    };

    void tick();
    void walkEntry(int i, PollListEntry &e);
    void prepareRebuild();
    void resetPoll(bool soft);
    bool sendRequest(int entry, bool next);
    void forget(const PollListEntry &e);
    int findEntry(const snmp::Message &message, const QHostAddress &from, quint16 port) const;
    std::vector<Pending>::iterator pendingOf(qint32 id);

    void endPoll(PollListEntry &e);
    void releaseWalkRows(PollListEntry &e);
    void endNoRespAlarm(PollListEntry &e);
    void evaluateSingle(int i, PollListEntry &e, const snmp::Message &m);
    void evaluateTableRow(int i, PollListEntry &e, const snmp::Message &m);
    void rowCountConditions(int i, PollListEntry &e);
    void confirmRows(int i, PollListEntry &e, int rowsReached);
    void endWalk(int i, PollListEntry &e, const QString &action);
    void nextRow(int i, PollListEntry &e);
    bool conditionHolds(const PollObject &o, const QString &value, const QString &prev);
    bool convertValue(qint16 syntaxCode, const QString &value, RowState &row);
    QString takeOperand(qint16 syntaxCode, const QString &value, RowState &row, bool &calcValid);
    void calculation(PollListEntry &e, int rowIndex, const QString &operand6,
                     const QString &operand7, bool &testOk);
    void alarmStep(int i, PollListEntry &e, int row, bool testOk, int traceRow);
    void trace(int entry, int row, const QString &action);
    void appendSnmpErrRow(const PollListEntry &e, qint32 errorIndex);

    ServiceContext &m_ctx;
    PollList m_list;
    qint64 m_startDelayMs = DefaultStartDelayMs;
    NodeImportOptions m_nodeOptions;
    bool m_inTick = false;
    quint32 m_beginTick = 0;
    snmp::Message m_request;
    QHostAddress m_to; // where m_request goes; kept, so that a request allocates no address
    // The requests in flight and the entries that wait for them: no more than MaxOutstanding
    // (10 at most), so a plain search of a few bytes beats any hashing.
    std::vector<Pending> m_pending;
    std::vector<bool> m_sendFailed; // per entry: its last send failed and was reported
};

} // namespace tavrel::srv
