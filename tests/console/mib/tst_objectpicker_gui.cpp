// The MIB object pickers as the SNMP test editors open them, over a MIB database compiled from
// fixture modules: each editor's picker with the editor's slots, the hint, the right click on
// the node under the pointer, the checks of a pick, picking into each kind of slot, emptied
// slots, the calculation rule, Cancel, and the values reaching the test row at the editor's
// commit only.

#include "common/db/shipped.h"
#include "console/mib/mibpanes.h"
#include "console/mib/mibtreeview.h"
#include "console/mib/objectpickerdialog.h"
#include "console/mib/pickrules.h"
#include "console/snmp_editors/editorkinds.h"
#include "console/snmp_editors/panes.h"
#include "mibtreetest.h"
#include "support/consolefixture.h"
#include "support/modal.h"
#include "support/snmpeditorfixture.h"
#include "support/testrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using test::isTable;
using test::n;
using test::Single;
using test::SingleTemp;
using test::Table;
using test::tableOf;
using test::TableTemp;
using widgets::MsgAnswer;
using widgets::MsgIcon;

namespace {

// Objects of the fixture modules: their path in the tree, name and OID.
struct Fixture {
    // Captions from the top level down. As two subtrees are called "pick", "pick#2" means the
    // second of them.
    QStringList path;
    const char *name;
    const char *oid;
    // The syntax code a slot must hold after the object was picked. Code 5 marks an object that is
    // not accessible.
    int code;
};
const Fixture SysDescr{{"mgmt", "system", "sysDescr"}, "sysDescr", "1.3.6.1.2.1.1.1", 3};
const Fixture SysUpTime{{"mgmt", "system", "sysUpTime"}, "sysUpTime", "1.3.6.1.2.1.1.3", 2};
const Fixture StateA{{"private", "pick", "pickState"}, "pickState", "1.3.6.1.4.1.4243.1", 1};
const Fixture LabelA{{"private", "pick", "pickLabel"}, "pickLabel", "1.3.6.1.4.1.4243.2", 3};
const Fixture Uptime{{"private", "pick", "pickUptime"}, "pickUptime", "1.3.6.1.4.1.4243.100", 2};
// Shares its name with StateA but differs in OID and code (3 against 1), so mixing up the two
// units shows in any slot comparison.
const Fixture StateB{{"private", "pick#2", "pickState"}, "pickState", "1.3.6.1.4.1.4244.1", 3};
const Fixture Count{{"private", "pick", "pickCount"}, "pickCount", "1.3.6.1.4.1.4243.3.1.2", 2};
const Fixture Peer{{"private", "pick", "pickPeer"}, "pickPeer", "1.3.6.1.4.1.4243.3.1.3", 7};
// This object is refused by the picker, so it never gets into a slot.
const Fixture Index{{"private", "pick", "pickIndex"}, "pickIndex", "1.3.6.1.4.1.4243.3.1.1", 5};

ObjectSlot slotOf(const Fixture &o)
{
    // Gives the slot as it should look after a pick, for comparing with
    // ObjectPickerDialog::objects().
    return ObjectSlot{QLatin1String(o.name), QLatin1String(o.oid), o.code};
}

// A row whose seven slots hold objects, with conditions and a calculation of their own.
db::ColumnValues fullRow(const QString &form)
{
    // The calculation values differ from "+", "=" and the empty text, to which an emptied operand
    // resets them. A reset is thus visible in the tests.
    db::ColumnValues c{{"ComputeExp", "-"}, {"ComputeOkExp", "<"}, {"ComputeOkVal", "5"}};
    for (int k = 1; k <= 7; ++k) {
        // The OIDs 1.3.6.1.4.1.9.1 to .9.7 belong to none of the fixture objects, so picking one
        // of those never collides with a held slot.
        c << db::ColumnValue{n("ObjName", k), n("held", k)}
          << db::ColumnValue{n("Oid", k), QStringLiteral("1.3.6.1.4.1.9.%1").arg(k)}
          << db::ColumnValue{n("Syntax", k), 1};
    }
    for (int k = 1; k <= 5; ++k) {
        // && binds tighter than the conditional, so "!=" goes to slots 1 to 3 of table forms and
        // "<" to the rest. Neither is the "=" of an emptied slot.
        c << db::ColumnValue{n("OkExp", k), isTable(form) && k <= 3 ? "!=" : "<"}
          << db::ColumnValue{n("OkVal", k), QStringLiteral("v%1").arg(k)};
    }
    if (isTable(form))
        c << db::ColumnValue{"OkCount4", ">5"} << db::ColumnValue{"OkCount5", "=2"};
    return c;
}

// A row as its columns read, for comparing rows.
QStringList texts(const db::Record &r)
{
    // Each column becomes "name=value", so a failed comparison of two rows names the column that
    // changed.
    QStringList out;
    for (const QString &c : r.columns())
        out << c + QLatin1Char('=') + r.text(c);
    return out;
}

QStringList entries(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

// A test usually adds a row, opens the editor on it, and works in the modal picker through
// launch(). It then checks the editor's controls, commits the pane and reads the row back. Picker,
// editor and row are three separate holders of the same values, and many tests check at which step
// a value passes from one to the next.
class TestObjectPickerGui : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingPerEditor_data();
    void openingPerEditor();
    void hint_data();
    void hint();
    void rightClickPicksTheNodeUnderThePointer();
    void rightClickOffAnObjectShowsNoMenu();
    void noPickWithoutAnObject();
    void pickChecks_data();
    void pickChecks();
    void duplicates();
    void noneEmptiesAPickerSlot();
    void pickIntoEachSlotKind_data();
    void pickIntoEachSlotKind();
    void emptiedSlots_data();
    void emptiedSlots();
    void calculationRule_data();
    void calculationRule();
    void cancelLeavesTheEditorUnchanged_data();
    void cancelLeavesTheEditorUnchanged();
    void valuesReachTheRowAtTheCommit();
    void allSlotsHeldLeavesTheEditStateAlone();

private:
    qint64 addRow(const QString &form, const db::ColumnValues &changes = {});
    db::Record row(const QString &form, qint64 rowid);
    void open(const QString &form);
    // Clicks the editor's ">>" beside "Name:" and runs `act` on the picker while it is up;
    // then OK (accept) or Cancel. False when no picker came up.
    bool launch(const QString &form, const std::function<void(ObjectPickerDialog &)> &act,
                bool accept = true);
    // A node click in the picker's tree, then PickObject into `slot`.
    static void pick(ObjectPickerDialog &d, const Fixture &o, int slot);
    // The tree view is found by its object name, so renaming it in the dialog breaks nearly all
    // tests here.
    static MibTreeView *treeOf(ObjectPickerDialog &d)
    {
        return d.findChild<MibTreeView *>(QStringLiteral("treeView"));
    }
    template<class T = QWidget>
    T *c(const QString &form, const QString &name)
    {
        return f->control<T>(form, name);
    }
    QComboBox *combo(const QString &form, const QString &name) { return c<QComboBox>(form, name); }
    QLineEdit *line(const QString &form, const QString &name) { return c<QLineEdit>(form, name); }
    QString token(const QString &form, const QString &name)
    {
        // The item data holds the value as it is stored, such as "=" or "n/a", so the checks do
        // not depend on the text displayed.
        return combo(form, name)->currentData().toString();
    }
    // What the editor shows of its slots and conditions, enabled states included.
    QStringList editorState(const QString &form);

    // Compiled once in initTestCase() and copied for each test, so it must stay unchanged.
    QTemporaryDir m_compiled;
    // Rebuilt in init() and dropped in cleanup(), which gives each data row its own databases,
    // panes, edit state and message box record.
    std::unique_ptr<test::ConsoleFixture> f;
};

void TestObjectPickerGui::initTestCase()
{
    const QString failed = test::compileMibFixture(m_compiled.path(),
                                                   {"SYSX.mib", "PICKA.mib", "PICKB.mib"});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestObjectPickerGui::init()
{
    f = std::make_unique<test::ConsoleFixture>();
    // The fixture has to exist first, because its state supplies the path at which the console
    // looks for the MIB database.
    QVERIFY(QFile::copy(m_compiled.filePath("TavrelMib.mdb"), f->state.gMibDbConnect));
    QFile::setPermissions(f->state.gMibDbConnect, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Switches off the hint that would otherwise open as a second modal dialog at the first object
    // selected. hint() sets the value it needs after this.
    f->db().updateFirstRow("Settings_General", {{"StartupMibInfo", false}});
    // Each test shows only the rows it adds (the shipped database holds templates).
    for (const QString &form : {Single, SingleTemp, Table, TableTemp})
        f->db().exec(QStringLiteral("DELETE FROM ") + tableOf(form));
    // As the console wires them: the editors open the MIB panes' pickers.
    registerSnmpEditorPanes(f->panes, registerMibPanes(f->panes));
}

void TestObjectPickerGui::cleanup()
{
    f.reset();
}

qint64 TestObjectPickerGui::addRow(const QString &form, const db::ColumnValues &changes)
{
    // Returns the rowid by which row() finds the record later. Names would not do, since rows are
    // called "T" unless the changes say otherwise.
    return f->db().insertRow(tableOf(form), test::newTestRow(tableOf(form), QStringLiteral("T"),
                                                             changes, test::OtherColumns::Skip));
}

// Reads the table anew on each call, so it shows what has been stored and not what an editor is
// still holding. An unknown rowid gives an empty record.
db::Record TestObjectPickerGui::row(const QString &form, qint64 rowid)
{
    for (const db::Record &r : f->db().readTable(tableOf(form))) {
        if (r.rowid() == rowid)
            return r;
    }
    return {};
}

void TestObjectPickerGui::open(const QString &form)
{
    f->openPane(form);
    // Establishes that no message came up on opening, so the counts the tests check later belong
    // to their own actions.
    QCOMPARE(f->messageBoxes.count(), 0);
}

bool TestObjectPickerGui::launch(const QString &form,
                                 const std::function<void(ObjectPickerDialog &)> &act, bool accept)
{
    bool launched = false;
    // The handler must be in place before the click at the end, because the click does not return
    // until the picker has closed. The local flag is captured by reference and is valid for the
    // same reason.
    test::whenModal([&](QDialog *dialog) {
        auto *picker = qobject_cast<ObjectPickerDialog *>(dialog);
        if (!picker) {
            // Some other dialog is closed so that the run cannot hang. launched stays false and
            // the caller's QVERIFY fails.
            dialog->reject();
            return;
        }
        launched = true;
        // A failed check inside act leaves that lambda alone, so control comes back here and the
        // picker still gets closed.
        act(*picker);
        // act may have closed the picker itself, as the Escape case does. Pressing a button is
        // then left out.
        if (picker->isVisible())
            accept ? picker->findChild<QPushButton *>("cmdOK")->click()
                   : picker->findChild<QPushButton *>("cmdCancel")->click();
    });
    c<QPushButton>(form, "cmdAddObj")->click();
    return launched;
}

void TestObjectPickerGui::pick(ObjectPickerDialog &d, const Fixture &o, int slot)
{
    // Selecting the node loads its details, and PickObject() then takes the object from those
    // details. The slot counts from 1, so a pick into slot 4 is found in objects()[3].
    const QModelIndex node = test::nodeAt(treeOf(d), o.path);
    QVERIFY2(node.isValid(), o.name);
    treeOf(d)->setCurrentIndex(node);
    d.PickObject(slot);
}

QStringList TestObjectPickerGui::editorState(const QString &form)
{
    QStringList out;
    for (QWidget *w : f->panes.pane(form)->widget()->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Keeps combo boxes, text fields and the condition buttons by the prefix of their names.
        // The header text is left out of the comparison.
        if (!name.contains(QRegularExpression("^(cbo|txt|cmdCondObj)")) || name == "txtHeader")
            continue;
        QString value;
        if (auto *cb = qobject_cast<QComboBox *>(w))
            value = entries(cb).join(',') + '@' + QString::number(cb->currentIndex());
        else if (auto *le = qobject_cast<QLineEdit *>(w))
            value = le->text();
        // A condition button has no value here and adds just its name and enabled state.
        out << name + '=' + value + (w->isEnabled() ? "" : " (disabled)");
    }
    // Sorting makes two snapshots comparable whatever order the widgets are found in.
    out.sort();
    return out;
}

// ---- opening

void TestObjectPickerGui::openingPerEditor_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("menu");

    // Each frame's title, then its labels.
    const QStringList single{"Compare Obj 1: Obj 2: Obj 3: Obj 4: Obj 5:",
                             "Calculate Obj 1: Obj 2:"};
    // The table picker splits the same seven slots differently: 1 to 3 are conditions, 4 and 5
    // comparisons, 6 and 7 operands. The single one has comparisons in 1 to 5.
    const QStringList table{"Condition Obj 1: Obj 2: Obj 3:", "Compare Obj 1: Obj 2:",
                            "Calculate Obj 1: Obj 2:"};
    const QStringList singleMenu{"Compare: Object 1", "Compare: Object 2", "Compare: Object 3",
                                 "Compare: Object 4", "Compare: Object 5", "-",
                                 "Calculate: Object 1", "Calculate: Object 2"};
    // The numbers restart in each group, so "Compare: Object 1" is slot 4 here, while the single
    // menu uses the same text for slot 1. "-" stands for a separator.
    const QStringList tableMenu{"Condition: Object 1", "Condition: Object 2", "Condition: Object 3",
                                "-", "Compare: Object 1", "Compare: Object 2", "-",
                                "Calculate: Object 1", "Calculate: Object 2"};
    const QString singleCaption = "Add MIB Object - Single Instance";
    const QString tableCaption = "Add MIB Object - Table Instance";
    QTest::newRow("single test") << Single << "frmAddObjectSingle" << singleCaption << single
                                 << singleMenu;
    QTest::newRow("single template") << SingleTemp << "frmAddObjectSingle" << singleCaption
                                     << single << singleMenu;
    QTest::newRow("table test") << Table << "frmAddObjectTable" << tableCaption << table
                                << tableMenu;
    QTest::newRow("table template") << TableTemp << "frmAddObjectTable" << tableCaption << table
                                    << tableMenu;
    // clang-format on
}

void TestObjectPickerGui::openingPerEditor()
{
    QFETCH(QString, form);
    QFETCH(QString, picker);
    QFETCH(QString, caption);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, menu);
    // Slots 1, 3 and 7 hold objects; slot 2 is empty but kept an OID.
    addRow(form, {{"ObjName1", "sysDescr"},
                  {"Oid1", "1.3.6.1.2.1.1.1"},
                  {"Syntax1", 6},
                  {"ObjName2", "None"},
                  {"Oid2", "1.3.6.1.2.1.1.3"},
                  {"Syntax2", 2},
                  {"ObjName3", "pickLabel"},
                  {"Oid3", "1.3.6.1.4.1.4243.2"},
                  {"Syntax3", 3},
                  {"ObjName7", "pickUptime"},
                  {"Oid7", "1.3.6.1.4.1.4243.100"},
                  {"Syntax7", 2}});
    open(form);
    QVERIFY(launch(form, [&](ObjectPickerDialog &d) {
        QCOMPARE(d.objectName(), picker);
        QCOMPARE(d.windowTitle(), caption);
        QVERIFY(d.isModal());
        // The picker must know that an editor opened it, since its slots come from there and go
        // back there on OK.
        QVERIFY(d.servesEditor());
        QStringList shownFrames;
        for (QGroupBox *g : d.findChildren<QGroupBox *>()) {
            QString text = g->title();
            // The labels are appended in the order they are found, so the expected texts also fix
            // their order within a frame.
            for (QLabel *l : g->findChildren<QLabel *>())
                text += ' ' + l->text();
            shownFrames << text;
        }
        QCOMPARE(shownFrames, frames);
        QStringList items;
        for (QAction *a : d.pickMenu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, menu);
        QCOMPARE(d.pickMenu()->title(), QString("PickObject"));
        QVERIFY(d.findChild<QPushButton *>("cmdOK")->isDefault());
        // The editor's slots that hold an object; the empty one stays "None" without an OID.
        for (int k = 1; k <= 7; ++k) {
            const QStringList expected = k == 1   ? QStringList{"None", "sysDescr"}
                                         : k == 3 ? QStringList{"None", "pickLabel"}
                                         : k == 7 ? QStringList{"None", "pickUptime"}
                                                  : QStringList{"None"};
            QComboBox *cb = d.findChild<QComboBox *>(n("cboObjName", k));
            QCOMPARE(entries(cb), expected);
            // The last entry must be current: index 1 where an object is held, index 0 where
            // "None" stands alone.
            QCOMPARE(cb->currentIndex(), expected.size() - 1);
        }
        const ObjectSlots s = d.objects();
        // Code 6 comes from the row, although the MIB database gives sysDescr code 3. The picker
        // therefore takes over the editor's values and does not look them up again.
        QCOMPARE(s[0], (ObjectSlot{"sysDescr", "1.3.6.1.2.1.1.1", 6}));
        // The row still has an OID and a code for slot 2, but the name "None" makes the slot
        // empty, and both values are dropped.
        QCOMPARE(s[1], ObjectSlot{});
        QCOMPARE(s[6], (ObjectSlot{"pickUptime", "1.3.6.1.4.1.4243.100", 2}));
        // A fresh tree on the database.
        QCOMPARE(treeOf(d)->model()->rowCount(), 2);
    }));
    QCOMPARE(f->messageBoxes.count(), 0);
}

// ---- the hint

void TestObjectPickerGui::hint_data()
{
    // clang-format off
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("tick");
    // Two objects are selected in each run, so 1 means that the second brings no further hint.
    QTest::addColumn<int>("hintsShown");
    // The setting expected afterwards. It goes off when the box was ticked and stays on after a
    // plain Continue.
    QTest::addColumn<bool>("stored");
    QTest::newRow("off") << false << false << 0 << false;
    QTest::newRow("on, continue") << true << false << 1 << true;
    QTest::newRow("on, do not show again") << true << true << 1 << false;
    // clang-format on
}

void TestObjectPickerGui::hint()
{
    QFETCH(bool, setting);
    QFETCH(bool, tick);
    QFETCH(int, hintsShown);
    QFETCH(bool, stored);
    // Has to come before the picker opens, because hintPending() is settled at opening and init()
    // has switched the setting off.
    f->db().updateFirstRow("Settings_General", {{"StartupMibInfo", setting}});
    addRow(Single);
    open(Single);
    int hints = 0;
    // A start value no type field would show, so a hint that never ran cannot pass for one that
    // did.
    QString typeWhileHinted = "<none>";
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        QCOMPARE(d.hintPending(), setting);
        // Sets a handler for the hint, a modal dialog nested inside the picker's own. It must be
        // armed before the selection that brings the hint up.
        const auto answerHint = [&] {
            test::whenModal(
                [&](QDialog *info) {
                    ++hints;
                    // Reads the picker's type field while the hint is still open. The value is
                    // compared after the picker has closed and shows whether the new details had
                    // already been written.
                    typeWhileHinted = d.findChild<QPlainTextEdit *>("txtType")->toPlainText();
                    QCOMPARE(info->windowTitle(), QString("Information"));
                    QCOMPARE(info->findChild<QPlainTextEdit *>("txtInfo")->toPlainText(),
                             QString("Right-click in the MIB Tree to choose an object.\n"));
                    auto *box = info->findChild<QCheckBox *>("chkNotShowMessage");
                    QCOMPARE(box->text(), QString("Do not show this dialog again"));
                    QVERIFY(!box->isChecked());
                    box->setChecked(tick);
                    info->findChild<QPushButton *>("cmdContinue")->click();
                },
                "frmMibInfo");
        };
        // A subtree gives no hint; the first object does, before its details show.
        treeOf(d)->setCurrentIndex(test::nodeAt(treeOf(d), {"mgmt", "system"}));
        // Armed after the subtree was selected, so the handler waits for the first object. With
        // the setting off none is armed, as no hint is due.
        if (setting)
            answerHint();
        treeOf(d)->setCurrentIndex(test::nodeAt(treeOf(d), SysDescr.path));
        QCOMPARE(d.details().name, QString("sysDescr"));
        QVERIFY(!d.hintPending());
        // No handler is waiting any more, so a second hint would not be answered or counted here.
        treeOf(d)->setCurrentIndex(test::nodeAt(treeOf(d), SysUpTime.path));
        QCOMPARE(d.details().name, QString("sysUpTime"));
    }));
    QCOMPARE(hints, hintsShown);
    if (hints)
        QCOMPARE(typeWhileHinted, QString("Object ID")); // still the subtree's
    // Checks the database and not the dialog, since the tick has to outlast this picker.
    QCOMPARE(f->db().firstRow("Settings_General").toBool("StartupMibInfo"), stored);
    // Every opening reads the setting afresh.
    QVERIFY(launch(
        Single, [&](ObjectPickerDialog &d) { QCOMPARE(d.hintPending(), stored); }, false));
}

