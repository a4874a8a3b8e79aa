#pragma once
// The one source of time for a program: wall time, the wrapping 32-bit millisecond tick and the
// plain sleep. Tests swap in ManualClock to step over the 30-s start delay, hours and days.

#include <QDateTime>
#include <QtGlobal>

namespace tavrel {

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall time.
    virtual QDateTime now() const = 0;
    // The same instant as milliseconds since 1970-01-01 UTC.
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds of a monotonic clock as a 32-bit value that wraps (the tick count).
    virtual quint32 tickCount() const = 0;
    // A plain sleep: nothing else runs meanwhile.
    virtual void sleepMs(int ms) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    // Without the local time zone's conversions (each reads the zone file's status again).
    qint64 msecsSinceEpoch() const override;
    quint32 tickCount() const override;
    void sleepMs(int ms) override;
};

// A clock that moves only when told to. A sleep moves it by the time slept.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)),
                         quint32 tick = 1000)
        : m_now(start), m_tick(tick)
    {
    }

    QDateTime now() const override { return m_now; }
    quint32 tickCount() const override { return m_tick; }
    void sleepMs(int ms) override { advanceMs(ms); }

    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_tick += static_cast<quint32>(ms);
    }
    void setNow(const QDateTime &t) { m_now = t; }
    void setTick(quint32 tick) { m_tick = tick; }

private:
    QDateTime m_now;
    quint32 m_tick;
};

} // namespace tavrel
