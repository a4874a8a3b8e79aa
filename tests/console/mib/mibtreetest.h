#pragma once
// What the tests of the MIB tree browser and the object pickers share: a "TavrelMib.mdb"
// compiled from fixture MIB modules by a whole compile run through libsmi (the run and Done, as
// the compile window carries them out), and a node of a tree view found by its captions.
// Header-only.

#include "common/mibdb/mibdb.h"
#include "console/mib/compilerun.h"
#include "platform/mib/mibparserprocess.h"
#include "support/fakewidgets.h"
#include "support/mibfixtures.h"
#include "support/recordingcompileview.h"
#include "support/testenv.h"

#include <QFile>
#include <QTreeView>

namespace tavrel::test {

// Compiles `modules` (files of tests/fixtures/mib, in this order) into
// `appPath`/TavrelMib.mdb, with their "mibfiles" folder beside it. Returns an empty text on
// success, else what went wrong.
inline QString compileMibFixture(const QString &appPath, const QStringList &modules)
{
    const QString folder = appPath + QStringLiteral("/mibfiles");
    if (!fillMibFolder(folder, modules))
        return QStringLiteral("the fixture modules could not be copied");
    QFile names(folder + QStringLiteral("/names.txt"));
    if (!names.open(QIODevice::WriteOnly))
        return QStringLiteral("names.txt could not be written");
    for (const QString &m : modules)
        names.write(m.toUtf8() + "\r\n");
    names.close();
    const QString path = appPath + QLatin1Char('/') + QLatin1String(mibdb::DatabaseFileName);
    mibdb::createMibDatabase(path, db::Overwrite::Yes);

    mibdb::MibDb db(path);
    mib::MibParserProcess parser(programPath(QStringLiteral("tavrel-mibparse")));
    FakeMessageBoxes boxes;
    RecordingCompileView view;
    console::CompileRun::Setup setup;
    setup.appPath = appPath;
    console::CompileRun run(db, parser, boxes, view, setup, {});
    run.run();
    if (view.status() != QLatin1String("Compile OK."))
        return view.status() + QLatin1Char('\n') + view.log;
    run.done();
    return QString();
}

// The node at `path` (captions from the root down; "pick#2" is the second node of that
// caption), expanded down to it; invalid when there is none.
inline QModelIndex nodeAt(QTreeView *view, const QStringList &path)
{
    QAbstractItemModel *m = view->model();
    QModelIndex at;
    for (const QString &step : path) {
        const QString caption = step.section(QLatin1Char('#'), 0, 0);
        int nth = step.contains(QLatin1Char('#')) ? step.section(QLatin1Char('#'), 1).toInt() - 1
                                                  : 0;
        if (at.isValid()) {
            view->expand(at);
            // A hidden view lays itself out (and fetches) only when shown.
            if (m->canFetchMore(at))
                m->fetchMore(at);
        }
        QModelIndex found;
        for (int r = 0; r < m->rowCount(at) && !found.isValid(); ++r) {
            const QModelIndex i = m->index(r, 0, at);
            if (i.data().toString() == caption && nth-- == 0)
                found = i;
        }
        if (!found.isValid())
            return {};
        at = found;
    }
    return at;
}

} // namespace tavrel::test
