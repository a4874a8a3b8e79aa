// Opening the MIB tree of a database of 10,000 objects (or as many as the first argument says),
// as the operator does it, timed against the pause a person notices (100 ms): the browser pane
// frmMibTree bound and painted on its first showing, the largest subtree expanded and painted,
// a node click with its details, every subtree expanded, and an object picker opened with a
// fresh tree. Two shapes of database: 100 subtrees of 100 objects, and one subtree holding all.
// Each figure is the median of 7 runs, on the real pane and dialog in an offscreen window.

#include "common/mibdb/mibdb.h"
#include "console/mib/mibpanes.h"
#include "console/mib/mibtreepane.h"
#include "console/mib/mibtreeview.h"
#include "console/mib/objectpickerdialog.h"
#include "support/consolefixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrel;
using namespace tavrel::console;

namespace {

constexpr double PauseMs = 100.0;
constexpr int Runs = 7;

// A database of `objects` objects in `subTrees` subtrees below the private root.
void fill(const QString &path, int objects, int subTrees)
{
    mibdb::createMibDatabase(path, db::Overwrite::Yes);
    db::Connection c(path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    mibdb::MibWriter w(c);
    w.begin();
    const int per = (objects + subTrees - 1) / subTrees;
    for (int s = 0; s < subTrees; ++s) {
        const QString sub = QStringLiteral("1.3.6.1.4.1.%1").arg(5000 + s);
        w.insertSubTree({sub, QString::number(5000 + s), QStringLiteral("1.3.6.1.4"),
                         QStringLiteral("vendor%1").arg(s)});
        for (int i = 0; i < per && s * per + i < objects; ++i) {
            mibdb::MibObject o;
            o.oid = sub + QStringLiteral(".1.%1").arg(i + 1);
            o.subTreeOid = sub;
            o.subTreeName = QStringLiteral("vendor%1").arg(s);
            o.name = QStringLiteral("vendor%1Object%2").arg(s).arg(i + 1);
            o.description = QStringLiteral("An object of vendor %1, for the benchmark; its "
                                           "description is as long as a usual one.")
                                .arg(s);
            o.syntaxAsText = QStringLiteral("Counter32");
            o.syntaxInternal = 2;
            o.prevSiblingName = QStringLiteral("vendor%1").arg(s);
            w.insertObject(o);
        }
    }
    w.commit();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Paints what is pending, as the window would before the operator sees it.
void paint(QWidget *w)
{
    QApplication::processEvents();
    w->repaint();
}

struct Figures {
    double open = 0, expandLargest = 0, click = 0, expandAll = 0, picker = 0;
};

Figures measure(int objects, int subTrees)
{
    std::vector<double> open, expand, click, all, picker;
    for (int run = 0; run < Runs; ++run) {
        test::ConsoleFixture f;
        fill(f.state.gMibDbConnect, objects, subTrees);
        f.db().updateFirstRow(QStringLiteral("Settings_General"), {{"StartupMibInfo", false}});
        registerMibPanes(f.panes);
        Pane *pane = f.panes.pane(QStringLiteral("frmMibTree"));
        pane->widget()->resize(800, 600);
        auto *tree = pane->widget()->findChild<MibTreeView *>(QStringLiteral("treeView"));

        QElapsedTimer t;
        t.start();
        f.openPane(QStringLiteral("frmMibTree"));
        paint(pane->widget());
        open.push_back(ms(t));

        QAbstractItemModel *m = tree->model();
        const QModelIndex priv = m->index(1, 0);
        tree->expand(priv);
        paint(pane->widget());
        const QModelIndex largest = m->index(0, 0, priv);
        t.restart();
        tree->expand(largest);
        paint(pane->widget());
        expand.push_back(ms(t));

        const QModelIndex object = m->index(m->rowCount(largest) - 1, 0, largest);
        t.restart();
        tree->setCurrentIndex(object);
        paint(pane->widget());
        click.push_back(ms(t));

        t.restart();
        tree->expandAll();
        paint(pane->widget());
        all.push_back(ms(t));

        t.restart();
        {
            mibdb::MibDb db(f.state.gMibDbConnect);
            ObjectPickerDialog dialog(f.context, db,
                                      PickRequest{QStringLiteral("frmPollSingle"), false, {}});
            dialog.show();
            paint(&dialog);
        }
        picker.push_back(ms(t));
    }
    return {median(open), median(expand), median(click), median(all), median(picker)};
}

void row(const char *what, double a, double b)
{
    std::printf("%-44s %9.1f ms %9.1f ms   %s\n", what, a, b,
                std::max(a, b) < PauseMs ? "under 100 ms" : "OVER 100 ms");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int objects = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    const Figures spread = measure(objects, 100);
    const Figures single = measure(objects, 1);
    std::printf("MIB tree of %d objects, median of %d runs\n", objects, Runs);
    std::printf("%-44s %12s %12s\n", "", "100 subtrees", "1 subtree");
    row("browser opened (bound and painted)", spread.open, single.open);
    row("largest subtree expanded and painted", spread.expandLargest, single.expandLargest);
    row("node click (details by key)", spread.click, single.click);
    row("every subtree expanded", spread.expandAll, single.expandAll);
    row("object picker opened with a fresh tree", spread.picker, single.picker);
    return 0;
}