// ---- right click

void TestObjectPickerGui::rightClickPicksTheNodeUnderThePointer()
{
    addRow(Single);
    open(Single);
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        // Gives the tree a known size, so that the node can be scrolled into view and has a usable
        // rectangle.
        d.resize(800, 600);
        MibTreeView *tree = treeOf(d);
        const QModelIndex b = test::nodeAt(tree, StateB.path);
        tree->setCurrentIndex(test::nodeAt(tree, StateA.path)); // A's details loaded
        QCOMPARE(d.details().oid, QString(StateA.oid));
        // visualRect() is relative to the viewport, so the node must be scrolled into view before
        // its centre can serve as a click position.
        tree->scrollTo(b);
        const QPoint at = tree->visualRect(b).center();
        QStringList offered;
        // Queued before the event is sent, because the menu runs its own event loop and
        // sendEvent() does not return until it closes. The timer fires inside that loop.
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a menu the list stays empty, and the comparison below reports it.
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                offered << a->objectName();
            // The action is chosen by its object name and triggered with Return, which spares the
            // test any mouse geometry inside the popup.
            menu->setActiveAction(menu->findChild<QAction *>("mnuObjName2"));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        // Goes to the viewport and not to the tree, because the position was computed in viewport
        // coordinates.
        QApplication::sendEvent(tree->viewport(), &event);
        QCOMPARE(offered,
                 QStringList({"mnuObjName1", "mnuObjName2", "mnuObjName3", "mnuObjName4",
                              "mnuObjName5", "mnuObjNameSep1", "mnuObjName6", "mnuObjName7"}));
        // Unit A's details were loaded when the click came. Finding unit B here shows that the
        // right click loaded the node under the pointer before the pick.
        QCOMPARE(d.objects()[1], slotOf(StateB));
        QCOMPARE(tree->currentIndex(), b);
    }));
    // Back in the editor the name alone could belong to either unit, so the OID is checked as
    // well.
    QCOMPARE(entries(combo(Single, "cboObjName2")), QStringList({"None", "pickState"}));
    QCOMPARE(line(Single, "txtOid2")->text(), QString(StateB.oid));
}

