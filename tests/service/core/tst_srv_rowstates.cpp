// The packed row states of a slot: whatever is written, packed, rewritten and packed again, every
// row 0..100 reads back as written (rows that grow, shrink or go, texts beyond Latin-1, long
// texts, digits, the row-count row, texts dropped at the end of a walk), and a walk packs small.
#include "service/core/rowstates.h"

#include "common/error.h"

#include "support/servicetestmain.h"

#include <QtTest>

#include <array>

using namespace tavrel::srv;

namespace {

struct Write {
    int row;
    RowState state;
};

// One step: the writes, then dropTexts(drop) (0: squeeze()).
struct Step {
    QList<Write> writes;
    unsigned drop = 0;
};

using Rows = std::array<RowState, RowStateRows>;

RowState values(const QString &oid, const QString &prev, const QString &last, qint32 trapId = 0,
                qint16 status = 1)
{
    return RowState{oid, prev, last, trapId, status};
}

// Rows first .. last - 1 written with `make(r)`.
QList<Write> rowsOf(int first, int last, const std::function<RowState(int)> &make)
{
    QList<Write> out;
    for (int r = first; r < last; ++r)
        out << Write{r, make(r)};
    return out;
}

QString oidOf(int r)
{
    return QStringLiteral("1.3.6.1.2.1.2.2.1.8.%1").arg(r + 1);
}

// Writes `w` into the table, and into the model of how its rows must read.
void write(RowStateTable &t, Rows &model, const Write &w)
{
    t.edit(w.row) = w.state;
    model[std::size_t(w.row)] = w.state;
}

int lastWalkRowInUse(const Rows &model)
{
    for (int r = RowStateRows - 2; r >= 0; --r) {
        if (!(model[std::size_t(r)] == RowState{}))
            return r + 1;
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class tst_srv_rowstates : public QObject {
    Q_OBJECT

private slots:
    void packedRowsReadBack_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        const auto counter = [](int r) {
            return values(oidOf(r), QString::number(3000000000LL + r), QString::number(r % 7));
        };
        const auto integer = [](int r) {
            const QString v = QString::number(r % 5 + 1);
            return values(oidOf(r), v, v);
        };
        QTest::newRow("one row") << QList<Step>{{{{0, values({}, "17", "17", 4, 2)}}}};
        QTest::newRow("a walk of 100 rows, then its values again")
            << QList<Step>{{rowsOf(0, 100, counter)}, {rowsOf(0, 100, counter)}};
        QTest::newRow("rows added between walks")
            << QList<Step>{{rowsOf(0, 3, integer)}, {rowsOf(0, 60, counter)}};
        QTest::newRow("rows gone between walks")
            << QList<Step>{{rowsOf(0, 60, counter)},
                           {rowsOf(20, 60, [](int) { return RowState{}; })}};
        QTest::newRow("fresh rows between rows in use")
            << QList<Step>{{{{2, values({}, "a", "b")}, {40, values({}, {}, {}, 9, 2)}}},
                           {{{2, RowState{}}, {70, values("x", {}, {})}}}};
        QTest::newRow("a row that grows, then shrinks, then empties")
            << QList<Step>{{rowsOf(0, 10, integer)},
                           {{{4, values(oidOf(4), "1", QString(300, u'z'))}}},
                           {{{4, values(oidOf(4), "1", "2")}}},
                           {{{4, values({}, {}, {})}}}};
        QTest::newRow("long texts, then short again")
            << QList<Step>{{rowsOf(0, 100,
                                   [](int r) {
                                       return values(oidOf(r), QString(200, QChar(u'a' + r % 26)),
                                                     QString(200, QChar(u'0' + r % 10)));
                                   })},
                           {rowsOf(0, 100, integer)}};
        QTest::newRow("characters beyond Latin-1, then Latin-1 again")
            << QList<Step>{{{{1, values({}, QStringLiteral("température 温度"),
                                        QStringLiteral("température 温度"))},
                             {2, values("oid", "é", "plain")}}},
                           {{{1, values({}, "back", "back")}}}};
        QTest::newRow("long texts beyond Latin-1") << QList<Step>{{rowsOf(0, 100, [](int r) {
            return values({}, {}, QString(170, QChar(0x4e00 + r)));
        })}};
        QTest::newRow("digits: leading zeros, odd and even lengths, signs and points")
            << QList<Step>{{{{0, values("007", "0", "00")},
                             {1, values({}, "12345678901234567890", "123")},
                             {2, values({}, "-5", "2.5")},
                             {3, values({}, "1e3", " 42")},
                             {100, values({}, {}, "10")}}},
                           {{{1, values({}, "98", "98")}}}};
        QTest::newRow("digits among characters beyond Latin-1")
            << QList<Step>{{{{0, values({}, "3000000000", "温度")}, {1, values({}, "41", "41")}}}};
        QTest::newRow("PollStatus beyond one byte")
            << QList<Step>{{{{0, values({}, {}, {}, 1, 300)}, {1, values({}, {}, {}, 2, -200)}}},
                           {{{0, values({}, {}, {}, 1, 2)}, {1, values({}, {}, {}, 2, 1)}}}};
        // Where a varint takes another byte (from 127 to 128, from 16383 to 16384): a text's
        // length and form (length << 2 | form) at 31 and 32 characters, 4095 and 4096, plain
        // and digits, Latin-1 and then beyond it.
        const auto lengths = [](QChar c) {
            return rowsOf(0, 4, [c](int r) {
                const qsizetype n = std::array<qsizetype, 4>{31, 32, 4095, 4096}[std::size_t(r)];
                return values(QString(n, c), QString(n, u'7'), QString(n, c));
            });
        };
        QTest::newRow("text lengths where the length takes another byte")
            << QList<Step>{{lengths(u'o')}, {lengths(QChar(0x4e00))}};
        // Trap id steps (the sign in the lowest bit) of 63, 64, -64, -65 and 8191, 8192, -8192,
        // -8193 are the steps 126, 128, 127, 129 and 16382, 16384, 16383, 16385.
        QTest::newRow("trap id steps where the step takes another byte")
            << QList<Step>{{rowsOf(0, 8, [](int r) {
                   constexpr std::array<qint32, 8> ids{63, 127, 63, -2, 8189, 16381, 8189, -4};
                   return values({}, {}, {}, ids[std::size_t(r)], 2);
               })}};
        QTest::newRow("PollStatus at the ends of one byte")
            << QList<Step>{{{{0, values({}, {}, {}, 0, 127)}, {1, values({}, {}, {}, 0, -128)}}},
                           {{{2, values({}, {}, {}, 0, 128)}}},
                           {{{2, values({}, {}, {}, 0, -129)}}}};
        QTest::newRow("trap ids far apart and going down")
            << QList<Step>{{{{0, values({}, {}, {}, 2147483647, 2)},
                             {1, values({}, {}, {}, -2147483647 - 1, 2)},
                             {2, values({}, {}, {}, 3, 1)},
                             {3, values({}, {}, {}, 2, 2)},
                             {100, values({}, {}, {}, 1000000, 2)}}}};
        QTest::newRow("baseline apart from the value, then the same")
            << QList<Step>{{{{0, values({}, "3000000000", "12")}}},
                           {{{0, values({}, "12", "12")}}},
                           {{{0, values({}, {}, "12")}}}};
        QTest::newRow("row-count row alone, then gone")
            << QList<Step>{{{{100, values({}, {}, "3", 80, 2)}}}, {{{100, RowState{}}}}};
        QTest::newRow("row-count row after the walk rows")
            << QList<Step>{{rowsOf(0, 24, counter) << Write{100, values({}, {}, "24", 5, 1)}},
                           {rowsOf(0, 24, [](int) { return RowState{}; })}};
        QTest::newRow("the end of a walk drops the OIDs, then the values")
            << QList<Step>{{rowsOf(0, 30, counter)},
                           {{}, RowStateTable::RowOidText},
                           {{{100, values({}, {}, "30")}}, RowStateTable::AllTexts}};
        QTest::newRow("alarm states only")
            << QList<Step>{{{{4, values({}, {}, {}, 12, 2)}, {50, values({}, {}, {}, 99, 1)}}},
                           {{{50, values({}, {}, {}, 0x7fffffff, 2)}}},
                           {{}, RowStateTable::AllTexts}};
    }

    void packedRowsReadBack()
    {
        QFETCH(QList<Step>, steps);
        RowStateTable t;
        Rows model;
        for (int n = 0; n < steps.size(); ++n) {
            const Step &step = steps[n];
            for (const Write &w : step.writes)
                write(t, model, w);
            try {
                // The pack checks what it writes against the size it counted.
                if (step.drop == 0)
                    t.squeeze();
                else
                    t.dropTexts(step.drop);
            } catch (const tavrel::Error &e) {
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(n).arg(e.description())));
            }
            if (step.drop != 0) {
                for (int r = 0; r < RowStateRows - 1; ++r) {
                    RowState &m = model[std::size_t(r)];
                    if (step.drop & RowStateTable::RowOidText)
                        m.RowOid.clear();
                    if (step.drop & RowStateTable::PrevRawText)
                        m.PrevRaw.clear();
                    if (step.drop & RowStateTable::LastValText)
                        m.LastVal.clear();
                }
            }
            const RowStateTable copy = t;
            for (int r = 0; r < RowStateRows; ++r) {
                const RowState &want = model[std::size_t(r)];
                const RowState &got = t.row(r);
                if (!(got == want))
                    QFAIL(qPrintable(
                        QStringLiteral("step %1, row %2: \"%3\" \"%4\" \"%5\" %6 %7")
                            .arg(n)
                            .arg(r)
                            .arg(got.RowOid.left(20), got.PrevRaw.left(20), got.LastVal.left(20))
                            .arg(got.TrapId)
                            .arg(got.PollStatus)));
            }
            // Only the rows up to the last in use stay held.
            const int walkRows = lastWalkRowInUse(model);
            const bool countRow = !(model[RowStateRows - 1] == RowState{});
            QCOMPARE(t.heldWalkRows(), walkRows);
            QCOMPARE(t.heldRows(), walkRows + (countRow ? 1 : 0));
            QVERIFY(copy == t);
        }
    }

