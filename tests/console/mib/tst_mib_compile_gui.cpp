// The compile-list pane and the compile window as an operator uses them: the two lists, the
// toolbar edits with their refusals, the text viewer, and a compile run from the "&Compile"
// button to Done, Abort or the window's close box.

#include "common/error.h"
#include "common/mibdb/mibdb.h"
#include "console/mib/mibcompilepane.h"
#include "console/mib/mibpanes.h"
#include "support/consolefixture.h"
#include "support/mibfixtures.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

namespace {

// Key under which the pane is opened and its controls are looked up. The compile window goes by
// another name, frmMibCompileInfo, and its controls are found through the dialog pointer.
const QString Form = QStringLiteral("frmMibCompile");

// A file that cannot be opened yields "<missing>", so a failed comparison says why instead of
// showing empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Rows come from top to bottom, so comparing the result checks the order of the list as well as
// its content.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestMibCompileGui : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loaderShowsBothLists();
    void missingFolderReachesTheShell();
    void toolbarEdits();
    void refusalsShowTheirMessages();
    void noNamesTxt();
    void viewerOpensFilesOfTheFolderOnly();
    void compileAndDone();
    void failedCompileAndAbort();
    void closingTheCompileWindow();

private:
    void names(const QStringList &entries);
    QAction *button(const char *key);
    void select(const char *list, const QString &text);
    // Clicks "&Compile" and, once the run waits, lets `atEnd` look at the window and end it.
    void compile(const std::function<void(QDialog *)> &atEnd);

    // Owned for one test at a time: init() builds it and cleanup() drops it, so recorded message
    // boxes and opened files start empty in every test.
    std::unique_ptr<test::ConsoleFixture> f;
    QString m_folder;
};

