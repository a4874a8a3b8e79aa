// TavrelSrv: the Tavrel service.
#include "service/core/pollengine.h"
#include "service/core/tavrelsrv.h"
#include "service/filetests/filetestscheduler.h"

#include "platform/service/serviceapp.h"

int main(int argc, char *argv[])
{
    const auto app = tavrel::makeServiceApplication(argc, argv);
    tavrel::SystemClock clock;
    tavrel::ServiceHost host(QString::fromLatin1(tavrel::srv::ServiceName));
    tavrel::srv::frmTavrelSrv form(clock, host);

    tavrel::srv::PollEngine polling(form.context());
    // Test aid: tests shorten the SNMP tick's idle time after the start (30 s) with this
    // variable, in ms; the service as installed never sets it.
    bool delayOk = false;
    const qint64 startDelayMs =
        qEnvironmentVariable("TAVREL_TEST_START_DELAY_MS").toLongLong(&delayOk);
    if (delayOk && startDelayMs >= 0)
        polling.setStartDelayMs(startDelayMs);
    form.setTimer1Handler([&polling] { polling.timer1_Timer(); });
    form.snmpManager.setResponseHandler(
        [&polling](const tavrel::snmp::Message &m, const QHostAddress &from, quint16 port) {
            polling.SnmpManager_Response(m, from, port);
        });

    tavrel::srv::FileTestScheduler fileTests(form.context());
    form.setTimer2Handler([&fileTests] { fileTests.timer2(); });
    const int status = form.Form_Load(app->arguments().mid(1));
    if (status >= 0)
        return status;
    return app->exec();
}
