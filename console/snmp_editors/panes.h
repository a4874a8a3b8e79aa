#pragma once
// Registration of the four SNMP test editors with the console's pane registry.

#include "console/snmp_editors/objectpicker.h"

namespace tavrel::console {

class PaneRegistry;

// Registers frmPollSingle, frmPollSingleTemp, frmPollTable and frmPollTableTemp. `pickers`
// makes the MIB object picker that the editors' ">>" button beside "Name:" opens; without one
// that button does nothing.
void registerSnmpEditorPanes(PaneRegistry &registry, ObjectPickerFactory pickers = {});

} // namespace tavrel::console
