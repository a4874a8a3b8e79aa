#include "service/core/pollengine.h"

#include "service/core/alarmtraps.h"
#include "service/core/debugtrace.h"
#include "service/core/gensettings.h"
#include "service/core/housekeeping.h"
#include "service/core/polltrace.h"
#include "service/core/pollvalues.h"
#include "service/core/textfiles.h"
#include "service/core/timestampcode.h"

#include "common/dateformat.h"
#include "platform/snmp/endpoint.h"
#include "platform/snmp/manager.h"
#include "platform/snmp/octets.h"

#include <QFile>

#include <algorithm>

namespace tavrel::srv {

namespace {

// Empties one text of a held row; a row never written is fresh already and stays unheld.
template<typename Member>
void emptyHeld(RowStateTable &rows, int r, Member member)
{
    if (r < rows.heldWalkRows() || r == RowStateRows - 1) {
        if (!(rows.row(r).*member).isEmpty())
            (rows.edit(r).*member).clear();
    }
}

} // namespace

PollEngine::PollEngine(ServiceContext &ctx) : m_ctx(ctx) {}

// ---- the tick ----

void PollEngine::timer1_Timer()
{
    if (m_inTick)
        return; // the previous tick still waits: this one is skipped
    m_inTick = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inTick};
    runTick(m_ctx, [this] { tick(); });
}

void PollEngine::prepareRebuild()
{
    // Requests in flight are forgotten; their late answers match no entry. The entry count and
    // "PollList.txt" stay until a build replaces them.
    for (PollListEntry &e : m_list) {
        if (e.NodeName.isEmpty())
            break;
        e.PollProgress = false;
    }
    m_pending.clear();
    m_ctx.state.Outstanding = 0;
}

void PollEngine::tick()
{
    SrvState &s = m_ctx.state;
    if (!s.StartTime.isValid() || s.StartTime.msecsTo(m_ctx.clock.now()) < m_startDelayMs)
        return;

    trapErrors(m_ctx, QStringLiteral("timer1"), [&] {
        const auto hourNow = [this] { return m_ctx.clock.now().time().hour(); };

        if (s.CommandWord != 0) {
            switch (s.CommandWord) {
            case 1:
                ReadGenSettings(m_ctx);
                break;
            case 2:
                prepareRebuild();
                m_ctx.sleepWithEvents(RebuildWaitMs);
                ResetPollHard();
                s.FileTestResetHard = true;
                break;
            case 3:
                prepareRebuild();
                m_ctx.sleepWithEvents(RebuildWaitMs);
                ResetPollSoft();
                s.FileTestResetSoft = true;
                break;
            default:
                break;
            }
            // A command stored during the wait goes with this one.
            s.CommandWord = 0;
        }

        if (hourNow() < s.LastHour || !s.NodeFileReady) {
            prepareRebuild();
            m_ctx.sleepWithEvents(RebuildWaitMs);
            if (s.NodeFileReady) {
                if (hourNow() < s.LastHour) {
                    ResetPollSoft();
                    s.FileTestResetSoft = true;
                }
            } else {
                ResetPollHard();
            }
            removeIfExists(m_ctx.appFile(QLatin1String(SnmpErrLogName)));
            if (hourNow() < s.LastHour) {
                BackupDatabase(m_ctx);
                DeleteOldLogEntries_SNMP(m_ctx);
                DeleteOldLogEntries_FileSys(m_ctx);
                DeleteOldLogEntries_WinEvent(m_ctx);
            }
        }

        const bool debug = s.GenSettings.DebugMode;
        if (debug)
            TimeStampCode(m_ctx, m_beginTick, QStringLiteral("Timer1"), QStringLiteral("Begin"));
        // Nothing in the walk lets events run, so the list stays in place under it.
        for (int i = 1; i <= m_list.count() && i <= PollListCapacity; ++i) {
            PollListEntry &e = m_list.slot(i);
            if (e.NodeName.isEmpty())
                break;
            walkEntry(i, e);
        }
        if (s.GenSettings.DebugMode)
            TimeStampCode(m_ctx, m_beginTick, QStringLiteral("Timer1"), QStringLiteral("End"));
        s.LastHour = hourNow();
    });
}

