#include "console/registerpanes.h"

#include "console/file_editors/panes.h"
#include "console/mib/mibpanes.h"
#include "console/shell/paneregistry.h"
#include "console/shell/shellpanes.h"
#include "console/snmp_editors/panes.h"

namespace tavrel::console {

void registerAllPanes(PaneRegistry &registry)
{
    // Each console library adds its line here (and its target to console/CMakeLists.txt):
    //   registerShellPanes(registry);        settings editors and viewers (console/shell)
    //   registerMibPanes(registry);          frmMibCompile, frmMibTree (console/mib)
    //   registerSnmpEditorPanes(registry);   the four SNMP test editors (console/snmp_editors)
    //   registerFileEditorPanes(registry);   the nine file-test editors (console/file_editors)
    registerShellPanes(registry);
    // The SNMP test editors open the MIB object pickers.
    registerSnmpEditorPanes(registry, registerMibPanes(registry));
    registerFileEditorPanes(registry);
}

} // namespace tavrel::console
