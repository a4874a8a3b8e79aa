/*
 * Finds a pane's help topic by form name; unknown forms give 0.
 */
#include "console/shell/pane.h"

#include "console/shell/panetable.h"

namespace tavrel::console {

int Pane::helpTopic() const
{
    const PaneRow *row = findPaneByForm(formName());
    return row ? row->helpTopic : 0;
}

} // namespace tavrel::console
