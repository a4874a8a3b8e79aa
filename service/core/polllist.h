#pragma once
// The poll list: the service's work list of SNMP polling. Each entry pairs one node of the node
// file with one enabled SNMP test whose icon pattern matches the node's icon, and carries what
// polling that pair needs: the node's address and communities, the test's objects and
// conditions, the state of the request in flight and the alarm state of every row.
//
// Capacities: 1001 entries, 100 enabled tests per build, 7 object slots per entry and 101 rows
// (0..100) of row state per slot. Row states are held only for the rows that were written: a
// row never written reads as fresh (empty texts, PollStatus 1, TrapId 0), so the unused rows of
// a full list cost nothing; between walks a slot's rows are held packed (rowstates.h).
//
// A build reads the tests and the node file into a new list and puts it in place only when it
// has succeeded; a failed build leaves the old list, the entry count and "PollList.txt".

#include "service/core/context.h"
#include "service/core/pollvalues.h"
#include "service/core/rowstates.h"

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace tavrel::srv {

inline constexpr int PollListCapacity = 1001;
inline constexpr int PollTestCapacity = 100;
inline constexpr int ObjectSlots = 7; // 1..5 conditions, 6 and 7 calculation operands
inline constexpr int ConditionSlots = 5;

inline constexpr char PollListFileName[] = "PollList.txt";
inline constexpr char PollListHeader[] =
    "#Node\tID-NodeName\tIpAddress\tGetComm\tTrapComm\tPollInt\tTimeout\tRetries\tTestName\tType";

// One object slot of an entry. OkExp, OkVal, OkCount and TotHits belong to slots 1 to 5.
struct PollObject {
    QString ObjName; // "None": the slot is not used
    QString Oid;     // single-instance tests: with the instance ".0"; table tests: the column
    qint16 Syntax = 0;
    QString OkExp;
    QString OkVal;
    QString OkCount; // "n/a", or for slots 4 and 5 of a table test its row-count condition
    qint16 TotHits = 0;
    RowStateTable Rows;
};

// Whether the slot is unused.
inline bool isNone(const PollObject &o)
{
    return isNoneObject(o.ObjName);
}

struct PollListEntry {
    qint32 RecId = 0;   // record number of the node (node file cell 5)
    QString NodeName;   // cell 1; never empty in a built list
    QString IpAddress;  // address part of cell 2
    quint16 Port = 161; // fifth dotted part of cell 2, else 161
    QString TestName;
    QString GetComm;     // cell 6
    qint32 Interval = 0; // seconds between polls
    qint16 Timeout = 0;  // cell 9, seconds
    qint16 Retries = 0;  // cell 10
    QString TrapComm;    // cell 7
    qint16 DownSeverity = 0;
    QString TrapInfo;
    qint16 Type = 1; // 1 single-instance (Poll_Single), 2 table (Poll_Table)
    bool NoRespAlarm = false;
    qint32 NoRespTrapId = 0;
    QString NoRespNode;
    qint32 MessId = 0;
    qint16 ErrStatus = 0;
    qint32 NextPoll = 0; // seconds until the next request
    qint16 TimeoutLeft = 0;
    qint16 RetriesLeft = 0;
    bool PollProgress = false;
    qint16 InstRow = 0; // current row of a table walk, 0: none yet
    // The table test changed in what selects its rows when a soft rebuild gave the entry its
    // states: its next whole walk clears the open alarm of every row that it does not select.
    bool RowsToConfirm = false;
    std::array<PollObject, ObjectSlots> Objects; // Objects[k - 1] is slot k
    QString ComputeExp;
    QString ComputeOkExp;
    QString ComputeOkVal;

    // Slot k, 1..7. Throws Error 9 outside.
    PollObject &object(int k);
    const PollObject &object(int k) const;
};

// The entries of the list in slot order: slot k is entries()[k - 1]. Walks run over all of
// them; the list holds at most PollListCapacity.
class PollList {
public:
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // Slot k, 1..count(). Throws Error 9 outside.
    PollListEntry &slot(int k);
    const PollListEntry &slot(int k) const;

    std::vector<PollListEntry> &entries() { return m_entries; }
    const std::vector<PollListEntry> &entries() const { return m_entries; }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    void swap(PollList &other) noexcept { m_entries.swap(other.m_entries); }
    void clear() { m_entries.clear(); }

    // Bytes the list holds: its entries, their row states and their texts. Texts shared
    // between entries (a test's objects, a node's cells) are counted once per entry.
    std::size_t memoryBytes() const;

private:
    std::vector<PollListEntry> m_entries;
};

// The "PollList.txt" lines of a list: the time of writing, the header, one row per entry.
QStringList pollListFileLines(const PollList &list, const QDateTime &written);

// Builds the list from scratch from the enabled tests of Poll_Single and Poll_Table and the node
// file "Kelvo.tmp"; every state starts fresh and NextPoll is 0. On success the list is replaced,
// PollListCount set, "PollList.txt" written and "Kelvo.tmp" deleted. A node row that cannot be
// used is left out with one error event; more than 100 enabled tests give an error report naming
// those left out. Any other error ends the build with an error event (module "CreatePollList")
// and leaves the list, the count and "PollList.txt" as they were. Paces itself with a 20-ms wait
// after every 51 node-file lines. Once the new list is in place, every open alarm of the old
// entries is cleared ("alarmCleared" with its trap id).
void CreatePollList(ServiceContext &ctx, PollList &list);

// The same build keeping the row states (values, counter bases, alarm states, trap ids) and the
// no-response alarm of every entry that stays: same test name (exact case), record number and
// node name; the n-th new entry of these takes the states of the n-th old one. Once the new list
// is in place, the open alarms of the old entries that found no place are cleared, and so are
// those of rows that a test no longer covers: at once the rows of a single-instance test other
// than its one row (a table test of that name before), and at the next whole walk the rows that
// a table test changed in its type, objects or instance conditions does not select
// (RowsToConfirm). Every entry, old or new, waits one Interval (NextPoll = Interval). Waits
// 2000 ms before reading the tests and 2000 ms between the two tables, and 15 ms after every 51
// steps. Module name "UpdatePollList".
void UpdatePollList(ServiceContext &ctx, PollList &list);

} // namespace tavrel::srv
