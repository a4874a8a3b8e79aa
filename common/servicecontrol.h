#pragma once
// The service-control wrappers of the console and the upgrade program (module
// modServiceControl): the service "Tavrel" as the machine's service manager sees it, through
// platform/service, the same implementation the service's own "-install" and "-uninstall" use.
//
// Every wrapper but ServiceStatus returns 0 or the service manager's error number
// (5 access denied, 1056 already running, 1060 not installed, 1062 not running, 1073 exists, ...;
// see platform/service/servicemanager.h); lastErrorText() then says what failed.
// None of them waits or shows anything; a window adds its own waits and progress around them.

#include "platform/service/servicemanager.h"

#include <QString>

#include <memory>

namespace tavrel {

inline constexpr char TavrelServiceName[] = "Tavrel";
// The service program, in the program folder.
inline constexpr char TavrelServiceProgram[] = "TavrelSrv";

class ServiceControl {
public:
    // Over the service manager of this machine (createServiceManager()). `program` is what
    // ServiceInstall registers; empty: TavrelSrv beside the running program (the programs are
    // installed together, while TAVREL_HOME may name another folder for the data).
    explicit ServiceControl(const QString &program = {});
    // Over `manager`, which must outlive this object.
    explicit ServiceControl(ServiceManager &manager, const QString &program = {});
    ~ServiceControl();
    ServiceControl(const ServiceControl &) = delete;
    ServiceControl &operator=(const ServiceControl &) = delete;

    // The service's current state (1 stopped, 2 start pending, 3 stop pending, 4 running,
    // 5 continue pending, 6 pause pending, 7 paused), or 0 when it is not installed or its state
    // cannot be read.
    int ServiceStatus();
    // 0 when the service is installed and its registration readable, else the error number.
    int ServiceConfigCheck();
    // Registers programPath() as the service "Tavrel" (display name "Tavrel"),
    // started at boot, without arguments, as the service manager runs its services (root).
    int ServiceInstall();
    // Asks the service to stop (its result is not looked at) and removes its registration.
    int ServiceDelete();
    // Starts the service without arguments; 0 when the start was accepted.
    int ServiceStart();
    // Asks the service to stop; 0 when the request was accepted.
    int ServiceStop();

    // Why the service ended after ServiceStart started it, when the service manager knows
    // (the program's last line, e.g. "The Tavrel Service is already running."); else empty.
    QString ServiceExitReason();
    // The description of the last failure (empty after a success).
    QString lastErrorText() const;
    // The program ServiceInstall registers.
    QString programPath() const;
    ServiceManager &manager() { return *m_manager; }

private:
    std::unique_ptr<ServiceManager> m_owned;
    ServiceManager *m_manager;
    QString m_program;
};

} // namespace tavrel
