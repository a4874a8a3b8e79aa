#pragma once
// A service manager for tests: one service held in memory, each call recorded by name
// ("install", "readConfig", "query", "start", "stop", "remove"), and error numbers scripted per
// call, so a test drives a window through every answer of the service manager and checks the
// order of the calls. A hook runs before each call (for instance to note that the service
// program has meanwhile registered the service). Header-only.

#include "platform/service/servicemanager.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace tavrel::test {

class FakeServiceManager final : public ServiceManager {
public:
    bool installed = false;
    ServiceState current = ServiceState::Stopped;
    // The state a started service enters.
    ServiceState startsAs = ServiceState::Running;
    // Why a started service ended, as exitReason() gives it.
    QString reason;
    ServiceConfig config;

    QStringList calls;
    // Error numbers for the next calls of a name, in order ("stop" -> {5}).
    QHash<QString, QList<int>> failNext;
    std::function<void(const QString &call)> beforeCall;

    // The calls that change something, leaving out the queries.
    QStringList actions() const
    {
        QStringList out;
        for (const QString &c : calls) {
            if (c != QLatin1String("query") && c != QLatin1String("readConfig"))
                out << c;
        }
        return out;
    }

    QString backendName() const override { return QStringLiteral("fake"); }

    int install(const ServiceConfig &c) override
    {
        if (const int e = enter(QStringLiteral("install")))
            return e;
        if (installed)
            return fail(ServiceError::Exists, c.name);
        installed = true;
        current = ServiceState::Stopped;
        config = c;
        return succeed();
    }
    int readConfig(const QString &name, ServiceConfig *c = nullptr) override
    {
        if (const int e = enter(QStringLiteral("readConfig")))
            return e;
        if (!installed)
            return fail(ServiceError::DoesNotExist, name);
        if (c)
            *c = config;
        return succeed();
    }
    int query(const QString &name, ServiceState *state) override
    {
        *state = ServiceState::Unknown;
        if (const int e = enter(QStringLiteral("query")))
            return e;
        if (!installed)
            return fail(ServiceError::DoesNotExist, name);
        *state = current;
        return succeed();
    }
    int start(const QString &name) override
    {
        if (const int e = enter(QStringLiteral("start")))
            return e;
        if (!installed)
            return fail(ServiceError::DoesNotExist, name);
        if (current != ServiceState::Stopped)
            return fail(ServiceError::AlreadyRunning, name);
        current = startsAs;
        return succeed();
    }
    int stop(const QString &name) override
    {
        if (const int e = enter(QStringLiteral("stop")))
            return e;
        if (!installed)
            return fail(ServiceError::DoesNotExist, name);
        if (current == ServiceState::Stopped)
            return fail(ServiceError::NotActive, name);
        current = ServiceState::Stopped;
        return succeed();
    }
    int remove(const QString &name) override
    {
        if (const int e = enter(QStringLiteral("remove")))
            return e;
        if (!installed)
            return fail(ServiceError::DoesNotExist, name);
        installed = false;
        current = ServiceState::Stopped;
        return succeed();
    }

    QString exitReason(const QString &) override { return reason; }

private:
    int enter(const QString &call)
    {
        calls << call;
        if (beforeCall)
            beforeCall(call);
        QList<int> &queued = failNext[call];
        if (!queued.isEmpty())
            return fail(queued.takeFirst(), QStringLiteral("scripted failure of ") + call);
        return 0;
    }
};

} // namespace tavrel::test
