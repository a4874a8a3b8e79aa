// The console as one program: every console library linked together and every pane registered
// as the program registers them, started by its own start-up (the SNMPc folder prompt, the
// getting-started dialog). The operator clicks through every pane of the bar (each shown whole
// in the window at its start-up size, which keeps its width, nothing touching its edge) and,
// from each,
// opens every window that can be opened there (the add dialogs with their template lists, the
// icon chooser, the object pickers with the MIB object details, the value-list dialog, the
// compile window, File Info and Folder Info, Service Control, Restart Polling, About), answers
// it, and checks that the pane still works: what the windows changed reaches the database at
// Update, and the pane loads again when the operator comes back. Every window is also looked
// over as assistive technology reads it (its texts and the names of its inputs). In every
// editor, Undo after a commit takes back only what the commit did not store: the inputs show
// the stored values, and neither Undo nor leaving the row or the pane writes older ones. Text
// pasted into a one-line box keeps its words apart: each line break or tab arrives as a blank.
#include "accessibilitywalk.h"
#include "assembledconsole.h"

#include "console/file_editors/filetestkinds.h"
#include "console/file_editors/hourgrid.h"
#include "console/mib/objectpickerdialog.h"
#include "console/snmp_editors/editorkinds.h"
#include "support/testrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <utility>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

bool isSnmpEditor(const QString &form)
{
    return snmp::findEditorKind(form) != nullptr;
}

bool isFileEditor(const QString &form)
{
    return fileTestKind(form) != nullptr;
}

QString tableOf(const QString &form)
{
    if (const snmp::EditorKind *k = snmp::findEditorKind(form))
        return k->table;
    return fileTestKind(form)->table;
}

// The frames, labels and inputs shown in `area` that reach its right edge: each keeps a margin
// from the window's edge (the header and the grids and lists run to it by design).
QStringList touchingTheEdge(QWidget *area)
{
    QStringList out;
    for (QWidget *w : area->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName() == QLatin1String("txtHeader"))
            continue;
        if (!qobject_cast<QGroupBox *>(w) && !qobject_cast<QLabel *>(w)
            && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QComboBox *>(w)
            && !(qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget())))
            continue;
        const int right = w->mapTo(area, QPoint(w->width(), 0)).x();
        if (right > area->width() - 4)
            out << QStringLiteral("%1 %2 ends at %3 of %4")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(right)
                       .arg(area->width());
    }
    return out;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

class TestAssembledConsole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpAsksForSnmpcAndShowsGettingStarted();
    void everyPaneAndItsWindows_data();
    void everyPaneAndItsWindows();
    void undoAfterACommit_data();
    void undoAfterACommit();
    void pastedLinesKeepTheirWordsApart_data();
    void pastedLinesKeepTheirWordsApart();
    void cleanupTestCase() { c.reset(); }

private:
    void answerMenuWindows();
    void menuWindows(const QString &form);
    void snmpEditorWindows(const QString &form);
    void fileEditorWindows(const QString &form);
    void compileWindow();
    // What an input of `form` shows: a box its text, a list its entry, a check box "on" or
    // "off", the hour grid "no hour", "all hours" or "some hours".
    QString shownIn(const QString &form, const QString &name);
    // The operator makes the input show `value`: clicks into a box and types it, opens a list
    // with a click and picks it with the arrow keys, clicks a check box, or clicks Clear All or
    // Select All under the hour grid. The focus stays where the operator left it.
    void enter(const QString &form, const QString &name, const QString &value);
    // A click on the entry `name` of the form's test list; true when it is the one marked.
    bool clickEntry(const QString &form, const QString &name);
    // The name of the test the pane adds.
    static QString newName(const QString &form) { return QStringLiteral("Assembled ") + form; }

    std::unique_ptr<AssembledConsole> c;
    ConsoleStartup::Result m_started = ConsoleStartup::Result::Failed;
    QStringList m_unreadable; // of the windows answered
};

void TestAssembledConsole::initTestCase()
{
    c = std::make_unique<AssembledConsole>();
    QString why;
    QVERIFY2(c->prepare(&why), qPrintable(why));
    c->answers.beforeEach = [this](QDialog *d) {
        for (const QString &fault : unreadable(d))
            m_unreadable << d->objectName() + QStringLiteral(": ") + fault;
    };
    c->answers.on("frmEnterPath", [this](QDialog *d) {
        retype(d->findChild<QLineEdit *>("txtName"), c->snmpcDir() + "/");
        clickButton(d, "cmdOK");
    });
    c->answers.on("frmStartupMessage", [](QDialog *d) {
        QVERIFY(!d->findChild<QCheckBox *>("chkNotShowMessage")->isChecked());
        clickButton(d, "cmdContinue");
    });
    answerMenuWindows();
    m_started = c->start();
}

