#include "service/core/polllist.h"

#include "service/core/alarmtraps.h"
#include "service/core/nodelist.h"
#include "service/core/splitters.h"
#include "service/core/textfiles.h"
#include "service/core/timestampcode.h"

#include "common/dateformat.h"
#include "common/fileerror.h"
#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/wildcard.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace tavrel::srv {

namespace {

[[noreturn]] void outOfRange(const char *what, int index)
{
    throw Error(
        9, QStringLiteral("Subscript out of range: %1 %2").arg(QLatin1String(what)).arg(index));
}

} // namespace

// ---- entries ----

PollObject &PollListEntry::object(int k)
{
    if (k < 1 || k > ObjectSlots)
        outOfRange("object slot", k);
    return Objects[std::size_t(k - 1)];
}

const PollObject &PollListEntry::object(int k) const
{
    return const_cast<PollListEntry *>(this)->object(k);
}

PollListEntry &PollList::slot(int k)
{
    if (k < 1 || k > count())
        outOfRange("poll list slot", k);
    return m_entries[std::size_t(k - 1)];
}

const PollListEntry &PollList::slot(int k) const
{
    return const_cast<PollList *>(this)->slot(k);
}

std::size_t PollList::memoryBytes() const
{
    std::size_t n = m_entries.capacity() * sizeof(PollListEntry);
    for (const PollListEntry &e : m_entries) {
        for (const QString *s :
             {&e.NodeName, &e.IpAddress, &e.TestName, &e.GetComm, &e.TrapComm, &e.TrapInfo,
              &e.NoRespNode, &e.ComputeExp, &e.ComputeOkExp, &e.ComputeOkVal})
            n += heapTextBytes(*s);
        for (const PollObject &o : e.Objects) {
            for (const QString *s : {&o.ObjName, &o.Oid, &o.OkExp, &o.OkVal, &o.OkCount})
                n += heapTextBytes(*s);
            n += o.Rows.memoryBytes();
        }
    }
    return n;
}

QStringList pollListFileLines(const PollList &list, const QDateTime &written)
{
    QStringList lines{logTimestamp(written), QLatin1String(PollListHeader)};
    for (const PollListEntry &e : list) {
        const QStringList cells{
            QString::number(e.RecId) + QLatin1Char('-') + e.NodeName,
            e.IpAddress,
            e.GetComm,
            e.TrapComm,
            QString::number(e.Interval),
            QString::number(e.Timeout),
            QString::number(e.Retries),
            e.TestName,
            e.Type == 1 ? QStringLiteral("Single") : QStringLiteral("Table"),
        };
        QStringList clean;
        for (const QString &c : cells)
            clean << tabCell(c);
        lines << clean.join(QLatin1Char('\t'));
    }
    return lines;
}

// ---- the build ----

