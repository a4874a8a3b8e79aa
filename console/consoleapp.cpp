#include "console/consoleapp.h"

#include "console/registerpanes.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "console/shell/panetable.h"
#include "platform/clock/clock.h"
#include "platform/service/apppath.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

namespace tavrel::console {

int runConsole(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));

    ConsoleState state;
    state.gAppPath = appPath();
    state.gDbConnect = state.gAppPath + QStringLiteral("/Tavrel.mdb");
    state.gMibDbConnect = state.gAppPath + QStringLiteral("/TavrelMib.mdb");
    EditState editState;
    widgets::QtMessageBoxes messageBoxes;
    widgets::QtFileDialogs fileDialogs;
    widgets::QtShellOpener shellOpener;
    SystemClock clock;
    PaneRegistry panes;
    ConsoleContext context{state,       editState, messageBoxes, fileDialogs,
                           shellOpener, clock,     panes};
    panes.setContext(&context);
    registerAllPanes(panes);

    // Every pane on a tab of its own until the navigation bar replaces this window.
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Tavrel Console"));
    QMenu *edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(editState.undoAction());
    edit->addAction(editState.updateAction());
    auto *tabs = new QTabWidget(&window);
    for (const PaneRow &row : paneTable())
        tabs->addTab(panes.pane(row.firstForm)->widget(), row.itemCaption + QStringLiteral(" - ") + row.tabCaption);
    window.setCentralWidget(tabs);
    window.resize(660, 649);
    window.show();
    const int rc = app.exec();
    for (int i = tabs->count() - 1; i >= 0; --i)
        tabs->widget(i)->setParent(nullptr);
    panes.destroyAll();
    return rc;
}

} // namespace tavrel::console
