#pragma once
// The service manager as the programs use it: register a service (its own process, started at
// boot, a full program path and no arguments), query its state, start, stop and remove it.
// Results are 0 or an error number as the service-manager messages show them; states are those
// of the service manager. Two back-ends: systemd where it runs (SystemdServiceManager), and an
// embedded local manager everywhere else and in tests (LocalServiceManager).

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace tavrel {

namespace ServiceError {
inline constexpr int None = 0;
inline constexpr int FileNotFound = 2; // the program (or systemctl) is missing
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidName = 123;     // a service name or path that cannot be used
inline constexpr int RequestTimeout = 1053; // the service did not stop within the wait
inline constexpr int AlreadyRunning = 1056;
inline constexpr int DoesNotExist = 1060;
inline constexpr int NotActive = 1062;
inline constexpr int Failed = 1066; // any other failure; lastErrorText() tells which
inline constexpr int Exists = 1073;
} // namespace ServiceError

// A short description of an error number above ("Access is denied." ...).
QString serviceErrorDescription(int number);

// The error number for a failed system call's errno: AccessDenied or Failed.
int serviceErrorFromErrno(int err);

// Whether a text holds a control character, which no registration can carry.
bool hasControlCharacters(const QString &s);

// The last line of a program's output that is not blank, trimmed.
QString lastLineOf(const QByteArray &output);

enum class ServiceState : int {
    Unknown = 0, // not installed or not readable
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

struct ServiceConfig {
    QString name;        // the service name, e.g. "Tavrel"
    QString displayName; // empty: the name
    QString program;     // full path of the program; it is started without arguments
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    virtual QString backendName() const = 0;

    // Registers the service, to be started at boot. Exists when the name is taken.
    virtual int install(const ServiceConfig &config) = 0;
    // Whether the service is registered and its registration readable; fills `config` if given.
    virtual int readConfig(const QString &name, ServiceConfig *config = nullptr) = 0;
    // The current state; `state` is Unknown whenever the result is not 0.
    virtual int query(const QString &name, ServiceState *state) = 0;
    // Starts the program. AlreadyRunning when it runs.
    virtual int start(const QString &name) = 0;
    // Asks the service to stop and waits (bounded) until it has. NotActive when it does not run.
    virtual int stop(const QString &name) = 0;
    // Stops the service (ignoring whether that works) and removes its registration.
    virtual int remove(const QString &name) = 0;
    // Why the program of the service ended after this object last started it, as far as the
    // manager knows: the last line the program wrote, which is its message when it refused to
    // run ("The Tavrel Service is already running."). Empty when the manager does not know.
    virtual QString exitReason(const QString &name);

    // The state, or Unknown when it cannot be read.
    ServiceState state(const QString &name);

    // The number and description of the last failure of this object (0 and empty after success).
    int lastError() const { return m_lastError; }
    QString lastErrorText() const;

protected:
    int fail(int number, const QString &detail = QString());
    int succeed();

private:
    int m_lastError = 0;
    QString m_lastDetail;
};

enum class ServiceBackend { Local, Systemd };

// systemd when it runs and TAVREL_SERVICE_MANAGER is not "local"; "systemd" forces it.
ServiceBackend chooseServiceBackend(const QProcessEnvironment &env, bool systemdRunning);
bool systemdRunning(); // /run/systemd/system exists

// The local manager's registry folder: TAVREL_SERVICE_REGISTRY when set, else
// /var/lib/tavrel/services for root, else $XDG_STATE_HOME/tavrel/services (XDG_STATE_HOME
// defaulting to ~/.local/state).
QString defaultServiceRegistryDir(const QProcessEnvironment &env, bool root);

// The service manager of this machine, chosen as above from the process environment.
std::unique_ptr<ServiceManager> createServiceManager();

// A service name usable as a file and unit name: 1 to 200 characters of letters, digits,
// "-", "_", "." and ":", not starting with ".".
bool isValidServiceName(const QString &name);

} // namespace tavrel
