#pragma once
// The console program: the application object, the shared state, the real message boxes,
// dialogs and clock, every pane registered, and the main window.

namespace tavrel::console {

int runConsole(int argc, char *argv[]);

} // namespace tavrel::console