void TestAssembledConsole::startUpAsksForSnmpcAndShowsGettingStarted()
{
    QCOMPARE(m_started, ConsoleStartup::Result::Started);
    QCOMPARE(c->answers.take(), QStringList({"frmEnterPath", "frmStartupMessage"}));
    QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    QVERIFY2(m_unreadable.isEmpty(), qPrintable(std::exchange(m_unreadable, {}).join('\n')));
    QCOMPARE(c->f.state.gSnmpcDir, c->snmpcDir());
    QCOMPARE(c->f.db().firstRow("Settings_General").text("SnmpcDir"), c->snmpcDir());
    // The program's first pane, with every pane of every library registered.
    QCOMPARE(c->f.state.gPaneForm, QString("frmPollSingle"));
    QStringList missing;
    for (const PaneRow &row : paneTable()) {
        if (!c->f.panes.isRegistered(row.firstForm))
            missing << row.firstForm;
    }
    QCOMPARE(missing, QStringList());
}

void TestAssembledConsole::answerMenuWindows()
{
    c->answers.on("frmVirudiAbout", [](QDialog *d) { clickButton(d, "cmdDone"); });
    c->answers.on("frmRestartPoll", [](QDialog *d) { clickButton(d, "cmdCancel"); });
    c->answers.on(
        "frmNtService",
        [](QDialog *d) {
            QCOMPARE(d->findChild<QLabel *>("lblInfo")->text(),
                     QString("The service is not installed."));
            clickButton(d, "cmdDone");
        },
        [](QDialog *d) { return d->findChild<QPushButton *>("cmdDone")->isEnabled(); });
}

// The windows of the menus, open over every pane.
void TestAssembledConsole::menuWindows(const QString &form)
{
    c->trigger("mnuHelpAbout");
    c->trigger("mnuFileRestartPoll");
    c->trigger("mnuFileService");
    QCOMPARE(c->answers.take(), QStringList({"frmVirudiAbout", "frmRestartPoll", "frmNtService"}));
    const int opened = int(c->f.shellOpener.opened.size());
    c->trigger("mnuHelpGettingStarted");
    QCOMPARE(c->f.shellOpener.opened.size(), opened + 1);
    QCOMPARE(c->f.shellOpener.opened.last().toLocalFile(), c->f.home.filePath("Tavrel.pdf"));
    QCOMPARE(c->f.state.gPaneForm, form);
}

