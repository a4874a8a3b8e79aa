#pragma once
// The console program: the application object, the shared state, the real message boxes,
// dialogs and clock, every pane registered, and the main window.

#include <memory>

namespace tavrel {
class ServiceControl;
}

namespace tavrel::console {

struct ConsoleContext;
class MainWindow;

// The console as the program puts it together over `context`: the panes of every console
// library registered with the context's registry, and the main window with its link to the
// service's agent, File > "Service Control..." over `serviceControl` (which must outlive the window) and the maker's web page.
std::unique_ptr<MainWindow> assembleConsole(ConsoleContext &context,
                                            ServiceControl &serviceControl);

int runConsole(int argc, char *argv[]);

} // namespace tavrel::console
