#pragma once
// The poll lists of the engine benchmark, shared by the benchmark and its responder program:
// the tests (the realistic mix and the worst case), the values a device answers them with, the
// test rows in a database and the node file that pairs every node with every test.

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "platform/snmp/message.h"
#include "support/oidkey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <vector>

namespace tavrel::bench {

using test::oidKey;

// What a device holds: its objects in OID order.
using Table = std::map<std::vector<quint32>, snmp::VarBind>;

struct Obj {
    int k;
    QString oid;
    int syntax;
    QString exp;
    QString val;
};

struct TestShape {
    QString name;
    bool table;
    QList<Obj> objects;
    int rows = 0; // table tests: rows in the responder
    QString computeExp = QStringLiteral("+");
};

inline QString singleOid(int t, int k)
{
    return QStringLiteral("1.3.6.1.4.1.99.1.%1.%2").arg(t).arg(k);
}
inline QString columnOid(int t, int c)
{
    return QStringLiteral("1.3.6.1.4.1.99.2.%1.1.%2").arg(t).arg(c);
}

// The realistic mix: 8 single-instance tests and 3 table tests.
inline std::vector<TestShape> realisticTests()
{
    std::vector<TestShape> t;
    const auto single = [&](int n, QList<Obj> objs) {
        for (Obj &o : objs)
            o.oid = singleOid(n, o.k);
        t.push_back({QStringLiteral("single%1").arg(n), false, objs});
    };
    single(1, {{1, {}, 1, ">", "60000"}});
    single(2, {{1, {}, 1, "<", "100"}, {2, {}, 3, "=", "Router*"}});
    single(3, {{1, {}, 2, "<", "1000"}});
    single(4, {{1, {}, 1, "<", "90"}, {2, {}, 1, "<", "90"}, {3, {}, 1, "<n>", "10"}});
    single(5, {{6, {}, 2, "", ""}, {7, {}, 2, "", ""}});
    t.back().computeExp = QStringLiteral("/");
    single(6, {{1, {}, 6, "!=", "00 00 00 00 00 00"}});
    single(7, {{1, {}, 1, ">=", "1"}, {4, {}, 3, "!=", "down<AND>dead"}});
    single(8, {{1, {}, 3, "=", "ok<OR>fine<OR>up*"}});
    const auto table = [&](int n, int rows, QList<Obj> objs,
                           const QString &calc = QStringLiteral("+")) {
        for (Obj &o : objs)
            o.oid = columnOid(n, o.k);
        t.push_back({QStringLiteral("table%1").arg(n), true, objs, rows, calc});
    };
    table(1, 24, {{1, {}, 3, "=", "Gigabit*"}, {4, {}, 1, "=", "1"}, {5, {}, 2, "<", "100"}});
    table(2, 10,
          {{1, {}, 3, "=", "*"}, {4, {}, 1, "<", "95"}, {6, {}, 1, "", ""}, {7, {}, 1, "", ""}},
          QStringLiteral("/"));
    table(3, 100, {{1, {}, 3, "=", "10.*"}, {4, {}, 1, "=", "3"}});
    return t;
}

// The worst case: one table test with every slot in use, 100 rows.
inline std::vector<TestShape> worstTests()
{
    QList<Obj> objs;
    for (int k = 1; k <= 7; ++k)
        objs << Obj{k, columnOid(9, k), k == 5 ? 2 : 1, k <= 3 ? "=" : "<",
                    k <= 3 ? "*" : "1000000"};
    return {{QStringLiteral("wide"), true, objs, 100, QStringLiteral("+")}};
}

// Long texts: every entry a table test of 100 rows whose slots 1, 4 and 5 are texts of 100
// characters, distinct from row to row and from node to node (what interface descriptions and
// aliases look like); slots 2 and 3 integers, 6 and 7 counters.
inline constexpr char LongTextShape[] = "longtext";
inline constexpr int LongTextLength = 100;

inline std::vector<TestShape> longTextTests()
{
    QList<Obj> objs;
    for (int k = 1; k <= 7; ++k) {
        // Every row selected (slots 1 to 3 take "*"); the texts of slots 4 and 5 never "down".
        const int syntax = (k == 1 || k == 4 || k == 5) ? 3 : k >= 6 ? 2 : 1;
        objs << Obj{k, columnOid(8, k), syntax, k <= 3 ? "=" : "!=", k <= 3 ? "*" : "down"};
    }
    return {{QStringLiteral("descr"), true, objs, 100, QStringLiteral("+")}};
}

// The text a device of the long-text shape answers for `oid` (whose value in the table is
// `base`) to the community of one node: 100 characters, its own for every node, row and column.
inline QString longText(const QString &base, const QString &oid, const QString &community)
{
    const QString column = oid.section(QLatin1Char('.'), -2, -2);
    return QStringLiteral("%1 column %2 of %3: uplink to the distribution switch of building "
                          "north, rack 12, patch panel B")
        .arg(base, column, community)
        .leftJustified(LongTextLength, QLatin1Char('.'), true);
}

// The values the responder serves for the tests.
inline Table responderTable(const std::vector<TestShape> &tests)
{
    Table table;
    const auto put = [&](const QString &oid, int type, const QString &value) {
        table[oidKey(oid)] = snmp::VarBind{oid, type, value};
    };
    for (size_t n = 0; n < tests.size(); ++n) {
        const TestShape &t = tests[n];
        for (const Obj &o : t.objects) {
            const int type = o.syntax == 2   ? snmp::Type::Counter32
                             : o.syntax == 1 ? snmp::Type::Integer
                                             : snmp::Type::OctetString;
            const auto value = [&](int row) -> QString {
                switch (o.syntax) {
                case 2:
                    return QString::number(3000000000u + quint32(row) * 7);
                case 1:
                    return QString::number(row % 5 + 1);
                case 6:
                    return QString::fromLatin1("\x00\x1a\x2b\x3c\x4d\x5e", 6);
                default:
                    return t.table ? QStringLiteral("GigabitEthernet0/%1").arg(row)
                                   : QStringLiteral("Router in rack %1").arg(row);
                }
            };
            if (!t.table) {
                put(o.oid + QStringLiteral(".0"), type, value(1));
                continue;
            }
            for (int r = 1; r <= t.rows; ++r) {
                if (o.k == 1 && tests[n].name == QLatin1String("table3"))
                    put(o.oid + QStringLiteral(".%1").arg(r), type,
                        QStringLiteral("10.1.%1.%2").arg(r / 250).arg(r % 250));
                else
                    put(o.oid + QStringLiteral(".%1").arg(r), type, value(r));
            }
        }
    }
    put(QStringLiteral("1.3.6.1.4.1.99.3.0"), snmp::Type::Integer,
        QStringLiteral("0")); // after every table
    return table;
}

// The shape named on a command line: "worst", "longtext" or the realistic mix.
inline std::vector<TestShape> testsNamed(const QString &name)
{
    if (name == QLatin1String("worst"))
        return worstTests();
    if (name == QLatin1String(LongTextShape))
        return longTextTests();
    return realisticTests();
}

// The tests as rows of Poll_Single and Poll_Table, every one for every node ("*"), polled
// every `interval` seconds.
inline void insertTests(db::Connection &conn, const std::vector<TestShape> &tests, int interval)
{
    for (const TestShape &t : tests) {
        const char *table = t.table ? db::tables::Poll_Table : db::tables::Poll_Single;
        db::ColumnValues row = db::newRowDefaults(QLatin1String(table), t.name);
        const auto set = [&](const QString &column, const QVariant &v) {
            for (db::ColumnValue &cv : row)
                if (cv.column == column)
                    cv.value = v;
        };
        set(QStringLiteral("Icon"), QStringLiteral("*"));
        set(QStringLiteral("Interval"), interval);
        set(QStringLiteral("TrapInfo"), QStringLiteral("$1 $4//ok"));
        set(QStringLiteral("ComputeExp"), t.computeExp);
        set(QStringLiteral("ComputeOkExp"), QStringLiteral("<"));
        set(QStringLiteral("ComputeOkVal"), QStringLiteral("0.5"));
        for (const Obj &o : t.objects) {
            const QString k = QString::number(o.k);
            // A single-instance test stores the object; the build adds ".0".
            set(QStringLiteral("ObjName") + k, QStringLiteral("obj") + k);
            set(QStringLiteral("Oid") + k, o.oid);
            set(QStringLiteral("Syntax") + k, o.syntax);
            if (o.k <= 5) {
                set(QStringLiteral("OkExp") + k, o.exp);
                set(QStringLiteral("OkVal") + k, o.val);
            }
        }
        conn.insertRow(QLatin1String(table), row);
    }
}

// Nodes enough for a full list: every node pairs every test.
inline int nodesForFullList(const std::vector<TestShape> &tests, int capacity)
{
    return (capacity + int(tests.size()) - 1) / int(tests.size());
}

// A hand-made node list ("Kelvo.txt") of `nodes` nodes, all at 127.0.0.1:port, with the read
// community "public", or with `communityPerNode` "public-N" for node N.
inline QByteArray handMadeNodeList(int nodes, quint16 port, bool communityPerNode = false)
{
    QByteArray file = "# name;address;icon;read community;trap community;time-out;retries\r\n";
    for (int n = 0; n < nodes; ++n)
        file += QStringLiteral("node%1;127.0.0.1.%2;router.bmp;%3;traps;4;1\r\n")
                    .arg(n)
                    .arg(port)
                    .arg(communityPerNode ? QStringLiteral("public-%1").arg(n)
                                          : QStringLiteral("public"))
                    .toUtf8();
    return file;
}

} // namespace tavrel::bench
