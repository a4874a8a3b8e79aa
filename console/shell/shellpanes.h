#pragma once
// The panes the shell library itself provides: the settings editors and the viewers.

namespace tavrel::console {

class PaneRegistry;

void registerShellPanes(PaneRegistry &registry);

} // namespace tavrel::console