void TestObjectPickerGui::rightClickOffAnObjectShowsNoMenu()
{
    addRow(Single);
    open(Single);
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        d.resize(800, 600);
        MibTreeView *tree = treeOf(d);
        test::nodeAt(tree, SysDescr.path);
        bool menuShown = false;
        QTimer watch;
        // A menu would block sendEvent() in its own loop. The timer keeps running there, notes the
        // menu and closes it, so a wrong menu fails the test instead of hanging it.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *menu = QApplication::activePopupWidget()) {
                menuShown = true;
                menu->close();
            }
        });
        watch.start(5);
        // One node of each level above the objects: a root and a subtree.
        for (const QStringList &path : {QStringList{"mgmt"}, QStringList{"mgmt", "system"}}) {
            const QPoint at = tree->visualRect(test::nodeAt(tree, path)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &event);
        }
        // Below the last node: no node at all.
        const QPoint below(5, tree->viewport()->height() - 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, below,
                                tree->viewport()->mapToGlobal(below));
        QApplication::sendEvent(tree->viewport(), &event);
        // Leaves time for several 5 ms ticks, so a menu that opens late is noticed too.
        QTest::qWait(20);
        QVERIFY(!menuShown);
        QCOMPARE(d.objects(), ObjectSlots{});
    }));
}

