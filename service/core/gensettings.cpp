/*
 * Copies the general settings row into the service's state, once at start and again on each
 * re-read. The re-read leaves the trap address, port and version alone, but adds the pacing and
 * ends with the endpoint work still pending.
 */
#include "service/core/gensettings.h"

#include "service/core/endpoints.h"

#include "common/db/connection.h"
#include "common/db/schema.h"

namespace tavrel::srv {

bool pacingFor(qint64 maxPollsPerSec, Pacing &out)
{
    // Matches are exact, with no rounding: 50 gives 5 outstanding and a pause of 1, while 60
    // returns false and leaves `out` untouched.
    static constexpr struct {
        int perSec;
        Pacing pacing;
    } table[] = {
        {100, {10, 1}}, {75, {7, 1}}, {50, {5, 1}}, {40, {4, 2}},
        {30, {3, 2}},   {20, {2, 2}}, {10, {1, 2}},
    };
    for (const auto &row : table) {
        if (row.perSec == maxPollsPerSec) {
            out = row.pacing;
            return true;
        }
    }
    return false;
}

void takeStartSettings(GenSettingsRec &s, const db::Record &row)
{
    s.TrapRecvAddr = row.text("TrapRecvAddr");
    const qint32 port = row.toLong("TrapRecvPort");
    // Checked before the narrowing cast, which would turn 65536 into 0.
    if (port < 1 || port > 65535)
        throw Error(6, QStringLiteral("Overflow: TrapRecvPort %1 is not a UDP port").arg(port));
    s.TrapRecvPort = quint16(port);
    s.SnmpcMapDbSync = row.toBool("SnmpcMapDbSync");
    s.SendNoRespTrap = row.toBool("SendNoRespTrap");
    s.DateFormat = row.text("DateFormat");
    s.DebugMode = row.toBool("DebugMode");
    s.Version = row.text("Version");
}

void ReadGenSettings(ServiceContext &ctx)
{
    trapErrors(ctx, QStringLiteral("ReadGenSettings"), [&] {
        db::Connection conn(ctx.databasePath());
        const db::Record row = conn.firstRow(QLatin1String(db::tables::Settings_General));
        GenSettingsRec &s = ctx.state.GenSettings;
        s.SnmpcMapDbSync = row.toBool("SnmpcMapDbSync");
        s.SendNoRespTrap = row.toBool("SendNoRespTrap");
        s.DateFormat = row.text("DateFormat");
        s.DebugMode = row.toBool("DebugMode");
        // Only compared: an empty or unknown value keeps the pacing as it was.
        const QVariant perSec = row.value("MaxPollsPerSec");
        Pacing p{};
        bool isNumber = false;
        // Text that is no number clears `isNumber`, so the old pacing stays.
        const qint64 n = perSec.toLongLong(&isNumber);
        if (perSec.isValid() && isNumber && pacingFor(n, p)) {
            s.MaxOutstanding = p.maxOutstanding;
            s.PollPauseMs = p.pollPauseMs;
        }
        // Last, so that an error thrown here cannot cost any setting above.
        catchUpEndpointRows(ctx);
    });
}

} // namespace tavrel::srv