void TestAssembledConsole::snmpEditorWindows(const QString &form)
{
    const bool table = form.startsWith(QLatin1String("frmPollTable"));
    const bool templ = form.endsWith(QLatin1String("Temp"));
    const QString addForm = templ ? "frmAddPollTestTemp" : "frmAddPollTest";

    // Add: the name, and for a test the list of templates to copy.
    c->answers.on(addForm, [&](QDialog *d) {
        if (auto *templates = d->findChild<QComboBox *>("cboCopyTemplate")) {
            QVERIFY(templates->count() >= 1);
            QCOMPARE(templates->itemText(0), QString("None"));
        } else {
            QVERIFY(templ);
        }
        retype(d->findChild<QLineEdit *>("txtName"), newName(form));
        clickButton(d, "cmdOK");
    });
    QTest::mouseClick(c->control<QPushButton>(form, "cmdAdd"), Qt::LeftButton);
    QCOMPARE(c->answers.take(), QStringList({addForm}));
    QCOMPARE(c->control<QListWidget>(form, "lbxTestName")->currentItem()->text(), newName(form));

    // The icon chooser (tests only): SNMPc's icon folder, the file chosen.
    if (!templ) {
        c->f.fileDialogs.answerNext(c->iconPath());
        QTest::mouseClick(c->control<QPushButton>(form, "cmdIcon"), Qt::LeftButton);
        QCOMPARE(c->f.fileDialogs.calls.last().caption, QString("SNMPc Icons"));
        QCOMPARE(c->f.fileDialogs.calls.last().folder, c->snmpcDir() + "/bitmaps/");
        QCOMPARE(c->control<QLineEdit>(form, "txtIcon")->text(), QString("router.ico"));
    }

    // The object picker: the first object clicked brings the MIB object details' hint; the
    // object goes into slot 1.
    const QString pickerForm = table ? "frmAddObjectTable" : "frmAddObjectSingle";
    const QStringList path = table ? QStringList{"private", "pick", "pickPeer"}
                                   : QStringList{"private", "pick", "pickLabel"};
    const QString object = path.last();
    c->answers.on("frmMibInfo", [](QDialog *d) { clickButton(d, "cmdContinue"); });
    c->answers.on(pickerForm, [&](QDialog *d) {
        auto *picker = qobject_cast<ObjectPickerDialog *>(d);
        QVERIFY(picker);
        auto *tree = d->findChild<QTreeView *>("treeView");
        const QModelIndex node = nodeAt(tree, path);
        QVERIFY(node.isValid());
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        QCOMPARE(picker->details().name, object);
        picker->PickObject(1);
        clickButton(d, "cmdOK");
    });
    QTest::mouseClick(c->control<QPushButton>(form, "cmdAddObj"), Qt::LeftButton);
    QCOMPARE(c->answers.take(), QStringList({pickerForm, "frmMibInfo"}));
    QCOMPARE(c->control<QComboBox>(form, "cboObjName1")->currentText(), object);

    // The value-list dialog of the instance condition (table editors), now that slot 1 holds
    // an object.
    QString values;
    if (table) {
        const auto fill = [](QDialog *d) {
            retype(d->findChild<QLineEdit *>("txtName_0"), "7");
            retype(d->findChild<QLineEdit *>("txtName_1"), "9");
            clickButton(d, "cmdOK");
        };
        c->answers.on("frmPollTestOR", fill);
        c->answers.on("frmPollTestAND", fill);
        auto *condition = c->control<QPushButton>(form, "cmdCondObj1");
        QVERIFY(condition->isEnabled());
        QTest::mouseClick(condition, Qt::LeftButton);
        const QStringList seen = c->answers.take();
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].startsWith("frmPollTestOR") || seen[0].startsWith("frmPollTestAND"),
                 qPrintable(seen[0]));
        values = c->control<QLineEdit>(form, "txtOkVal1")->text();
        QVERIFY2(values.contains("7") && values.contains("9"), qPrintable(values));
    }

    // What the windows changed is stored at Update.
    c->trigger("mnuEditUpdate");
    db::Record stored;
    for (const db::Record &r : c->f.db().readTable(tableOf(form))) {
        if (r.text("TestName") == newName(form))
            stored = r;
    }
    QCOMPARE(stored.text("TestName"), newName(form));
    QCOMPARE(stored.text("ObjName1"), object);
    if (!templ)
        QCOMPARE(stored.text("Icon"), QString("router.ico"));
    if (table)
        QCOMPARE(stored.text("OkVal1"), values);
}

void TestAssembledConsole::fileEditorWindows(const QString &form)
{
    const bool folder = form.startsWith(QLatin1String("frmPollFolder"));
    const QString addForm = folder ? "frmAddFolderTest" : "frmAddFileTest";
    c->answers.on(addForm, [&](QDialog *d) {
        QCOMPARE(d->windowTitle(), QString(folder ? "Add Folder Test" : "Add File Test"));
        retype(d->findChild<QLineEdit *>("txtName"), newName(form));
        clickButton(d, "cmdOK");
    });
    QTest::mouseClick(c->control<QPushButton>(form, "cmdAdd"), Qt::LeftButton);
    QCOMPARE(c->answers.take(), QStringList({addForm}));
    QWidget *pane = c->f.panes.pane(form)->widget();
    QCOMPARE(pane->findChild<QListWidget *>("lbxTestName")->currentItem()->text(), newName(form));

    // File Info or Folder Info of the path typed.
    const QString path = folder ? c->snmpcDir() : c->iconPath();
    const QString pathColumn = fileTestKind(form)->pathColumn();
    retype(pane->findChild<QLineEdit *>("txt" + pathColumn), path);
    if (auto *search = pane->findChild<QLineEdit *>("txtSearchString"))
        retype(search, "icon");
    for (const char *info : {"frmFileInfo", "frmFolderInfo", "frmFolderInfo_Counter"})
        c->answers.on(info, [](QDialog *d) { clickButton(d, "cmdOK"); });
    c->answers.on("frmInProcess", [](QDialog *) {}); // closes itself when the count ends
    QTest::mouseClick(pane->findChild<QPushButton *>(fileTestKind(form)->infoControl()),
                      Qt::LeftButton);
    // The count's progress window may close before anyone sees it.
    QStringList seen = c->answers.take();
    seen.removeAll("frmInProcess");
    const InfoCheck check = fileTestKind(form)->infoCheck;
    QCOMPARE(seen, QStringList({check == InfoCheck::FolderCounter ? "frmFolderInfo_Counter"
                                : folder                          ? "frmFolderInfo"
                                                                  : "frmFileInfo"}));
    QCOMPARE(c->f.messageBoxes.texts(), QStringList());

    c->trigger("mnuEditUpdate");
    db::Record stored;
    for (const db::Record &r : c->f.db().readTable(tableOf(form))) {
        if (r.text("TestName") == newName(form))
            stored = r;
    }
    QCOMPARE(stored.text(pathColumn), path);
}