void TestObjectPickerGui::noPickWithoutAnObject()
{
    addRow(Single);
    open(Single);
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        d.PickObject(1); // before any click
        QCOMPARE(d.objects(), ObjectSlots{});
        treeOf(d)->setCurrentIndex(test::nodeAt(treeOf(d), {"mgmt", "system"}));
        // Details are loaded this time but they are not an object's, which is a different path
        // from having none at all.
        d.PickObject(1); // a subtree's details
        QCOMPARE(d.objects(), ObjectSlots{});
        // A pick without an object is ignored in silence, with no message to the operator.
        QCOMPARE(f->messageBoxes.count(), 0);
    }));
}

// ---- the checks of a pick

void TestObjectPickerGui::pickChecks_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("object"); // index into the list below
    // 0 means that no question is expected, so pickChecks() queues no answer.
    QTest::addColumn<int>("answer"); // to the question, when one comes
    QTest::addColumn<QString>("box"); // "" none, "question", or the text shown
    QTest::addColumn<bool>("filled");

    // These numbers index the array in pickChecks(), so the order there and here must be changed
    // together.
    const int descr = 0, count = 1, uptime = 2, index = 3;
    const int yes = int(MsgAnswer::Yes), no = int(MsgAnswer::No);
    const QString refused = "This object is not accessible.";
    QTest::newRow("single: scalar") << Single << descr << 0 << "" << true;
    // pickUptime has a blank in place of the parent's name. A single-instance pick takes that as
    // no column and does not ask, while the table rows below show the same object raising the
    // question.
    QTest::newRow("single: no parent name") << Single << uptime << 0 << "" << true;
    QTest::newRow("single: column, no") << Single << count << no << "question" << false;
    QTest::newRow("single: column, yes") << SingleTemp << count << yes << "question" << true;
    // The object is a column as well, yet the refusal is the one box expected: access is checked
    // before the columnar question.
    QTest::newRow("single: not accessible") << Single << index << 0 << refused << false;
    QTest::newRow("table: column") << Table << count << 0 << "" << true;
    QTest::newRow("table: scalar, no") << TableTemp << descr << no << "question" << false;
    QTest::newRow("table: scalar, yes") << Table << descr << yes << "question" << true;
    QTest::newRow("table: no parent name, no") << Table << uptime << no << "question" << false;
    QTest::newRow("table: not accessible") << Table << index << 0 << refused << false;
    // clang-format on
}

