#pragma once
// What the service-platform tests share: the notes of the stand-in service program and
// bounded waits on them.

#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace tavrel::test {

inline QString stubProgram()
{
    return programPath(QStringLiteral("tavrel_test_service"));
}

inline QStringList stubNotes(const QString &home)
{
    QFile f(home + QStringLiteral("/states.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Waits (bounded) until the notes hold `line`.
inline bool waitForNote(const QString &home, const QString &line, int timeoutMs = 10000)
{
    QDeadlineTimer t(timeoutMs);
    while (!stubNotes(home).contains(line)) {
        if (t.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The pid the stub noted ("pid <pid> args <n>"), or 0.
inline qint64 stubPid(const QString &home)
{
    for (const QString &l : stubNotes(home)) {
        if (l.startsWith(QLatin1String("pid ")))
            return l.section(u' ', 1, 1).toLongLong();
    }
    return 0;
}

// Whether a process is gone or a zombie (a detached process may be left unreaped).
inline bool processGone(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close >= 0 && (s.mid(close + 2, 1) == "Z" || s.mid(close + 2, 1) == "X");
}

inline bool waitGone(qint64 pid, int timeoutMs = 10000)
{
    QDeadlineTimer t(timeoutMs);
    while (!processGone(pid)) {
        if (t.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace tavrel::test