namespace {

enum class BuildKind { Create, Update };

// A test of the test list, with its icon pattern parsed once for all node rows.
struct SnmpTestDef {
    QString TestName;
    QString Icon;
    qint32 Interval = 0;
    qint16 DownSeverity = 0;
    qint16 Type = 1;
    QString TrapInfo;
    std::array<PollObject, ObjectSlots> Objects;
    QString ComputeExp;
    QString ComputeOkExp;
    QString ComputeOkVal;
    std::optional<WildcardPattern> iconPattern; // none: the pattern is invalid, nothing pairs
};

// The waits that keep the service answering during a long build: one after every 51 steps.
class Pacer {
public:
    Pacer(ServiceContext &ctx, int waitMs) : m_ctx(ctx), m_waitMs(waitMs) {}
    void step()
    {
        if (++m_count > 50) {
            m_ctx.sleepWithEvents(m_waitMs);
            m_count = 0;
        }
    }

private:
    ServiceContext &m_ctx;
    int m_waitMs;
    int m_count = 0;
};

QString slotColumn(const char *base, int k)
{
    return QLatin1String(base) + QString::number(k);
}

SnmpTestDef testFromRow(ServiceContext &ctx, const db::Record &row, qint16 type)
{
    SnmpTestDef t;
    t.Type = type;
    t.TestName = row.text("TestName");
    t.Icon = row.text("Icon");
    t.TrapInfo = row.text("TrapInfo");
    t.Interval = row.toLong("Interval");
    t.DownSeverity = row.toInteger("DownSeverity");
    for (int k = 1; k <= ObjectSlots; ++k) {
        PollObject &o = t.Objects[std::size_t(k - 1)];
        o.ObjName = row.text(slotColumn("ObjName", k));
        o.Syntax = row.toInteger(slotColumn("Syntax", k));
        const QString oidColumn = slotColumn("Oid", k);
        if (type == 1) {
            // A single-instance test polls the instance ".0" of each object it names.
            o.Oid = row.isNull(oidColumn) ? QString() : row.text(oidColumn);
            if (!o.Oid.isEmpty())
                o.Oid += QStringLiteral(".0");
        } else {
            o.Oid = row.text(oidColumn);
        }
        if (k <= ConditionSlots) {
            o.OkExp = row.text(slotColumn("OkExp", k));
            o.OkVal = row.text(slotColumn("OkVal", k));
            o.OkCount = type == 2 && k >= 4 ? row.text(slotColumn("OkCount", k))
                                            : QStringLiteral("n/a");
            o.TotHits = 0;
        }
    }
    t.ComputeExp = row.text("ComputeExp");
    t.ComputeOkExp = row.text("ComputeOkExp");
    t.ComputeOkVal = row.text("ComputeOkVal");
    try {
        t.iconPattern.emplace(t.Icon, Qt::CaseInsensitive);
    } catch (const Error &e) {
        // Reported once per build, not once per node row it would have been compared with.
        ctx.errorReport(e.number(), e.description(), QStringLiteral("StringCompareText"),
                        QStringLiteral(" (test '%1', icon pattern '%2')").arg(t.TestName, t.Icon));
    }
    return t;
}

// Appends the enabled tests of one table; names of enabled tests beyond the capacity go to
// `leftOut`.
void readTestTable(ServiceContext &ctx, const char *table, qint16 type,
                   std::vector<SnmpTestDef> &tests, QStringList &leftOut)
{
    db::Connection conn(ctx.databasePath(), db::Connection::Mode::ReadOnly);
    const QList<db::Record> rows = conn.readTable(QLatin1String(table));
    for (const db::Record &row : rows) {
        if (row.isNull("Enabled") || !row.toBool("Enabled"))
            continue;
        QString name;
        try {
            name = row.text("TestName");
            // A test without a name cannot be told apart in the list, the logs or the traps.
            if (name.isEmpty())
                continue;
            if (int(tests.size()) >= PollTestCapacity) {
                leftOut << name;
                continue;
            }
            tests.push_back(testFromRow(ctx, row, type));
        } catch (const Error &e) {
            throw Error(e.number(), QStringLiteral("%1 (test '%2')").arg(e.description(), name));
        }
    }
}

std::vector<SnmpTestDef> readTests(ServiceContext &ctx, BuildKind kind, const QString &module)
{
    std::vector<SnmpTestDef> tests;
    QStringList leftOut;
    readTestTable(ctx, db::tables::Poll_Single, 1, tests, leftOut);
    if (kind == BuildKind::Update)
        ctx.sleepWithEvents(2000);
    readTestTable(ctx, db::tables::Poll_Table, 2, tests, leftOut);
    if (!leftOut.isEmpty()) {
        ctx.errorReport(9,
                        QStringLiteral("More than %1 enabled SNMP tests; not polled: %2")
                            .arg(PollTestCapacity)
                            .arg(leftOut.join(QStringLiteral(", "))),
                        module);
    }
    return tests;
}

// The node cells a poll-list entry takes, once they have been checked.
struct NodeRow {
    qint32 RecId = 0;
    QString NodeName;
    QString IpAddress;
    quint16 Port = 161;
    QString GetComm;
    QString TrapComm;
    qint16 Timeout = 0;
    qint16 Retries = 0;
};

// Checks and converts the cells of a paired node row; an empty text on success, else why the
// row cannot be used.
QString convertNodeRow(const QStringList &c, NodeRow &node)
{
    if (c[0].isEmpty())
        return QStringLiteral("the node name is empty");
    node.NodeName = c[0];
    if (!SplitUpIpString(c[1], node.IpAddress, node.Port))
        return QStringLiteral("the port is not a whole number from 1 to 65535");
    qint64 n = 0;
    switch (wholeNumber(c[4], std::numeric_limits<qint32>::min(),
                        std::numeric_limits<qint32>::max(), n)) {
    case NumberCheck::NotANumber:
        return QStringLiteral("the record number is not a whole number");
    case NumberCheck::OutOfRange:
        return QStringLiteral("the record number is out of range");
    case NumberCheck::Ok:
        node.RecId = qint32(n);
        break;
    }
    // The time-out counts down by 2 from here and must not pass -32768 on the way.
    switch (wholeNumber(c[8], -32766, 32767, n)) {
    case NumberCheck::NotANumber:
        return QStringLiteral("the time-out is not a whole number");
    case NumberCheck::OutOfRange:
        return QStringLiteral("the time-out is out of range");
    case NumberCheck::Ok:
        node.Timeout = qint16(n);
        break;
    }
    // The export tool writes a text of the map here ("PollAgent"); only the hand-made list
    // carries a retry count. A text gives one retry.
    switch (wholeNumber(c[9], -32768, 32767, n)) {
    case NumberCheck::NotANumber:
        node.Retries = 1;
        break;
    case NumberCheck::OutOfRange:
        return QStringLiteral("the retry count is out of range");
    case NumberCheck::Ok:
        node.Retries = qint16(n);
        break;
    }
    node.GetComm = c[5];
    node.TrapComm = c[6];
    return {};
}

PollListEntry makeEntry(const NodeRow &node, const SnmpTestDef &t, BuildKind kind)
{
    PollListEntry e;
    e.RecId = node.RecId;
    e.NodeName = node.NodeName;
    e.IpAddress = node.IpAddress;
    e.Port = node.Port;
    e.TestName = t.TestName;
    e.GetComm = node.GetComm;
    e.Interval = t.Interval;
    e.Timeout = node.Timeout;
    e.Retries = node.Retries;
    e.TrapComm = node.TrapComm;
    e.DownSeverity = t.DownSeverity;
    e.TrapInfo = t.TrapInfo;
    e.Type = t.Type;
    e.NextPoll = kind == BuildKind::Update ? t.Interval : 0;
    e.TimeoutLeft = node.Timeout;
    e.RetriesLeft = node.Retries;
    e.Objects = t.Objects; // the test's rows are empty: every row starts fresh
    e.ComputeExp = t.ComputeExp;
    e.ComputeOkExp = t.ComputeOkExp;
    e.ComputeOkVal = t.ComputeOkVal;
    return e;
}

// Pairs every node row of the node file with every matching test, into `fresh`.
void readNodeFile(ServiceContext &ctx, const QString &module, BuildKind kind,
                  const std::vector<SnmpTestDef> &tests, const QString &path, PollList &fresh,
                  Pacer &pacer)
{
    std::vector<PollListEntry> &entries = fresh.entries();
    qint64 dropped = 0;
    BadRowEvents badRows;
    const auto badRow = [&](const QString &line, const QString &why) {
        // Events go to the system log: rows are shown without their communities.
        if (badRows.show())
            ctx.errorEvent(0,
                           QStringLiteral("Problem reading this row: ") + rowForLog(line, 10, 5, 6),
                           module, QStringLiteral(" - ") + why);
    };
    forEachNodeFileLine(path, [&](const QString &line, bool tooLong) {
        if (line.size() >= 6 && !line.startsWith(QLatin1Char('#'))) {
            QStringList cells;
            bool ok = false;
            if (!tooLong)
                SplitUpRow_Kelvo(line, 10, cells, ok, TrailingSeparator::EmptyLastCell);
            if (!ok) {
                badRow(line, tooLong
                                 ? QStringLiteral("it is longer than %1 bytes").arg(NodeRowMaxBytes)
                                 : QStringLiteral("it has not ten cells"));
            } else if (cells[1] != QLatin1String("0.0.0.0")) {
                NodeRow node;
                bool converted = false;
                for (const SnmpTestDef &t : tests) {
                    if (!t.iconPattern || !t.iconPattern->matches(cells[3]))
                        continue;
                    if (int(entries.size()) >= PollListCapacity) {
                        ++dropped;
                        continue;
                    }
                    if (!converted) {
                        const QString why = convertNodeRow(cells, node);
                        if (!why.isEmpty()) {
                            badRow(line, why);
                            break;
                        }
                        converted = true;
                    }
                    entries.push_back(makeEntry(node, t, kind));
                }
            }
        }
        pacer.step();
    });
    const QString rest = badRows.restText();
    if (!rest.isEmpty())
        ctx.errorEvent(0, rest, module);
    if (dropped > 0) {
        ctx.errorEvent(0,
                       QStringLiteral("The poll list is full: %1 pairs of node and test beyond "
                                      "entry %2 were left out")
                           .arg(dropped)
                           .arg(PollListCapacity),
                       module);
    }
}

// What tells an entry that stays from one that goes: its test and its node. An entry whose
// address or port changed stays; its open alarms are cleared from the new address.
struct SameEntryKey {
    QString TestName;
    qint32 RecId;
    QString NodeName;

