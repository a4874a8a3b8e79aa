#pragma once
// The service's shared state: one set per process, owned by the main object and handed to every
// procedure by reference. Names are those the operators' documentation and logs use.

#include <QDateTime>
#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace tavrel::srv {

// Copy of the general settings row as the service holds it.
struct GenSettingsRec {
    QString TrapRecvAddr;
    quint16 TrapRecvPort = 0; // a UDP port, 1-65535
    bool SnmpcMapDbSync = false;
    bool SendNoRespTrap = false;
    QString DateFormat;
    bool DebugMode = false;
    QString Version;
    // Pacing derived from MaxPollsPerSec; 0 until the first valid read.
    qint16 MaxOutstanding = 0;
    qint16 PollPauseMs = 0;
};

struct AgentSettingsRec {
    QString GetComm;
    QString SetComm;
    QString SysContact;
    QString SysName;
    QString SysLocation;
};

struct TrapServerSettingsRec {
    QString Community;
};

struct EventFilterSettingsRec {
    bool TypeError = false;
    bool TypeWarning = false;
    bool TypeInformation = false;
    bool TypeSuccessAudit = false;
    bool TypeFailureAudit = false;
};

inline constexpr char RunningText[] = "Tavrel Service is running.";

// What the start could not write to an endpoint's settings row (the database was locked); the
// next settings re-read writes it. A null text is not written.
struct PendingEndpointRow {
    QString Status;
    QString IpAddress;
    bool isPending() const { return !Status.isNull() || !IpAddress.isNull(); }
};

struct SrvState {
    QString AppPath;
    // Path of "Tavrel.mdb"; empty until the first start, and its being set marks the start done.
    QString DbConnect;
    QString SnmpcDir;
    QDateTime StartTime;
    quint32 TraceTick = 0;
    qint32 ErrorCount = 0;
    QString StatusText;
    quint16 CommandWord = 0;
    quint16 PollListCount = 0;
    bool NodeFileReady = false;
    bool FileTestsBuilt = false;
    bool FileTestResetHard = false;
    bool FileTestResetSoft = false;

    qint16 Outstanding = 0;
    int LastHour = 0;
    qint32 RequestIdCounter = 0;
    qint32 TrapIdCounter = 0;

    GenSettingsRec GenSettings;
    AgentSettingsRec AgentSettings;
    TrapServerSettingsRec TrapServerSettings;
    EventFilterSettingsRec EventFilterSettings;

    PendingEndpointRow PendingAgentRow;
    PendingEndpointRow PendingTrapSrvRow;
    // The relay's filter could not be read: the shipped one serves until a re-read succeeds.
    bool EventFilterPending = false;
    // Alarm logs whose last append failed: a further failure writes no event of its own.
    QSet<QString> FailingAlarmLogs;
    // Trace files whose last append failed, with the failures since the one reported.
    QHash<QString, qint64> FailingTraceFiles;
    // Export tools killed but not yet reaped when their kill stopped waiting; a later kill or
    // export reaps them.
    QList<qint64> KilledToolsNotReaped;
    // The stop sequence has begun: the waits of a tick end and no tick work runs any more.
    bool Stopping = false;
};

// The next value of an id counter: counters wrap to 1 instead of overflowing.
inline qint32 nextId(qint32 &counter)
{
    counter = counter >= 0x7fffffff || counter < 0 ? 1 : counter + 1;
    return counter;
}

// ErrorCount + 1; it stays at its largest value.
inline void countError(SrvState &s)
{
    if (s.ErrorCount < 0x7fffffff)
        ++s.ErrorCount;
}

} // namespace tavrel::srv
