// TavrelSrv: the Tavrel service.
#include "service/core/tavrelsrv.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tavrel::SystemClock clock;
    tavrel::ServiceHost host(QString::fromLatin1(tavrel::srv::ServiceName));
    tavrel::srv::frmTavrelSrv form(clock, host);
    const int status = form.Form_Load(app.arguments().mid(1));
    if (status >= 0)
        return status;
    return app.exec();
}
