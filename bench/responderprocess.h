#pragma once
// The engine benchmark's device as a process of its own (bench_engine_responder), from the
// benchmark's side: started with a shape of tests, its port, the counts it reports.

#include <QDeadlineTimer>
#include <QProcess>

namespace tavrel::bench {

// The responder program serving one shape of tests; it ends with this object.
class Responder {
public:
    explicit Responder(const QString &shape)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QStringLiteral(TAVREL_BENCH_HELPERS_DIR "/bench_engine_responder"), {shape});
        QDeadlineTimer deadline(10000);
        while (m_port == 0 && !deadline.hasExpired() && m_proc.state() != QProcess::NotRunning) {
            m_proc.waitForReadyRead(200);
            while (m_proc.canReadLine()) {
                const QList<QByteArray> words = m_proc.readLine().trimmed().split(' ');
                if (words.value(0) == "port")
                    m_port = quint16(words.value(1).toUInt());
            }
        }
        if (m_port == 0)
            qFatal("the responder did not start");
    }
    ~Responder()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }
    Responder(const Responder &) = delete;
    Responder &operator=(const Responder &) = delete;

    quint16 port() const { return m_port; }

    struct Counts {
        qint64 polls = 0;   // polls finished: Gets answered, table walks ended
        qint64 answers = 0; // requests answered
    };
    // The latest counts it reported, waiting up to `ms` for news.
    Counts counts(int ms)
    {
        m_proc.waitForReadyRead(ms);
        while (m_proc.canReadLine()) {
            const QList<QByteArray> words = m_proc.readLine().trimmed().split(' ');
            if (words.size() == 4 && words[0] == "polls") {
                m_counts.polls = words[1].toLongLong();
                m_counts.answers = words[3].toLongLong();
            }
        }
        return m_counts;
    }

private:
    QProcess m_proc;
    quint16 m_port = 0;
    Counts m_counts;
};

} // namespace tavrel::bench
