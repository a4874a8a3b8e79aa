// SleepWithEvents: the slices each program waits in and the event passes between them, counted
// on a manual clock.

#include "common/sleepwithevents.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

using namespace tavrel;

namespace {

// A clock that records every sleep it is asked for.
class RecordingClock final : public Clock {
public:
    QDateTime now() const override { return m_manual.now(); }
    quint32 tickCount() const override { return m_manual.tickCount(); }
    // The request is noted first and then passed to the manual clock. Without that second step the
    // recorded slices would still be right, but the tick count would stand still and the
    // elapsed-time check in slices() would fail.
    void sleepMs(int ms) override
    {
        sleeps.append(ms);
        m_manual.sleepMs(ms);
    }
    QList<int> sleeps;

private:
    ManualClock m_manual;
};

} // namespace

// Makes the slicing value a type that a test data column can store and QFETCH can read back.
Q_DECLARE_METATYPE(tavrel::WaitSlicing)

class TestSleepWithEvents : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data ending first, then runs slices() once for each row it
    // added.
    void slices_data();
    void slices();
    void eventsRunBetweenSlices();
    void defaultPumpRunsQtEvents();
};

void TestSleepWithEvents::slices_data()
{
    QTest::addColumn<WaitSlicing>("slicing");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QList<int>>("sleeps");
    QTest::addColumn<int>("passes");

    const auto S = WaitSlicing::Service;
    const auto C = WaitSlicing::Console;
    const auto U = WaitSlicing::Upgrade;
    // Service waits below 15 ms are taken in one piece, and even 0 or a negative wait gives one
    // sleep of 0 and one event pass.
    QTest::newRow("service 0") << S << 0 << QList<int>{0} << 1;
    QTest::newRow("service 7") << S << 7 << QList<int>{7} << 1;
    QTest::newRow("service 14") << S << 14 << QList<int>{14} << 1;
    // From 15 ms on, the service wait is cut into slices of 5 and the rest is dropped: 19 gives 5,
    // 5, 5, so 4 ms are not slept.
    QTest::newRow("service 15") << S << 15 << QList<int>{5, 5, 5} << 3;
    QTest::newRow("service 19") << S << 19 << QList<int>{5, 5, 5} << 3;
    // Round brackets matter here: QList<int>(8, 5) is eight fives, while braces would make a list
    // of the two numbers 8 and 5.
    QTest::newRow("service 40") << S << 40 << QList<int>(8, 5) << 8;
    QTest::newRow("service 500") << S << 500 << QList<int>(100, 5) << 100;
    QTest::newRow("service negative") << S << -3 << QList<int>{0} << 1;
    // A console wait shorter than one slice neither sleeps nor runs events.
    QTest::newRow("console 3") << C << 3 << QList<int>{} << 0;
    QTest::newRow("console 7") << C << 7 << QList<int>{5} << 1;
    QTest::newRow("console 14") << C << 14 << QList<int>{5, 5} << 2;
    QTest::newRow("console 300") << C << 300 << QList<int>(60, 5) << 60;
    QTest::newRow("console negative") << C << -10 << QList<int>{} << 0;
    QTest::newRow("upgrade 19") << U << 19 << QList<int>{} << 0;
    QTest::newRow("upgrade 20") << U << 20 << QList<int>{20} << 1;
    // Upgrade slices are 20 ms long, so 59 gives two of them and drops 19 ms.
    QTest::newRow("upgrade 59") << U << 59 << QList<int>{20, 20} << 2;
    QTest::newRow("upgrade 200") << U << 200 << QList<int>(10, 20) << 10;
}

void TestSleepWithEvents::slices()
{
    QFETCH(WaitSlicing, slicing);
    QFETCH(int, ms);
    QFETCH(QList<int>, sleeps);
    QFETCH(int, passes);

    RecordingClock clock;
    const quint32 start = clock.tickCount();
    int pumped = 0;
    SleepWithEvents(ms, slicing, clock, [&] { ++pumped; });
    QCOMPARE(clock.sleeps, sleeps);
    QCOMPARE(pumped, passes);
    int total = 0;
    for (int s : sleeps)
        total += s;
    // Compared with the sum of the slices, not with ms, because the dropped rest never reaches the
    // clock: service 19 moves it by 15.
    QCOMPARE(clock.tickCount() - start, quint32(total));
}

void TestSleepWithEvents::eventsRunBetweenSlices()
{
    // Each pass comes after its slice: the clock has moved by one more slice at every pass.
    ManualClock clock;
    const quint32 start = clock.tickCount();
    QList<quint32> seen;
    SleepWithEvents(15, WaitSlicing::Service, clock,
                    [&] { seen.append(clock.tickCount() - start); });
    // A pass made before its slice would give 0, 5, 10 instead. The extra brackets keep the commas
    // of the list from splitting the macro's arguments.
    QCOMPARE(seen, (QList<quint32>{5, 10, 15}));
}

void TestSleepWithEvents::defaultPumpRunsQtEvents()
{
    // Without a pump of its own the wait runs the application's pending events.
    bool fired = false;
    // A zero timer does not fire here but waits for the next event processing, so the flag can
    // only be set from inside the wait.
    QTimer::singleShot(0, this, [&] { fired = true; });
    ManualClock clock;
    SleepWithEvents(5, WaitSlicing::Service, clock);
    QVERIFY(fired);
}

QTEST_GUILESS_MAIN(TestSleepWithEvents)
#include "tst_sleepwithevents.moc"
