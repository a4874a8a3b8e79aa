/*
 * Turns signals into requests that are delivered one by one on the event loop. The signal handler
 * only writes the signal's number into a socket pair; a notifier on the other end wakes the loop,
 * the bytes become queued requests, and dispatch() announces them in order. A process-wide
 * descriptor links the handler to the running host, so run() claims it before it installs any
 * handler. Registration is passed on to the service manager.
 */
#include "platform/service/servicehost.h"

#include "platform/service/apppath.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// A signal handler can reach nothing but process-wide state: the write end of the running
// host's socket pair, -1 while no host runs.
std::atomic<int> g_wakeFd{-1};
// Indexed like kSignals; filled by run() and put back by restoreSignals().
struct sigaction g_previous[kSignalCount];

extern "C" void onSignal(int sig)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const int fd = g_wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(sig);
        // write() is among the few calls allowed in a signal handler, and these signal numbers fit
        // in one byte.
        [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
    }
    errno = saved;
}

int requestOf(int sig)
{
    switch (sig) {
    case SIGTERM:
    case SIGINT:
        return ServiceHost::Stop;
    case SIGUSR1:
        return ServiceHost::Pause;
    case SIGUSR2:
        return ServiceHost::Continue;
    default:
        return ServiceHost::NoRequest;
    }
}

} // namespace

ServiceHost::ServiceHost(const QString &serviceName, QObject *parent)
    : ServiceHost(serviceName, createServiceManager(), parent)
{
}

ServiceHost::ServiceHost(const QString &serviceName, std::unique_ptr<ServiceManager> manager,
                         QObject *parent)
    : QObject(parent), m_serviceName(serviceName), m_manager(std::move(manager)),
      m_eventLog(serviceName)
{
}

ServiceHost::~ServiceHost()
{
    restoreSignals();
}

int ServiceHost::install(const QString &name)
{
    ServiceConfig config;
    config.name = name;
    config.displayName = name;
    config.program = executablePath();
    return m_manager->install(config);
}

int ServiceHost::uninstall(const QString &name)
{
    return m_manager->remove(name);
}

bool ServiceHost::writeEvent(int type, int id, const QString &text)
{
    return m_eventLog.write(type, id, text);
}

bool ServiceHost::run()
{
    if (isRunning())
        return true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        emit Error(ServiceError::Failed,
                   QStringLiteral("socketpair: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int expected = -1;
    // Succeeds only while no host holds the slot, so a second host fails here before it touches
    // the first one's handlers.
    if (!g_wakeFd.compare_exchange_strong(expected, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        emit Error(ServiceError::AlreadyRunning,
                   QStringLiteral("The service dispatcher already runs in this process."));
        return false;
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Lets system calls that a signal interrupts resume where the system supports it, instead of
    // failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &g_previous[i]);

    m_notifier = new QSocketNotifier(qintptr(m_wakeRead), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServiceHost::readWake);

    // The start request comes as soon as the event loop runs.
    m_pending.push_back(Start);
    // Queued, so run() returns before the first State() and the caller can still connect to it.
    QMetaObject::invokeMethod(this, &ServiceHost::dispatch, Qt::QueuedConnection);
    return true;
}

void ServiceHost::readWake()
{
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(m_wakeRead, buf, sizeof buf);
        // The socket does not block, so an error other than EINTR ends the loop, normally because
        // all bytes have been read.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const int r = requestOf(buf[i]);
            if (r != NoRequest)
                m_pending.push_back(r);
        }
    }
    dispatch();
}

void ServiceHost::dispatch()
{
    // A State handler that runs a nested event loop can lead back here; returning keeps requests
    // from overlapping.
    if (m_dispatching)
        return; // the running handler's caller delivers the rest
    m_dispatching = true;
    while (!m_pending.empty() && !m_stopDelivered) {
        const int r = m_pending.front();
        m_pending.pop_front();
        m_state = r;
        if (r == Stop)
            m_stopDelivered = true;
        emit State();
    }
    // Drops what was queued behind a stop request, and on later calls whatever arrived after it.
    m_pending.clear();
    m_dispatching = false;
    // A signal after the stop leads here again; m_exitAsked keeps exit() to one call.
    if (m_stopDelivered && m_exitOnStop && !m_exitAsked) {
        m_exitAsked = true;
        QCoreApplication::exit(0);
    }
}

void ServiceHost::restoreSignals()
{
    if (m_wakeRead < 0)
        return;
    // The old handlers return first, so that onSignal no longer runs for these signals when its
    // descriptor is closed below.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_wakeFd.store(-1);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
}

} // namespace tavrel
