// Shows one SNMP test editor in a window of its own over the database in TAVREL_HOME, with its
// pane loader run, for screenshots of the forms while the console's main window cannot host
// them yet. Optional arguments: "values N" opens the value-list dialog of slot N, "add" the
// new-test or new-template dialog, "add list" that dialog with its template list dropped down.
//   TAVREL_HOME=<instance> tavrel_snmpeditors_shot frmPollTable [values 1 | add [list]]
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "console/snmp_editors/panes.h"
#include "platform/clock/clock.h"
#include "platform/service/apppath.h"

#include <QApplication>
#include <QComboBox>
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
    const QString button = args.value(2) == QLatin1String("values")
                               ? QStringLiteral("cmdCondObj") + args.value(3, QStringLiteral("1"))
                           : args.value(2) == QLatin1String("add") ? QStringLiteral("cmdAdd")
                                                                   : QString();
    if (!button.isEmpty())
        QTimer::singleShot(500, [w, button] { w->findChild<QPushButton *>(button)->click(); });
    if (args.value(2) == QLatin1String("add") && args.value(3) == QLatin1String("list")) {
        QTimer::singleShot(1000, [] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                if (auto *list = dialog->findChild<QComboBox *>(QStringLiteral("cboCopyTemplate")))
                    list->showPopup();
            }
        });
    }
    const int rc = app.exec();
    panes.destroyAll();
    return rc;
}
