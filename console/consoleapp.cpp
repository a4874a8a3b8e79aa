/*
 * Builds the console's main window over one shared context and runs the Qt event loop for it. The
 * state, dialogs, clock and pane registry are locals of the run function, which passes them on
 * through the context, and the startup step decides whether the window is shown or the process
 * ends with an exit code.
 */
#include "console/consoleapp.h"

#include "common/servicecontrol.h"
#include "console/registerpanes.h"
#include "console/service/servicecontrolwindow.h"
#include "console/service/servicelink.h"
#include "console/shell/consolecontext.h"
#include "console/shell/consolestartup.h"
#include "console/shell/mainwindow.h"
#include "console/shell/paneregistry.h"
#include "platform/clock/clock.h"
#include "platform/service/apppath.h"

#include <QApplication>

namespace tavrel::console {

namespace {

// The maker's web page (Help > "Virudi Software on the Web").
constexpr char WebAddress[] = "https://www.virudi.com/";

} // namespace

std::unique_ptr<MainWindow> assembleConsole(ConsoleContext &context, ServiceControl &serviceControl)
{
    context.panes.setContext(&context);
    registerAllPanes(context.panes);
    auto window = std::make_unique<MainWindow>(context);
    connectServiceLink(*window, context);
    connectServiceControl(*window, context, serviceControl);
    window->setWebAddress(QLatin1String(WebAddress));
    return window;
}

int runConsole(int argc, char *argv[], const std::function<void(MainWindow &)> &shown)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));

    // Locals are destroyed in reverse order, so the window goes before the service control,
    // registry and state declared above it. Keep that order when adding one.
    ConsoleState state;
    EditState editState;
    widgets::QtMessageBoxes messageBoxes;
    widgets::QtFileDialogs fileDialogs;
    widgets::QtShellOpener shellOpener;
    SystemClock clock;
    PaneRegistry panes;
    ConsoleContext context{state, editState, messageBoxes, fileDialogs, shellOpener, clock, panes};
    ServiceControl serviceControl;
    const std::unique_ptr<MainWindow> window = assembleConsole(context, serviceControl);
    ConsoleStartup startup(context, *window);
    // A console already running ends this one with 0 and a failed start with 1; either way the
    // window is not shown and the callback does not run.
    switch (startup.run(appPath())) {
    case ConsoleStartup::Result::Started:
        break;
    case ConsoleStartup::Result::AlreadyRunning:
        return 0;
    case ConsoleStartup::Result::Failed:
        return 1;
    }
    window->show();
    if (shown)
        shown(*window);
    return app.exec();
}

} // namespace tavrel::console