void TestObjectPickerGui::pickChecks()
{
    QFETCH(QString, form);
    QFETCH(int, object);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(bool, filled);
    const Fixture o = std::array<Fixture, 4>{SysDescr, Count, Uptime, Index}[size_t(object)];
    addRow(form);
    open(form);
    // The answer has to be queued before the picker opens, since the question comes up during the
    // pick itself.
    if (answer)
        f->messageBoxes.answerNext(MsgAnswer(answer));
    QVERIFY(launch(form, [&](ObjectPickerDialog &d) {
        pick(d, o, 4);
        // After No or a refusal the slot must equal a fresh one, so neither an OID nor a code may
        // be left in it.
        QCOMPARE(d.objects()[3], filled ? slotOf(o) : ObjectSlot{});
    }));
    if (box.isEmpty()) {
        QCOMPARE(f->messageBoxes.count(), 0);
    } else if (box == "question") {
        QCOMPARE(f->messageBoxes.count(), 1);
        const widgets::MessageBoxRequest &q = f->messageBoxes.last();
        QCOMPARE(q.text, columnarQuestion(isTable(form)));
        QCOMPARE(q.icon, MsgIcon::Exclamation);
        QCOMPARE(q.buttons, widgets::MsgButtons::YesNo);
        // The index counts from 0, so 1 is the second button, and pressing Return by reflex does
        // not add a doubtful object.
        QCOMPARE(q.defaultButton, 1); // No
        QCOMPARE(q.title, QString("Tavrel"));
    } else {
        // Refused before any question.
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.lastText(), box);
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Information);
        QCOMPARE(f->messageBoxes.last().buttons, widgets::MsgButtons::Ok);
    }
    // launch() ended with OK, so the editor shows the picker's result. A pick that was turned down
    // leaves nothing but "None".
    const QStringList expected = filled ? QStringList{"None", o.name} : QStringList{"None"};
    QCOMPARE(entries(combo(form, "cboObjName4")), expected);
}

