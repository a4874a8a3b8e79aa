/*
 * Hands the pane registry to the settings panes' registration and then to the viewers'.
 */
#include "console/shell/shellpanes.h"

#include "console/shell/settingseditors.h"
#include "console/shell/viewerpane.h"

namespace tavrel::console {

void registerShellPanes(PaneRegistry &registry)
{
    registerSettingsPanes(registry);
    registerViewerPanes(registry);
}

} // namespace tavrel::console
