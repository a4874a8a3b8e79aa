// One call of the local service manager: service_ctl <install|start|stop|remove|query> <name>
// [program]. The registry folder comes from TAVREL_SERVICE_REGISTRY. Prints the result number
// (and for query the state) on one line.

#include "platform/service/localservicemanager.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    tavrel::LocalServiceManager m;
    const QString op = a[1];
    const QString name = a[2];
    QTextStream out(stdout);
    int rc = -1;
    if (op == QLatin1String("install"))
        rc = m.install({name, name, a.value(3)});
    else if (op == QLatin1String("start"))
        rc = m.start(name);
    else if (op == QLatin1String("stop"))
        rc = m.stop(name);
    else if (op == QLatin1String("remove"))
        rc = m.remove(name);
    else if (op == QLatin1String("query")) {
        tavrel::ServiceState s;
        rc = m.query(name, &s);
        out << rc << ' ' << int(s) << '\n';
        return 0;
    } else {
        return 2;
    }
    out << rc << '\n';
    return 0;
}
