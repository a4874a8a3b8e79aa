/*
 * Registers one factory for each editor kind under its form name, and a PollEditor is made when
 * such a factory is called.
 */
#include "console/snmp_editors/panes.h"

#include "console/shell/paneregistry.h"
#include "console/snmp_editors/editorkinds.h"
#include "console/snmp_editors/polleditor.h"

namespace tavrel::console {

void registerSnmpEditorPanes(PaneRegistry &registry, ObjectPickerFactory pickers)
{
    for (const snmp::EditorKind &kind : snmp::editorKinds()) {
        // The reference to kind stays valid because editorKinds() returns a static list; pickers
        // is copied into each factory.
        registry.add(kind.form, [&kind, pickers](ConsoleContext &context) {
            return std::make_unique<snmp::PollEditor>(context, kind, pickers);
        });
    }
}

} // namespace tavrel::console