    explicit SameEntryKey(const PollListEntry &e)
        : TestName(e.TestName), RecId(e.RecId), NodeName(e.NodeName)
    {
    }
    friend bool operator==(const SameEntryKey &, const SameEntryKey &) = default;
};

size_t qHash(const SameEntryKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.TestName, k.RecId, k.NodeName);
}

// Building the list moves entries as it grows; they must move, not copy.
static_assert(std::is_nothrow_move_constructible_v<PollListEntry>);

// The old entries, and under each key the numbers of its old entries in list order.
struct SavedStates {
    std::vector<PollListEntry> entries;
    std::vector<bool> given;
    QHash<SameEntryKey, std::vector<std::size_t>> byKey;
};

SavedStates saveStates(const PollList &list, Pacer &pacer)
{
    // Taken whole before any wait: events during the waits may change or replace the list.
    SavedStates saved;
    saved.entries.reserve(std::size_t(list.count()));
    for (const PollListEntry &e : list) {
        saved.byKey[SameEntryKey(e)].push_back(saved.entries.size());
        saved.entries.push_back(e);
    }
    saved.given.assign(saved.entries.size(), false);
    for (int i = 0; i < list.count(); ++i)
        pacer.step();
    return saved;
}

// Whether a table test selects its rows as it did: the same type, the same columns, and the
// same instance conditions.
bool sameRowSelection(const PollListEntry &a, const PollListEntry &b)
{
    if (a.Type != b.Type)
        return false;
    for (int k = 1; k <= ObjectSlots; ++k) {
        const PollObject &x = a.object(k);
        const PollObject &y = b.object(k);
        if (isNone(x) != isNone(y))
            return false;
        if (isNone(x))
            continue;
        if (x.Oid != y.Oid)
            return false;
        if (k <= 3 && (x.Syntax != y.Syntax || x.OkExp != y.OkExp || x.OkVal != y.OkVal))
            return false;
    }
    return true;
}