// QtTest calls this before each test function. The pane is registered here but not opened, because
// the tests first write the names.txt they want it to load.
void TestMibCompileGui::init()
{
    f = std::make_unique<test::ConsoleFixture>();
    m_folder = f->home.filePath(QStringLiteral("mibfiles"));
    QVERIFY(test::fillMibFolder(m_folder, {"ACME.mib", "SYSX.mib", "BAD.mib"}));
    // An empty file with an upper-case extension. It must be listed like the others, and it serves
    // the test of entries that differ in case alone.
    QFile other(m_folder + QStringLiteral("/OTHER.MIB"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    mibdb::createMibDatabase(f->state.gMibDbConnect);
    registerMibPanes(f->panes);
}

void TestMibCompileGui::cleanup()
{
    f.reset();
}

// Replaces names.txt with one CRLF-ended line per entry. Call it before openPane(), which loads
// the list. A failed check returns from this helper, not from the calling test.
void TestMibCompileGui::names(const QStringList &entries)
{
    QFile n(m_folder + QStringLiteral("/names.txt"));
    QVERIFY(n.open(QIODevice::WriteOnly));
    for (const QString &e : entries)
        n.write(e.toUtf8() + "\r\n");
}

QAction *TestMibCompileGui::button(const char *key)
{
    return f->control<QAction>(Form, QLatin1String(key));
}

// Selects the first row whose whole text matches. A text that is not listed fails the test and
// leaves the selection as it was.
void TestMibCompileGui::select(const char *list, const QString &text)
{
    auto *l = f->control<QListWidget>(Form, QLatin1String(list));
    const QList<QListWidgetItem *> found = l->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    l->setCurrentItem(found.first());
}

// The compile window is modal, so the click below does not return until the window has closed. The
// timer keeps firing meanwhile, and its handler is what looks at the window and ends it.
void TestMibCompileGui::compile(const std::function<void(QDialog *)> &atEnd)
{
    bool ended = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        // Null until the window is up, and null for a modal widget that is no dialog; in both
        // cases the next tick tries again.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || ended)
            return;
        // An enabled Abort button is the sign that the run has finished, well or badly, and waits
        // for the operator.
        auto *abort = dialog->findChild<QPushButton *>(QStringLiteral("cmdAbort"));
        if (!abort || !abort->isEnabled())
            return; // the run goes on
        // Set before the callback, which clicks or closes the window: a tick arriving during that
        // work must not run it a second time.
        ended = true;
        atEnd(dialog);
    });
    // Has to run before the click, since nothing after the click executes while the window is
    // open.
    poll.start();
    QTest::mouseClick(f->control<QPushButton>(Form, QStringLiteral("cmdCompile")), Qt::LeftButton);
    // Catches a click that opened no window or a run that came to no waiting state.
    QVERIFY(ended);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMibCompileGui::loaderShowsBothLists()
{
    // STANDARD.MIB is no file of the folder, yet it must be listed: the compile list shows
    // names.txt as it stands.
    names({"STANDARD.MIB", "ACME.mib"});
    // Switched on first, so that the isEnabled() check after opening tests what the pane did and
    // not a default.
    f->editState.SetUndoUpdateEnabled(true);
    f->openPane(Form);
    QCOMPARE(f->control<QLineEdit>(Form, "txtHeader")->text(), QStringLiteral("  MIB - Compile"));
    // The folder's MIB files come sorted by name, without names.txt; the compile list below keeps
    // the order of its file.
    QCOMPARE(texts(f->control<QListWidget>(Form, "lbxMibFileList")),
             (QStringList{"ACME.mib", "BAD.mib", "OTHER.MIB", "SYSX.mib"}));
    QCOMPARE(texts(f->control<QListWidget>(Form, "lbxMibCompileList")),
             (QStringList{"STANDARD.MIB", "ACME.mib"}));
    QVERIFY(!f->editState.isEnabled());
    QVERIFY(!button("Add")->isEnabled());
    QVERIFY(!button("Remove")->isEnabled());
    QVERIFY(f->control<QPushButton>(Form, "cmdCompile")->isEnabled());
    QVERIFY(f->control<QPushButton>(Form, "cmdLookUpError")->isHidden());
    QCOMPARE(button("Up")->toolTip(), QStringLiteral("Move Up"));
    QCOMPARE(button("Down")->toolTip(), QStringLiteral("Move Down"));

    // ACME.mib is the last of two rows, which leaves room to move up but not down.
    select("lbxMibCompileList", "ACME.mib");
    QVERIFY(button("Remove")->isEnabled());
    QVERIFY(button("Up")->isEnabled());
    QVERIFY(!button("Down")->isEnabled());
    select("lbxMibFileList", "SYSX.mib");
    QVERIFY(button("Add")->isEnabled());
}

// The folder vanishes after init() made it. load() is called directly, and its Error must come out
// to the caller rather than be swallowed by the pane.
void TestMibCompileGui::missingFolderReachesTheShell()
{
    QVERIFY(QDir(m_folder).removeRecursively());
    Pane *pane = f->panes.pane(Form);
    QVERIFY_THROWS_EXCEPTION(Error, pane->load());
}

void TestMibCompileGui::toolbarEdits()
{
    names({"STANDARD.MIB", "A.mib"});
    f->openPane(Form);
    auto *entries = f->control<QListWidget>(Form, "lbxMibCompileList");
    // Both selections count for Add: the file list says what is added, the compile list says below
    // which row. SYSX.mib goes under row 0 and becomes the current row.
    select("lbxMibCompileList", "STANDARD.MIB");
    select("lbxMibFileList", "SYSX.mib");
    button("Add")->trigger();
    QCOMPARE(texts(entries), (QStringList{"STANDARD.MIB", "SYSX.mib", "A.mib"}));
    QCOMPARE(entries->currentItem()->text(), QStringLiteral("SYSX.mib"));
    // The edit is on disk at once, with no separate save.
    QCOMPARE(fileBytes(m_folder + "/names.txt"),
             QByteArray("STANDARD.MIB\r\nSYSX.mib\r\nA.mib\r\n"));

    // Acts on SYSX.mib, which Add left current. It moves from row 1 to row 2, the last, and Down
    // switches off.
    button("Down")->trigger();
    QCOMPARE(texts(entries), (QStringList{"STANDARD.MIB", "A.mib", "SYSX.mib"}));
    QCOMPARE(entries->currentItem()->text(), QStringLiteral("SYSX.mib"));
    QVERIFY(!button("Down")->isEnabled());

    select("lbxMibCompileList", "A.mib");
    button("Up")->trigger();
    QCOMPARE(texts(entries), (QStringList{"A.mib", "STANDARD.MIB", "SYSX.mib"}));
    QVERIFY(!button("Up")->isEnabled());

    button("Remove")->trigger();
    QCOMPARE(texts(entries), (QStringList{"STANDARD.MIB", "SYSX.mib"}));
    // Removing may leave a current row, but it must not be selected; otherwise a second click
    // would remove an entry nobody chose.
    QVERIFY(!entries->currentItem() || !entries->currentItem()->isSelected());
    QVERIFY(!button("Remove")->isEnabled());
    QCOMPARE(f->messageBoxes.count(), 0);
}

void TestMibCompileGui::refusalsShowTheirMessages()
{
    // The folder holds OTHER.MIB, so this entry differs from it in case alone.
    names({"STANDARD.MIB", "OTHER.mib"});
    f->openPane(Form);
    auto *entries = f->control<QListWidget>(Form, "lbxMibCompileList");
    // Listed already, in another case: nothing, and no message.
    select("lbxMibFileList", "OTHER.MIB");
    button("Add")->trigger();
    QCOMPARE(texts(entries), (QStringList{"STANDARD.MIB", "OTHER.mib"}));
    QCOMPARE(f->messageBoxes.count(), 0);

    // The button stays enabled for this entry and the refusal comes on the click. The messages
    // spell the name in lower case whatever the list holds.
    select("lbxMibCompileList", "STANDARD.MIB");
    button("Remove")->trigger();
    QCOMPARE(f->messageBoxes.lastText(), QStringLiteral("The standard.mib could not be removed."));
    QCOMPARE(f->messageBoxes.last().icon, widgets::MsgIcon::Information);
    QCOMPARE(f->messageBoxes.last().title, QStringLiteral("Tavrel"));
    button("Down")->trigger();
    QCOMPARE(f->messageBoxes.lastText(),
             QStringLiteral("The standard.mib must be compiled first."));
    QCOMPARE(texts(entries), (QStringList{"STANDARD.MIB", "OTHER.mib"}));
    QCOMPARE(fileBytes(m_folder + "/names.txt"), QByteArray("STANDARD.MIB\r\nOTHER.mib\r\n"));
}

// names() is not called here. An absent list loads as an empty one, Compile stays off while there
// is nothing to compile, and the first Add creates the file.
void TestMibCompileGui::noNamesTxt()
{
    f->openPane(Form);
    QCOMPARE(f->control<QListWidget>(Form, "lbxMibCompileList")->count(), 0);
    QVERIFY(!f->control<QPushButton>(Form, "cmdCompile")->isEnabled());
    select("lbxMibFileList", "ACME.mib");
    button("Add")->trigger();
    QCOMPARE(fileBytes(m_folder + "/names.txt"), QByteArray("ACME.mib\r\n"));
    QVERIFY(f->control<QPushButton>(Form, "cmdCompile")->isEnabled());
}

void TestMibCompileGui::viewerOpensFilesOfTheFolderOnly()
{
    // The second entry leads out of the folder. It may stand in the list as text, but the viewer
    // must not open it.
    names({"STANDARD.MIB", "../Tavrel.mdb", "ACME.mib"});
    f->openPane(Form);
    auto *files = f->control<QListWidget>(Form, "lbxMibFileList");
    // Not the first row on purpose: the right press lands on row 0, so a selection that followed
    // the mouse would show.
    select("lbxMibFileList", "SYSX.mib");
    // The right click shows the menu and keeps the selection.
    QTest::mousePress(files->viewport(), Qt::RightButton, {},
                      files->visualItemRect(files->item(0)).center());
    auto *menu = f->control<QMenu>(Form, "mnuMibFileInfo");
    QVERIFY(menu->isVisible());
    QCOMPARE(files->currentItem()->text(), QStringLiteral("SYSX.mib"));
    f->control<QAction>(Form, "mnuMibFileProperties")->trigger();
    // Triggering the action from code does not close the menu, so it is hidden by hand.
    menu->hide();
    QCOMPARE(f->shellOpener.opened, QList<QUrl>{QUrl::fromLocalFile(m_folder + "/SYSX.mib")});

    select("lbxMibCompileList", "../Tavrel.mdb");
    f->control<QAction>(Form, "mnuMibCompileProperties")->trigger();
    // Still the one file opened before; the request for ../Tavrel.mdb opened nothing.
    QCOMPARE(f->shellOpener.opened.size(), 1);
    select("lbxMibCompileList", "ACME.mib");
    f->control<QAction>(Form, "mnuMibCompileProperties")->trigger();
    QCOMPARE(f->shellOpener.opened.last(), QUrl::fromLocalFile(m_folder + "/ACME.mib"));
}

void TestMibCompileGui::compileAndDone()
{
    names({"ACME.mib", "SYSX.mib"});
    f->openPane(Form);
    compile([&](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("frmMibCompileInfo"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Compile..."));
        QCOMPARE(d->findChild<QLineEdit *>("txtCompileInfo")->text(),
                 QStringLiteral("Compile OK."));
        // The total is the sum of the two counts below it, 2 + 9 = 11. ACME.mib alone gives 9, as
        // the failed run shows, so SYSX.mib adds 2.
        QCOMPARE(d->findChild<QLineEdit *>("txtTotObjects")->text(), QStringLiteral("11"));
        QCOMPARE(d->findChild<QLineEdit *>("txtMgmtSubTree")->text(), QStringLiteral("2"));
        QCOMPARE(d->findChild<QLineEdit *>("txtPrivSubTree")->text(), QStringLiteral("9"));
        auto *pbr = d->findChild<QProgressBar *>("pbr");
        // Progress counts files, not objects: two entries, both done.
        QCOMPARE(pbr->maximum(), 2);
        QCOMPARE(pbr->value(), 2);
        auto *done = d->findChild<QPushButton *>("cmdDone");
        QVERIFY(done->isEnabled());
        // Focus can be checked only where the platform made the window active.
        QVERIFY(done->hasFocus() || !d->isActiveWindow());
        QTest::mouseClick(done, Qt::LeftButton);
    });
    auto *pane = f->panes.paneAs<MibCompilePane>(Form);
    // The pane keeps CRLF in its log, while the text control hands the same lines back with plain
    // line feeds.
    QCOMPARE(pane->compileLogText(),
             QStringLiteral("ACME.mib load complete.\r\nSYSX.mib load complete.\r\n"));
    QCOMPARE(f->control<QPlainTextEdit>(Form, "txtCompileLog")->toPlainText(),
             QStringLiteral("ACME.mib load complete.\nSYSX.mib load complete.\n"));
    QVERIFY(f->control<QPushButton>(Form, "cmdLookUpError")->isHidden());
    QVERIFY(!QFile::exists(f->home.filePath("TavrelMib.bak")));
    // A second, read-only connection counts what reached the file itself.
    db::Connection c(f->state.gMibDbConnect, db::Connection::Mode::ReadOnly,
                     db::Connection::Journal::AsStored);
    QCOMPARE(mibdb::objectCount(c), 11);
}

void TestMibCompileGui::failedCompileAndAbort()
{
    names({"ACME.mib", "BAD.mib", "SYSX.mib"});
    const QByteArray before = fileBytes(f->state.gMibDbConnect);
    f->openPane(Form);
    compile([&](QDialog *d) {
        QCOMPARE(d->findChild<QLineEdit *>("txtCompileInfo")->text(),
                 QStringLiteral("Error: See Compile Log for more info..."));
        // The 9 objects of ACME.mib are counted although the run failed afterwards; Abort has to
        // take them out again.
        QCOMPARE(d->findChild<QLineEdit *>("txtTotObjects")->text(), QStringLiteral("9"));
        QTest::mouseClick(d->findChild<QPushButton *>("cmdAbort"), Qt::LeftButton);
    });
    auto *pane = f->panes.paneAs<MibCompilePane>(Form);
    QCOMPARE(pane->compileLogText(),
             QStringLiteral("ACME.mib load complete.\r\n\r\nBAD.mib:15: syntax error, unexpected "
                            "END, expecting COLON_COLON_EQUAL\r\n"));
    auto *lookUp = f->control<QPushButton>(Form, "cmdLookUpError");
    QVERIFY(lookUp->isVisible());
    QTest::mouseClick(lookUp, Qt::LeftButton);
    QCOMPARE(f->shellOpener.opened.last(), QUrl::fromLocalFile(m_folder + "/compile.err"));
    // The database must be as before to the byte, not merely hold the same number of objects.
    QCOMPARE(fileBytes(f->state.gMibDbConnect), before);
}

void TestMibCompileGui::closingTheCompileWindow()
{
    names({"ACME.mib", "BAD.mib"});
    const QByteArray before = fileBytes(f->state.gMibDbConnect);
    f->openPane(Form);
    // BAD.mib makes the run fail, and the window is closed without a button. That must undo the
    // run just as Abort does.
    compile([&](QDialog *d) { QVERIFY(d->close()); });
    QCOMPARE(fileBytes(f->state.gMibDbConnect), before);
    // No backup or journal may stay beside the database.
    QCOMPARE(QDir(f->home.path()).entryList({"TavrelMib*"}, QDir::Files),
             QStringList{"TavrelMib.mdb"});
}

QTEST_MAIN(TestMibCompileGui)
#include "tst_mib_compile_gui.moc"
