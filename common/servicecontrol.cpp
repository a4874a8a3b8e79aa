/*
 * Passes each request, under one fixed service name, to a ServiceManager and returns its answer.
 * The manager and the program to register are settled at construction and do not change
 * afterwards. No service state is cached here, so each call asks the manager again.
 */
#include "common/servicecontrol.h"

#include "platform/service/apppath.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

namespace {

QString serviceName()
{
    return QString::fromLatin1(TavrelServiceName);
}

QString programOrDefault(const QString &program)
{
    // A given path is only normalised ("/opt/x/../y" becomes "/opt/y"); a relative one stays
    // relative.
    if (!program.isEmpty())
        return QDir::cleanPath(program);
    return QFileInfo(executablePath()).absolutePath() + u'/' + QLatin1String(TavrelServiceProgram);
}

} // namespace

// m_owned is declared before m_manager in the class, so the manager exists when its raw pointer is
// taken; keep that order.
ServiceControl::ServiceControl(const QString &program)
    : m_owned(createServiceManager()), m_manager(m_owned.get()),
      m_program(programOrDefault(program))
{
}

// m_owned stays null here, so destroying this object leaves the caller's manager alone.
ServiceControl::ServiceControl(ServiceManager &manager, const QString &program)
    : m_manager(&manager), m_program(programOrDefault(program))
{
}

ServiceControl::~ServiceControl() = default;

QString ServiceControl::programPath() const
{
    return m_program;
}

int ServiceControl::ServiceStatus()
{
    return int(m_manager->state(serviceName()));
}

int ServiceControl::ServiceConfigCheck()
{
    return m_manager->readConfig(serviceName());
}

int ServiceControl::ServiceInstall()
{
    ServiceConfig config;
    config.name = serviceName();
    config.displayName = serviceName();
    config.program = programPath();
    return m_manager->install(config);
}

int ServiceControl::ServiceDelete()
{
    return m_manager->remove(serviceName());
}

int ServiceControl::ServiceStart()
{
    return m_manager->start(serviceName());
}

int ServiceControl::ServiceStop()
{
    return m_manager->stop(serviceName());
}

QString ServiceControl::ServiceExitReason()
{
    return m_manager->exitReason(serviceName());
}

QString ServiceControl::lastErrorText() const
{
    return m_manager->lastErrorText();
}

} // namespace tavrel
