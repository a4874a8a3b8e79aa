/*
 * Builds the alarm texts of poll-list entries, sends them as traps and logs each as a
 * tab-separated row. Both senders run sendAlarm inside trapErrors, so a failure is reported under
 * the sender's name and the caller carries on. The clearing functions look for alarms still open
 * and send "alarmCleared" with the trap id stored for each, so that it can be matched to the
 * earlier alarm.
 */
#include "service/core/alarmtraps.h"

#include "service/core/debugtrace.h"
#include "service/core/pollvalues.h"
#include "service/core/textfiles.h"
#include "service/core/traps.h"

#include "common/dateformat.h"

namespace tavrel::srv {

namespace {

// The trap goes first and the log row second, so an exception while sending would also leave the
// row unwritten.
void sendAlarm(ServiceContext &ctx, const PollListEntry &entry, qint32 trapId, const QString &kind,
               const QString &text, const QString &module)
{
    TrapEnvelope trap;
    trap.community = entry.TrapComm;
    trap.specificTrap = kind == QLatin1String(AlarmNew) ? 1 : 2;
    trap.agentAddress = entry.IpAddress;
    trap.variables = alarmVariables(trapId, entry.TestName, entry.DownSeverity, text);
    sendServiceTrap(ctx, trap);

    const QString row = snmpAlarmRow(ctx.clock.now(), trapId, kind, entry.TestName, entry.NodeName,
                                     text);
    appendAlarmLogRow(ctx, SnmpAlarmLogName, row, module);
}

} // namespace

QString snmpAlarmText(const PollListEntry &entry, int row, const QString &kind)
{
    // Checked before any read because row - 1 is the index into the tables of all six objects: row
    // 1 reads index 0 and row 101 reads index 100.
    if (row < 1 || row > RowStateRows)
        throw Error(9, QStringLiteral("Subscript out of range: row %1").arg(row));
    std::array<QString, 5> last;
    for (int k = 1; k <= 5; ++k)
        last[std::size_t(k - 1)] = entry.object(k).Rows.row(row - 1).LastVal;
    return alarmText(entry.TrapInfo, kind, last, entry.object(6).Rows.row(row - 1).LastVal);
}

QString snmpAlarmRow(const QDateTime &time, qint32 trapId, const QString &kind,
                     const QString &testName, const QString &nodeName, const QString &text)
{
    return QStringList{logTimestamp(time), QString::number(trapId), tabCell(kind),
                       tabCell(testName),  tabCell(nodeName),       tabCell(text)}
        .join(QLatin1Char('\t'));
}

void SendSnmpTrap(ServiceContext &ctx, const PollListEntry &entry, int row, qint32 trapId,
                  const QString &kind)
{
    const QString module = QStringLiteral("SendSnmpTrap");
    trapErrors(ctx, module, [&] {
        // The text is built inside the trapped body, so a row out of range becomes an error report
        // and no trap is sent.
        sendAlarm(ctx, entry, trapId, kind, snmpAlarmText(entry, row, kind), module);
    });
}

void SendSnmpTrapNoResp(ServiceContext &ctx, const PollListEntry &entry, qint32 trapId,
                        const QString &kind)
{
    const QString module = QStringLiteral("SendSnmpTrapNoResp");
    trapErrors(ctx, module, [&] {
        const QString text = kind == QLatin1String(AlarmNew) ? QLatin1String(NoRespNewText)
                                                             : QLatin1String(NoRespClearedText);
        sendAlarm(ctx, entry, trapId, kind, text, module);
    });
}

void ClearRowAlarms(ServiceContext &ctx, PollListEntry &entry, int firstRow)
{
    RowStateTable &rows = entry.object(1).Rows;
    const auto clearRow = [&](int r) {
        // Status 2 marks an open alarm. It is set back to 1 before the trap is sent, so the alarm
        // counts as ended even if sending fails, and a second pass does not clear it again.
        if (rows.row(r).PollStatus == 2) {
            rows.edit(r).PollStatus = 1;
            SendSnmpTrap(ctx, entry, r + 1, rows.row(r).TrapId, QLatin1String(AlarmCleared));
        }
    };
    // `r` counts from 0. With firstRow 3 and 10 held rows, indexes 3 to 9 are looked at; index
    // 100, the row-count condition, is handled after the loop whatever firstRow is.
    for (int r = firstRow; r < rows.heldWalkRows(); ++r)
        clearRow(r);
    clearRow(RowStateRows - 1);
}

void ClearOpenAlarms(ServiceContext &ctx, PollListEntry &entry)
{
    ClearRowAlarms(ctx, entry, 0);
    // The no-response alarm is ended only if it was raised for the node the entry still names.
    // NoRespAlarm itself is not reset here.
    if (ctx.state.GenSettings.SendNoRespTrap && entry.NoRespAlarm
        && entry.NoRespNode == entry.NodeName)
        SendSnmpTrapNoResp(ctx, entry, entry.NoRespTrapId, QLatin1String(AlarmCleared));
}

} // namespace tavrel::srv
