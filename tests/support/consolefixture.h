#pragma once
// A console for tests without its main window: a temporary program folder with a fresh
// "Tavrel.mdb", the shared state pointing at it, the edit state, scripted message boxes and
// dialogs, a recording shell opener, a manual clock and the pane registry. A test registers the
// panes it needs and opens one as the navigation bar would: gPaneForm set, edit state off,
// loader run. Header-only, so only console tests link the console libraries.

#include "common/db/connection.h"
#include "common/db/create.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "platform/clock/clock.h"
#include "support/fakewidgets.h"

#include <QTemporaryDir>
#include <QWidget>

namespace tavrel::test {

struct ConsoleFixture {
    QTemporaryDir home;
    console::ConsoleState state;
    console::EditState editState;
    FakeMessageBoxes messageBoxes;
    FakeFileDialogs fileDialogs;
    FakeShellOpener shellOpener;
    ManualClock clock;
    console::PaneRegistry panes;
    console::ConsoleContext context{state,       editState, messageBoxes, fileDialogs,
                                    shellOpener, clock,     panes};

    ConsoleFixture()
    {
        state.gAppPath = home.path();
        state.gDbConnect = home.filePath(QStringLiteral("Tavrel.mdb"));
        state.gMibDbConnect = home.filePath(QStringLiteral("TavrelMib.mdb"));
        state.gDateFormat = QStringLiteral("YYYY-MM-DD");
        state.gVersion = QStringLiteral("3.10");
        db::createDatabase(state.gDbConnect);
        panes.setContext(&context);
    }
    ~ConsoleFixture() { panes.destroyAll(); }

    // The fixture's database (whatever the state points at).
    db::Connection db() const
    {
        return db::Connection(home.filePath(QStringLiteral("Tavrel.mdb")));
    }

    // Shows the pane whose first form is `form` as the pane dispatch does, without the bar:
    // its window shown, gPaneForm set, the edit state off, then its loader.
    console::Pane *openPane(const QString &form)
    {
        console::Pane *pane = panes.pane(form);
        if (!pane)
            return nullptr;
        pane->widget()->show();
        if (QWidget *second = pane->secondWidget())
            second->show();
        state.gPaneForm = form;
        editState.SetUndoUpdateEnabled(false);
        pane->load();
        return pane;
    }

    // A widget of the pane by its object name (control names are the console's own).
    template<class T = QWidget>
    T *control(const QString &form, const QString &name)
    {
        console::Pane *pane = panes.pane(form);
        if (!pane)
            return nullptr;
        if (T *w = pane->widget()->findChild<T *>(name))
            return w;
        return pane->secondWidget() ? pane->secondWidget()->findChild<T *>(name) : nullptr;
    }
};

} // namespace tavrel::test
