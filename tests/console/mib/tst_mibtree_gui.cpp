// The MIB tree browser frmMibTree as an operator uses it, on databases compiled from fixture
// modules: the tree, the details of each kind of node (two subtrees of one name, each with an
// object of one name, show their own rows), the reload after a compile run from the compile
// pane, a tree that cannot be bound, and a node whose row has gone.

#include "common/mibdb/mibdb.h"
#include "mibtreetest.h"
#include "console/mib/mibpanes.h"
#include "console/mib/mibtreepane.h"
#include "console/mib/mibtreeview.h"
#include "support/consolefixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

namespace {

// The name under which the panes are registered; openPane(), control() and paneAs() all find the
// tree pane by it.
const QString Form = QStringLiteral("frmMibTree");

} // namespace

// The fixture modules are compiled once into m_compiled, and init() gives each test a new console
// with its own copy of that database. A test may therefore change, replace or spoil its database
// without touching the next one. Most checks go through shown() for the detail boxes and
// topCaptions() for the tree.
class TestMibTreeGui : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowingBindsTheTree();
    void panesMadeBeforeThePathIsKnown();
    void nodeDetails_data();
    void nodeDetails();
    void clickWithTheMouse();
    void rootOrSubtreeEmptiesTheDescription();
    void reloadOnlyWhenMarked();
    void compileRunReloadsTheTree();
    void treeThatCannotBeBound();
    void nodeWhoseRowHasGone();

private:
    // Pane and view are looked up at each call instead of being kept, because f is replaced for
    // each test and a stored pointer would dangle.
    MibTreeView *tree() { return f->control<MibTreeView>(Form, "treeView"); }
    MibTreePane *pane() { return f->panes.paneAs<MibTreePane>(Form); }
    // A path lists the captions from the root down. Where siblings share a caption, a suffix picks
    // one: "pick#2" is the second "pick".
    QModelIndex node(const QStringList &path);
    // This sets the current index without any mouse event, which is enough because the details
    // follow the current node. clickWithTheMouse() covers the real events.
    void click(const QStringList &path) { tree()->setCurrentIndex(node(path)); }
    QStringList shown();
    QStringList topCaptions();

    // Declared before f, so on destruction the console goes first and the compiled database after
    // it.
    QTemporaryDir m_compiled;
    std::unique_ptr<test::ConsoleFixture> f;
};