void PollEngine::walkEntry(int i, PollListEntry &e)
{
    SrvState &s = m_ctx.state;
    if (e.NextPoll >= 1 && !e.PollProgress)
        e.NextPoll -= 2;

    if (e.NextPoll <= 0 && !e.PollProgress) {
        if (s.Outstanding >= s.GenSettings.MaxOutstanding)
            return; // due; sent at a later tick when a place is free
        addChecked16(s.Outstanding, 1);
        e.TimeoutLeft = e.Timeout;
        e.RetriesLeft = e.Retries;
        bool sent = false;
        if (e.Type == 1) {
            sent = SnmpPollGet(i);
        } else {
            e.InstRow = 0;
            for (PollObject &o : e.Objects)
                emptyHeld(o.Rows, 0, &RowState::RowOid);
            for (int k = 1; k <= ConditionSlots; ++k)
                e.object(k).TotHits = 0;
            sent = SnmpPollGetNext(i);
        }
        if (!sent) {
            // Nothing went out: the place is given back and the entry stays due.
            forget(e);
            e.PollProgress = false;
            addChecked16(s.Outstanding, -1);
            return;
        }
        m_ctx.clock.sleepMs(s.GenSettings.PollPauseMs);
        return;
    }

    if (!e.PollProgress)
        return;
    addChecked16(e.TimeoutLeft, -2);
    if (e.TimeoutLeft >= 0)
        return;

    if (e.RetriesLeft >= 1) {
        e.TimeoutLeft = e.Timeout;
        addChecked16(e.RetriesLeft, -1);
        // A failed resend leaves the entry in flight; it times out as usual.
        const bool sent = e.Type == 1 ? SnmpPollGet(i) : SnmpPollGetNext(i);
        if (sent)
            m_ctx.clock.sleepMs(s.GenSettings.PollPauseMs);
        return;
    }

    // Give up.
    forget(e);
    e.PollProgress = false;
    addChecked16(s.Outstanding, -1);
    e.NextPoll = e.Interval;
    // No value stays to compare against; a table's walk ends here too.
    for (PollObject &o : e.Objects) {
        o.Rows.dropTexts(e.Type != 1 ? RowStateTable::AllTexts
                                     : RowStateTable::PrevRawText | RowStateTable::LastValText);
    }
    if (s.GenSettings.SendNoRespTrap && !e.NoRespAlarm) {
        e.NoRespTrapId = nextId(s.TrapIdCounter);
        SendSnmpTrapNoResp(m_ctx, e, e.NoRespTrapId, QLatin1String(AlarmNew));
        e.NoRespAlarm = true;
        e.NoRespNode = e.NodeName;
    }
    if (s.GenSettings.DebugMode)
        trace(i, e.Type == 1 || e.InstRow == 0 ? 1 : e.InstRow, QStringLiteral("NoResp"));
}

// ---- requests ----

bool PollEngine::SnmpPollGet(int entry)
{
    return sendRequest(entry, false);
}

bool PollEngine::SnmpPollGetNext(int entry)
{
    return sendRequest(entry, true);
}

void PollEngine::forget(const PollListEntry &e)
{
    if (e.MessId == 0)
        return;
    const auto it = pendingOf(e.MessId);
    if (it != m_pending.end() && &m_list.slot(it->entry) == &e) {
        *it = m_pending.back();
        m_pending.pop_back();
    }
}

std::vector<PollEngine::Pending>::iterator PollEngine::pendingOf(qint32 id)
{
    return std::find_if(m_pending.begin(), m_pending.end(),
                        [id](const Pending &p) { return p.id == id; });
}

