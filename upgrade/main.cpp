// TavrelUpg: the upgrade program.
#include "upgrade/frmtavrelupg.h"

#include "common/servicecontrol.h"
#include "common/sleepwithevents.h"
#include "common/taskexist.h"
#include "platform/clock/clock.h"
#include "platform/installer/installer.h"
#include "platform/service/apppath.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Must exist before the first window or message box, since Qt widgets need a QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TavrelUpg"));

    // ctx keeps references to these locals and its wait captures clock by reference, so they are
    // declared before it and live until the program has returned.
    tavrel::upg::UpgState state;
    tavrel::ServiceControl service;
    tavrel::widgets::QtMessageBoxes messages;
    tavrel::ProgramInstaller installer;
    tavrel::SystemClock clock;
    tavrel::upg::UpgContext ctx{
        state,
        service,
        messages,
        installer,
        [&clock](int ms) { tavrel::SleepWithEvents(ms, tavrel::WaitSlicing::Upgrade, clock); },
        [] { return tavrel::TaskExist(QStringLiteral("Tavrel")); },
    };
    // mid(1) drops the program's name, which Form_Load does not take.
    return tavrel::upg::runUpgradeProgram(ctx, app.arguments().mid(1), tavrel::appPath());
}
