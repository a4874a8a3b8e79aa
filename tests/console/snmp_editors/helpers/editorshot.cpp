// Shows one SNMP test editor in a window of its own over the database in TAVREL_HOME, with its
// pane loader run, for screenshots of the forms while the console's main window cannot host
// them yet. Optional arguments: "values N" opens the value-list dialog of slot N, "add" the
// new-test or new-template dialog, "add list" that dialog with its template list dropped down.
//   TAVREL_HOME=<instance> tavrel_snmpeditors_shot frmPollTable [values 1 | add [list]]
#include "console/snmp_editors/panes.h"
#include "support/windowedconsole.h"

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
    test::WindowedConsole console;
    registerSnmpEditorPanes(console.panes);
    Pane *pane = console.show(form);
    if (!pane)
        return 2;
    QWidget *w = pane->widget();
    w->resize(660, 560);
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
    return app.exec();
}