bool PollEngine::sendRequest(int entry, bool next)
{
    const QString module = next ? QStringLiteral("SnmpPollGetNext") : QStringLiteral("SnmpPollGet");
    SrvState &s = m_ctx.state;
    try {
        PollListEntry &e = m_list.slot(entry);
        QHostAddress &to = m_to;
        if (!snmp::parseIpv4Address(e.IpAddress, to))
            throw Error(snmp::SocketError::AddressNotValid,
                        QStringLiteral("The node address is not an IPv4 address: ") + e.IpAddress);

        snmp::Message &m = m_request;
        m.clear();
        // A test named "...-v2" or "...-V2" polls with SNMPv2c.
        const QString &name = e.TestName;
        const qsizetype len = name.size();
        const bool v2 = len >= 3 && name[len - 1] == u'2'
                        && (name[len - 2] == u'v' || name[len - 2] == u'V')
                        && name[len - 3] == u'-';
        m.kind = snmp::makeKind(v2 ? snmp::Version::V2c : snmp::Version::V1,
                                next ? snmp::Pdu::GetNext : snmp::Pdu::Get);
        m.community = snmp::textToOctets(e.GetComm);
        const bool continueWalk = next && e.PollProgress && e.InstRow > 0;
        const auto oidOf = [&](const PollObject &o) -> const QString & {
            return continueWalk ? o.Rows.row(e.InstRow - 1).RowOid : o.Oid;
        };
        for (int k = 1; k <= ConditionSlots; ++k) {
            const PollObject &o = e.object(k);
            if (!isNone(o))
                m.addVariable(oidOf(o));
        }
        if (!isNone(e.object(6)) && !isNone(e.object(7))) {
            m.addVariable(oidOf(e.object(6)));
            m.addVariable(oidOf(e.object(7)));
        }

        forget(e);
        const qint32 id = nextId(s.RequestIdCounter);
        m.requestId = id;
        e.MessId = id;
        if (s.GenSettings.DebugMode) {
            trace(entry, next ? (e.InstRow == 0 ? 1 : e.InstRow) : 1,
                  next ? QStringLiteral("GetNext") : QStringLiteral("Get"));
        }
        e.PollProgress = true;
        const Pending p{id, entry, to.toIPv4Address(), e.Port};
        if (const auto it = pendingOf(id); it != m_pending.end())
            *it = p; // an id come round again: the newer request holds it
        else
            m_pending.push_back(p);
        if (!m_ctx.snmpManager.sendTo(m, to, e.Port))
            throw Error(m_ctx.snmpManager.errorCode(), m_ctx.snmpManager.errorString());
        if (std::size_t(entry) <= m_sendFailed.size())
            m_sendFailed[std::size_t(entry - 1)] = false;
        return true;
    } catch (const Error &err) {
        // Reported once until a send of the entry succeeds again: an entry that stays due would
        // otherwise repeat the event at every tick.
        if (std::size_t(entry) > m_sendFailed.size())
            m_sendFailed.resize(std::size_t(qMax(entry, m_list.count())), false);
        if (entry >= 1 && !m_sendFailed[std::size_t(entry - 1)]) {
            m_sendFailed[std::size_t(entry - 1)] = true;
            m_ctx.errorEvent(err, module);
        }
    }
    return false;
}

// ---- rebuilds ----

void PollEngine::ResetPollHard()
{
    resetPoll(false);
}

void PollEngine::ResetPollSoft()
{
    resetPoll(true);
}

void PollEngine::resetPoll(bool soft)
{
    SrvState &s = m_ctx.state;
    trapErrors(m_ctx, soft ? QStringLiteral("ResetPollSoft") : QStringLiteral("ResetPollHard"),
               [&] {
                   ClearDebugDir(m_ctx);
                   ReadGenSettings(m_ctx);
                   // "PollList.txt" is left to the build, which replaces it only when it succeeds.
                   removeIfExists(m_ctx.appFile(QLatin1String(SnmpErrLogName)));
                   bool build = true;
                   if (s.GenSettings.SnmpcMapDbSync) {
                       SnmpcSync(m_ctx, m_nodeOptions);
                       build = s.NodeFileReady;
                   } else {
                       // A node file that could not be written whole (a full disk) is no
                       // list: the old one stays, and the next tick tries again.
                       s.NodeFileReady = CreateKelvoTmp(m_ctx);
                       build = s.NodeFileReady;
                       if (build)
                           m_ctx.sleepWithEvents(2000);
                   }
                   if (build) {
                       if (soft)
                           UpdatePollList(m_ctx, m_list);
                       else
                           CreatePollList(m_ctx, m_list);
                       m_pending.clear();
                       m_sendFailed.assign(std::size_t(m_list.count()), false);
                   }
               });
}

