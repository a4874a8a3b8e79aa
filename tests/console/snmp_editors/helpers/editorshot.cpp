// Shows one SNMP test editor in a window of its own over the database in TAVREL_HOME, with its
// pane loader run, for screenshots of the forms while the console's main window cannot host
// them yet. Optional second argument: "values N" opens the value-list dialog of slot N.
//   TAVREL_HOME=<instance> tavrel_snmpeditors_shot frmPollTable [values 1]
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "console/snmp_editors/panes.h"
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
    const QString form = args.value(1, QStringLiteral("frmPollSingle"));
    ConsoleState state;
    state.gAppPath = appPath();
    state.gDbConnect = state.gAppPath + QStringLiteral("/Tavrel.mdb");
    state.gSnmpcDir = qEnvironmentVariable("SNMPC_DIR");
    EditState editState;
    widgets::QtMessageBoxes boxes;
    widgets::QtFileDialogs dialogs;
    widgets::QtShellOpener opener;
    SystemClock clock;
    PaneRegistry panes;
    ConsoleContext context{state, editState, boxes, dialogs, opener, clock, panes};
    panes.setContext(&context);
    registerSnmpEditorPanes(panes);
    Pane *pane = panes.pane(form);
    if (!pane)
        return 2;
    QWidget *w = pane->widget();
    w->setWindowTitle(QStringLiteral("Tavrel - ") + form);
    w->resize(660, 560);
    w->show();
    state.gPaneForm = form;
    pane->load();
    if (args.value(2) == QLatin1String("values")) {
        QTimer::singleShot(500, [w, &args] {
            w->findChild<QPushButton *>(QStringLiteral("cmdCondObj") + args.value(3, "1"))->click();
        });
    }
    const int rc = app.exec();
    panes.destroyAll();
    return rc;
}
