#pragma once
// The real TavrelSrv program on a temporary program folder with a fresh database: its
// environment (program folder, event file, local service manager, an empty Windows folder), its
// start and stop as the service, one-off command-line runs, and the event file it writes.
// Header-only, so only the tests that use it link the database library.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/schema.h"
#include "platform/eventlog/eventlog.h"
#include "support/eventtexts.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

namespace tavrel::test {

class ServiceProgram {
public:
    ServiceProgram()
    {
        QDir(m_home.path()).mkpath(QStringLiteral("windows"));
        db::createDatabase(path(QStringLiteral("Tavrel.mdb")));
    }
    ~ServiceProgram() { stop(); }

    QString home() const { return m_home.path(); }
    QString path(const QString &name) const { return m_home.filePath(name); }
    db::Connection db() const { return db::Connection(path(QStringLiteral("Tavrel.mdb"))); }

    // A run that polls at once and sends its traps to 127.0.0.1:`trapPort`: no start delay,
    // the agent on a free port, no map sync; `general` adds columns of the general settings.
    void sendTrapsTo(quint16 trapPort, const db::ColumnValues &general = {})
    {
        setEnv(QStringLiteral("TAVREL_TEST_START_DELAY_MS"), QStringLiteral("0"));
        m_agentPort = freeUdpPort();
        db().updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                            {{QStringLiteral("UdpPort"), m_agentPort}});
        db::ColumnValues values{{QStringLiteral("TrapRecvAddr"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("TrapRecvPort"), trapPort},
                                {QStringLiteral("SnmpcMapDbSync"), false}};
        db().updateFirstRow(QLatin1String(db::tables::Settings_General), values + general);
    }

    // The agent's port chosen by sendTrapsTo (0 before).
    quint16 agentPort() const { return m_agentPort; }
    // snmpget (SNMPv1, one try of 1 s) of `oids` at the agent, through the community "public".
    ToolResult agentGet(const QStringList &oids) const
    {
        return runNetSnmpTool(QStringLiteral("snmpget"),
                              QStringList{QStringLiteral("-v1"), QStringLiteral("-c"),
                                          QStringLiteral("public"), QStringLiteral("-t"),
                                          QStringLiteral("1"), QStringLiteral("-r"),
                                          QStringLiteral("0"),
                                          QStringLiteral("127.0.0.1:%1").arg(m_agentPort)}
                                  + oids);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_HOME"), home());
        env.insert(QStringLiteral("TAVREL_EVENTLOG_FILE"), path(QStringLiteral("events.log")));
        env.insert(QStringLiteral("TAVREL_SERVICE_MANAGER"), QStringLiteral("local"));
        env.insert(QStringLiteral("TAVREL_SERVICE_REGISTRY"), path(QStringLiteral("registry")));
        env.insert(QStringLiteral("WINDIR"), path(QStringLiteral("windows")));
        for (auto it = m_extraEnv.cbegin(); it != m_extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }
    void setEnv(const QString &name, const QString &value) { m_extraEnv.insert(name, value); }

    // Writes the hand-made node list "Kelvo.txt": its title line, then one row per node
    // ("name;address.port;icon;read community;trap community;time-out;retries").
    bool writeNodeList(const QStringList &rows) const
    {
        QFile f(path(QStringLiteral("Kelvo.txt")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray data = "# name;address;icon;read community;trap community;time-out;retries\r\n";
        for (const QString &row : rows)
            data += row.toUtf8() + "\r\n";
        return f.write(data) == data.size();
    }

    QList<EventLogEntry> events() const
    {
        return readEventLogFile(path(QStringLiteral("events.log")));
    }
    QStringList eventTexts(int id) const { return entryTexts(events(), id); }
    // Waits (bounded) until an entry with `id` is in the event file.
    bool waitForEvent(int id, int timeoutMs = 15000) const
    {
        return waitForEvents(id, 1, timeoutMs);
    }
    // Waits (bounded) until the event file holds `count` entries with `id`.
    bool waitForEvents(int id, qsizetype count, int timeoutMs = 15000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (eventTexts(id).size() >= count)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Runs the program as the service and waits until this run has started (one more event 101).
    bool start()
    {
        const qsizetype before = eventTexts(101).size();
        return launch() && waitForEvents(101, before + 1);
    }
    // Runs the program as the service, without waiting for its start.
    bool launch()
    {
        m_service.setProcessEnvironment(environment());
        if (m_keepOutput) {
            m_service.setProcessChannelMode(QProcess::MergedChannels);
            m_service.setStandardOutputFile(path(QStringLiteral("output.txt")), QIODevice::Append);
        } else {
            m_service.setProcessChannelMode(QProcess::ForwardedChannels);
        }
        m_service.start(programPath(QStringLiteral("TavrelSrv")), {});
        return m_service.waitForStarted(5000);
    }
    // The runs that follow keep what the program prints (standard output and error together)
    // for output(), instead of passing it on.
    void keepOutput() { m_keepOutput = true; }
    QString output() const
    {
        QFile f(path(QStringLiteral("output.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // Waits (bounded) until the program ends by itself: its exit status, or -1 when it did not
    // end in time (it is then killed) or crashed.
    int waitForExit(int timeoutMs = 20000)
    {
        if (!m_service.waitForFinished(timeoutMs)) {
            m_service.kill();
            m_service.waitForFinished(2000);
            return -1;
        }
        return m_service.exitStatus() == QProcess::NormalExit ? m_service.exitCode() : -1;
    }
    bool isRunning() const { return m_service.state() == QProcess::Running; }
    qint64 pid() const { return m_service.processId(); }
    void signal(int sig) { ::kill(pid_t(m_service.processId()), sig); }

    // The stop request (SIGTERM); the exit status, or -1 when the program had to be killed.
    int stop()
    {
        if (m_service.state() == QProcess::NotRunning)
            return m_service.exitCode();
        signal(SIGTERM);
        if (!m_service.waitForFinished(15000)) {
            m_service.kill();
            m_service.waitForFinished(2000);
            return -1;
        }
        return m_service.exitStatus() == QProcess::NormalExit ? m_service.exitCode() : -1;
    }

    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    // One command-line run of the program (bounded).
    Run run(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(programPath(QStringLiteral("TavrelSrv")), args);
        Run r;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(2000);
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return r;
    }

private:
    QTemporaryDir m_home;
    QProcess m_service;
    QHash<QString, QString> m_extraEnv;
    quint16 m_agentPort = 0;
    bool m_keepOutput = false;
};

} // namespace tavrel::test