void TestObjectPickerGui::duplicates()
{
    addRow(Single);
    open(Single);
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        pick(d, SysDescr, 1);
        // The same object into another slot is refused. The message is counted, and slot 2 stays
        // empty.
        pick(d, SysDescr, 2);
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.lastText(), QString("You must not choose the same object twice."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Information);
        QCOMPARE(d.objects()[1], ObjectSlot{});
        // Into the slot that holds it: filled anew.
        pick(d, SysDescr, 1);
        // The count is cumulative, so a value still at 1 means that no further message came.
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(d.objects()[0], slotOf(SysDescr));
        // Unit B's object bears unit A's name but is another object.
        pick(d, StateA, 3);
        // Both slots now show "pickState". The check goes by OID, and 1.3.6.1.4.1.4243.1 differs
        // from 1.3.6.1.4.1.4244.1.
        pick(d, StateB, 5);
        QCOMPARE(f->messageBoxes.count(), 1);
        // Once slot 1 shows "None", its old OID no longer counts.
        d.findChild<QComboBox *>("cboObjName1")->setCurrentIndex(0);
        // The pick refused at first now succeeds, so emptying a slot in the picker takes effect at
        // once and not at OK.
        pick(d, SysDescr, 2);
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(d.objects()[1], slotOf(SysDescr));
        QCOMPARE(d.objects()[0], ObjectSlot{});
    }));
}

void TestObjectPickerGui::noneEmptiesAPickerSlot()
{
    addRow(Table, fullRow(Table));
    open(Table);
    QVERIFY(launch(
        Table,
        [&](ObjectPickerDialog &d) {
            auto *cb = d.findChild<QComboBox *>("cboObjName5");
            QCOMPARE(entries(cb), QStringList({"None", "held5"}));
            // A real key press moves the combo box from "held5" at index 1 to "None" at index 0,
            // the way an operator would, where other tests set the index in code.
            QTest::keyClick(cb, Qt::Key_Up); // the operator chooses "None"
            // The former object leaves the list as well, so it cannot be chosen again from there.
            // Getting it back takes a new pick.
            QCOMPARE(entries(cb), QStringList({"None"}));
            QCOMPARE(d.objects()[4], ObjectSlot{});
            // The neighbouring slot shows that emptying touches one slot alone.
            QCOMPARE(d.objects()[3].name, QString("held4"));
        },
        false));
}

// ---- what the editor holds after OK

void TestObjectPickerGui::pickIntoEachSlotKind_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("slot");
    // Four forms with seven slots each give 28 rows, so each slot is filled on its own in each
    // editor.
    for (const QString &form : {Single, SingleTemp, Table, TableTemp}) {
        for (int k = 1; k <= 7; ++k)
            QTest::addRow("%s slot %d", qPrintable(form), k) << form << k;
    }
    // clang-format on
}

void TestObjectPickerGui::pickIntoEachSlotKind()
{
    QFETCH(QString, form);
    QFETCH(int, slot);
    // Table slots take a table's column, single ones a scalar: no question either way.
    const Fixture &o = isTable(form) ? Peer : LabelA;
    // The added row has empty slots, so whatever is enabled after the pick was enabled by it.
    const qint64 id = addRow(form);
    open(form);
    QVERIFY(launch(form, [&](ObjectPickerDialog &d) { pick(d, o, slot); }));
    QCOMPARE(f->messageBoxes.count(), 0);
    QCOMPARE(entries(combo(form, n("cboObjName", slot))), QStringList({"None", o.name}));
    // Index 0 is "None", so the picked object must be selected and not just listed.
    QCOMPARE(combo(form, n("cboObjName", slot))->currentIndex(), 1);
    QCOMPARE(line(form, n("txtObjName", slot))->text(), QString(o.name));
    QCOMPARE(line(form, n("txtOid", slot))->text(), QString(o.oid));
    QCOMPARE(line(form, n("txtSyntax", slot))->text(), QString::number(o.code));
    // Slots 6 and 7 are operands of the calculation and have no condition fields of their own.
    if (slot <= 5) {
        QVERIFY(c(form, n("cboOkExp", slot))->isEnabled());
        QVERIFY(c(form, n("txtOkVal", slot))->isEnabled());
    }
    // In table forms the first three slots also have a button for their condition, and slots 4 and
    // 5 a count condition. Filling the slot has to enable them.
    if (isTable(form) && slot <= 3)
        QVERIFY(c(form, n("cmdCondObj", slot))->isEnabled());
    if (isTable(form) && (slot == 4 || slot == 5))
        QVERIFY(c(form, n("cboOkCount", slot))->isEnabled());
    // One operand alone: the calculation stays off.
    for (const char *calc : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
        QVERIFY(!c(form, calc)->isEnabled());
    // The other slots stay empty and off.
    for (int k = 1; k <= 5; ++k) {
        // For slots 6 and 7 this checks all five comparison fields, since an operand must not
        // enable any of them.
        if (k != slot)
            QVERIFY(!c(form, n("txtOkVal", k))->isEnabled());
    }
    // Until now the values were in the editor alone. The commit writes them, and the row is read
    // after it.
    f->panes.paneAs<EditorPane>(form)->commit();
    const db::Record r = row(form, id);
    QCOMPARE(r.text(n("ObjName", slot)), QString(o.name));
    QCOMPARE(r.text(n("Oid", slot)), QString(o.oid));
    QCOMPARE(r.toInteger(n("Syntax", slot)), o.code);
}

void TestObjectPickerGui::emptiedSlots_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    for (const QString &form : {Single, SingleTemp, Table, TableTemp})
        QTest::newRow(qPrintable(form)) << form;
    // clang-format on
}