// The n-th new entry of a key takes the row states and the no-response alarm of the n-th old
// entry of that key, so that each open alarm goes on in one entry only.
void giveBack(SavedStates &saved, PollList &fresh, Pacer &pacer)
{
    QHash<SameEntryKey, std::size_t> taken;
    for (PollListEntry &e : fresh) {
        const SameEntryKey key(e);
        const auto it = saved.byKey.constFind(key);
        if (it != saved.byKey.constEnd()) {
            std::size_t &n = taken[key];
            if (n < it->size()) {
                const std::size_t k = (*it)[n++];
                PollListEntry &old = saved.entries[k];
                for (int s = 0; s < ObjectSlots; ++s)
                    e.Objects[std::size_t(s)].Rows = std::move(old.Objects[std::size_t(s)].Rows);
                e.NoRespAlarm = old.NoRespAlarm;
                e.NoRespTrapId = old.NoRespTrapId;
                e.NoRespNode = old.NoRespNode;
                e.RowsToConfirm = e.Type != 1 && (old.RowsToConfirm || !sameRowSelection(old, e));
                saved.given[k] = true;
            }
        }
        pacer.step();
    }
}

void buildPollList(ServiceContext &ctx, PollList &list, BuildKind kind)
{
    const QString module = kind == BuildKind::Create ? QStringLiteral("CreatePollList")
                                                     : QStringLiteral("UpdatePollList");
    const bool debug = ctx.state.GenSettings.DebugMode;
    const QString nodeFile = ctx.appFile(QLatin1String(NodeExportFile));
    quint32 beginTick = 0;
    if (debug) {
        TimeStampCode(ctx, beginTick, module, QStringLiteral("Begin"));
        if (QFileInfo::exists(nodeFile)) {
            // A trace that cannot be written must not stop the polling.
            try {
                copyFileReplacing(nodeFile, ctx.debugFile(QLatin1String(NodeExportFile)));
            } catch (const Error &e) {
                ctx.errorEvent(e, module);
            }
        }
    }

    try {
        Pacer pacer(ctx, kind == BuildKind::Create ? 20 : 15);
        SavedStates saved;
        if (kind == BuildKind::Update) {
            saved = saveStates(list, pacer);
            ctx.sleepWithEvents(2000);
        }
        const std::vector<SnmpTestDef> tests = readTests(ctx, kind, module);

        PollList fresh;
        const bool haveNodeFile = QFileInfo::exists(nodeFile);
        if (haveNodeFile)
            readNodeFile(ctx, module, kind, tests, nodeFile, fresh, pacer);
        if (kind == BuildKind::Update)
            giveBack(saved, fresh, pacer);

        fresh.entries().shrink_to_fit();
        replaceFile(ctx.appFile(QLatin1String(PollListFileName)),
                    crlfLines(pollListFileLines(fresh, ctx.clock.now())));
        list.swap(fresh);
        ctx.state.PollListCount = quint16(list.count());
        if (haveNodeFile && !QFile::remove(nodeFile) && QFileInfo::exists(nodeFile))
            ctx.errorEvent(cannotDeleteError(nodeFile), module);
        // The alarms of the entries whose state is dropped would stay open at the network
        // manager for ever: they are cleared now.
        if (kind == BuildKind::Update) {
            for (std::size_t k = 0; k < saved.entries.size(); ++k) {
                if (!saved.given[k])
                    ClearOpenAlarms(ctx, saved.entries[k]);
            }
            // A single-instance test polls its first row only: the alarms of a table test of
            // the same name in the other rows would never end.
            for (PollListEntry &e : list) {
                if (e.Type == 1)
                    ClearRowAlarms(ctx, e, 1);
            }
        } else {
            for (PollListEntry &old : fresh)
                ClearOpenAlarms(ctx, old);
        }
    } catch (const Error &e) {
        ctx.errorEvent(e, module);
    } catch (const std::exception &e) {
        ctx.errorEvent(-1, QString::fromLocal8Bit(e.what()), module);
    }

    if (debug)
        TimeStampCode(ctx, beginTick, module, QStringLiteral("End"));
}

} // namespace

void CreatePollList(ServiceContext &ctx, PollList &list)
{
    buildPollList(ctx, list, BuildKind::Create);
}

void UpdatePollList(ServiceContext &ctx, PollList &list)
{
    buildPollList(ctx, list, BuildKind::Update);
}

} // namespace tavrel::srv