void TestMibTreeGui::initTestCase()
{
    // The result is an error text, empty on success. A failure here makes Qt Test skip all the
    // tests, which would have no database to copy.
    const QString failed = test::compileMibFixture(m_compiled.path(),
                                                   {"SYSX.mib", "PICKA.mib", "PICKB.mib"});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestMibTreeGui::init()
{
    f = std::make_unique<test::ConsoleFixture>();
    // QFile::copy() does not overwrite, so this also fails if the new console already had a file
    // at that path.
    QVERIFY(QFile::copy(m_compiled.filePath("TavrelMib.mdb"), f->state.gMibDbConnect));
    // QFile::copy() takes over the permissions of the source, and some tests write to the copy
    // through a second connection.
    QFile::setPermissions(f->state.gMibDbConnect, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    registerMibPanes(f->panes);
}

void TestMibTreeGui::cleanup()
{
    // Runs after a failed test as well, so the old console is gone before init() builds the next
    // one.
    f.reset();
}

QModelIndex TestMibTreeGui::node(const QStringList &path)
{
    return test::nodeAt(tree(), path);
}

QStringList TestMibTreeGui::shown()
{
    // The order is name, OID, type, internal type, description; the tests that pick out one box by
    // position rely on it.
    return {f->control<QLineEdit>(Form, "txtName")->text(),
            f->control<QLineEdit>(Form, "txtOid")->text(),
            f->control<QPlainTextEdit>(Form, "txtType")->toPlainText(),
            f->control<QLineEdit>(Form, "txtInternalType")->text(),
            f->control<QPlainTextEdit>(Form, "txtDescription")->toPlainText()};
}

// Lists roots and their subtrees, the latter indented by two spaces. Objects on the third level
// are left out, so the expected lists stay short.
QStringList TestMibTreeGui::topCaptions()
{
    QStringList out;
    QAbstractItemModel *m = tree()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex root = m->index(r, 0);
        out << root.data().toString();
        for (int s = 0; s < m->rowCount(root); ++s)
            out << QStringLiteral("  ") + m->index(s, 0, root).data().toString();
    }
    return out;
}

void TestMibTreeGui::firstShowingBindsTheTree()
{
    // A pane starts out marked for reload, which is what makes its first showing bind the tree.
    QVERIFY(pane()->reloadPending());
    // Undo and update are switched on beforehand so that the check after opening proves the pane
    // switches them off.
    f->editState.SetUndoUpdateEnabled(true);
    f->openPane(Form);
    QCOMPARE(f->messageBoxes.count(), 0);
    QVERIFY(!pane()->reloadPending());
    QVERIFY(!f->editState.isEnabled());
    QCOMPARE(f->control<QLineEdit>(Form, "txtHeader")->text(), QString("  MIB - Tree"));
    QCOMPARE(topCaptions(), QStringList({"mgmt", "  system", "private", "  pick", "  pick"}));
    for (const char *box : {"txtName", "txtOid", "txtInternalType"})
        QVERIFY(f->control<QLineEdit>(Form, box)->isReadOnly());
    for (const char *box : {"txtType", "txtDescription"})
        QVERIFY(f->control<QPlainTextEdit>(Form, box)->isReadOnly());
    // Binding alone selects nothing, so the detail boxes stay empty until a node is chosen.
    QCOMPARE(shown(), QStringList({"", "", "", "", ""}));
}

void TestMibTreeGui::panesMadeBeforeThePathIsKnown()
{
    // As at start-up: the panes are made before the databases' paths are set.
    const QString path = f->state.gMibDbConnect;
    // With the path empty, both panes must come into being without opening a database. The path is
    // read when the pane is shown, not when it is made.
    f->state.gMibDbConnect.clear();
    QVERIFY(f->panes.pane(QStringLiteral("frmMibCompile")));
    QVERIFY(pane());
    f->state.gMibDbConnect = path;
    f->openPane(Form);
    QCOMPARE(f->messageBoxes.count(), 0);
    QCOMPARE(topCaptions(), QStringList({"mgmt", "  system", "private", "  pick", "  pick"}));
}

void TestMibTreeGui::nodeDetails_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("details");

    // Roots and subtrees have no syntax of their own: both type boxes say "Object ID" and the
    // description is empty.
    QTest::newRow("root mgmt") << QStringList{"mgmt"}
                               << QStringList{"mgmt", "1.3.6.1.2", "Object ID", "Object ID", ""};
    QTest::newRow("root private")
        << QStringList{"private"} << QStringList{"private", "1.3.6.1.4", "Object ID", "Object ID", ""};
    QTest::newRow("subtree") << QStringList{"mgmt", "system"}
                             << QStringList{"system", "1.3.6.1.2.1.1", "Object ID", "Object ID", ""};
    // Both subtrees are called "pick", and only the OID tells them apart: 4243 ends the first and
    // 4244 the second.
    QTest::newRow("second subtree of one name")
        << QStringList{"private", "pick#2"}
        << QStringList{"pick", "1.3.6.1.4.1.4244", "Object ID", "Object ID", ""};
    // The two type boxes differ: one shows the syntax as the module writes it, TimeTicks, the
    // other the internal kind, Counter.
    QTest::newRow("object")
        << QStringList{"mgmt", "system", "sysUpTime"}
        << QStringList{"sysUpTime", "1.3.6.1.2.1.1.3", "TimeTicks", "Counter",
                       "Time since the entity was last started."};
    QTest::newRow("object of the first subtree")
        << QStringList{"private", "pick", "pickState"}
        << QStringList{"pickState", "1.3.6.1.4.1.4243.1", "INTEGER { on(1), off(2) }", "Integer",
                       "State of unit A."};
    // Name and subtree name both equal those of the row above, so a lookup by names could return
    // the wrong object. Type, OID and description must all come from 4244.1.
    QTest::newRow("same name in the second subtree")
        << QStringList{"private", "pick#2", "pickState"}
        << QStringList{"pickState", "1.3.6.1.4.1.4244.1", "DisplayString", "Display String",
                       "State of unit B."};
    QTest::newRow("not accessible")
        << QStringList{"private", "pick", "pickTable"}
        << QStringList{"pickTable", "1.3.6.1.4.1.4243.3", "SEQUENCE OF PickEntry",
                       "Not Accessible", "The ports."};
    // clang-format on
}

