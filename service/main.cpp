// TavrelSrv: the Tavrel service.
#include "service/core/tavrelsrv.h"
#include "service/filetests/filetestscheduler.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tavrel::SystemClock clock;
    tavrel::ServiceHost host(QString::fromLatin1(tavrel::srv::ServiceName));
    tavrel::srv::frmTavrelSrv form(clock, host);
    tavrel::srv::FileTestScheduler fileTests(form.context());
    form.setTimer2Handler([&fileTests] { fileTests.timer2(); });
    const int status = form.Form_Load(app.arguments().mid(1));
    if (status >= 0)
        return status;
    return app.exec();
}