    // A walk reads its rows in turn; others read them in any order. Whatever the order, and
    // while rows are taken out and changed on the way, every row reads as it stands.
    void rowsReadInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QList<int> inTurn, backwards, jumping;
        for (int r = 0; r < RowStateRows; ++r) {
            inTurn << r;
            backwards.prepend(r);
            jumping << (r * 37) % RowStateRows;
        }
        QTest::newRow("in turn") << inTurn;
        QTest::newRow("backwards") << backwards;
        QTest::newRow("jumping back and forth") << jumping;
        QTest::newRow("the row-count row between walk rows")
            << QList<int>{0, 1, 100, 2, 3, 100, 59, 58, 60, 100, 0, 30, 29, 31};
        QTest::newRow("a row again and again") << QList<int>{5, 5, 4, 5, 6, 6, 5};
    }

    void rowsReadInAnyOrder()
    {
        QFETCH(QList<int>, order);
        // Texts of every form (digits, plain, a baseline the same as its value or apart from
        // it, characters beyond one byte) and trap ids that go up and down.
        const auto make = [](int r) {
            const QString last = r % 4 == 0   ? QString::number(r * 11)
                                 : r % 4 == 1 ? QStringLiteral("up")
                                 : r % 4 == 2 ? QStringLiteral("Ethernet %1").arg(r)
                                              : QStringLiteral("température %1").arg(r);
            const QString prev = r % 3 == 0 ? last : QString::number(3000000000LL + r);
            return values(oidOf(r), prev, last, r % 5 ? 1000 - r * 3 * (r % 2 ? 1 : -1) : 0,
                          r % 5 ? 2 : 1);
        };
        RowStateTable t;
        Rows model;
        for (int r = 0; r < 60; ++r) {
            model[std::size_t(r)] = make(r);
            t.edit(r) = model[std::size_t(r)];
        }
        model[RowStateRows - 1] = values({}, {}, "60", 77, 2);
        t.edit(RowStateRows - 1) = model[RowStateRows - 1];
        t.squeeze();
        for (int n = 0; n < order.size(); ++n) {
            const int r = order[n];
            QVERIFY2(t.row(r) == model[std::size_t(r)],
                     qPrintable(QStringLiteral("row %1").arg(r)));
            // Now and then the row read is taken out and changed, as a walk changes it.
            if (n % 3 == 2) {
                model[std::size_t(r)].LastVal = QStringLiteral("changed %1").arg(n);
                t.edit(r).LastVal = model[std::size_t(r)].LastVal;
            }
        }
        const RowStateTable copy = t;
        t.squeeze();
        for (int r = 0; r < RowStateRows; ++r) {
            QVERIFY2(t.row(r) == model[std::size_t(r)],
                     qPrintable(QStringLiteral("row %1").arg(r)));
            QVERIFY2(copy.row(r) == model[std::size_t(r)],
                     qPrintable(QStringLiteral("row %1 of the copy").arg(r)));
        }
    }

    // A walk on its way settles its rows now and then: those taken out go back among the packed
    // rows in place (rows added after the last, a new kind of text or the first alarm states
    // included), else, for a row made fresh or a wider status or characters, the rows are
    // packed anew. Either way every row reads as written, and rows put back in place take no
    // more room than a pack of the same rows.
    void settleKeepsEveryRow_data()
    {
        QTest::addColumn<QList<Write>>("before");
        QTest::addColumn<QList<Write>>("changes");
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<bool>("sameRoomAsPack");
        const auto counter = [](int r) {
            return values(oidOf(r), QString::number(3000000000LL + r), QString::number(r % 7),
                          r % 3 ? 100 + r : 0, r % 3 ? 2 : 1);
        };
        const auto nextCounter = [](int r) {
            return values(oidOf(r), QString::number(3000000500LL + r), QString::number(500 + r),
                          r % 4 ? 300 - r : 0, r % 4 ? 2 : 1);
        };
        const QList<Write> walk = rowsOf(0, 60, counter) << Write{100, values({}, {}, "60", 7, 2)};
        QTest::newRow("values, baselines and alarms changed in place")
            << walk << rowsOf(10, 30, nextCounter) << QList<int>{} << true;
        QList<Write> everyOther;
        for (int r = 21; r < 60; r += 2)
            everyOther << Write{r, nextCounter(r)};
        QTest::newRow("every other row") << walk << everyOther << QList<int>{} << true;
        QTest::newRow("the first and the last rows and the row-count row")
            << walk
            << (rowsOf(0, 8, nextCounter)
                << rowsOf(52, 60, nextCounter) << Write{100, values({}, {}, "59", 9, 1)})
            << QList<int>{} << true;
        QList<int> everyRow;
        for (int r = 0; r < 60; ++r)
            everyRow << r;
        QTest::newRow("rows only read") << walk << QList<Write>{} << everyRow << true;
        QTest::newRow("a baseline that becomes its value, and back")
            << walk
            << (rowsOf(20, 30,
                       [](int r) {
                           const QString v = QString::number(r);
                           return values(oidOf(r), v, v, 0, 1);
                       })
                << rowsOf(30, 40, counter))
            << QList<int>{0, 1, 2} << true;
        QTest::newRow("a text of a kind no row held")
            << rowsOf(0, 40, [](int r) { return values({}, {}, QString::number(r)); })
            << rowsOf(5, 25, [](int r) { return values(oidOf(r), {}, QString::number(r)); })
            << QList<int>{} << true;
        QTest::newRow("characters beyond one byte") << walk << rowsOf(0, 20, [](int r) {
            return values(oidOf(r), "1", QStringLiteral("温度 %1").arg(r));
        }) << QList<int>{} << false;
        QTest::newRow("the first alarm")
            << rowsOf(0, 40, [](int r) { return values({}, {}, QString::number(r)); })
            << rowsOf(0, 20, [](int r) { return values({}, {}, QString::number(r), 5 + r, 2); })
            << QList<int>{} << true;
        QTest::newRow("a status beyond one byte")
            << walk << rowsOf(0, 20, [](int r) { return values({}, {}, "x", r, 300); })
            << QList<int>{} << false;
        QTest::newRow("rows made fresh")
            << walk << rowsOf(40, 60, [](int) { return RowState{}; }) << QList<int>{} << false;
        QTest::newRow("rows added after the last")
            << rowsOf(0, 30, counter) << rowsOf(25, 45, nextCounter) << QList<int>{} << true;
        QTest::newRow("rows added with fresh rows between")
            << rowsOf(0, 30, counter)
            << (rowsOf(0, 16, nextCounter)
                << Write{40, nextCounter(40)} << Write{55, nextCounter(55)})
            << QList<int>{} << true;
        QTest::newRow("the row-count row added")
            << rowsOf(0, 30, counter)
            << (rowsOf(0, 20, nextCounter) << Write{100, values({}, {}, "30")}) << QList<int>{}
            << true;
    }

    void settleKeepsEveryRow()
    {
        QFETCH(QList<Write>, before);
        QFETCH(QList<Write>, changes);
        QFETCH(QList<int>, reads);
        QFETCH(bool, sameRoomAsPack);
        RowStateTable t;
        Rows model;
        for (const Write &w : before)
            write(t, model, w);
        t.squeeze();
        for (const int r : reads)
            QVERIFY(t.row(r) == model[std::size_t(r)]);
        for (const Write &w : changes)
            write(t, model, w);
        // Rows read with no change are taken out too: more than a settle keeps.
        for (int r = 0; r < 20; ++r)
            QVERIFY(t.row(r) == model[std::size_t(r)]);
        RowStateTable packed = t;
        packed.squeeze();
        t.settle();
        // The walk reads on from the last row it changed.
        int last = 19;
        for (const Write &w : changes)
            last = std::max(last, w.row);
        for (const int r : reads)
            last = std::max(last, r);
        for (int r = last; r < RowStateRows; ++r)
            QVERIFY2(t.row(r) == model[std::size_t(r)],
                     qPrintable(QStringLiteral("row %1").arg(r)));
        if (sameRoomAsPack) {
            // The same rows taken out of both, so that each holds them beside its buffer.
            for (int r = last; r < RowStateRows; ++r)
                QVERIFY(packed.row(r) == t.row(r));
            QCOMPARE(t.memoryBytes(), packed.memoryBytes());
        }
        for (int r = 0; r < RowStateRows; ++r)
            QVERIFY2(t.row(r) == model[std::size_t(r)],
                     qPrintable(QStringLiteral("row %1").arg(r)));
        QVERIFY(t == packed);
    }

    // A walk as the engine makes it: each answer takes its row out (and reads the first row and
    // the row before for the next request), then settles. Every row reads as written at every
    // step, in a copy too, and the walk's end packs as a pack of those rows.
    void walkSettlesInTurn_data()
    {
        QTest::addColumn<QList<Write>>("before");
        QTest::addColumn<QList<Write>>("walk");
        QTest::addColumn<QList<Write>>("after"); // written once the walk is over
        QTest::addColumn<unsigned>("drop");
        const auto last = [](int r) {
            return values({}, QString::number(3000000000LL + r), QString::number(r % 7),
                          r % 3 ? 100 + r : 0, r % 3 ? 2 : 1);
        };
        const auto next = [](int r) {
            return values(oidOf(r), QString::number(3000000500LL + r),
                          r % 5 ? QString::number(500 + r) : QStringLiteral("up"),
                          r % 4 ? 300 - r : 0, r % 4 ? 2 : 1);
        };
        const QList<Write> held = rowsOf(0, 60, last);
        const Write count{100, values({}, {}, "60", 7, 2)};
        QTest::newRow("over the rows held")
            << held << rowsOf(0, 60, next) << QList<Write>{} << unsigned(RowStateTable::RowOidText);
        QTest::newRow("longer than the rows held")
            << rowsOf(0, 10, last) << rowsOf(0, 100, next) << QList<Write>{count} << 0u;
        QTest::newRow("shorter than the rows held, the row-count row out on the way")
            << (QList<Write>(held) << count)
            << (rowsOf(0, 30, next) << count << Write{30, next(30)}) << QList<Write>{}
            << unsigned(RowStateTable::AllTexts);
        QTest::newRow("the row-count row held through a walk whose texts are all dropped")
            << (QList<Write>(held) << count) << rowsOf(0, 60, next) << QList<Write>{}
            << unsigned(RowStateTable::AllTexts);
        QTest::newRow("a settled row written again")
            << held << (rowsOf(0, 40, next) << Write{5, values(oidOf(5), "1", "1")})
            << rowsOf(40, 45, next) << 0u;
        QTest::newRow("characters beyond one byte on the way")
            << held
            << (rowsOf(0, 20, next)
                << Write{20, values(oidOf(20), "1", QStringLiteral("température"))})
            << rowsOf(21, 25, next) << 0u;
        QTest::newRow("fresh rows at the walk's end")
            << held << (rowsOf(0, 40, next) << rowsOf(40, 60, [](int) { return RowState{}; }))
            << QList<Write>{} << 0u;
        QTest::newRow("a first walk") << QList<Write>{} << rowsOf(0, 50, next) << QList<Write>{}
                                      << unsigned(RowStateTable::RowOidText);
    }

    void walkSettlesInTurn()
    {
        QFETCH(QList<Write>, before);
        QFETCH(QList<Write>, walk);
        QFETCH(QList<Write>, after);
        QFETCH(unsigned, drop);
        RowStateTable t;
        Rows model;
        const auto readsAsWritten = [&](const RowStateTable &table, const Rows &rows) {
            for (int r = 0; r < RowStateRows; ++r) {
                if (!(table.row(r) == rows[std::size_t(r)]))
                    return r;
            }
            return -1;
        };
        for (const Write &w : before)
            write(t, model, w);
        t.squeeze();
        for (int n = 0; n < walk.size(); ++n) {
            const Write &w = walk[n];
            write(t, model, w);
            QVERIFY2(t.row(w.row) == model[std::size_t(w.row)], qPrintable(QString::number(n)));
            QCOMPARE(t.hasRowOid(0, model[0].RowOid), !model[0].RowOid.isEmpty());
            t.settle();
            if (w.row > 0)
                QVERIFY(t.row(w.row - 1) == model[std::size_t(w.row - 1)]);
            if (n == walk.size() / 2) {
                const RowStateTable copy = t;
                QCOMPARE(readsAsWritten(copy, model), -1);
            }
        }
        // Read in a copy: reading takes rows out, and the walk's end packs what it left.
        QCOMPARE(readsAsWritten(RowStateTable(t), model), -1);
        for (const Write &w : after)
            write(t, model, w);
        RowStateTable packed;
        for (int r = 0; r < RowStateRows; ++r) {
            if (!(model[std::size_t(r)] == RowState{}))
                packed.edit(r) = model[std::size_t(r)];
        }
        t.dropTexts(drop);
        packed.dropTexts(drop);
        for (RowState &s : model) {
            if (&s - model.data() < RowStateRows - 1) {
                if (drop & RowStateTable::RowOidText)
                    s.RowOid.clear();
                if (drop & RowStateTable::PrevRawText)
                    s.PrevRaw.clear();
                if (drop & RowStateTable::LastValText)
                    s.LastVal.clear();
            }
        }
        QCOMPARE(readsAsWritten(t, model), -1);
        t.squeeze();
        packed.squeeze();
        QCOMPARE(t.memoryBytes(), packed.memoryBytes());
        QCOMPARE(t.heldWalkRows(), packed.heldWalkRows());
        QVERIFY(t == packed);
    }

    // What edit() gives stays in place while other rows are taken out, until the next squeeze.
    void referencesStayUntilSqueezed()
    {
        RowStateTable t;
        t.edit(3) = values("a", "1", "1");
        t.squeeze();
        RowState &three = t.edit(3);
        RowState &seven = t.edit(7);
        const RowState &read = t.row(3);
        for (int r = 10; r < 100; ++r)
            t.edit(r).LastVal = QString::number(r);
        three.LastVal = QStringLiteral("changed");
        seven.TrapId = 5;
        QCOMPARE(read.LastVal, QStringLiteral("changed"));
        // Rows taken out are there to change in place; others are not taken out for it.
        QCOMPARE(t.takenOut(3), &three);
        QCOMPARE(t.takenOut(5), nullptr);
        t.takenOut(99)->RowOid = QStringLiteral("1.3.99");
        t.squeeze();
        QCOMPARE(t.takenOut(3), nullptr);
        QCOMPARE(t.row(99).RowOid, QStringLiteral("1.3.99"));
        QCOMPARE(t.row(3).LastVal, QStringLiteral("changed"));
        QCOMPARE(t.row(3).PrevRaw, QStringLiteral("1"));
        QCOMPARE(t.row(7).TrapId, 5);
        QCOMPARE(t.row(99).LastVal, QStringLiteral("99"));
    }

    // A long walk on its way packs its rows now and then; they read the same.
    void settleOnTheWay()
    {
        RowStateTable t;
        for (int r = 0; r < 40; ++r) {
            t.edit(r) = values(oidOf(r), QString::number(3000000000LL + r), QString::number(r));
            const std::size_t loose = t.memoryBytes();
            t.settle();
            QVERIFY(t.memoryBytes() <= loose);
        }
        QVERIFY(t.memoryBytes() < 40 * sizeof(RowState));
        for (int r = 0; r < 40; ++r)
            QVERIFY(t.row(r)
                    == values(oidOf(r), QString::number(3000000000LL + r), QString::number(r)));
        QCOMPARE(t.heldWalkRows(), 40);
    }

    // A copy is a table of its own (the soft rebuild copies the list before it waits).
    void copiesAreApart()
    {
        RowStateTable t;
        t.edit(0) = values("o", "p", "l", 3, 2);
        t.squeeze();
        RowStateTable copy = t;
        copy.edit(0).LastVal = QStringLiteral("other");
        copy.squeeze();
        QCOMPARE(t.row(0).LastVal, QStringLiteral("l"));
        QCOMPARE(copy.row(0).LastVal, QStringLiteral("other"));
        QVERIFY(!(copy == t));
        copy = t;
        QVERIFY(copy == t);
        QCOMPARE(copy.row(0).TrapId, 3);
    }

    // A walk of 100 rows as a table test leaves it (an integer value, a counter's baseline and
    // delta) packs into a few bytes a row, not a RowState with texts of its own per row.
    // A walk's loop check compares an answer's OID with its first row's on every answer: the row
    // is compared where it is held, loose, packed or put back on the way, and not taken out.
    void rowOidComparedInPlace_data()
    {
        QTest::addColumn<int>("settleAfter"); // rows written before the table settles; -1 never
        QTest::addColumn<bool>("squeezed");
        QTest::newRow("loose") << -1 << false;
        QTest::newRow("packed") << -1 << true;
        QTest::newRow("put back on the way") << 20 << false;
    }

    void rowOidComparedInPlace()
    {
        QFETCH(int, settleAfter);
        QFETCH(bool, squeezed);
        RowStateTable t;
        for (int r = 0; r < 30; ++r) {
            t.edit(r) = values(r == 7 ? QString() : oidOf(r), "1", "1");
            if (r + 1 == settleAfter)
                t.settle();
        }
        t.edit(RowStateRows - 1).LastVal = QStringLiteral("30");
        if (squeezed)
            t.squeeze();
        const std::size_t bytes = t.memoryBytes();
        QVERIFY(t.hasRowOid(0, oidOf(0)));
        QVERIFY(t.hasRowOid(29, oidOf(29)));
        QVERIFY(!t.hasRowOid(0, oidOf(1)));
        QVERIFY(!t.hasRowOid(0, oidOf(0).chopped(1)));
        QVERIFY(!t.hasRowOid(0, oidOf(0) + u'0'));
        QVERIFY(!t.hasRowOid(7, QString()));
        QVERIFY(!t.hasRowOid(7, oidOf(7)));
        QVERIFY(!t.hasRowOid(30, oidOf(30))); // not held
        QVERIFY(!t.hasRowOid(RowStateRows - 1, QStringLiteral("30")));
        QCOMPARE(t.memoryBytes(), bytes);
        QVERIFY_THROWS_EXCEPTION(tavrel::Error, t.hasRowOid(RowStateRows, oidOf(0)));
    }

    void aWalkPacksSmall()
    {
        RowStateTable ints;
        RowStateTable counters;
        for (int r = 0; r < 100; ++r) {
            const QString v = QString::number(r % 5 + 1);
            ints.edit(r) = values(oidOf(r), v, v);
            counters.edit(r) = values(oidOf(r), QString::number(3000000000LL + r), "0");
        }
        const std::size_t loose = ints.memoryBytes();
        ints.dropTexts(RowStateTable::RowOidText);
        counters.dropTexts(RowStateTable::RowOidText);
        QCOMPARE(ints.heldWalkRows(), 100);
        // A value: its length and its character; a baseline equal to it: one byte; a counter's
        // ten digits: five bytes and the length. Then what a buffer costs the heap.
        constexpr std::size_t Buffer = 12 + 32;
        QVERIFY2(ints.memoryBytes() <= 100 * (2 + 1) + Buffer,
                 qPrintable(QString::number(ints.memoryBytes())));
        QVERIFY2(counters.memoryBytes() <= 100 * (2 + 6) + Buffer,
                 qPrintable(QString::number(counters.memoryBytes())));
        QVERIFY(loose > 100 * sizeof(RowState));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_rowstates)
#include "tst_srv_rowstates.moc"