void TestObjectPickerGui::emptiedSlots()
{
    QFETCH(QString, form);
    // All slots start filled, with conditions that differ from the defaults, so each reset and
    // each value kept can be told apart.
    const qint64 id = addRow(form, fullRow(form));
    open(form);
    // Slots 2 and 4 emptied; slot 3 replaced.
    QVERIFY(launch(form, [&](ObjectPickerDialog &d) {
        d.findChild<QComboBox *>("cboObjName2")->setCurrentIndex(0);
        d.findChild<QComboBox *>("cboObjName4")->setCurrentIndex(0);
        // The replacement fits the form, a column for table tests and a scalar for single ones, so
        // no question interrupts the pick.
        pick(d, isTable(form) ? Count : SysUpTime, 3);
    }));
    for (int k : {2, 4}) {
        QCOMPARE(entries(combo(form, n("cboObjName", k))), QStringList("None"));
        // The row held "<", or "!=" for slot 2 of a table, so "=" proves that the operator was
        // reset.
        QCOMPARE(token(form, n("cboOkExp", k)), QString("="));
        QCOMPARE(line(form, n("txtOkVal", k))->text(), QString()); // not "*"
        QVERIFY(!c(form, n("cboOkExp", k))->isEnabled());
        QVERIFY(!c(form, n("txtOkVal", k))->isEnabled());
    }
    // The replaced slot keeps its condition.
    QCOMPARE(line(form, "txtOkVal3")->text(), QString("v3"));
    QVERIFY(c(form, "txtOkVal3")->isEnabled());
    if (isTable(form)) {
        QVERIFY(!c(form, "cmdCondObj2")->isEnabled());
        QVERIFY(c(form, "cmdCondObj3")->isEnabled());
        // Slot 4 falls back from ">5" to "n/a", while slot 5, which was not touched, keeps "=2".
        QCOMPARE(token(form, "cboOkCount4"), QString("n/a"));
        QVERIFY(!c(form, "cboOkCount4")->isEnabled());
        QCOMPARE(token(form, "cboOkCount5"), QString("=2"));
    }
    // Emptying a slot changes inputs of the editor, which switches on the edit state. A pure
    // replacement does not, as allSlotsHeldLeavesTheEditStateAlone() shows.
    QVERIFY(f->editState.isEnabled());
    f->panes.paneAs<EditorPane>(form)->commit();
    const db::Record r = row(form, id);
    // The name marks the slot as empty. OID and code of the former object stay in the row, which
    // is why readers of a row must go by the name, as the picker does on opening.
    QCOMPARE(r.text("ObjName2"), QString("None"));
    QCOMPARE(r.text("Oid2"), QString("1.3.6.1.4.1.9.2")); // the former object's
    QCOMPARE(r.toInteger("Syntax2"), 1);
    QCOMPARE(r.text("OkExp2"), QString("="));
    QCOMPARE(r.text("OkVal2"), QString());
    QCOMPARE(r.text("ObjName4"), QString("None"));
    QCOMPARE(r.text("OkVal4"), QString());
    if (isTable(form))
        QCOMPARE(r.text("OkCount4"), QString("n/a"));
    // Slot 3 carries the new object's OID, so emptying its neighbours did not get in the way of
    // the replacement.
    QCOMPARE(r.text("Oid3"), QString(isTable(form) ? Count.oid : SysUpTime.oid));
}

void TestObjectPickerGui::calculationRule_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    // These two tell whether operand slots 6 and 7 keep their objects. The four combinations show
    // that the calculation needs both.
    QTest::addColumn<bool>("keep6");
    QTest::addColumn<bool>("keep7");
    for (const QString &form : {Single, Table}) {
        QTest::addRow("%s both", qPrintable(form)) << form << true << true;
        QTest::addRow("%s 6 emptied", qPrintable(form)) << form << false << true;
        QTest::addRow("%s 7 emptied", qPrintable(form)) << form << true << false;
        QTest::addRow("%s both emptied", qPrintable(form)) << form << false << false;
    }
    // clang-format on
}

