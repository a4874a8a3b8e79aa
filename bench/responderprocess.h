#pragma once
// The engine benchmark's device as a process of its own (bench_engine_responder), from the
// benchmark's side: started with a shape of tests, its port, the counts it reports.
// It is started and spoken to with plain pipes, not QProcess: a QProcess would watch the child
// and its output in this process's event loop, which the engine's round trips wait in, and the
// service's loop watches nothing of the kind.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavrel::bench {

// The responder program serving one shape of tests; it ends with this object.
class Responder {
public:
    explicit Responder(const QString &shape)
    {
        ::signal(SIGPIPE, SIG_IGN); // a responder gone is reported, not a signal that kills
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            qFatal("no pipes for the responder");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray program = TAVREL_BENCH_HELPERS_DIR "/bench_engine_responder";
        QByteArray arg = shape.toLocal8Bit();
        char *argv[] = {const_cast<char *>(program.constData()), arg.data(), nullptr};
        const int failed = ::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv,
                                         environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (failed != 0)
            qFatal("the responder did not start");
        const QList<QByteArray> words = line(10000).split(' ');
        if (words.value(0) == "port")
            m_port = quint16(words.value(1).toUInt());
        if (m_port == 0)
            qFatal("the responder did not start");
    }
    ~Responder()
    {
        ::close(m_in); // its standard input ends: it quits
        QDeadlineTimer deadline(3000);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            QThread::msleep(10);
        }
        ::close(m_out);
    }
    Responder(const Responder &) = delete;
    Responder &operator=(const Responder &) = delete;

    quint16 port() const { return m_port; }

    struct Counts {
        qint64 polls = 0;   // polls finished: Gets answered, table walks ended
        qint64 answers = 0; // requests answered
    };
    // Its counts after `ms` more milliseconds.
    Counts counts(int ms)
    {
        if (ms > 0)
            QThread::msleep(ms);
        if (::write(m_in, "?", 1) == 1) {
            const QList<QByteArray> words = line(5000).split(' ');
            if (words.size() == 4 && words[0] == "polls") {
                m_counts.polls = words[1].toLongLong();
                m_counts.answers = words[3].toLongLong();
            }
        }
        return m_counts;
    }

private:
    // The next line of its output, waiting at most `ms` for it; empty when none came.
    QByteArray line(int ms)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray l = m_buffer.left(end).trimmed();
                m_buffer.remove(0, end + 1);
                return l;
            }
            pollfd p{m_out, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return {};
            char chunk[256];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, n);
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    quint16 m_port = 0;
    QByteArray m_buffer;
    Counts m_counts;
};

} // namespace tavrel::bench