void TestMibTreeGui::nodeDetails()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, details);
    f->openPane(Form);
    // Every box is filled by another object first, so a box the next click fails to set or empty
    // shows up as a leftover. No row uses sysDescr itself, so the second click always changes the
    // current node.
    click({"mgmt", "system", "sysDescr"}); // something else first
    click(path);
    QCOMPARE(shown(), details);
    QCOMPARE(f->messageBoxes.count(), 0);
}

void TestMibTreeGui::clickWithTheMouse()
{
    f->openPane(Form);
    // The view needs a real size, and the node must be scrolled into sight, before visualRect()
    // gives a point that the mouse can hit.
    pane()->resize(700, 500);
    const QModelIndex target = node({"private", "pick#2", "pickState"});
    QVERIFY(target.isValid());
    tree()->scrollTo(target);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(target).center());
    QCOMPARE(shown().value(1), QString("1.3.6.1.4.1.4244.1"));
    // The arrow keys move the details along.
    QTest::keyClick(tree(), Qt::Key_Up);
    QCOMPARE(shown().value(0), QString("pick"));
    QCOMPARE(shown().value(1), QString("1.3.6.1.4.1.4244"));
}

void TestMibTreeGui::rootOrSubtreeEmptiesTheDescription()
{
    f->openPane(Form);
    click({"mgmt", "system", "sysDescr"});
    QCOMPARE(shown().value(4), QString("A description of the entity."));
    click({"mgmt", "system"});
    QCOMPARE(shown().value(4), QString());
    // The description is filled again, so that the root has to empty it too and does not profit
    // from the click on the subtree.
    click({"mgmt", "system", "sysDescr"});
    click({"private"});
    QCOMPARE(shown().value(4), QString());
}

void TestMibTreeGui::reloadOnlyWhenMarked()
{
    f->openPane(Form);
    {
        // The second connection lives in its own block and is closed before the pane is shown
        // again.
        db::Connection other(f->state.gMibDbConnect, db::Connection::Mode::ReadWrite,
                             db::Connection::Journal::AsStored);
        // The new subtree hangs under mgmt by its root OID 1.3.6.1.2, and the last part 1.99 is
        // what remains of 1.3.6.1.2.1.99 after that root.
        other.exec("INSERT INTO MIB_SubTree (SubTreeOid, SubTreeLastOid, RootTreeOid, SubTreeName) "
                   "VALUES ('1.3.6.1.2.1.99', '1.99', '1.3.6.1.2', 'added')");
    }
    // Shown again without a mark: the tree stays as it was bound.
    f->openPane(Form);
    QCOMPARE(topCaptions(), QStringList({"mgmt", "  system", "private", "  pick", "  pick"}));
    // Showing a pane binds only while the mark is set, and a successful binding clears it. Whoever
    // changes the database therefore has to set the mark.
    pane()->markForReload();
    QVERIFY(pane()->reloadPending());
    f->openPane(Form);
    QVERIFY(!pane()->reloadPending());
    QCOMPARE(topCaptions(),
             QStringList({"mgmt", "  system", "  added", "private", "  pick", "  pick"}));
}

