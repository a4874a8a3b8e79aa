#pragma once
// Every pane of the console, registered by its form name with the shell's registry.

namespace tavrel::console {

class PaneRegistry;

// Registers the panes of every console library. A pane none registers stays a placeholder.
void registerAllPanes(PaneRegistry &registry);

} // namespace tavrel::console
