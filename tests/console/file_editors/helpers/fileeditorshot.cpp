// Shows one file-test editor (or the poll properties) in a window of its own over the database
// in TAVREL_HOME, with its pane loader run, for screenshots of the forms. A second argument
// presses a button once the window is up: "add" the add dialog, "info" the on-demand check.
//   TAVREL_HOME=<instance> tavrel_fileeditors_shot frmPollFileSize [add | info]
#include "console/file_editors/filetestkinds.h"
#include "console/file_editors/panes.h"
#include "support/windowedconsole.h"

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
    test::WindowedConsole console;
    registerFileEditorPanes(console.panes);
    Pane *pane = console.show(form);
    if (!pane)
        return 2;
    const FileTestKind *kind = fileTestKind(form);
    QString button;
    if (args.value(2) == QLatin1String("add"))
        button = QStringLiteral("cmdAdd");
    else if (args.value(2) == QLatin1String("info") && kind)
        button = kind->infoControl();
    QWidget *w = pane->widget();
    if (!button.isEmpty())
        QTimer::singleShot(500, [w, button] { w->findChild<QPushButton *>(button)->click(); });
    return app.exec();
}