void TestAssembledConsole::compileWindow()
{
    c->answers.on(
        "frmMibCompileInfo",
        [](QDialog *d) {
            QCOMPARE(d->findChild<QLineEdit *>("txtCompileInfo")->text(), QString("Compile OK."));
            clickButton(d, "cmdDone");
        },
        [](QDialog *d) {
            auto *done = d->findChild<QPushButton *>("cmdDone");
            return done && done->isEnabled();
        });
    QTest::mouseClick(c->control<QPushButton>("frmMibCompile", "cmdCompile"), Qt::LeftButton);
    QCOMPARE(c->answers.take(), QStringList({"frmMibCompileInfo"}));
    QVERIFY(c->control<QPlainTextEdit>("frmMibCompile", "txtCompileLog")
                ->toPlainText()
                .contains("PICKB.mib load complete."));
}

void TestAssembledConsole::everyPaneAndItsWindows_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < paneTable().size(); ++i) {
        const PaneRow &r = paneTable()[i];
        QTest::addRow("%s", qPrintable(r.firstForm)) << i;
    }
}

void TestAssembledConsole::everyPaneAndItsWindows()
{
    QFETCH(int, row);
    QVERIFY(c && m_started == ConsoleStartup::Result::Started);
    const PaneRow &r = paneTable()[row];
    const QString form = r.firstForm;
    c->f.messageBoxes.clear();
    c->answers.take();

    QVERIFY2(c->show(r), qPrintable(c->f.state.gPaneForm));
    QCOMPARE(c->window->helpTopic(), r.helpTopic);
    // Beside the navigation bar in the window at its start-up size: the window keeps its width
    // and the whole pane shows, without scrolling either way.
    QCOMPARE(c->window->size(), QSize(660, 649));
    auto *area = c->window->findChild<QScrollArea *>("outLookBarResultArea");
    QTRY_COMPARE(area->horizontalScrollBar()->maximum(), 0);
    QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    QCOMPARE(touchingTheEdge(area->viewport()), QStringList());

    if (isSnmpEditor(form))
        snmpEditorWindows(form);
    else if (isFileEditor(form))
        fileEditorWindows(form);
    else if (form == QLatin1String("frmMibCompile"))
        compileWindow();
    if (QTest::currentTestFailed())
        return;
    menuWindows(form);
    if (QTest::currentTestFailed())
        return;

    // The pane still works: away to another group and back, it loads again without a word.
    const PaneRow &elsewhere = paneTable()[r.group == paneGroups().first() ? 20 : 0];
    QVERIFY(c->show(elsewhere));
    QVERIFY(c->show(r));
    QCOMPARE(c->window->helpTopic(), r.helpTopic);
    if (isSnmpEditor(form) || isFileEditor(form)) {
        auto *list = c->control<QListWidget>(form, "lbxTestName");
        QVERIFY(!list->findItems(newName(form), Qt::MatchExactly).isEmpty());
    }
    QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    QCOMPARE(c->answers.take(), QStringList());
    QVERIFY2(m_unreadable.isEmpty(), qPrintable(std::exchange(m_unreadable, {}).join('\n')));
}

// ---- Undo after a commit

