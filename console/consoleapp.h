#pragma once
// The console program: the application object, the shared state, the real message boxes,
// dialogs and clock, every pane registered, and the main window.

#include <functional>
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

// Runs the console. `shown`, when given, is called once the main window is shown, before the
// event loop runs (the console's benchmark measures from there; the program passes nothing).
int runConsole(int argc, char *argv[], const std::function<void(MainWindow &)> &shown = {});

} // namespace tavrel::console
