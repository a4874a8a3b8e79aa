// A MIB compile run in a process of its own, as the console runs it, for the tests that kill it
// midway:
//   tavrel_test_compilechild APPPATH PARSER HOLD_AT MARKER
// compiles the list of APPPATH/mibfiles into APPPATH/TavrelMib.mdb through the parse host
// PARSER. When the compile window would show the status HOLD_AT, the run writes the file MARKER
// and stays there until it is killed. A run that ends keeps its result (Done) and exits 0.

#include "common/mibdb/mibdb.h"
#include "console/mib/compilerun.h"
#include "platform/mib/mibparserprocess.h"
#include "support/fakewidgets.h"
#include "support/recordingcompileview.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString appPath = args.at(1);
    const QString holdAt = args.at(3);
    const QString marker = args.at(4);

    tavrel::mibdb::MibDb db(appPath + QStringLiteral("/TavrelMib.mdb"));
    tavrel::mib::MibParserProcess parser(args.at(2));
    tavrel::test::FakeMessageBoxes boxes;
    tavrel::test::RecordingCompileView view;
    view.onStatus = [&](const QString &status) {
        if (status != holdAt)
            return;
        QFile f(marker);
        if (f.open(QIODevice::WriteOnly))
            f.write(status.toUtf8());
        f.close();
        for (;;)
            QThread::sleep(1);
    };
    tavrel::console::CompileRun::Setup setup;
    setup.appPath = appPath;
    tavrel::console::CompileRun run(db, parser, boxes, view, setup, {});
    run.run();
    run.done();
    return boxes.count() == 0 ? 0 : 1;
}
