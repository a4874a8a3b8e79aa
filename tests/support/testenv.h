#pragma once
// What many tests share: free loopback ports, the built programs, and the net-snmp tools and
// daemons as real peers. Every wait is bounded; every daemon is stopped by its destructor.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tavrel::test {

// A UDP port on 127.0.0.1 that was free a moment ago (bound, read back and released).
quint16 freeUdpPort();

// Path of a program built by this project (TavrelSrv, Kelvo, ...).
QString programPath(const QString &name);

// Environment for the net-snmp tools: no MIB loading, no persistent state outside `stateDir`.
QProcessEnvironment netSnmpEnvironment(const QString &stateDir);

struct ToolResult {
    bool finished = false; // false: the tool did not end within the limit and was killed
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one net-snmp command-line tool (snmpget, snmpset, snmptrap, ...) with numeric OIDs.
// `args` are passed as they stand, never through a shell.
ToolResult runNetSnmpTool(const QString &tool, const QStringList &args, int timeoutMs = 10000);
// The same, while this thread's event loop keeps running: for a peer that lives in the test
// itself (an agent or a trap receiver of ours) and must answer while the tool waits.
ToolResult runNetSnmpToolWithEvents(const QString &tool, const QStringList &args,
                                    int timeoutMs = 10000);

// A net-snmp daemon (snmpd or snmptrapd) in the foreground on 127.0.0.1, with its
// configuration written into a temporary folder.
class NetSnmpDaemon {
public:
    ~NetSnmpDaemon();
    bool isRunning() const;
    qint64 pid() const; // 0 when not running
    quint16 port() const { return m_port; }
    QString address() const; // "127.0.0.1:port"
    QString dir() const { return m_dir.path(); }
    QString logPath() const;
    QString logText() const;
    void stop();

protected:
    bool startDaemon(const QString &program, const QStringList &configLines,
                     const QStringList &extraArgs, quint16 port);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
};

// snmpd as a polled device. Lines such as "rocommunity public 127.0.0.1" make its
// configuration; without a sysLocation line sysLocation stays writable.
class Snmpd : public NetSnmpDaemon {
public:
    bool start(const QStringList &configLines, quint16 port = 0);
    // Waits until snmpd answers a Get of sysUpTime.0 with `community` (bounded).
    bool waitReady(const QString &community, int timeoutMs = 10000);
    // Sets sysLocation.0 with snmpset (v1, `community` with write access): what a polled test
    // of sysLocation reads next.
    bool setLocation(const QString &community, const QString &value);
};

// snmptrapd as a trap receiver that logs one line per trap in `format` (snmptrapd -F).
class Snmptrapd : public NetSnmpDaemon {
public:
    bool start(const QString &format, quint16 port = 0, const QStringList &extraConfig = {});
    QStringList lines() const;
    // Waits until at least `count` lines were logged (bounded); returns them.
    QStringList waitForLines(int count, int timeoutMs = 10000) const;
    // Waits until the lines logged hold `text` (bounded); returns the lines logged by then.
    QStringList waitForText(const QString &text, int timeoutMs = 45000) const;
};

} // namespace tavrel::test