// ---- answers ----

int PollEngine::findEntry(const snmp::Message &message, const QHostAddress &from,
                          quint16 port) const
{
    const auto it = const_cast<PollEngine *>(this)->pendingOf(message.requestId);
    if (it == m_pending.end())
        return 0;
    const Pending &p = *it;
    if (p.entry < 1 || p.entry > m_list.count())
        return 0;
    const PollListEntry &e = m_list.slot(p.entry);
    if (e.MessId != message.requestId || !e.PollProgress)
        return 0;
    bool ok = false;
    if (from.toIPv4Address(&ok) != p.address || !ok || port != p.port)
        return 0; // not from where the request went
    return p.entry;
}

void PollEngine::SnmpManager_Response(const snmp::Message &message, const QHostAddress &from,
                                      quint16 port)
{
    if (message.errorStatus != 0 && message.errorStatus != 2)
        return; // left to the time-out handling
    const int i = findEntry(message, from, port);
    if (i == 0)
        return;
    PollListEntry &e = m_list.slot(i);
    try {
        if (message.errorStatus == 2) {
            // The poll ends first, so that a log that cannot be written leaves no poll hanging.
            e.ErrStatus = 2;
            endPoll(e);
            if (e.Type != 1)
                releaseWalkRows(e);
            appendSnmpErrRow(e, message.errorIndex);
            return;
        }
        endNoRespAlarm(e);
        if (e.Type == 1)
            evaluateSingle(i, e, message);
        else
            evaluateTableRow(i, e, message);
    } catch (const Error &err) {
        m_ctx.errorReport(
            err.number(), err.description(), QStringLiteral("SnmpManager_Response"),
            QStringLiteral(", Device: %1, Instance: %2").arg(e.NodeName).arg(e.InstRow));
    } catch (const std::exception &err) {
        m_ctx.errorReport(
            -1, QString::fromLocal8Bit(err.what()), QStringLiteral("SnmpManager_Response"),
            QStringLiteral(", Device: %1, Instance: %2").arg(e.NodeName).arg(e.InstRow));
    }
}

void PollEngine::appendSnmpErrRow(const PollListEntry &e, qint32 errorIndex)
{
    const QString row = QStringList{logTimestamp(m_ctx.clock.now()), tabCell(e.NodeName),
                                    tabCell(e.TestName), QString::number(errorIndex)}
                            .join(QLatin1Char('\t'));
    appendLines(m_ctx.appFile(QLatin1String(SnmpErrLogName)), {row});
}

void PollEngine::endPoll(PollListEntry &e)
{
    forget(e);
    e.PollProgress = false;
    addChecked16(m_ctx.state.Outstanding, -1);
    e.NextPoll = e.Interval;
}

void PollEngine::releaseWalkRows(PollListEntry &e)
{
    // Once a walk has ended nothing reads its rows' OIDs again (the next walk starts from the
    // columns), nor the values of the instance conditions (each row's evaluation sets them
    // afresh), so a walk of many rows keeps only what later walks compare against: the values
    // of objects 4 to 7 and the alarm states.
    // The rows are packed again until the next walk.
    for (int k = 1; k <= ObjectSlots; ++k)
        e.object(k).Rows.dropTexts(k <= 3 ? RowStateTable::AllTexts : RowStateTable::RowOidText);
}

void PollEngine::endNoRespAlarm(PollListEntry &e)
{
    if (m_ctx.state.GenSettings.SendNoRespTrap && e.NoRespAlarm && e.NoRespNode == e.NodeName)
        SendSnmpTrapNoResp(m_ctx, e, e.NoRespTrapId, QLatin1String(AlarmCleared));
    e.NoRespAlarm = false;
    e.NoRespNode.clear();
}

void PollEngine::trace(int entry, int row, const QString &action)
{
    PrintPollList(m_ctx, m_list, entry, row, action);
}

} // namespace tavrel::srv