QString TestAssembledConsole::shownIn(const QString &form, const QString &name)
{
    QWidget *w = c->control(form, name);
    if (auto *box = qobject_cast<QLineEdit *>(w))
        return box->text();
    if (auto *list = qobject_cast<QComboBox *>(w))
        return list->currentText();
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return onOff(check->isChecked());
    if (auto *grid = qobject_cast<HourGridWidget *>(w)) {
        const WeekMasks masks = grid->grid().masks();
        const auto all = [&masks](qint32 mask) {
            return std::all_of(masks.begin(), masks.end(), [mask](qint32 m) { return m == mask; });
        };
        return all(0)                                    ? QStringLiteral("no hour")
               : all((qint32(1) << HourGrid::Hours) - 1) ? QStringLiteral("all hours")
                                                         : QStringLiteral("some hours");
    }
    return QStringLiteral("no input %1").arg(name);
}

void TestAssembledConsole::enter(const QString &form, const QString &name, const QString &value)
{
    QWidget *w = c->control(form, name);
    QVERIFY2(w && w->isEnabled(), qPrintable(name));
    if (auto *box = qobject_cast<QLineEdit *>(w)) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, value);
    } else if (auto *list = qobject_cast<QComboBox *>(w)) {
        const int target = list->findText(value, Qt::MatchExactly);
        QVERIFY2(target >= 0, qPrintable(value));
        QTest::mouseClick(list, Qt::LeftButton); // opens the list
        QAbstractItemView *view = list->view();
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < list->count() && view->currentIndex().row() < target; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QVERIFY(c->reactivate());
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                                         check);
        if (onOff(check->isChecked()) != value)
            QTest::mouseClick(check, Qt::LeftButton, {}, box.center());
    } else if (qobject_cast<HourGridWidget *>(w)) {
        const char *button = value == QLatin1String("no hour") ? "lblClearAll" : "lblSelectAll";
        QTest::mouseClick(c->control<QPushButton>(form, QLatin1String(button)), Qt::LeftButton);
    }
    QCOMPARE(shownIn(form, name), value);
}

bool TestAssembledConsole::clickEntry(const QString &form, const QString &name)
{
    auto *list = c->control<QListWidget>(form, "lbxTestName");
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    list->scrollToItem(found[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found[0]).center());
    return list->currentItem() == found[0];
}

