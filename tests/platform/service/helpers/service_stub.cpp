// A service program for the tests. Started with no arguments, it takes the single-instance
// lock of its program folder ($TAVREL_HOME), runs the service host and notes in
// $TAVREL_HOME/states.txt what happens: "pid <pid> args <n>", "state <n>" per request,
// "exit <status>" at the end, or "refused" when another instance holds the lock.
// TAVREL_TEST_IGNORE_TERM=1 makes it ignore SIGTERM; TAVREL_TEST_STOP_MS lets its stop
// handler take that long while events run.

#include "platform/service/apppath.h"
#include "platform/service/localservicemanager.h"
#include "platform/service/servicehost.h"
#include "platform/service/singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

void note(const QString &line)
{
    QFile f(tavrel::appPath() + QStringLiteral("/states.txt"));
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tavrel::SingleInstance single;
    switch (single.acquire(tavrel::appPath(), QStringLiteral("tavrel_test_service"))) {
    case tavrel::SingleInstance::Result::Acquired:
        break;
    case tavrel::SingleInstance::Result::Running:
        note(QStringLiteral("refused"));
        return 1;
    case tavrel::SingleInstance::Result::Failed:
        note(QStringLiteral("lock failed ") + single.errorText());
        return 2;
    }
    note(QStringLiteral("pid %1 args %2").arg(::getpid()).arg(argc - 1));

    tavrel::ServiceHost host(QStringLiteral("TavrelTest"),
                             std::make_unique<tavrel::LocalServiceManager>());
    QObject::connect(&host, &tavrel::ServiceHost::State, [&host] {
        note(QStringLiteral("state %1").arg(host.state()));
        switch (host.state()) {
        case tavrel::ServiceHost::Start:
            host.writeEvent(4, 101);
            break;
        case tavrel::ServiceHost::Pause:
            host.writeEvent(2, 107, QStringLiteral("Pause is not implemented."));
            break;
        case tavrel::ServiceHost::Continue:
            host.writeEvent(2, 107, QStringLiteral("Resume is not implemented."));
            break;
        case tavrel::ServiceHost::Stop: {
            QDeadlineTimer t(qEnvironmentVariableIntValue("TAVREL_TEST_STOP_MS"));
            while (!t.hasExpired()) {
                QThread::msleep(5);
                QCoreApplication::processEvents();
            }
            host.writeEvent(4, 102);
            note(QStringLiteral("stop done"));
            break;
        }
        default:
            break;
        }
    });
    if (!host.run())
        return 3;
    if (qEnvironmentVariableIntValue("TAVREL_TEST_IGNORE_TERM") == 1)
        std::signal(SIGTERM, SIG_IGN);
    const int rc = app.exec();
    note(QStringLiteral("exit %1").arg(rc));
    return rc;
}
