#include "console/registerpanes.h"

#include "console/file_editors/panes.h"
#include "console/mib/mibpanes.h"
#include "console/settings/settingseditors.h"
#include "console/shell/paneregistry.h"
#include "console/snmp_editors/panes.h"
#include "console/viewers/viewerpane.h"

namespace tavrel::console {

void registerAllPanes(PaneRegistry &registry)
{
    // Each console library adds its line here (and its target to console/CMakeLists.txt):
    //   registerSettingsPanes(registry);     the four settings editors (console/settings)
    //   registerViewerPanes(registry);       the six viewers (console/viewers)
    //   registerMibPanes(registry);          frmMibCompile, frmMibTree (console/mib)
    //   registerSnmpEditorPanes(registry);   the four SNMP test editors (console/snmp_editors)
    //   registerFileEditorPanes(registry);   the nine file-test editors (console/file_editors)
    registerSettingsPanes(registry);
    registerViewerPanes(registry);
    // The SNMP test editors open the MIB object pickers.
    registerSnmpEditorPanes(registry, registerMibPanes(registry));
    registerFileEditorPanes(registry);
}

} // namespace tavrel::console
