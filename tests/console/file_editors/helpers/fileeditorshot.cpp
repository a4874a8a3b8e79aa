// Shows one file-test editor (or the poll properties) in a window of its own over the database
// in TAVREL_HOME, with its pane loader run, for screenshots of the forms. A second argument
// presses a button once the window is up: "add" the add dialog, "info" the on-demand check.
//   TAVREL_HOME=<instance> tavrel_fileeditors_shot frmPollFileSize [add | info]
#include "console/file_editors/filetestkinds.h"
#include "console/file_editors/panes.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "platform/clock/clock.h"
#include "platform/service/apppath.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace tavrel;
using namespace tavrel::console;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString form = args.value(1, QStringLiteral("frmPollFileModified"));
    ConsoleState state;
    state.gAppPath = appPath();
    state.gDbConnect = state.gAppPath + QStringLiteral("/Tavrel.mdb");
    state.gDateFormat = QStringLiteral("YYYY-MM-DD");
    EditState editState;
    widgets::QtMessageBoxes boxes;
    widgets::QtFileDialogs dialogs;
    widgets::QtShellOpener opener;
    SystemClock clock;
    PaneRegistry panes;
    ConsoleContext context{state, editState, boxes, dialogs, opener, clock, panes};
    panes.setContext(&context);
    registerFileEditorPanes(panes);
    Pane *pane = panes.pane(form);
    if (!pane)
        return 2;
    QWidget *w = pane->widget();
    w->setWindowTitle(QStringLiteral("Tavrel - ") + form);
    w->show();
    state.gPaneForm = form;
    pane->load();
    const FileTestKind *kind = fileTestKind(form);
    const QString button = args.value(2) == QLatin1String("add")                ? QStringLiteral("cmdAdd")
                           : args.value(2) == QLatin1String("info") && kind ? kind->infoControl()
                                                                            : QString();
    if (!button.isEmpty())
        QTimer::singleShot(500, [w, button] { w->findChild<QPushButton *>(button)->click(); });
    const int rc = app.exec();
    panes.destroyAll();
    return rc;
}
