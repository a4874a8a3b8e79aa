#pragma once
// The embedded service manager, used where systemd does not run and in tests.
//
// A registry folder holds, per service name:
//   <name>.service  the registration: "Program=<full path>" and "DisplayName=<text>" lines
//   <name>.pid      "<pid> <start time>" of the running program (start time as in
//                   /proc/<pid>/stat, so that a reused pid is not taken for the service)
//   <name>.stop     present while a stop was asked for and the program still runs
//   <name>.log      the program's standard output and error, appended
//   .lock           serialises changes made by several processes
// A pid file whose process is gone (or a zombie) reads as stopped.

#include "platform/service/servicemanager.h"

#include <QHash>

namespace tavrel {

class LocalServiceManager final : public ServiceManager {
public:
    struct Options {
        QString registryDir;       // empty: defaultServiceRegistryDir() of this process
        int stopTimeoutMs = 15000; // how long stop() waits for the program to end
    };

    LocalServiceManager();
    explicit LocalServiceManager(Options options);

    QString backendName() const override { return QStringLiteral("local"); }
    int install(const ServiceConfig &config) override;
    int readConfig(const QString &name, ServiceConfig *config = nullptr) override;
    int query(const QString &name, ServiceState *state) override;
    int start(const QString &name) override;
    int stop(const QString &name) override;
    int remove(const QString &name) override;
    // The last line the program wrote into its log since start() started it.
    QString exitReason(const QString &name) override;

    const QString &registryDir() const { return m_options.registryDir; }
    // The pid of the service's live process, or 0.
    qint64 runningPid(const QString &name) const;

private:
    QString filePath(const QString &name, const char *suffix) const;

    Options m_options;
    QHash<QString, qint64> m_logStart; // where the log stood when start() started the program
};

} // namespace tavrel