void TestAssembledConsole::undoAfterACommit_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("entry"); // the list entry edited; none in a single-row editor
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("columns");   // of the inputs
    QTest::addColumn<QStringList>("committed"); // entered, then stored by `commitBy`
    QTest::addColumn<QStringList>("stored");    // what the row holds then
    QTest::addColumn<QStringList>("undone");    // entered after, then taken back by `undoBy`
    QTest::addColumn<QString>("commitBy");
    QTest::addColumn<QString>("undoBy");

    const QString update = QStringLiteral("Edit > Update");
    const QString updateButton = QStringLiteral("toolbar Update");
    const QString restart = QStringLiteral("File > Restart Polling");
    const QString service = QStringLiteral("File > Service Control");
    const QString undo = QStringLiteral("Edit > Undo");
    const QString undoButton = QStringLiteral("toolbar Undo");
    using L = QStringList;

    // The SNMP test editors. The first row is the report's: 120 stored, 777 typed, Undo.
    QTest::newRow("frmPollSingle") << "frmPollSingle"
                                   << "Poll_Single"
                                   << "Demo Host Restarted" << L{"txtInterval"} << L{"Interval"}
                                   << L{"120"} << L{"120"} << L{"777"} << update << undo;
    QTest::newRow("frmPollSingleTemp")
        << "frmPollSingleTemp"
        << "Poll_Single_Temp"
        << "Undo Template" << L{"txtTrapInfo"} << L{"TrapInfo"} << L{"stored info"}
        << L{"stored info"} << L{"typed info"} << updateButton << undoButton;
    QTest::newRow("frmPollTable") << "frmPollTable"
                                  << "Poll_Table"
                                  << "Undo Table Test" << L{"txtInterval", "txtTrapInfo"}
                                  << L{"Interval", "TrapInfo"} << L{"300", "stored info"}
                                  << L{"300", "stored info"} << L{"900", "typed info"} << restart
                                  << undo;
    QTest::newRow("frmPollTableTemp") << "frmPollTableTemp"
                                      << "Poll_Table_Temp"
                                      << "Undo Table Template" << L{"txtInterval"} << L{"Interval"}
                                      << L{"240"} << L{"240"} << L{"480"} << service << undoButton;

    // The file and folder test editors.
    QTest::newRow("frmPollFileModified")
        << "frmPollFileModified"
        << "Poll_File_Modified"
        << "Undo File Test" << L{"txtTrapMessage"} << L{"TrapMessage"} << L{"stored message"}
        << L{"stored message"} << L{"typed message"} << update << undo;
    QTest::newRow("frmPollFileAccessed")
        << "frmPollFileAccessed"
        << "Poll_File_Accessed"
        << "Undo File Test" << L{"cboTrapMethod"} << L{"TrapMethod"} << L{"alarmSingle"}
        << L{"alarmSingle"} << L{"infoSingle"} << updateButton << undoButton;
    QTest::newRow("frmPollFileSize")
        << "frmPollFileSize"
        << "Poll_File_Size"
        << "Undo File Test" << L{"txtNodeIpAddress"} << L{"NodeIpAddress"} << L{"10.0.0.1"}
        << L{"10.0.0.1"} << L{"10.0.0.2"} << restart << undo;
    QTest::newRow("frmPollFileContent")
        << "frmPollFileContent"
        << "Poll_File_Content"
        << "Undo File Test" << L{"txtSearchString"} << L{"SearchString"} << L{"stored*"}
        << L{"stored*"} << L{"typed*"} << service << undoButton;
    QTest::newRow("frmPollFileExist") << "frmPollFileExist"
                                      << "Poll_File_Exist"
                                      << "Undo File Test" << L{"chkEnable"} << L{"Enabled"}
                                      << L{"off"} << L{"0"} << L{"on"} << update << undo;
    QTest::newRow("frmPollFolderModified")
        << "frmPollFolderModified"
        << "Poll_Folder_Modified"
        << "Undo Folder Test" << L{"Label1"} << L{"MonitoringTimeMon"} << L{"no hour"} << L{"0"}
        << L{"all hours"} << updateButton << undoButton;
    QTest::newRow("frmPollFolderSize")
        << "frmPollFolderSize"
        << "Poll_Folder_Size"
        << "Undo Folder Test" << L{"cboTrapSeverity"} << L{"TrapSeverity"} << L{"Minor"} << L{"3"}
        << L{"Warning"} << restart << undo;
    QTest::newRow("frmPollFolderFiles") << "frmPollFolderFiles"
                                        << "Poll_Folder_Files"
                                        << "Undo Folder Test" << L{"txtNumFiles"} << L{"NumFiles"}
                                        << L{"25"} << L{"25"} << L{"40"} << service << undoButton;

    // The single-row editors; the general settings are the report's second case.
    QTest::newRow("frmPollFileProp")
        << "frmPollFileProp"
        << "Poll_File_Prop"
        << "" << L{"cboTimeOut", "chkNoRespTrap"} << L{"TimeOut", "NoRespTrap"} << L{"6", "on"}
        << L{"6", "1"} << L{"2", "off"} << update << undo;
    QTest::newRow("frmEventSnmpTrpSrv")
        << "frmEventSnmpTrpSrv"
        << "Event_SNMP_TrapServer"
        << "" << L{"txtCommunityName"} << L{"Community"} << L{"relay-one"} << L{"relay-one"}
        << L{"relay-two"} << updateButton << undoButton;
    QTest::newRow("frmEventFilter")
        << "frmEventFilter"
        << "Event_Filter"
        << "" << L{"chkInformation", "chkError"} << L{"TypeInformation", "TypeError"}
        << L{"on", "off"} << L{"1", "0"} << L{"off", "on"} << restart << undo;
    QTest::newRow("frmSettingsSnmpAgent")
        << "frmSettingsSnmpAgent"
        << "Settings_SNMP_Agent"
        << "" << L{"txtListeningPort", "txtGetCommunity"} << L{"UdpPort", "GetComm"}
        << L{"16170", "reader"} << L{"16170", "reader"} << L{"16180", "other"} << service
        << undoButton;
    QTest::newRow("frmSettingsGeneral")
        << "frmSettingsGeneral"
        << "Settings_General"
        << "" << L{"cboMaxPollsPerSec", "cboDateFormat"} << L{"MaxPollsPerSec", "DateFormat"}
        << L{"30", "DD/MM/YYYY"} << L{"30", "DD/MM/YYYY"} << L{"40", "MM/DD/YYYY"} << update
        << undo;
}

