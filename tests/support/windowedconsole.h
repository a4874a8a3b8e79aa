#pragma once
// A console without its main window over the program folder (TAVREL_HOME), with the real
// message boxes and dialogs: what the helper programs use that show one pane in a window of its
// own for screenshots. Header-only, so only those helpers link the console libraries.

#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "platform/clock/clock.h"
#include "platform/service/apppath.h"

#include <QWidget>

namespace tavrel::test {

struct WindowedConsole {
    console::ConsoleState state;
    console::EditState editState;
    widgets::QtMessageBoxes boxes;
    widgets::QtFileDialogs dialogs;
    widgets::QtShellOpener opener;
    SystemClock clock;
    console::PaneRegistry panes;
    console::ConsoleContext context{state, editState, boxes, dialogs, opener, clock, panes};

    WindowedConsole()
    {
        state.gAppPath = appPath();
        state.gDbConnect = state.gAppPath + QStringLiteral("/Tavrel.mdb");
        state.gDateFormat = QStringLiteral("YYYY-MM-DD");
        state.gSnmpcDir = qEnvironmentVariable("SNMPC_DIR");
        panes.setContext(&context);
    }
    ~WindowedConsole() { panes.destroyAll(); }

    // Shows the pane of `form` in a window titled after it and runs its loader; nullptr for a
    // form nobody registered.
    console::Pane *show(const QString &form)
    {
        console::Pane *pane = panes.pane(form);
        if (!pane)
            return nullptr;
        QWidget *w = pane->widget();
        w->setWindowTitle(QStringLiteral("Tavrel - ") + form);
        w->show();
        state.gPaneForm = form;
        pane->load();
        return pane;
    }
};

} // namespace tavrel::test
