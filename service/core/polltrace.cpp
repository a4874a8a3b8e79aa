/*
 * Turns the state of one poll entry at one row into a TAB-separated trace line and appends it to
 * the debug file. PrintPollList checks the position, works out the time since the last line, has
 * pollStatusCells build the cells and adds pollStatusHeader's names when the file does not exist
 * yet. Names and cells are matched by position alone, so a column added, moved or dropped in one
 * function needs the same change in the other. The time base, TraceTick, lives in the service
 * state.
 */
#include "service/core/polltrace.h"

#include "service/core/debugtrace.h"
#include "service/core/textfiles.h"

#include "common/dateformat.h"

#include <QFileInfo>

namespace tavrel::srv {

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QStringList pollStatusHeader()
{
    // The count is 16 fixed names, 5 x 8 for the condition slots, 2 x 4 for the calculation
    // operands and 3 for the calculation: 67.
    QStringList h{QStringLiteral("Time"),       QStringLiteral("Delta"),
                  QStringLiteral("TotDevPoll"), QStringLiteral("Action"),
                  QStringLiteral("RecId"),      QStringLiteral("NodeName"),
                  QStringLiteral("Type"),       QStringLiteral("InstRow"),
                  QStringLiteral("MessId"),     QStringLiteral("PollProgress"),
                  QStringLiteral("NextPoll"),   QStringLiteral("Timeout"),
                  QStringLiteral("Retries"),    QStringLiteral("ErrStatus"),
                  QStringLiteral("PollStatus"), QStringLiteral("TrapId")};
    for (int k = 1; k <= 5; ++k) {
        for (const char *name :
             {"ObjName", "Oid", "Syntax", "OkExp", "OkVal", "OkCount", "LastVal", "TotHits"})
            h << QLatin1String(name) + QString::number(k);
    }
    for (int k = 6; k <= 7; ++k) {
        for (const char *name : {"ObjName", "Oid", "Syntax", "LastVal"})
            h << QLatin1String(name) + QString::number(k);
    }
    h << QStringLiteral("CompExp") << QStringLiteral("CompOkExp") << QStringLiteral("CompOkVal");
    return h;
}

QStringList pollStatusCells(const ServiceContext &ctx, const PollListEntry &e, int row,
                            const QString &action, quint32 delta)
{
    // Callers count rows from 1, the row states from 0: row 1 reads state 0 and row 101 reads
    // state 100.
    const int r = row - 1;
    // The PollStatus and TrapId columns are read from slot 1's row states; the other slots give
    // only their LastVal. The Timeout and Retries columns show what is left of the request in
    // flight, not the configured values.
    const RowState &alarm = e.object(1).Rows.row(r);
    QStringList c{formatTimeOfDay(ctx.clock.now().time()),
                  QString::number(delta),
                  QString::number(ctx.state.Outstanding),
                  action,
                  QString::number(e.RecId),
                  e.NodeName,
                  e.Type == 1 ? QStringLiteral("Single") : QStringLiteral("Table"),
                  QString::number(e.InstRow),
                  QString::number(e.MessId),
                  boolText(e.PollProgress),
                  QString::number(e.NextPoll),
                  QString::number(e.TimeoutLeft),
                  QString::number(e.RetriesLeft),
                  QString::number(e.ErrStatus),
                  QString::number(alarm.PollStatus),
                  QString::number(alarm.TrapId)};
    for (int k = 1; k <= 5; ++k) {
        const PollObject &o = e.object(k);
        c << o.ObjName << o.Oid << QString::number(o.Syntax) << o.OkExp << o.OkVal << o.OkCount
          << o.Rows.row(r).LastVal << QString::number(o.TotHits);
    }
    for (int k = 6; k <= 7; ++k) {
        const PollObject &o = e.object(k);
        c << o.ObjName << o.Oid << QString::number(o.Syntax) << o.Rows.row(r).LastVal;
    }
    c << e.ComputeExp << e.ComputeOkExp << e.ComputeOkVal;
    // A TAB inside a name or a polled value would shift every column after it, so all cells pass
    // through tabCell before they are joined.
    for (QString &cell : c)
        cell = tabCell(cell);
    return c;
}

void PrintPollList(ServiceContext &ctx, const PollList &list, int entry, int row,
                   const QString &action)
{
    try {
        // Only the fixed capacities are tested here; an entry within 1001 but beyond the current
        // count makes slot() throw the same Error 9. Both end in the catch below, before TraceTick
        // or the file is touched.
        if (entry < 1 || entry > PollListCapacity || row < 1 || row > RowStateRows)
            throw Error(
                9, QStringLiteral("Subscript out of range: entry %1, row %2").arg(entry).arg(row));
        const PollListEntry &e = list.slot(entry);
        const quint32 now = ctx.clock.tickCount();
        // A tick count below the stored one is reported as it stands: with TraceTick 5000, a tick
        // of 5250 gives 250 and a tick of 40 gives 40.
        const quint32 delta = now < ctx.state.TraceTick ? now : now - ctx.state.TraceTick;
        ctx.state.TraceTick = now;
        const QString path = ctx.debugFile(QLatin1String(PollStatusSnmpName));
        QStringList lines;
        // Tested before the append, which would create the file and so hide that the header is
        // still due.
        if (!QFileInfo::exists(path))
            lines << pollStatusHeader().join(QLatin1Char('\t'));
        lines << pollStatusCells(ctx, e, row, action, delta).join(QLatin1Char('\t'));
        appendTraceLines(ctx, path, lines, QStringLiteral("PrintPollList"));
    } catch (const Error &e) {
        ctx.errorEvent(e, QStringLiteral("PrintPollList"));
    }
}

} // namespace tavrel::srv