void TestObjectPickerGui::calculationRule()
{
    QFETCH(QString, form);
    QFETCH(bool, keep6);
    QFETCH(bool, keep7);
    const qint64 id = addRow(form, fullRow(form));
    open(form);
    QVERIFY(launch(form, [&](ObjectPickerDialog &d) {
        if (!keep6)
            d.findChild<QComboBox *>("cboObjName6")->setCurrentIndex(0);
        if (!keep7)
            d.findChild<QComboBox *>("cboObjName7")->setCurrentIndex(0);
    }));
    // The rule under test: with one operand missing, the calculation is switched off and its three
    // values go back to "+", "=" and empty.
    const bool both = keep6 && keep7;
    for (const char *calc : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
        QCOMPARE(c(form, calc)->isEnabled(), both);
    QCOMPARE(token(form, "cboComputeExp"), QString(both ? "-" : "+"));
    QCOMPARE(token(form, "cboComputeOkExp"), QString(both ? "<" : "="));
    QCOMPARE(line(form, "txtComputeOkVal")->text(), QString(both ? "5" : ""));
    f->panes.paneAs<EditorPane>(form)->commit();
    const db::Record r = row(form, id);
    // The reset must reach the row too, or the stored calculation would go on naming an operation
    // without both operands.
    QCOMPARE(r.text("ComputeExp"), QString(both ? "-" : "+"));
    QCOMPARE(r.text("ComputeOkVal"), QString(both ? "5" : ""));
    // The operand that is left keeps its object, since the reset affects the calculation and not
    // the other slot.
    QCOMPARE(r.text("ObjName6"), QString(keep6 ? "held6" : "None"));
    QCOMPARE(r.text("ObjName7"), QString(keep7 ? "held7" : "None"));
}

void TestObjectPickerGui::cancelLeavesTheEditorUnchanged_data()
{
    // clang-format off
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("escape"); // closed with Escape rather than Cancel
    QTest::newRow("single, cancel") << Single << false;
    QTest::newRow("table, escape") << Table << true;
    // clang-format on
}

void TestObjectPickerGui::cancelLeavesTheEditorUnchanged()
{
    QFETCH(QString, form);
    QFETCH(bool, escape);
    const qint64 id = addRow(form, fullRow(form));
    open(form);
    // Two snapshots are taken before the picker opens, one of the controls and one of the stored
    // row. A change could show in either without the other.
    const QStringList before = editorState(form);
    const QStringList stored = texts(row(form, id));
    QVERIFY(launch(
        form,
        [&](ObjectPickerDialog &d) {
            // Yes to the questions the picks ask.
            f->messageBoxes.answerNext(MsgAnswer::Yes);
            f->messageBoxes.answerNext(MsgAnswer::Yes);
            // The picks are chosen to bring up questions. In the table editor both ask. In the
            // single one pickCount asks and pickUptime does not, so the second answer is left over
            // there.
            pick(d, isTable(form) ? SysDescr : Count, 1);
            pick(d, Uptime, 6);
            d.findChild<QComboBox *>("cboObjName2")->setCurrentIndex(0);
            d.findChild<QComboBox *>("cboObjName7")->setCurrentIndex(0);
            // Makes sure the picker really held the changes. Otherwise an unchanged editor would
            // prove nothing.
            QCOMPARE(d.objects()[0].name, QString(isTable(form) ? "sysDescr" : "pickCount"));
            // Escape closes the picker inside act, so launch() finds it hidden and does not press
            // Cancel.
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
        },
        false));
    QCOMPARE(editorState(form), before);
    // A cancelled picker must not make the pane look edited.
    QVERIFY(!f->editState.isEnabled());
    // The commit is made on purpose: any value that had slipped into the editor would be written
    // now and show up in the comparison.
    f->panes.paneAs<EditorPane>(form)->commit();
    QCOMPARE(texts(row(form, id)), stored);
}

void TestObjectPickerGui::valuesReachTheRowAtTheCommit()
{
    const qint64 first = addRow(Single);
    // A second row is needed so that the test can leave the first one. It gets another name to be
    // told apart in the list.
    const qint64 second = addRow(Single, {{"TestName", "U"}});
    open(Single);
    const QStringList stored = texts(row(Single, first));
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        pick(d, SysDescr, 1);
        pick(d, SysUpTime, 6);
        pick(d, Uptime, 7);
    }));
    QCOMPARE(texts(row(Single, first)), stored); // only the editor holds them yet
    // The row is unchanged, but the edit state already reports that there is something to store.
    QVERIFY(f->editState.isEnabled());
    // Leaving the row stores it, as every edit of the pane.
    c<QListWidget>(Single, "lbxTestName")->setCurrentRow(1);
    // Read after the selection moved to the second row, with no explicit commit, so the values got
    // here through the change of row.
    db::Record r = row(Single, first);
    QCOMPARE(r.text("ObjName1"), QString("sysDescr"));
    QCOMPARE(r.text("Oid1"), QString(SysDescr.oid));
    QCOMPARE(r.toInteger("Syntax1"), 3);
    QCOMPARE(r.text("ObjName6"), QString("sysUpTime"));
    QCOMPARE(r.text("Oid7"), QString(Uptime.oid));
    // Both operands were filled, which enables the calculation, but nobody set an operator. The
    // default "+" is therefore what gets stored.
    QCOMPARE(r.text("ComputeExp"), QString("+"));
    // The picked values must go to the row that was left, not to the one just selected.
    QCOMPARE(row(Single, second).text("ObjName1"), QString("None"));
}

void TestObjectPickerGui::allSlotsHeldLeavesTheEditStateAlone()
{
    const qint64 id = addRow(Single, fullRow(Single));
    open(Single);
    // Checked beforehand, so that the same check after the picker says something about the picker.
    QVERIFY(!f->editState.isEnabled());
    QVERIFY(launch(Single, [&](ObjectPickerDialog &d) {
        pick(d, SysDescr, 1);
        // Replaces "held7" by another object, so operand 7 is at no time empty and the calculation
        // keeps its values.
        pick(d, StateB, 7);
    }));
    // Every slot still holds an object: no input changed, the edit state stays off.
    QVERIFY(!f->editState.isEnabled());
    QCOMPARE(line(Single, "txtOid7")->text(), QString(StateB.oid));
    // The editor already shows the new OID while the row still has the one from fullRow(),
    // 1.3.6.1.4.1.9.7.
    QCOMPARE(row(Single, id).text("Oid7"), QString("1.3.6.1.4.1.9.7"));
    // The commit of the pane stores them all the same.
    f->panes.paneAs<EditorPane>(Single)->commit();
    const db::Record r = row(Single, id);
    QCOMPARE(r.text("ObjName1"), QString("sysDescr"));
    QCOMPARE(r.text("Oid7"), QString(StateB.oid));
    QCOMPARE(r.toInteger("Syntax7"), 3);
    // With both operands held throughout, the calculation was never reset and keeps the 5 from
    // fullRow().
    QCOMPARE(r.text("ComputeOkVal"), QString("5"));
}

// These tests use real widgets, menus and key events, so this main creates a full QApplication,
// unlike the guiless one of the model test.
QTEST_MAIN(TestObjectPickerGui)
#include "tst_objectpicker_gui.moc"
