#pragma once
// The service manager over systemd: a unit file per service in the unit folder, driven through
// systemctl with argument vectors (never a shell). The unit runs the program as its own
// process, started at boot (enabled for multi-user.target), with no arguments, and stops it
// with SIGTERM.

#include "platform/service/servicemanager.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace tavrel {

class SystemdServiceManager final : public ServiceManager {
public:
    struct Options {
        QString unitDir = QStringLiteral("/etc/systemd/system");
        QString systemctl;            // empty: "systemctl" as found on PATH at each call
        QString journalctl;           // empty: "journalctl" as found on PATH
        int commandTimeoutMs = 60000; // bound of one systemctl run
    };

    SystemdServiceManager();
    explicit SystemdServiceManager(Options options);

    QString backendName() const override { return QStringLiteral("systemd"); }
    int install(const ServiceConfig &config) override;
    int readConfig(const QString &name, ServiceConfig *config = nullptr) override;
    int query(const QString &name, ServiceState *state) override;
    int start(const QString &name) override;
    int stop(const QString &name) override;
    int remove(const QString &name) override;
    // The last line the unit's processes wrote to the journal since start() started it.
    QString exitReason(const QString &name) override;

    static QString unitName(const QString &name) { return name + QStringLiteral(".service"); }
    // The unit file for `config`; `tavrelHome` (when not empty) is handed to the program as
    // TAVREL_HOME. Nothing when a value cannot be written into a unit file.
    static std::optional<QString> unitFileText(const ServiceConfig &config,
                                               const QString &tavrelHome);
    // The program path of a unit file written by unitFileText().
    static QString programFromUnitText(const QString &text);

private:
    QString unitPath(const QString &name) const;
    int systemctl(const QStringList &args, QString *out = nullptr);
    int activeState(const QString &name, ServiceState *state);

    Options m_options;
    QHash<QString, qint64> m_started; // when start() started the unit, seconds since 1970
};

} // namespace tavrel