void TestMibTreeGui::compileRunReloadsTheTree()
{
    f->openPane(Form);
    click({"private", "pick", "pickLabel"});
    // The operator compiles another list on the compile pane and keeps it (Done).
    QFile names(f->home.filePath("mibfiles/names.txt"));
    // The run reads names.txt for the files to compile, so the folder needs both the module and a
    // list that names it.
    QVERIFY(test::fillMibFolder(f->home.filePath("mibfiles"), {"ACME.mib"}));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("ACME.mib\r\n");
    names.close();
    f->openPane(QStringLiteral("frmMibCompile"));
    bool ended = false;
    bool treeDroppedDuringRun = false;
    QTimer poll;
    poll.setInterval(20);
    // The click on cmdCompile does not return while the modal dialog is open, so this timer,
    // running in the dialog's event loop, has to press Done. It waits until the button is enabled,
    // and "ended" keeps it from pressing twice.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *done = dialog ? dialog->findChild<QPushButton *>("cmdDone") : nullptr;
        if (ended || !done || !done->isEnabled())
            return;
        ended = true;
        // No tree holds the database while the run has it.
        treeDroppedDuringRun = !tree()->model() && pane()->reloadPending();
        done->click();
    });
    poll.start();
    QTest::mouseClick(f->control<QPushButton>("frmMibCompile", "cmdCompile"), Qt::LeftButton);
    QVERIFY(ended);
    QVERIFY(treeDroppedDuringRun);
    // The run leaves the mark set and binds nothing itself; the tree is read again at the next
    // showing.
    QVERIFY(pane()->reloadPending());
    f->openPane(Form);
    QVERIFY(!pane()->reloadPending());
    // The new database replaces the old contents: system and both "pick" subtrees are gone, and
    // mgmt stands without children.
    QCOMPARE(topCaptions(), QStringList({"mgmt", "private", "  acme"}));
    // The details of the last click stay until the next one.
    QCOMPARE(shown().value(0), QString("pickLabel"));
    click({"private", "acme", "acmeName"});
    QCOMPARE(shown(), QStringList({"acmeName", "1.3.6.1.4.1.4242.1.1", "DisplayString",
                                   "Display String", "Device name."}));
}

void TestMibTreeGui::treeThatCannotBeBound()
{
    const QString good = f->home.filePath("good.mdb");
    QVERIFY(QFile::rename(f->state.gMibDbConnect, good));
    QFile junk(f->state.gMibDbConnect);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The file exists and can be opened, but its contents are no database, so the binding fails
    // and not the search for the file.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    f->openPane(Form);
    QCOMPARE(f->messageBoxes.count(), 1);
    QCOMPARE(f->messageBoxes.lastText(),
             QString("An Error Occured in Module: modGeneral_FormStartUp_frmMibTree"));
    QCOMPARE(f->messageBoxes.last().icon, widgets::MsgIcon::Critical);
    QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
    // A failed binding must keep the mark and leave no model behind, or the next showing would not
    // try again.
    QVERIFY(pane()->reloadPending());
    QVERIFY(!tree()->model());
    // Mended: the next showing binds.
    QVERIFY(QFile::remove(f->state.gMibDbConnect));
    // QFile::rename() does not overwrite, so the junk file has to be removed before the good one
    // can take its place.
    QVERIFY(QFile::rename(good, f->state.gMibDbConnect));
    f->openPane(Form);
    // Still the one message from before: the second showing reported nothing.
    QCOMPARE(f->messageBoxes.count(), 1);
    QVERIFY(!pane()->reloadPending());
    QCOMPARE(topCaptions().size(), 5);
}

void TestMibTreeGui::nodeWhoseRowHasGone()
{
    f->openPane(Form);
    // The index is taken while the row still exists. The tree is not reloaded afterwards, so the
    // node stays in it without a row behind it.
    const QModelIndex descr = node({"mgmt", "system", "sysDescr"});
    // Fills all five boxes with another object's values, so that any box not emptied later would
    // be noticed.
    click({"mgmt", "system", "sysUpTime"});
    {
        db::Connection other(f->state.gMibDbConnect, db::Connection::Mode::ReadWrite,
                             db::Connection::Journal::AsStored);
        other.exec("DELETE FROM MIB_Object WHERE ObjectOid = '1.3.6.1.2.1.1.1'");
    }
    tree()->setCurrentIndex(descr);
    // The name alone: never sysUpTime's OID, type or description beside it.
    QCOMPARE(shown(), QStringList({"sysDescr", "", "", "", ""}));
    // A missing row is an ordinary case for the operator and must not bring up an error message.
    QCOMPARE(f->messageBoxes.count(), 0);
}

// The panes are widgets, so this test needs a QApplication, unlike a test without a user
// interface.
QTEST_MAIN(TestMibTreeGui)
#include "tst_mibtree_gui.moc"
