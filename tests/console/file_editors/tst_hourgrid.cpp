// The hour grid's rules without a window: painting stored masks, clicks and Shift+clicks with
// their anchor, Select All and Clear All, and the masks read back, checked hour by hour against
// the rule the service's schedule applies.
#include "console/file_editors/hourgrid.h"

#include "common/filetestschedule.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

namespace {

// Clicks in order: the cell, and whether Shift alone was held.
using Clicks = QList<QPair<int, bool>>;

int cell(int day, int hour)
{
    return HourGrid::cell(day, hour);
}

void click(HourGrid &g, int c, bool shift = false)
{
    g.press(c);
    g.release(c, shift);
}

} // namespace

class TestHourGrid : public QObject {
    Q_OBJECT
private slots:
    void paintShowsWhatTheScheduleRuns_data()
    {
        // clang-format off
        QTest::addColumn<qint32>("mask");
        QTest::newRow("workday 6-17") << qint32(262080);
        QTest::newRow("none") << qint32(0);
        QTest::newRow("all") << qint32(16777215);
        QTest::newRow("hour 0 and 23") << qint32(0x800001);
        QTest::newRow("2^24: every hour") << qint32(16777216);
        QTest::newRow("above 2^24") << qint32(0x7fffffff);
        QTest::newRow("negative: no hour") << qint32(-1);
        QTest::newRow("most negative") << std::numeric_limits<qint32>::min();
        // clang-format on
    }
    void paintShowsWhatTheScheduleRuns()
    {
        QFETCH(qint32, mask);
        HourGrid g;
        WeekMasks masks{};
        masks[2] = mask;
        g.paint(masks);
        for (int h = 0; h < 24; ++h) {
            QCOMPARE(g.isOn(cell(2, h)), monitoringMaskCovers(mask, h));
            QVERIFY(!g.isOn(cell(1, h)));
        }
        // Read back, the masks cover the same hours, and within 24 bits are the same number.
        const WeekMasks back = g.masks();
        for (int h = 0; h < 24; ++h)
            QCOMPARE(monitoringMaskCovers(back[2], h), monitoringMaskCovers(mask, h));
        if (mask >= 0 && mask <= AllHoursMask)
            QCOMPARE(back[2], mask);
    }

    void clicks_data()
    {
        // clang-format off
        // Clicks in order: cell index, Shift alone held. Then the cells expected on (on a grid
        // that starts empty).
        QTest::addColumn<Clicks>("clicks");
        QTest::addColumn<QList<int>>("on");
        QTest::newRow("one click") << Clicks{{cell(0, 8), false}} << QList<int>{cell(0, 8)};
        QTest::newRow("click twice") << Clicks{{cell(0, 8), false}, {cell(0, 8), false}}
                                     << QList<int>{};
        QList<int> rect;
        for (int d = 0; d <= 2; ++d)
            for (int h = 8; h <= 10; ++h)
                rect << cell(d, h);
        QTest::newRow("Mon 8, Shift+Wed 10")
            << Clicks{{cell(0, 8), false}, {cell(2, 10), true}} << rect;
        QTest::newRow("Wed 10, Shift+Mon 8")
            << Clicks{{cell(2, 10), false}, {cell(0, 8), true}} << rect;
        QTest::newRow("other diagonal: Mon 10, Shift+Wed 8")
            << Clicks{{cell(0, 10), false}, {cell(2, 8), true}} << rect;
        QTest::newRow("Shift+click the anchor itself")
            << Clicks{{cell(3, 5), false}, {cell(3, 5), true}} << QList<int>{};
        QTest::newRow("first Shift+click anchors at Mon 0")
            << Clicks{{cell(0, 2), true}} << QList<int>{cell(0, 1), cell(0, 2)};
        QTest::newRow("chain of Shift+clicks")
            << Clicks{{cell(1, 0), false}, {cell(1, 2), true}, {cell(1, 4), true}}
            << QList<int>{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3), cell(1, 4)};
        // clang-format on
    }
    void clicks()
    {
        QFETCH(Clicks, clicks);
        QFETCH(QList<int>, on);
        HourGrid g;
        for (const auto &[c, shift] : clicks)
            click(g, c, shift);
        QList<int> got;
        for (int c = 0; c < HourGrid::Cells; ++c)
            if (g.isOn(c))
                got << c;
        std::sort(on.begin(), on.end());
        QCOMPARE(got, on);
    }

    void selectAndClearAll()
    {
        HourGrid g;
        g.setAll(true);
        for (qint32 m : g.masks())
            QCOMPARE(m, AllHoursMask);
        g.setAll(false);
        for (qint32 m : g.masks())
            QCOMPARE(m, 0);
    }
};

QTEST_APPLESS_MAIN(TestHourGrid)
#include "tst_hourgrid.moc"