void TestAssembledConsole::undoAfterACommit()
{
    QFETCH(QString, form);
    QFETCH(QString, table);
    QFETCH(QString, entry);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, committed);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, undone);
    QFETCH(QString, commitBy);
    QFETCH(QString, undoBy);
    QVERIFY(c && m_started == ConsoleStartup::Result::Started);
    c->f.messageBoxes.clear();
    c->answers.take();

    // A list editor's entry and the one the operator moves on to, as a poll interval of 60 s.
    const QString next = entry + QStringLiteral(" (next)");
    if (!entry.isEmpty()) {
        const db::ColumnValues interval{{QStringLiteral("Interval"), 60}};
        const db::ColumnValues changes = isSnmpEditor(form) ? interval : db::ColumnValues{};
        for (const QString &name : {entry, next})
            c->f.db().insertRow(table, newTestRow(table, name, changes));
    }
    const auto inDatabase = [&] {
        db::Record row;
        for (const db::Record &r : c->f.db().readTable(table)) {
            if (entry.isEmpty() || r.text("TestName") == entry) {
                row = r;
                break;
            }
        }
        QStringList out;
        for (const QString &column : std::as_const(columns))
            out << row.text(column);
        return out;
    };
    const auto shown = [&] {
        QStringList out;
        for (const QString &input : std::as_const(inputs))
            out << shownIn(form, input);
        return out;
    };
    const auto enterAll = [&](const QStringList &values) {
        for (int i = 0; i < inputs.size() && !QTest::currentTestFailed(); ++i)
            enter(form, inputs[i], values[i]);
    };

    const PaneRow *pane = findPaneByForm(form);
    QVERIFY(pane);
    const PaneRow &elsewhere = paneTable()[pane->group == paneGroups().first() ? 20 : 0];
    QVERIFY(c->show(elsewhere));
    QVERIFY(c->show(*pane));
    if (!entry.isEmpty())
        QVERIFY(clickEntry(form, entry));
    QVERIFY(shown() != committed);

    enterAll(committed);
    if (QTest::currentTestFailed())
        return;
    if (commitBy == QLatin1String("Edit > Update")) {
        QVERIFY(c->chooseFromMenu("mnuEdit", "mnuEditUpdate"));
    } else if (commitBy == QLatin1String("toolbar Update")) {
        QVERIFY(c->clickToolButton("mnuEditUpdate"));
    } else if (commitBy == QLatin1String("File > Restart Polling")) {
        QVERIFY(c->chooseFromMenu("mnuFile", "mnuFileRestartPoll"));
        QCOMPARE(c->answers.take(), QStringList({"frmRestartPoll"}));
    } else {
        QVERIFY(c->chooseFromMenu("mnuFile", "mnuFileService"));
        QCOMPARE(c->answers.take(), QStringList({"frmNtService"}));
    }
    QCOMPARE(inDatabase(), stored);

    enterAll(undone);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(c->f.editState.isEnabled());
    if (undoBy == QLatin1String("Edit > Undo"))
        QVERIFY(c->chooseFromMenu("mnuEdit", "mnuEditUndo"));
    else
        QVERIFY(c->clickToolButton("mnuEditUndo"));
    // Undo takes back what was typed since the commit, and only that.
    QCOMPARE(shown(), committed);
    QCOMPARE(inDatabase(), stored);
    QVERIFY(!c->f.editState.isEnabled());
    if (const qsizetype i = inputs.indexOf("cboDateFormat"); i >= 0)
        QCOMPARE(c->f.state.gDateFormat, committed[i]);

    // Leaving the row (a list editor) or the pane stores nothing older; back there, the inputs
    // show what is stored.
    if (!entry.isEmpty()) {
        QVERIFY(clickEntry(form, next));
        QCOMPARE(inDatabase(), stored);
        QVERIFY(clickEntry(form, entry));
    } else {
        QVERIFY(c->show(elsewhere));
        QCOMPARE(inDatabase(), stored);
        QVERIFY(c->show(*pane));
    }
    QCOMPARE(shown(), committed);
    QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    QCOMPARE(c->answers.take(), QStringList());
    QVERIFY2(m_unreadable.isEmpty(), qPrintable(std::exchange(m_unreadable, {}).join('\n')));
}

