#include "console/shell/shellpanes.h"

#include "console/shell/settingseditors.h"

namespace tavrel::console {

void registerShellPanes(PaneRegistry &registry)
{
    registerSettingsPanes(registry);
}

} // namespace tavrel::console
