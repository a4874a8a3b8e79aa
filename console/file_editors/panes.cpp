/*
 * Registers a factory for each file test kind and one for the poll properties, keyed by form name.
 */
#include "console/file_editors/panes.h"

#include "console/file_editors/filetesteditor.h"
#include "console/file_editors/pollproperties.h"
#include "console/shell/paneregistry.h"

namespace tavrel::console {

void registerFileEditorPanes(PaneRegistry &registry)
{
    for (const FileTestKind &kind : fileTestKinds()) {
        // The kind is captured by reference, so it must outlive the registered factory.
        registry.add(kind.form, [&kind](ConsoleContext &c) {
            return std::make_unique<FileTestEditor>(c, kind);
        });
    }
    registry.add(QStringLiteral("frmPollFileProp"),
                 [](ConsoleContext &c) { return std::make_unique<PollPropertiesEditor>(c); });
}

} // namespace tavrel::console