void TestAssembledConsole::pastedLinesKeepTheirWordsApart_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    const QString general = QStringLiteral("frmSettingsGeneral");
    const QString address = QStringLiteral("txtTrapRecvAddr"); // a column of 50 characters
    // clang-format off
    QTest::newRow("tab and line feed") << general << address << "line one\tline two\nline three" << "line one line two line three";
    QTest::newRow("CR LF is one break") << general << address << "line one\r\nline two\r\n" << "line one line two ";
    QTest::newRow("CR alone") << general << address << "line one\rline two" << "line one line two";
    QTest::newRow("CR, then CR LF") << general << address << "a\r\r\nb" << "a  b";
    QTest::newRow("LF CR is two breaks") << general << address << "a\n\rb" << "a  b";
    QTest::newRow("tabs in a row") << general << address << "\ta\t\tb" << " a  b";
    QTest::newRow("Unicode line and paragraph separators") << general << address << QString::fromUtf8("a\u2028b\u2029c") << "a b c";
    QTest::newRow("other control characters dropped") << general << address << QString::fromUtf8("a\x01" "b\x1b\x7f\u0085" "c\x0b\x0c" "d") << "abcd";
    // The column's width holds after the breaks became blanks.
    QTest::newRow("CR LF at the column's end") << general << address << QString(48, 'x') + "\r\nzzz" << QString(48, 'x') + " z";
    QTest::newRow("tab as the last character that fits") << general << address << QString(49, 'x') + "\ty" << QString(49, 'x') + " ";
    // Every kind of editor: SNMP tests, file tests, the settings panes.
    QTest::newRow("SNMP test, trap info") << "frmPollSingle" << "txtTrapInfo" << "disk\r\nfull\there" << "disk full here";
    QTest::newRow("SNMP table template, trap info") << "frmPollTableTemp" << "txtTrapInfo" << "up\nrunning" << "up running";
    QTest::newRow("file test, message") << "frmPollFileExist" << "txtTrapMessage" << "no\tfile\r\nfound" << "no file found";
    QTest::newRow("file test, path") << "frmPollFileSize" << "txtFilePath" << "/var/log/my\nfile" << "/var/log/my file";
    QTest::newRow("trap server community") << "frmEventSnmpTrpSrv" << "txtCommunityName" << "pub\tlic" << "pub lic";
    QTest::newRow("agent Get community") << "frmSettingsSnmpAgent" << "txtGetCommunity" << "get\r\nit" << "get it";
    // A box for an address takes no blank: the breaks go as the other characters it refuses.
    QTest::newRow("agent address") << "frmSettingsSnmpAgent" << "txtHostAddress" << "10.1.2.3\r\n" << "10.1.2.3";
    // clang-format on
}

// Pasted with Ctrl+V into the box of the pane shown, as the operator does, then stored by
// Edit > Update: what the box shows is what the database holds.
void TestAssembledConsole::pastedLinesKeepTheirWordsApart()
{
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QVERIFY(c && m_started == ConsoleStartup::Result::Started);
    c->f.messageBoxes.clear();
    const bool editor = isSnmpEditor(form) || isFileEditor(form);
    const QString table = editor                                          ? tableOf(form)
                          : form == QLatin1String("frmSettingsGeneral")   ? "Settings_General"
                          : form == QLatin1String("frmSettingsSnmpAgent") ? "Settings_SNMP_Agent"
                                                                          : "Event_SNMP_TrapServer";
    const QString name = QStringLiteral("Pasted");
    if (editor) {
        bool listed = false;
        for (const db::Record &r : c->f.db().readTable(table))
            listed = listed || r.text("TestName") == name;
        if (!listed)
            c->f.db().insertRow(table, newTestRow(table, name, {}, OtherColumns::Skip));
    }
    QVERIFY(c->show(*findPaneByForm(form)));
    if (editor) {
        auto *list = c->control<QListWidget>(form, "lbxTestName");
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
        QCOMPARE(list->currentItem(), found.first());
    }

    auto *b = c->control<QLineEdit>(form, box);
    QVERIFY(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b->text(), shown);

    c->trigger("mnuEditUpdate");
    QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    db::Record stored;
    for (const db::Record &r : c->f.db().readTable(table)) {
        if (!editor || r.text("TestName") == name)
            stored = r;
    }
    const QString column = box == QLatin1String("txtHostAddress")     ? QStringLiteral("IpAddress")
                           : box == QLatin1String("txtCommunityName") ? QStringLiteral("Community")
                           : box == QLatin1String("txtGetCommunity")  ? QStringLiteral("GetComm")
                                                                      : box.mid(3);
    QCOMPARE(stored.text(column), shown);
}

QTEST_MAIN(TestAssembledConsole)
#include "tst_assembledconsole_gui.moc"
