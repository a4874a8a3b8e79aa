/*
 * Registers the factories of the two MIB panes and returns the one for object pickers; all three
 * work on a single MibShared, made by whichever runs first.
 */
#include "console/mib/mibpanes.h"

#include "console/mib/mibcompilepane.h"
#include "console/mib/mibtreepane.h"
#include "console/mib/objectpickerdialog.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"

namespace tavrel::console {

ObjectPickerFactory registerMibPanes(PaneRegistry &registry)
{
    // Made with the first MIB pane; the database's path is taken from the shared state when
    // the database is opened.
    auto shared = std::make_shared<std::unique_ptr<MibShared>>();
    // Each factory holds a copy of the outer pointer, so a MibShared made through one copy is seen
    // by the others.
    const auto sharedOf = [shared](ConsoleContext &c) -> MibShared & {
        if (!*shared) {
            // Holds a reference to the first caller's state, which must therefore outlive the
            // MibShared; contexts passed later do not change it.
            const ConsoleState &state = c.state;
            *shared = std::make_unique<MibShared>([&state] { return state.gMibDbConnect; });
        }
        return **shared;
    };
    registry.add(QStringLiteral("frmMibCompile"), [sharedOf](ConsoleContext &c) {
        return std::make_unique<MibCompilePane>(c, sharedOf(c));
    });
    registry.add(QStringLiteral("frmMibTree"), [sharedOf](ConsoleContext &c) {
        return std::make_unique<MibTreePane>(c, sharedOf(c));
    });
    return [sharedOf](ConsoleContext &c) -> std::unique_ptr<ObjectPicker> {
        return std::make_unique<MibObjectPicker>(c, sharedOf(c).db);
    };
}

} // namespace tavrel::console
