// CreatePollList and UpdatePollList over 100 enabled tests (60 single-instance, 40 table) and a
// node file of 1000 nodes, on a manual clock so that the pacing waits cost nothing. Two shapes:
// every node pairing one test (1000 entries), and every node pairing every test (100,000 icon
// compares, the list full at 1001). BM_PollListMemory reports the heap the built list holds,
// with its row states unused, in typical use, and with all 1001 x 7 x 101 rows filled, each as
// the service holds them between walks: packed, and without the texts the end of a walk drops
// (the OIDs of every slot, the values of the instance conditions, slots 1 to 3). The rows
// filled also packed with every text kept, the most a walk on its way may hold.

#include "service/core/context.h"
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

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace tavrel;
using namespace tavrel::srv;

namespace {

struct Site {
    QTemporaryDir home;
    ManualClock clock;
    EventLog eventLog{QStringLiteral("Tavrel"), home.filePath(QStringLiteral("events.log"))};
    snmp::Manager manager;
    snmp::Agent agent;
    snmp::Manager trapReceiver;
    SrvState state;
    ServiceContext ctx{state, clock, eventLog, manager, agent, trapReceiver};
    QByteArray nodeFile;

    explicit Site(bool everyNodeEveryTest)
    {
        state.AppPath = home.path();
        state.GenSettings.DateFormat = QStringLiteral("YYYY-MM-DD");
        QDir(home.path()).mkpath(QStringLiteral("Debug"));
        db::createDatabase(ctx.databasePath());
        ctx.setEventPump([] {});
        db::Connection conn(ctx.databasePath());
        conn.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 100; ++i) {
            const char *table = i < 60 ? db::tables::Poll_Single : db::tables::Poll_Table;
            db::ColumnValues row = db::newRowDefaults(QLatin1String(table),
                                                      QStringLiteral("test%1").arg(i));
            for (db::ColumnValue &cv : row) {
                if (cv.column == QLatin1String("Icon"))
                    cv.value = everyNodeEveryTest
                                   ? QStringLiteral("*")
                                   : QStringLiteral("dev%1-*.ico").arg(i, 2, 10, QLatin1Char('0'));
                else if (cv.column == QLatin1String("ObjName1")
                         || cv.column == QLatin1String("ObjName4"))
                    cv.value = QStringLiteral("ifInOctets");
                else if (cv.column == QLatin1String("Oid1") || cv.column == QLatin1String("Oid4"))
                    cv.value = QStringLiteral("1.3.6.1.2.1.2.2.1.10");
            }
            conn.insertRow(QLatin1String(table), row);
        }
        conn.exec(QStringLiteral("COMMIT"));
        nodeFile = "#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;PollAgent\r\n";
        for (int n = 0; n < 1000; ++n) {
            nodeFile += QStringLiteral(
                            "node%1;10.1.%2.%3;3;dev%4-router.ico;%1;public;traps;Backbone;2;\r\n")
                            .arg(n)
                            .arg(n / 250)
                            .arg(n % 250 + 1)
                            .arg(n % 100, 2, 10, QLatin1Char('0'))
                            .toUtf8();
        }
    }

    void writeNodeFile()
    {
        QFile f(ctx.appFile(QStringLiteral("Kelvo.tmp")));
        if (!f.open(QIODevice::WriteOnly) || f.write(nodeFile) != nodeFile.size())
            qFatal("cannot write the node file");
    }
};

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void buildBench(benchmark::State &st, bool everyNodeEveryTest, bool soft)
{
    Site site(everyNodeEveryTest);
    PollList list;
    site.writeNodeFile();
    CreatePollList(site.ctx, list);
    for (auto _ : st) {
        st.PauseTiming();
        site.writeNodeFile();
        st.ResumeTiming();
        if (soft)
            UpdatePollList(site.ctx, list);
        else
            CreatePollList(site.ctx, list);
    }
    st.counters["entries"] = double(list.count());
}

void BM_CreatePollList_OneTestPerNode(benchmark::State &st)
{
    buildBench(st, false, false);
}
void BM_UpdatePollList_OneTestPerNode(benchmark::State &st)
{
    buildBench(st, false, true);
}
void BM_CreatePollList_EveryTestPerNode(benchmark::State &st)
{
    buildBench(st, true, false);
}

// Rows 0 .. rows - 1 of slot k filled as a table walk or a single-instance poll leaves them.
void fillRows(PollObject &o, int rows, bool withOid)
{
    for (int r = 0; r < rows; ++r) {
        RowState &row = o.Rows.edit(r);
        if (withOid)
            row.RowOid = o.Oid + QStringLiteral(".%1").arg(r + 1);
        row.LastVal = QString::number(1000 + r);
        row.PrevRaw = QString::number(3123456789LL + r);
    }
}

// The rows of every slot as the service holds them between polls: packed, and a table entry's
// as the end of its walk leaves them, without the row OIDs and, in slots 1 to 3 (the instance
// conditions, evaluated afresh at each row), without their values.
void asAfterWalk(PollList &list)
{
    for (PollListEntry &e : list) {
        for (int k = 1; k <= ObjectSlots; ++k) {
            RowStateTable &rows = e.object(k).Rows;
            if (e.Type == 1)
                rows.squeeze();
            else
                rows.dropTexts(k <= 3 ? RowStateTable::AllTexts : RowStateTable::RowOidText);
        }
    }
}

void squeezeAll(PollList &list)
{
    for (PollListEntry &e : list) {
        for (PollObject &o : e.Objects)
            o.Rows.squeeze();
    }
}

void BM_PollListMemory(benchmark::State &st)
{
    Site site(false);
    for (auto _ : st) {
        PollList list;
        site.writeNodeFile();
        const std::size_t before = heapInUse();
        CreatePollList(site.ctx, list);
        st.counters["entries"] = double(list.count());
        st.counters["heap_MB_rows_unused"] = double(heapInUse() - before) / 1e6;
        st.counters["estimate_MB_rows_unused"] = double(list.memoryBytes()) / 1e6;

        // In use as polling leaves it: a single-instance entry row 0 of its two objects; a
        // table entry walking 24 rows in three columns, and the row-count row 100.
        for (PollListEntry &e : list) {
            if (e.Type == 1) {
                fillRows(e.object(1), 1, false);
                fillRows(e.object(4), 1, false);
            } else {
                for (int k : {1, 4, 6})
                    fillRows(e.object(k), 24, true);
                e.object(1).Rows.edit(100).PollStatus = 2;
                e.object(4).Rows.edit(100).LastVal = QStringLiteral("24");
            }
        }
        asAfterWalk(list);
        st.counters["heap_MB_typical_use"] = double(heapInUse() - before) / 1e6;

        // Every row of every slot in use: packed with every text, then as a walk leaves them.
        for (PollListEntry &e : list) {
            for (int k = 1; k <= ObjectSlots; ++k)
                fillRows(e.object(k), RowStateRows, true);
        }
        squeezeAll(list);
        st.counters["heap_MB_all_rows_packed_texts_kept"] = double(heapInUse() - before) / 1e6;
        asAfterWalk(list);
        st.counters["heap_MB_all_rows_used"] = double(heapInUse() - before) / 1e6;
        st.counters["estimate_MB_all_rows_used"] = double(list.memoryBytes()) / 1e6;
    }
}

} // namespace

BENCHMARK(BM_CreatePollList_OneTestPerNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePollList_OneTestPerNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePollList_EveryTestPerNode)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PollListMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
