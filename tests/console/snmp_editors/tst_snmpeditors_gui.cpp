// The four SNMP test editors offscreen: the pane loader, the record load and Undo, the field
// rules, the condition rules of single and table tests, the icon chooser, the object picker
// launch (through a fake picker) and the value-list dialogs. Rows are checked in the database,
// texts and enabled states in the controls.
#include "console/shell/keyfilter.h"
#include "support/databaselock.h"
#include "support/snmpeditorfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::console::snmp::PollEditor;
using namespace tavrel::test;
using tavrel::widgets::MsgAnswer;
using tavrel::widgets::MsgIcon;

// Tests share no state: each works through the fixture f, which gives access to the database, the
// panes, the edit state, and the fakes for message boxes, file dialogs and picker. The usual order
// is to add rows, open a form, act on its controls and read the row back. Rows must exist before
// open(), because the list is filled there; a test that changes the table afterwards has to open
// the form again to see it. A slot ending in _data supplies the data rows of the test named before
// the suffix.
class tst_snmpeditors_gui : public QObject {
    Q_OBJECT
    std::unique_ptr<test::SnmpEditorFixture> f;

    // The most characters a box takes from the operator (a one-line box's filter holds it).
    static int takes(const QLineEdit *box)
    {
        // The cast gives null for a box with no validator or one of another class. The box's own
        // limit is then reported, which is 32767 in Qt unless set, so a box that lost its filter
        // fails the comparisons with 25, 200 or 250.
        const auto *filter = qobject_cast<const KeyFilter *>(box->validator());
        return filter ? filter->maxLength() : box->maxLength();
    }

private slots:
    // Qt Test calls init before each test function and again before each data row, so rows,
    // recorded messages and queued answers from one run cannot reach the next.
    void init() { f = std::make_unique<test::SnmpEditorFixture>(); }
    // Runs after a failed check too, since QVERIFY and QCOMPARE merely return from the test
    // function. The fixture is therefore released before init builds the next one.
    void cleanup() { f.reset(); }

    // ---- the panes and their loaders

    void forms_data() { formsData(); }

    // Qt Test finds data by name, so a test that is to run for the form kinds needs its own _data
    // slot forwarding to the shared one. QFETCH then reads the column "form".
    void emptyTableDisablesTheInputs_data() { forms_data(); }
    void emptyTableDisablesTheInputs()
    {
        QFETCH(QString, form);
        // The state is switched on first so that the later check proves opening the form turns it
        // off. Starting from off, the check would pass even if opening did nothing.
        f->editState.SetUndoUpdateEnabled(true);
        PollEditor *p = f->open(form);
        QVERIFY(p);
        QCOMPARE(p->objectName(), form);
        QVERIFY(f->listed(form).isEmpty());
        QVERIFY(!p->hasRecords());
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->messageBoxes.count(), 0);
        // With no record to edit, the list and the Add button stay usable, because adding a test
        // is the way out of this state.
        QVERIFY(f->c(form, "lbxTestName")->isEnabled());
        QVERIFY(f->c(form, "cmdAdd")->isEnabled());
        QStringList inputs{"cmdRemove", "txtInterval",   "txtTrapInfo",     "txtComments",
                           "cmdAddObj", "cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"};
        // Seven slots hold an object, but just slots 1 to 5 have a condition of operator and
        // value. Slots 6 and 7 are the operands of the calculation, which has its own three
        // controls, so the two loops end at different numbers.
        for (int k = 1; k <= 7; ++k)
            inputs << n("cboObjName", k);
        for (int k = 1; k <= 5; ++k)
            inputs << n("cboOkExp", k) << n("txtOkVal", k);
        // Template forms do not have these controls at all, as controlsOfEachKind checks. Listing
        // them for a template would fail on the null pointer test below.
        if (!isTemplate(form))
            inputs << "chkEnabled"
                   << "txtIcon"
                   << "cmdIcon"
                   << "cboDownSeverity";
        // In the table kinds slots 1 to 3 have a button for the value-list dialog, while slots 4
        // and 5 have a hit count instead.
        if (isTable(form))
            inputs << "cmdCondObj1"
                   << "cmdCondObj2"
                   << "cmdCondObj3"
                   << "cboOkCount4"
                   << "cboOkCount5";
        for (const QString &name : inputs) {
            QWidget *w = f->c(form, name);
            // The pointer is checked before use so that a renamed control fails with its name
            // instead of crashing the run.
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(!w->isEnabled(), qPrintable(name));
        }
    }

    void controlsOfEachKind_data() { forms_data(); }
    void controlsOfEachKind()
    {
        QFETCH(QString, form);
        f->addRow(form, "T");
        f->open(form);
        QCOMPARE(f->line(form, "txtHeader")->text(), snmp::findEditorKind(form)->header);
        // Just the Table form has a caption without dots; the table template shares the dotted one
        // with the two single kinds.
        QCOMPARE(f->c<QPushButton>(form, "cmdAdd")->text(), form == Table ? "&Add" : "&Add...");
        QCOMPARE(f->c<QPushButton>(form, "cmdRemove")->text(), QString("&Remove"));
        // Comparing two booleans checks both directions: the control has to exist on the forms
        // that use it and be absent on the templates.
        for (const char *name :
             {"chkEnabled", "txtIcon", "cmdIcon", "imgIcon", "cboDownSeverity", "fraIcon"})
            QCOMPARE(f->c(form, name) != nullptr, !isTemplate(form));
        for (const char *name : {"cmdCondObj1", "cmdCondObj3", "cboOkCount4", "cboOkCount5",
                                 "txtButton", "lblInstCond", "lblHits"})
            QCOMPARE(f->c(form, name) != nullptr, isTable(form));
        QCOMPARE(f->line(form, "txtInterval")->maxLength(), 6);
        // These limits are read through takes() because the KeyFilter holds them, whereas the
        // interval box above carries its limit of 6 in the line edit itself.
        QCOMPARE(takes(f->line(form, "txtTrapInfo")), 200);
        QCOMPARE(takes(f->line(form, "txtOkVal3")), 250);
        QCOMPARE(takes(f->line(form, "txtComputeOkVal")), 250);
        if (!isTemplate(form))
            QCOMPARE(takes(f->line(form, "txtIcon")), 25);
        // Every input is named by its label, as buddy or accessible name.
        QWidget *pane = f->panes.pane(form)->widget();
        for (QWidget *w : pane->findChildren<QWidget *>()) {
            // isVisibleTo(pane) asks whether the widget would show if the pane did, so the check
            // does not depend on the pane being on screen. It also leaves out the hidden slot
            // boxes, which need no label.
            if (!w->isVisibleTo(pane)
                || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                     || qobject_cast<QListWidget *>(w) || qobject_cast<QPlainTextEdit *>(w)))
                continue;
            // The header box is no input, and a line edit inside a combo box belongs to that combo
            // box, which the loop visits as a widget of its own.
            if (w->objectName() == "txtHeader" || w->parent()->inherits("QComboBox"))
                continue;
            // Either kind of name is enough. The inner loop can turn the flag on but not off, so a
            // label that belongs to another widget does no harm.
            bool named = !w->accessibleName().isEmpty();
            for (QLabel *l : pane->findChildren<QLabel *>())
                named = named || l->buddy() == w;
            QVERIFY2(named, qPrintable(w->objectName()));
        }
        // Hidden slot boxes take no focus.
        QVERIFY(!f->line(form, "txtOid4")->isVisibleTo(pane));
        // Being hidden is not the whole rule: the focus policy is checked as well, so the box
        // stays out of the tab order by itself.
        QCOMPARE(f->line(form, "txtOid4")->focusPolicy(), Qt::NoFocus);
    }

    void tableFormsListTheirLookups()
    {
        f->addRow(Table, "T");
        f->open(Table);
        // The item data is read, not the visible text, because the two can differ: the first entry
        // of cboOkCount4 has the data "n/a" and the text "Not Used".
        const auto items = [this](const char *name) {
            QStringList out;
            QComboBox *box = f->combo(Table, name);
            for (int i = 0; i < box->count(); ++i)
                out << box->itemData(i).toString();
            return out;
        };
        const QStringList inst{"=", "!="};
        const QStringList comp{"=", "!=", "<", ">", "<=", ">=", "<n>", ">n<", "<%>", ">%<"};
        // Slots 1 to 3 of a table test offer equality and inequality alone. Slots 4 and 5 and the
        // calculation result get the ten comparison operators.
        for (const char *name : {"cboOkExp1", "cboOkExp2", "cboOkExp3"})
            QCOMPARE(items(name), inst);
        for (const char *name : {"cboOkExp4", "cboOkExp5", "cboComputeOkExp"})
            QCOMPARE(items(name), comp);
        QCOMPARE(items("cboComputeExp"), QStringList({"+", "-", "*", "/"}));
        // value(0) gives an empty string when the list is empty, so an unfilled combo box fails
        // the comparison instead of stopping the program on an index out of range.
        QCOMPARE(items("cboOkCount4").value(0), QString("n/a"));
        QCOMPARE(items("cboOkCount5").size(), 30);
        QCOMPARE(f->combo(Table, "cboOkCount4")->itemText(0), QString("Not Used"));
        QCOMPARE(f->combo(Table, "cboDownSeverity")->count(), 4);
    }

    void namesAreListedWithoutRegardToCase()
    {
        // The rows go in as zeta, Alpha, beta, so a list in order of insertion would fail. The
        // intervals 300, 60 and 90 tell the rows apart: 60 in the box below means Alpha was loaded
        // as the first entry.
        f->addRow(Single, "zeta", {{"Interval", 300}});
        f->addRow(Single, "Alpha", {{"Interval", 60}});
        f->addRow(Single, "beta", {{"Interval", 90}});
        f->editState.SetUndoUpdateEnabled(true);
        PollEditor *p = f->open(Single);
        QCOMPARE(f->listed(Single), QStringList({"Alpha", "beta", "zeta"}));
        QCOMPARE(f->c<QListWidget>(Single, "lbxTestName")->currentRow(), 0);
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("60"));
        QVERIFY(!f->editState.isEnabled());
        // Opening a form also records it as the current edit form. The Undo tests rely on the same
        // field.
        QCOMPARE(f->state.gEditForm, Single);
        QVERIFY(p->hasRecords());
    }

    void loaderFailureShowsOneMessage()
    {
        f->addRow(Single, "T");
        // Without this lookup table the loader cannot finish. The complete list of recorded
        // messages is compared below, so a second message for the same failure would fail the test
        // as well.
        f->db().exec("DROP TABLE Exp_Calc");
        f->open(Single);
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("An Error Occured in Module: modGeneral_FormStartUp_frmPollSingle"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
        QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
    }

    void showingAgainReloadsTheFirstEntry()
    {
        f->addRow(Single, "A", {{"Interval", 60}});
        f->addRow(Single, "B", {{"Interval", 70}});
        f->open(Single);
        QVERIFY(f->select(Single, "B"));
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("70"));
        f->addRow(Single, "0 first", {{"Interval", 80}}); // written from outside meanwhile
        // Opening again has to reread the table and go to its first entry. "0 first" sorts ahead
        // of "A", so the interval 80 shows that neither the old list nor the earlier choice of B,
        // with 70, is kept.
        f->open(Single);
        QCOMPARE(f->listed(Single), QStringList({"0 first", "A", "B"}));
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("80"));
    }

    void deletedRowsLeaveTheListOnReload()
    {
        const qint64 a = f->addRow(Single, "A");
        f->open(Single);
        // This was the table's one row, so the second open() has to bring the pane to the same
        // state as a table that was empty from the start.
        f->db().removeRow("Poll_Single", a);
        f->open(Single);
        QVERIFY(f->listed(Single).isEmpty());
        QVERIFY(!f->c(Single, "txtInterval")->isEnabled());
    }

    // ---- record load and Undo

    void selectionIsByExactName()
    {
        // The two names differ in case alone. A lookup that ignored case would load the same row
        // for both, and one of the intervals 60 and 90 would come out wrong.
        f->addRow(Single, "CPU Load", {{"Interval", 60}});
        f->addRow(Single, "cpu load", {{"Interval", 90}});
        f->open(Single);
        QVERIFY(f->select(Single, "cpu load"));
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("90"));
        QVERIFY(f->select(Single, "CPU Load"));
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("60"));
    }

    void twoRowsOfOneNameAreEachReachable()
    {
        f->addRow(Single, "Twin", {{"Interval", 60}});
        f->addRow(Single, "Twin", {{"Interval", 90}});
        f->open(Single);
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("60"));
        // With equal names a choice by text cannot tell the rows apart, so the second one is
        // chosen by its position. The list entry has to lead to its own row, not to the first row
        // with that name: 90, not 60.
        f->c<QListWidget>(Single, "lbxTestName")->setCurrentRow(1);
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("90"));
    }

    void leavingARowStoresItsEdits()
    {
        const qint64 a = f->addRow(Single, "A", {{"Interval", 60}});
        f->addRow(Single, "B");
        f->open(Single);
        QLineEdit *interval = f->line(Single, "txtInterval");
        interval->setFocus();
        // Selecting the text makes the typed digits replace the 60 instead of being added to it.
        interval->selectAll();
        QTest::keyClicks(interval, "600");
        QVERIFY(f->editState.isEnabled());
        // No commit is called here. Choosing another entry has to store the pending edits of A
        // before B is loaded, and the edit state has to be off again afterwards.
        QVERIFY(f->select(Single, "B"));
        QCOMPARE(f->row(Single, a).toLong("Interval"), 600);
        QVERIFY(!f->editState.isEnabled());
    }

    void emptySlotsAreResetWhenShown_data() { forms_data(); }
    void emptySlotsAreResetWhenShown()
    {
        QFETCH(QString, form);
        // Slots 2 and 4 and the calculation hold no object here, yet the row has conditions for
        // them. Loading replaces such leftovers by defaults: "<" and "10" in slot 4 become "=" and
        // "*", or "=" and an empty value in the table kinds.
        const qint64 a = f->addRow(form, "A",
                                   {{"OkExp4", "<"},
                                    {"OkVal4", "10"},
                                    {"OkExp2", "!="},
                                    {"OkVal2", "x"},
                                    {"ComputeExp", "-"},
                                    {"ComputeOkVal", "3"}});
        // The hit count is written separately because the single kinds have no such control for
        // slot 4.
        if (isTable(form))
            f->db().updateRow(tableOf(form), a, {{"OkCount4", ">5"}});
        f->addRow(form, "B");
        f->open(form);
        QCOMPARE(f->token(form, "cboOkExp4"), QString("="));
        QCOMPARE(f->line(form, "txtOkVal4")->text(), isTable(form) ? QString() : QString("*"));
        QCOMPARE(f->line(form, "txtOkVal2")->text(), QString("*"));
        QVERIFY(!f->c(form, "cboOkExp4")->isEnabled());
        QVERIFY(!f->c(form, "txtOkVal4")->isEnabled());
        QCOMPARE(f->token(form, "cboComputeExp"), QString("+"));
        QVERIFY(!f->c(form, "cboComputeExp")->isEnabled());
        QCOMPARE(f->entries(form, 4), QStringList("None"));
        if (isTable(form)) {
            QCOMPARE(f->token(form, "cboOkCount4"), QString("n/a"));
            QVERIFY(!f->c(form, "cboOkCount4")->isEnabled());
            QVERIFY(!f->c(form, "cmdCondObj2")->isEnabled());
        }
        // The reset made while loading is not an edit by the operator, so Undo and Update stay
        // off.
        QVERIFY(!f->editState.isEnabled());
        // Leaving the row stores the reset values even though the edit state was off. The operator
        // "<" in slot 4 is "=" in the database afterwards, and the calculation value "3" is empty.
        QVERIFY(f->select(form, "B"));
        const db::Record r = f->row(form, a);
        QCOMPARE(r.text("OkExp4"), QString("="));
        QCOMPARE(r.text("OkVal4"), isTable(form) ? QString() : QString("*"));
        QCOMPARE(r.text("ComputeExp"), QString("+"));
        QCOMPARE(r.text("ComputeOkVal"), QString());
        if (isTable(form))
            QCOMPARE(r.text("OkCount4"), QString("n/a"));
    }

    void slotEntriesFollowTheStoredNames()
    {
        f->addRow(Single, "A",
                  {{"ObjName1", "sysName"},
                   {"ObjName2", "none"},
                   {"ObjName3", "None "},
                   {"ObjName4", ""}});
        f->open(Single);
        // A slot's choice list has at most two entries, "None" and the stored object, and the
        // stored object is the current one. A new object comes in through the picker, not through
        // this list.
        QCOMPARE(f->entries(Single, 1), QStringList({"None", "sysName"}));
        QCOMPARE(f->combo(Single, "cboObjName1")->currentIndex(), 1);
        // Only "None" exactly is an empty slot.
        QCOMPARE(f->entries(Single, 2), QStringList({"None", "none"}));
        QCOMPARE(f->entries(Single, 3), QStringList({"None", "None "}));
        // Even an empty stored name counts as an object: it gets an entry of its own beside
        // "None", and that entry is the selected one.
        QCOMPARE(f->entries(Single, 4), QStringList({"None", ""}));
        QCOMPARE(f->combo(Single, "cboObjName4")->currentIndex(), 1);
        QCOMPARE(f->entries(Single, 5), QStringList({"None"}));
        QVERIFY(f->c(Single, "cboOkExp1")->isEnabled());
        QVERIFY(!f->c(Single, "cboOkExp5")->isEnabled());
    }

    void viewingAFullRowWritesNothing_data() { forms_data(); }
    void viewingAFullRowWritesNothing()
    {
        QFETCH(QString, form);
        // The full row has an object in each slot, so the reset of empty slots does not come into
        // play. This is what lets the test demand that the table is unchanged at the end.
        const qint64 a = f->addRow(form, "A full", fullRow(form));
        // Tokens the lookups lack, lists under the other operator's separator, odd intervals.
        f->db().updateRow(tableOf(form), a,
                          {{"OkExp5", "~"}, {"OkVal4", "p<OR>q"}, {"OkExp1", "="}});
        if (!isTemplate(form))
            f->db().updateRow(tableOf(form), a, {{"Icon", "rout*.ico"}, {"DownSeverity", 9}});
        f->addRow(form, "B full", fullRow(form));
        // An interval of 5 lies below the lower limit of 30. Merely showing the row must not clamp
        // it, although an interval the operator edits is clamped when it is stored.
        f->db().exec(QStringLiteral("UPDATE \"%1\" SET Interval = 5 WHERE TestName = 'B full'")
                         .arg(tableOf(form)));
        // The complete table is compared as text before and after. Between the dumps come two
        // changes of row, a commit without edits and a reopening, which are the moments when a
        // pane could write.
        const QStringList before = dump(f->state.gDbConnect, tableOf(form));
        PollEditor *p = f->open(form);
        QVERIFY(f->select(form, "B full"));
        QVERIFY(f->select(form, "A full"));
        QVERIFY(!f->editState.isEnabled());
        p->commit();
        f->open(form);
        QCOMPARE(dump(f->state.gDbConnect, tableOf(form)), before);
    }

    void undoPutsTheLoadedValuesBack()
    {
        const qint64 a = f->addRow(
            Single, "A",
            {{"ObjName1", "sysName"}, {"OkVal1", "a<OR>b"}, {"Interval", 120}, {"Comments", "c"}});
        f->open(Single);
        // Choosing the operator also rewrites the value list, so Undo has two controls to put back
        // for this one action.
        f->chooseToken(Single, "cboOkExp1", "!=");
        QCOMPARE(f->line(Single, "txtOkVal1")->text(), QString("a<AND>b"));
        f->line(Single, "txtInterval")->setText("45");
        f->c<QPlainTextEdit>(Single, "txtComments")->setPlainText("changed");
        QVERIFY(f->editState.isEnabled());
        // The field is cleared so that the later check proves Undo names the form again.
        f->state.gEditForm.clear();
        f->panes.paneAs<EditorPane>(Single)->Undo();
        QCOMPARE(f->token(Single, "cboOkExp1"), QString("="));
        QCOMPARE(f->line(Single, "txtOkVal1")->text(), QString("a<OR>b"));
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("120"));
        QCOMPARE(f->c<QPlainTextEdit>(Single, "txtComments")->toPlainText(), QString("c"));
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, Single);
        // Nothing was committed before the Undo, so the row must still have its first values; a
        // write of the intermediate "a<AND>b" or 45 would show here.
        const db::Record r = f->row(Single, a);
        QCOMPARE(r.text("OkExp1"), QString("="));
        QCOMPARE(r.text("OkVal1"), QString("a<OR>b"));
        QCOMPARE(r.toLong("Interval"), 120);
    }

    void undoAfterAnUpdateKeepsWhatItStored()
    {
        const qint64 a = f->addRow(Single, "A", {{"Interval", 120}});
        PollEditor *p = f->open(Single);
        f->line(Single, "txtInterval")->setText("300");
        // The commit stores 300 and also makes it the value Undo goes back to. Undo must not
        // return to the 120 that was loaded when the form was opened.
        p->commit();
        // The state is switched off by hand so that the following edit starts from a known point,
        // whatever the commit left behind.
        f->editState.SetUndoUpdateEnabled(false);
        f->line(Single, "txtTrapInfo")->setText("x");
        // Just the text typed after the commit is taken back: the info box returns to empty, while
        // the interval stays at 300 in the box and in the row.
        p->Undo();
        QCOMPARE(f->line(Single, "txtInterval")->text(), QString("300"));
        QCOMPARE(f->line(Single, "txtTrapInfo")->text(), QString());
        QCOMPARE(f->row(Single, a).toLong("Interval"), 300);
        QCOMPARE(f->row(Single, a).text("TrapInfo"), QString());
    }

    void undoRestoresTableCountsAndTakesBackPickedObjects()
    {
        const qint64 a = f->addRow(Table, "A", fullRow(Table));
        f->open(Table);
        f->chooseToken(Table, "cboOkCount4", "n/a");
        // The slot array counts from zero, so s[0] is slot 1 and s[3] is slot 4. The answer
        // replaces the object of slot 1 and empties slot 4, which gives Undo both a changed and a
        // lost object to bring back.
        f->picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            s[0] = ObjectSlot{"ifType", "1.3.6.1.2.1.2.2.1.3", 2};
            s[3] = ObjectSlot{};
            return std::optional<ObjectSlots>(s);
        };
        f->c<QPushButton>(Table, "cmdAddObj")->click();
        QCOMPARE(f->entries(Table, 1), QStringList({"None", "ifType"}));
        QVERIFY(f->editState.isEnabled());
        // Undo has to restore the objects together with what depends on them: slot 4 gets its
        // name, its operator "<" and its count ">5" back, and the count can be edited again.
        f->panes.paneAs<EditorPane>(Table)->Undo();
        QCOMPARE(f->token(Table, "cboOkCount4"), QString(">5"));
        QCOMPARE(f->entries(Table, 1), QStringList({"None", "object1"}));
        QCOMPARE(f->entries(Table, 4), QStringList({"None", "object4"}));
        QCOMPARE(f->token(Table, "cboOkExp4"), QString("<"));
        QVERIFY(f->c(Table, "cboOkCount4")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        // A commit straight after the Undo must write nothing. This would catch a picked name or
        // OID left in a box the other checks do not look at.
        const QStringList before = dump(f->state.gDbConnect, "Poll_Table");
        f->panes.paneAs<EditorPane>(Table)->commit();
        QCOMPARE(dump(f->state.gDbConnect, "Poll_Table"), before);
        QCOMPARE(f->row(Table, a).text("ObjName1"), QString("object1"));
        QCOMPARE(f->row(Table, a).text("Oid1"), QString("1.3.6.1.2.1.1.1"));
    }

    void disableChangesNoValue()
    {
        f->addRow(Single, "A", fullRow(Single));
        PollEditor *p = f->open(Single);
        const QString value = f->line(Single, "txtOkVal2")->text();
        const QString op = f->token(Single, "cboOkExp2");
        // Disabling is purely a matter of access. It must not act like emptying a slot, which
        // would reset the operator to "=" and replace the value.
        p->DisableAllControls();
        QVERIFY(!f->c(Single, "txtOkVal2")->isEnabled());
        QVERIFY(f->c(Single, "cmdAdd")->isEnabled());
        QCOMPARE(f->line(Single, "txtOkVal2")->text(), value);
        QCOMPARE(f->token(Single, "cboOkExp2"), op);
        p->EnableAllControls();
        QVERIFY(f->c(Single, "txtOkVal2")->isEnabled());
    }

    void aRowDeletedFromOutsideIsNotEditable()
    {
        f->addRow(Single, "A");
        const qint64 b = f->addRow(Single, "B");
        f->open(Single);
        f->db().removeRow("Poll_Single", b);
        // The list was filled before the row went, so the entry is still there and can be chosen.
        // Loading then finds no row and the inputs are disabled, so nothing can be typed into a
        // test that does not exist.
        QVERIFY(f->select(Single, "B"));
        QVERIFY(!f->c(Single, "txtInterval")->isEnabled());
        QVERIFY(!f->c(Single, "cmdRemove")->isEnabled());
    }

    // Another test chosen while the edits of the one shown cannot be stored (another program
    // holds the database): the list keeps showing the test being edited, its edits stay, and
    // a later Update stores them in its own row.
    void refusedLeaveKeepsTheEditedTestShown_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("mouse click") << true;
        QTest::newRow("arrow key") << false;
    }
    void refusedLeaveKeepsTheEditedTestShown()
    {
        QFETCH(bool, mouse);
        const qint64 a = f->addRow(Single, "A", {{"Interval", 60}});
        const qint64 b = f->addRow(Single, "B", {{"Interval", 90}});
        PollEditor *p = f->open(Single);
        auto *list = f->c<QListWidget>(Single, "lbxTestName");
        QLineEdit *interval = f->line(Single, "txtInterval");
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, "600");
        // The key goes one row towards the target, which is enough because the test has two rows.
        // Processing events afterwards lets work queued by the change of row finish before the
        // list is examined.
        const auto choose = [&](int row) {
            if (mouse) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
            } else {
                list->setFocus();
                QTest::keyClick(list, row > list->currentRow() ? Qt::Key_Down : Qt::Key_Up);
            }
            QCoreApplication::processEvents();
        };
        {
            // The lock lives just as long as this block, so the change of row happens while the
            // database is held and the later commit finds it free. The check that the lock was
            // obtained keeps the test from passing without a real refusal.
            DatabaseLock lock(f->state.gDbConnect, DatabaseLock::Kind::Write);
            QVERIFY(lock.isLocked());
            choose(1);
        }
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList{"Error when updating the record.\n\nThe record was locked by\r\n"
                             "another user. Try again.\r\n\r\n\r\n"
                             "Module: frmPollSingle_lbxTestName_Click"});
        // A list widget keeps its current row and its selection separately. Both are checked,
        // because setting back one alone would highlight B while A is being edited.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(0)});
        QCOMPARE(interval->text(), QString("600"));
        QVERIFY(f->editState.isEnabled());

        p->commit(); // Edit > Update, the database free again
        QCOMPARE(f->row(Single, a).toLong("Interval"), 600);
        // The stored 600 must land in the row of A. B keeping its 90 shows that the refused change
        // of row did not redirect the pending edits.
        QCOMPARE(f->row(Single, b).toLong("Interval"), 90);
        choose(1);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(1)});
        QCOMPARE(interval->text(), QString("90"));
        // The count is still 1 from the refusal, so neither the commit nor the second change of
        // row raised a message.
        QCOMPARE(f->messageBoxes.count(), 1);
    }

    // The test shown, with or without edits, is deleted by another program; whatever the
    // operator does next says so once, drops its edits and shows the list the table holds now.
    void rowDeletedFromOutside_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown"); // the test loaded afterwards

        // The sentence about lost changes is added when there were edits to save. Undo gets the
        // short text although the box was edited, because it was giving those edits up anyway.
        const QString gone = "The test \"B\" no longer exists: another program removed it.";
        const QString lost = gone + "\r\n\r\nIts changes could not be saved.";
        QTest::newRow("update") << "update" << true << lost << "A";
        // A click on another test ends on the test that was clicked. The other actions name no
        // target, so the pane goes to the first entry left in the list, A.
        QTest::newRow("click another test") << "click" << true << lost << "C";
        QTest::newRow("remove") << "remove" << true << lost << "A";
        QTest::newRow("remove unedited") << "remove" << false << gone << "A";
        QTest::newRow("undo") << "undo" << true << gone << "A";
    }
    void rowDeletedFromOutside()
    {
        QFETCH(QString, action);
        QFETCH(bool, edited);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        f->addRow(Single, "A", {{"TrapInfo", "a"}});
        // Each info text is the test's name in lower case, so the text expected after the action
        // can be derived from the name: C is shown with "c".
        const qint64 b = f->addRow(Single, "B", {{"TrapInfo", "b"}});
        f->addRow(Single, "C", {{"TrapInfo", "c"}});
        PollEditor *p = f->open(Single);
        auto *list = f->c<QListWidget>(Single, "lbxTestName");
        QVERIFY(f->select(Single, "B"));
        if (edited)
            QTest::keyClicks(f->line(Single, "txtTrapInfo"), "x");
        f->db().removeRow("Poll_Single", b);
        // Taken after the row was removed and before the action, so this is the state in which the
        // two remaining rows have to stay.
        const QStringList others = dump(f->state.gDbConnect, "Poll_Single");

        if (action == "update") {
            p->commit();
        } else if (action == "click") {
            // The list still has the three entries from before the removal, so index 2 is C. After
            // the action it would be out of range.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(2)).center());
        } else if (action == "remove") {
            // The answer has to be queued before the click, because the question is asked and
            // answered while click() is running.
            f->messageBoxes.answerNext(MsgAnswer::Yes);
            f->c<QPushButton>(Single, "cmdRemove")->click();
        } else {
            p->Undo();
        }
        QStringList texts = f->messageBoxes.texts();
        // The question belongs to one action alone. Taking it out lets the same comparison, a
        // single notice, serve the four actions.
        texts.removeAll("Remove this Test?");
        QCOMPARE(texts, QStringList{message});
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(f->listed(Single), QStringList({"A", "C"}));
        QCOMPARE(f->selected(Single), shown);
        QCOMPARE(f->line(Single, "txtTrapInfo")->text(), shown.toLower());
        QVERIFY(f->c(Single, "txtTrapInfo")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, Single);

        // Said once: the pane goes on as usual, and the other rows are as they were.
        f->line(Single, "txtTrapInfo")->setText(shown.toLower() + "y");
        p->commit();
        QVERIFY(f->select(Single, shown == "A" ? "C" : "A"));
        // Removing leaves two recorded messages, the question and the notice; the other actions
        // leave just the notice. A higher number would mean that the vanished row was reported
        // again.
        QCOMPARE(f->messageBoxes.count(), action == "remove" ? 2 : 1);
        QStringList after = dump(f->state.gDbConnect, "Poll_Single");
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.filter("TrapInfo=text:'" + shown.toLower() + "y'").size(), 1);
        for (const QString &r : others) {
            // The row edited a moment ago differs from its earlier dump on purpose and is skipped;
            // the other one must be there unchanged.
            if (!r.contains("TestName=text:'" + shown + "'"))
                QVERIFY(after.contains(r));
        }
    }

    // ---- field rules

    void intervalRange_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The limits are 30 and 605000, both included. A value outside them moves to the nearer
        // limit, and an empty box counts as too low.
        QTest::newRow("empty") << "" << "30";
        QTest::newRow("0") << "0" << "30";
        QTest::newRow("29") << "29" << "30";
        QTest::newRow("30 stays") << "30" << "30";
        QTest::newRow("605000 stays") << "605000" << "605000";
        QTest::newRow("605001") << "605001" << "605000";
        QTest::newRow("999999") << "999999" << "605000";
        QTest::newRow("leading zeros") << "0090" << "90";
        // The point, "#" and "$" are refused one by one as they are typed, so the digits around
        // them join up to 125 instead of being cut at the point.
        QTest::newRow("no fraction, no signs") << "12.5#$" << "125";
        // The box stops at six digits, so the 7 is not taken. The remaining 123456 is within the
        // limits and stays.
        QTest::newRow("seven digits") << "1234567" << "123456";
        // clang-format on
    }
    void intervalRange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const qint64 a = f->addRow(Single, "A");
        f->open(Single);
        QLineEdit *box = f->line(Single, "txtInterval");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // 1800 is the interval of a row added without one. The wait allows for the text being
        // selected some time after the focus arrives; the Delete key then clears the box, which
        // the data row "empty" depends on.
        QTRY_COMPARE(box->selectedText(), QString("1800"));
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        // Leaving the box is what corrects the number on screen. The commit after it stores the
        // corrected value.
        QVERIFY(f->leave(Single, box));
        QCOMPARE(box->text(), shown);
        f->panes.paneAs<EditorPane>(Single)->commit();
        // The comparison is with a 64-bit integer variant, so the test asks for the stored number
        // and not for its text.
        QCOMPARE(f->row(Single, a).value("Interval"), QVariant(qlonglong(shown.toInt())));
    }

    void intervalTakesDigitsOnly()
    {
        f->addRow(Single, "A", {{"Interval", 60}});
        f->open(Single);
        QLineEdit *box = f->line(Single, "txtInterval");
        box->setFocus();
        box->end(false);
        // Typed characters are judged one at a time, so a refused one leaves the 60 and the edit
        // state untouched. Return does not count as an edit either.
        QTest::keyClicks(box, "a .#$");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->text(), QString("60"));
        QVERIFY(!f->editState.isEnabled());
        // Inserted text is validated as one piece: the result would be "601x", so the digit is
        // refused along with the letter. The lone "0" below gives 600 and is accepted.
        box->insert("1x"); // a paste holding a letter is refused whole
        QCOMPARE(box->text(), QString("60"));
        box->insert("0");
        QCOMPARE(box->text(), QString("600"));
        QVERIFY(f->editState.isEnabled());
    }

    void intervalIsClampedAtEveryCommit()
    {
        const qint64 a = f->addRow(Single, "A", {{"Interval", 60}});
        const qint64 b = f->addRow(Single, "B", {{"Interval", 90}});
        f->open(Single);
        QLineEdit *box = f->line(Single, "txtInterval");
        // setText leaves the box without a correction, as when the operator picks another test
        // straight away. The 7 has to be raised to 30 on its way into the row of A, without a
        // message.
        box->setText("7"); // then another test chosen in the list
        QVERIFY(f->select(Single, "B"));
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(f->row(Single, a).value("Interval"), QVariant(qlonglong(30)));
        // The second way to store skips the leaving of the box, so the commit itself has to
        // correct the value, both in the row and on screen.
        box->setText(""); // Update from the toolbar: the box never lost the focus
        f->panes.paneAs<EditorPane>(Single)->commit();
        QCOMPARE(f->row(Single, b).value("Interval"), QVariant(qlonglong(30)));
        QCOMPARE(box->text(), QString("30"));
    }

    void starRuleOfInstanceConditions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        // The rule belongs to slots 1 to 3 of the table kinds: a value box left empty there gets
        // "*". A blank counts as text and stays, and slots 4 and 5 and the single kinds accept an
        // empty value.
        QTest::newRow("table slot 2 empty") << Table << "txtOkVal2" << "" << "*";
        QTest::newRow("table template slot 1") << TableTemp << "txtOkVal1" << "" << "*";
        QTest::newRow("table slot 2 blank stays") << Table << "txtOkVal2" << " " << " ";
        QTest::newRow("table slot 4 stays empty") << Table << "txtOkVal4" << "" << "";
        QTest::newRow("single slot 2 stays empty") << Single << "txtOkVal2" << "" << "";
        // clang-format on
    }
    void starRuleOfInstanceConditions()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, after);
        f->addRow(form, "A", fullRow(form));
        f->open(form);
        QLineEdit *value = f->line(form, box);
        value->setText(text);
        // Setting the text was an edit already, so the state is switched off here. Whether it
        // comes on again then depends on leave() alone: it does when "" turns into "*", and not
        // when the text stays as it was.
        f->editState.SetUndoUpdateEnabled(false);
        QVERIFY(f->leave(form, value));
        QCOMPARE(value->text(), after);
        QCOMPARE(f->editState.isEnabled(), after != text);
    }

    void boxesSelectTheirTextOnFocus()
    {
        f->addRow(Single, "A", {{"TrapInfo", "down//up"}});
        f->open(Single);
        QLineEdit *info = f->line(Single, "txtTrapInfo");
        QTest::mouseClick(info, Qt::LeftButton);
        // The selection is waited for because it may follow the click with a delay. Selecting is
        // no edit, and the next typed character replaces the whole text.
        QTRY_COMPARE(info->selectedText(), QString("down//up"));
        QVERIFY(!f->editState.isEnabled());
        QTest::keyClicks(info, "x");
        QCOMPARE(info->text(), QString("x"));
        QVERIFY(f->editState.isEnabled());
    }

    void everyTextEditTurnsTheStateOn_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::newRow("icon") << Single << "txtIcon";
        QTest::newRow("info") << SingleTemp << "txtTrapInfo";
        QTest::newRow("value 5") << Table << "txtOkVal5";
        QTest::newRow("calculation value") << TableTemp << "txtComputeOkVal";
    }
    void everyTextEditTurnsTheStateOn()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        f->addRow(form, "A", fullRow(form));
        f->open(form);
        // A single keystroke has to be enough, without leaving the box or committing.
        QTest::keyClicks(f->line(form, box), "7");
        QVERIFY(f->editState.isEnabled());
    }

    // A box takes no more characters than its column holds, typed or pasted; a longer text
    // stored from outside is shown whole and written back only as the operator changes it.
    void textBoxesHoldWhatTheirColumnsHold_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("width");
        for (const QString &form : {Single, SingleTemp, Table, TableTemp}) {
            const QByteArray name = form.toLatin1();
            // Templates have no icon box, so they get no data row for it.
            if (!isTemplate(form))
                QTest::addRow("%s icon", name.data()) << form << "txtIcon" << 25;
            QTest::addRow("%s info", name.data()) << form << "txtTrapInfo" << 200;
            for (int k = 1; k <= 5; ++k)
                QTest::addRow("%s value %d", name.data(), k) << form << n("txtOkVal", k) << 250;
            QTest::addRow("%s calculation value", name.data()) << form << "txtComputeOkVal" << 250;
            QTest::addRow("%s comments", name.data()) << form << "txtComments" << 250;
        }
    }
    void textBoxesHoldWhatTheirColumnsHold()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(int, width);
        // The column has the name of the box without its three-letter prefix: txtOkVal3 belongs to
        // OkVal3.
        const QString column = box.mid(3);
        const qint64 a = f->addRow(form, "A", fullRow(form));
        f->open(form);
        QWidget *w = f->c(form, box);
        // The comments box is a multi-line edit and the others are line edits. A null result here
        // selects the line edit branch when the text is read.
        auto *comments = qobject_cast<QPlainTextEdit *>(w);
        const auto shownText = [&] {
            return comments ? comments->toPlainText() : static_cast<QLineEdit *>(w)->text();
        };
        // Clearing by keys works alike for both widget classes and passes through the same input
        // handling as the operator's typing.
        const auto empty = [&] {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Delete);
        };
        empty();
        // Three characters more than the box takes are typed. The extra ones must be dropped
        // without disturbing those already there.
        QTest::keyClicks(w, QString(width + 3, 'k'));
        QCOMPARE(shownText(), QString(width, 'k'));
        empty();
        // The pasted text is three characters too long and is cut at the end, not refused. For the
        // icon box with 25, that is 23 letters and "ABCDE", 28 in total, of which "AB" still fits.
        QApplication::clipboard()->setText(QString(width - 2, 'p') + "ABCDE");
        QTest::keySequence(w, QKeySequence::Paste);
        QCOMPARE(shownText(), QString(width - 2, 'p') + "AB");
        // A paste into the middle of a full box changes nothing.
        QTest::keyClick(w, Qt::Key_Home);
        QTest::keySequence(w, QKeySequence::Paste);
        QCOMPARE(shownText(), QString(width - 2, 'p') + "AB");
        f->panes.paneAs<EditorPane>(form)->commit();
        QCOMPARE(f->row(form, a).text(column), QString(width - 2, 'p') + "AB");

        // Stored from outside, longer than the box takes: shown whole, kept by a commit of
        // other edits; a deletion goes through, a typed character does not.
        const QString longer = QString(width + 10, 'L');
        f->db().exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE rowid = ?")
                         .arg(tableOf(form), column),
                     {longer, a});
        f->open(form);
        QCOMPARE(shownText(), longer);
        // An edit in another box gives the commit something to store. The overlong text must not
        // be cut on the way, as the operator did not touch it.
        f->line(form, "txtInterval")->setText("45");
        f->panes.paneAs<EditorPane>(form)->commit();
        QCOMPARE(f->row(form, a).text(column), longer);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, "x");
        QCOMPARE(shownText(), longer);
        // The text is still too long after this, 34 for a limit of 25, yet the key works. Refusing
        // a text just for its length would leave the operator unable to shorten it.
        QTest::keyClick(w, Qt::Key_Backspace);
        QCOMPARE(shownText(), longer.left(width + 9));
    }

    // The one-line boxes take a pasted line break or tab as a blank and drop any other control
    // character; a value stored from outside with one is shown as it is.
    void oneLineBoxesPastedControlCharacters_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::newRow("icon") << Single << "txtIcon";
        QTest::newRow("info") << Table << "txtTrapInfo";
        QTest::newRow("template info") << SingleTemp << "txtTrapInfo";
        QTest::newRow("value 1") << Single << "txtOkVal1";
        QTest::newRow("instance condition 2") << Table << "txtOkVal2";
        QTest::newRow("value 5") << TableTemp << "txtOkVal5";
        QTest::newRow("calculation value") << Table << "txtComputeOkVal";
    }
    void oneLineBoxesPastedControlCharacters()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        const QString column = box.mid(3);
        const qint64 a = f->addRow(form, "A", fullRow(form));
        f->open(form);
        QLineEdit *b = f->line(form, box);
        b->setFocus();
        b->selectAll();
        // Traced through: tab, line feed and carriage return become blanks, \x01 and \x7f vanish,
        // and the line separator U+2028 becomes a blank. The two blanks before the "e" come from
        // the carriage return and the separator.
        QApplication::clipboard()->setText(QString::fromUtf8("p\tt\nc\r\x01\x7f\u2028e"));
        QTest::keySequence(b, QKeySequence::Paste);
        QCOMPARE(b->text(), QString("p t c  e"));
        QVERIFY(f->editState.isEnabled());
        f->panes.paneAs<EditorPane>(form)->commit();
        QCOMPARE(f->row(form, a).text(column), QString("p t c  e"));

        f->db().updateRow(tableOf(form), a, {{column, "a\tb"}});
        // The pane keeps its widgets when it is opened again, so b still points to the box in use.
        // The tab inside the stored value is shown and survives a commit, because the conversion
        // is for pasted text.
        f->open(form);
        QCOMPARE(b->text(), QString("a\tb"));
        f->panes.paneAs<EditorPane>(form)->commit();
        QCOMPARE(f->row(form, a).text(column), QString("a\tb"));
    }

    // ---- condition rules

    void emptyingASlot_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("value"); // the emptied slot's value box
        for (const QString &form : {Single, SingleTemp, Table, TableTemp}) {
            // An emptied slot shows "*" as its value, except in slots 4 and 5 of the table kinds,
            // where the value is empty.
            for (int k = 1; k <= 5; ++k)
                QTest::addRow("%s slot %d", qPrintable(form), k)
                    << form << k << ((isTable(form) && k >= 4) ? QString() : QString("*"));
        }
    }
    void emptyingASlot()
    {
        QFETCH(QString, form);
        QFETCH(int, slot);
        QFETCH(QString, value);
        const qint64 a = f->addRow(form, "A", fullRow(form));
        f->open(form);
        // Index 0 is "None". Choosing it also removes the former object from the list, so bringing
        // that object back takes Undo or the picker.
        f->combo(form, n("cboObjName", slot))->setCurrentIndex(0);
        QCOMPARE(f->entries(form, slot), QStringList("None"));
        QCOMPARE(f->token(form, n("cboOkExp", slot)), QString("="));
        QCOMPARE(f->line(form, n("txtOkVal", slot))->text(), value);
        QVERIFY(!f->c(form, n("cboOkExp", slot))->isEnabled());
        QVERIFY(!f->c(form, n("txtOkVal", slot))->isEnabled());
        QVERIFY(f->editState.isEnabled());
        if (isTable(form) && slot <= 3)
            QVERIFY(!f->c(form, n("cmdCondObj", slot))->isEnabled());
        if (isTable(form) && slot >= 4) {
            QCOMPARE(f->token(form, n("cboOkCount", slot)), QString("n/a"));
            QVERIFY(!f->c(form, n("cboOkCount", slot))->isEnabled());
        }
        // The other slots keep their conditions.
        const int other = slot == 1 ? 2 : 1;
        QVERIFY(f->c(form, n("txtOkVal", other))->isEnabled());
        f->panes.paneAs<EditorPane>(form)->commit();
        const db::Record r = f->row(form, a);
        QCOMPARE(r.text(n("ObjName", slot)), QString("None"));
        // Emptying a slot changes its name but keeps its OID and syntax in the row: slot 2 still
        // has 1.3.6.1.2.1.1.2 and 2. An empty slot is therefore recognised by the name "None", not
        // by a missing OID.
        QCOMPARE(r.text(n("Oid", slot)), QStringLiteral("1.3.6.1.2.1.1.%1").arg(slot));
        QCOMPARE(r.toInteger(n("Syntax", slot)), slot);
        QCOMPARE(r.text(n("OkExp", slot)), QString("="));
        QCOMPARE(r.text(n("OkVal", slot)), value);
    }

    void operatorConvertsTheValueList_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The operator "=" joins a value list with <OR> and "!=" joins it with <AND>; other
        // operators leave the text alone. Just separators in capitals are converted, so the <and>
        // in this row remains as part of a value.
        QTest::newRow("single = keeps lower case")
            << Single << 1 << "!=" << "=" << "a<AND>b<and>c" << "a<OR>b<and>c";
        QTest::newRow("single !=")
            << Single << 1 << "=" << "!=" << "x<OR>y<OR>z" << "x<AND>y<AND>z";
        QTest::newRow("single <") << Single << 2 << "=" << "<" << "a<OR>b" << "a<OR>b";
        QTest::newRow("template !=") << SingleTemp << 5 << "=" << "!=" << "a<OR>b" << "a<AND>b";
        QTest::newRow("instance !=")
            << Table << 1 << "=" << "!=" << "x<OR>y<OR>z" << "x<AND>y<AND>z";
        QTest::newRow("instance back to =")
            << TableTemp << 3 << "!=" << "=" << "x<AND>y" << "x<OR>y";
        QTest::newRow("table slot 4 <") << Table << 4 << "=" << "<" << "a<OR>b" << "a<OR>b";
        QTest::newRow("table slot 5 !=") << Table << 5 << "=" << "!=" << "a<OR>b" << "a<AND>b";
        // clang-format on
    }
    void operatorConvertsTheValueList()
    {
        QFETCH(QString, form);
        QFETCH(int, slot);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The pairs added at the end replace those the full row has for the same columns. The
        // comparison right after opening confirms this, and also that loading a list converts
        // nothing.
        f->addRow(form, "A",
                  fullRow(form)
                      + db::ColumnValues{{n("OkExp", slot), from}, {n("OkVal", slot), before}});
        f->open(form);
        QCOMPARE(f->line(form, n("txtOkVal", slot))->text(), before);
        f->chooseToken(form, n("cboOkExp", slot), to);
        QCOMPARE(f->line(form, n("txtOkVal", slot))->text(), after);
        QVERIFY(f->editState.isEnabled());
    }

    void operatorChangedAwayAndBackStaysEdited()
    {
        f->addRow(Single, "A", {{"ObjName1", "x"}, {"OkVal1", "a<OR>b"}});
        f->open(Single);
        f->chooseToken(Single, "cboOkExp1", "!=");
        QCOMPARE(f->line(Single, "txtOkVal1")->text(), QString("a<AND>b"));
        f->chooseToken(Single, "cboOkExp1", "=");
        QCOMPARE(f->line(Single, "txtOkVal1")->text(), QString("a<OR>b"));
        // The text and the operator are as loaded again, yet the state stays on: it records that
        // something was changed and does not compare with the loaded values.
        QVERIFY(f->editState.isEnabled());
    }

    void choiceListsFollowTheSnapshot()
    {
        f->addRow(Single, "A", {{"DownSeverity", 3}});
        f->open(Single);
        f->chooseToken(Single, "cboDownSeverity", "1");
        QVERIFY(f->editState.isEnabled());
        f->combo(Single, "cboDownSeverity")->setCurrentIndex(2);
        QVERIFY(f->editState.isEnabled());
        // Switched off so that the next step is judged by itself. Setting the entry that is
        // already current emits no change signal in Qt, so no edit may be recorded.
        f->editState.SetUndoUpdateEnabled(false);
        f->combo(Single, "cboComputeExp")->setCurrentIndex(0); // "+", as loaded: no edit
        QVERIFY(!f->editState.isEnabled());
        // Two clicks bring the check box back to its first value, but they still count as edits.
        f->c<QCheckBox>(Single, "chkEnabled")->click();
        f->c<QCheckBox>(Single, "chkEnabled")->click();
        QVERIFY(f->editState.isEnabled());
    }

    void calculation_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("six");   // object of slot 6 stored
        QTest::addColumn<QString>("seven");
        QTest::addColumn<int>("emptied");   // slot the operator empties then (0: none)
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("reset");
        // The calculation is usable when slots 6 and 7 both hold an object. With either one empty
        // its three controls are disabled and go back to "+", "=" and an empty value, whether the
        // slot was stored empty or is emptied by the operator.
        QTest::newRow("both set") << Single << "a" << "b" << 0 << true << false;
        QTest::newRow("six only") << Single << "a" << "None" << 0 << false << true;
        QTest::newRow("seven only") << TableTemp << "None" << "b" << 0 << false << true;
        QTest::newRow("both, six emptied") << Table << "a" << "b" << 6 << false << true;
        QTest::newRow("both, seven emptied") << SingleTemp << "a" << "b" << 7 << false << true;
        // clang-format on
    }
    void calculation()
    {
        QFETCH(QString, form);
        QFETCH(QString, six);
        QFETCH(QString, seven);
        QFETCH(int, emptied);
        QFETCH(bool, enabled);
        QFETCH(bool, reset);
        f->addRow(form, "A",
                  {{"ObjName6", six},
                   {"ObjName7", seven},
                   {"ComputeExp", "-"},
                   {"ComputeOkExp", "<"},
                   {"ComputeOkVal", "5"}});
        f->open(form);
        // Slots are numbered from 1, so 0 is free to mean that nothing is emptied.
        if (emptied)
            f->combo(form, n("cboObjName", emptied))->setCurrentIndex(0);
        for (const char *name : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
            QCOMPARE(f->c(form, name)->isEnabled(), enabled);
        QCOMPARE(f->token(form, "cboComputeExp"), reset ? QString("+") : QString("-"));
        QCOMPARE(f->token(form, "cboComputeOkExp"), reset ? QString("=") : QString("<"));
        QCOMPARE(f->line(form, "txtComputeOkVal")->text(), reset ? QString() : QString("5"));
    }

    // ---- icon chooser

    void iconChooser()
    {
        // A temporary folder takes the place of the SNMPc directory. The icon is a real picture
        // saved with capitals in its name, so that the lookup can be tried with another spelling
        // at the end.
        QTemporaryDir snmpc;
        QVERIFY(QDir(snmpc.path()).mkpath("bitmaps"));
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(snmpc.filePath("bitmaps/Router.ICO"), "ICO"));
        QVERIFY(QDir(snmpc.path()).mkpath("elsewhere"));
        QFile(snmpc.filePath("bitmaps/Router.ICO")).copy(snmpc.filePath("elsewhere/Router.ICO"));
        QFile other(snmpc.filePath("elsewhere/other.ico"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // With its extension the name has 30 characters, five over the limit. A real file is
        // copied under it below, so the refusal comes from the length and not from the file being
        // absent.
        const QString longName = QString(26, 'x') + ".ico";
        QFile(snmpc.filePath("bitmaps/Router.ICO")).copy(snmpc.filePath("elsewhere/" + longName));
        f->state.gSnmpcDir = snmpc.path();

        const qint64 a = f->addRow(Single, "A", {{"Icon", "old.ico"}});
        f->open(Single);
        auto *img = f->c<QLabel>(Single, "imgIcon");
        QLineEdit *icon = f->line(Single, "txtIcon");
        QPushButton *button = f->c<QPushButton>(Single, "cmdIcon");
        // The stored icon old.ico is not in the bitmaps folder, so there is nothing to preview.
        // The name is shown in the text box all the same.
        QVERIFY(img->pixmap().isNull());

        button->click(); // cancelled
        QCOMPARE(f->fileDialogs.calls.size(), 1);
        QCOMPARE(f->fileDialogs.calls[0].caption, QString("SNMPc Icons"));
        QCOMPARE(f->fileDialogs.calls[0].folder, snmpc.path() + "/bitmaps/");
        QVERIFY(f->fileDialogs.calls[0].filter.startsWith("Icon Files (*.ico"));
        QCOMPARE(icon->text(), QString("old.ico"));
        QVERIFY(!f->editState.isEnabled());

        // A path to a file that is not there gets a message, and the old name has to stay in the
        // box.
        f->fileDialogs.answerNext(snmpc.filePath("bitmaps/missing.ico"));
        button->click();
        QCOMPARE(f->messageBoxes.lastText(), QString("The file does not exist."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(icon->text(), QString("old.ico"));

        f->fileDialogs.answerNext(snmpc.filePath("elsewhere/" + longName));
        button->click();
        QCOMPARE(f->messageBoxes.lastText(),
                 QString("The icon file name is longer than 25 characters."));
        QCOMPARE(icon->text(), QString("old.ico"));
        QVERIFY(!f->editState.isEnabled());

        f->fileDialogs.answerNext(snmpc.filePath("bitmaps/Router.ICO"));
        button->click();
        // The box receives the file name without its folder, in the spelling it has on disk.
        QCOMPARE(icon->text(), QString("Router.ICO"));
        QVERIFY(!img->pixmap().isNull());
        QVERIFY(f->editState.isEnabled());

        // A file of the same name elsewhere: the preview is the icon folder's.
        f->fileDialogs.answerNext(snmpc.filePath("elsewhere/other.ico"));
        button->click();
        // The name is accepted although the file lies outside the bitmaps folder. The earlier
        // picture must go, because that folder has no other.ico.
        QCOMPARE(icon->text(), QString("other.ico"));
        QVERIFY(img->pixmap().isNull());

        // Undo brings back the old name and its (empty) preview; Router.ICO shows on typing.
        f->panes.paneAs<EditorPane>(Single)->Undo();
        QCOMPARE(icon->text(), QString("old.ico"));
        QCOMPARE(f->row(Single, a).text("Icon"), QString("old.ico"));
        icon->setText("router.ico");
        // Changing the text does not load a picture yet; that happens when the box is left. The
        // lower-case name finds Router.ICO, so the lookup ignores case.
        QVERIFY(img->pixmap().isNull());
        QVERIFY(f->leave(Single, icon));
        QVERIFY(!img->pixmap().isNull());
    }

    void previewFollowsEachRow()
    {
        QTemporaryDir snmpc;
        QVERIFY(QDir(snmpc.path()).mkpath("bitmaps"));
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(snmpc.filePath("bitmaps/hub.ico"), "ICO"));
        QFile junk(snmpc.filePath("bitmaps/junk.ico"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file exists under the right name but cannot be decoded as a picture, so the preview
        // has to stay empty.
        junk.write("no picture");
        junk.close();
        f->state.gSnmpcDir = snmpc.path();
        // The digits at the start of the names fix the order of the list, so the hub row is the
        // one loaded on opening. Its icon name differs from the file name in case.
        f->addRow(Table, "1 hub", {{"Icon", "HUB.ICO"}});
        // The star is taken as it stands. It must not act as a wildcard that finds hub.ico.
        f->addRow(Table, "2 pattern", {{"Icon", "hub*"}});
        f->addRow(Table, "3 junk", {{"Icon", "junk.ico"}});
        f->addRow(Table, "4 empty", {{"Icon", ""}});
        f->open(Table);
        auto *img = f->c<QLabel>(Table, "imgIcon");
        QVERIFY(!img->pixmap().isNull());
        for (const char *name : {"2 pattern", "3 junk", "4 empty"}) {
            // Going back to the row with a picture before each try makes sure there is one to
            // clear. Otherwise an empty preview could be left over from the previous row.
            QVERIFY(f->select(Table, "1 hub"));
            QVERIFY(!img->pixmap().isNull());
            QVERIFY(f->select(Table, name));
            QVERIFY2(img->pixmap().isNull(), name);
        }
        // With no SNMPc directory set there is no folder to search, so even the row that had a
        // picture now shows none.
        f->state.gSnmpcDir.clear();
        QVERIFY(f->select(Table, "1 hub"));
        QVERIFY(img->pixmap().isNull());
    }

    // ---- object picker launch

    void pickerGetsTheSlotsAndCancelChangesNothing_data() { forms_data(); }
    void pickerGetsTheSlotsAndCancelChangesNothing()
    {
        QFETCH(QString, form);
        // Slot 3 has the name "None" and a leftover OID, the state an emptied slot has in the
        // database. The picker must see the slot as empty despite the 9.9.
        f->addRow(form, "A",
                  fullRow(form) + db::ColumnValues{{"ObjName3", "None"}, {"Oid3", "9.9"}});
        f->open(form);
        // The row still names object2 at this point. The request has to be built from what the
        // pane shows, not from the database.
        f->combo(form, "cboObjName2")->setCurrentIndex(0); // emptied but not yet stored
        f->editState.SetUndoUpdateEnabled(false);
        const QString shownOp = f->token(form, "cboOkExp4");
        // No answer is set on the fake picker, which stands for the operator cancelling. The
        // checks at the end show that the slots, the conditions and the edit state remain as they
        // were.
        f->c<QPushButton>(form, "cmdAddObj")->click();
        QCOMPARE(f->picker.requests.size(), 1);
        const PickRequest &r = f->picker.requests[0];
        QCOMPARE(r.editorForm, form);
        QCOMPARE(r.tableInstance, isTable(form));
        QCOMPARE(r.objects[0], (ObjectSlot{"object1", "1.3.6.1.2.1.1.1", 1}));
        QVERIFY(!r.objects[1].holdsObject());
        QCOMPARE(r.objects[2], ObjectSlot{}); // an empty slot hands out no OID
        QCOMPARE(r.objects[6], (ObjectSlot{"object7", "1.3.6.1.2.1.1.7", 7}));
        QCOMPARE(f->entries(form, 1), QStringList({"None", "object1"}));
        QCOMPARE(f->token(form, "cboOkExp4"), shownOp);
        QVERIFY(!f->editState.isEnabled());
    }

    void pickedSlotsAreWrittenBack_data() { forms_data(); }
    void pickedSlotsAreWrittenBack()
    {
        QFETCH(QString, form);
        const qint64 a = f->addRow(form, "A", fullRow(form));
        f->open(form);
        // The answer starts from the slots of the request, so those not named here come back
        // unchanged. Together the four changes cover an emptied slot with and without a hit count,
        // a replaced object and a lost operand.
        f->picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            s[1] = ObjectSlot{};                                    // slot 2 emptied
            s[2] = ObjectSlot{"ifSpeed", "1.3.6.1.2.1.2.2.1.5", 4}; // slot 3 replaced
            s[4] = ObjectSlot{};                                    // slot 5 emptied
            s[5] = ObjectSlot{};                                    // slot 6 emptied
            return std::optional<ObjectSlots>(s);
        };
        f->c<QPushButton>(form, "cmdAddObj")->click();
        QCOMPARE(f->entries(form, 2), QStringList("None"));
        QCOMPARE(f->combo(form, "cboObjName2")->currentIndex(), 0);
        QCOMPARE(f->token(form, "cboOkExp2"), QString("="));
        // Emptying through the picker leaves the value empty, whereas emptying through the slot's
        // own list gives "*" here.
        QCOMPARE(f->line(form, "txtOkVal2")->text(), QString()); // not "*"
        QVERIFY(!f->c(form, "txtOkVal2")->isEnabled());
        QCOMPARE(f->entries(form, 3), QStringList({"None", "ifSpeed"}));
        QVERIFY(f->c(form, "txtOkVal3")->isEnabled());
        QCOMPARE(f->line(form, "txtOkVal3")->text(), QString("a<AND>b")); // condition kept
        QCOMPARE(f->entries(form, 4), QStringList({"None", "object4"}));
        if (isTable(form)) {
            QVERIFY(!f->c(form, "cmdCondObj2")->isEnabled());
            QVERIFY(f->c(form, "cmdCondObj3")->isEnabled());
            // Slot 4 kept its object and so its count. Slot 5 was emptied, so its count goes back
            // to "n/a" and is disabled.
            QCOMPARE(f->token(form, "cboOkCount4"), QString(">5"));
            QCOMPARE(f->token(form, "cboOkCount5"), QString("n/a"));
            QVERIFY(!f->c(form, "cboOkCount5")->isEnabled());
        }
        // Slot 6 empty, slot 7 set: the calculation is reset and stays off.
        QCOMPARE(f->token(form, "cboComputeExp"), QString("+"));
        QCOMPARE(f->token(form, "cboComputeOkExp"), QString("="));
        QCOMPARE(f->line(form, "txtComputeOkVal")->text(), QString());
        QVERIFY(!f->c(form, "cboComputeExp")->isEnabled());
        QVERIFY(!f->c(form, "txtComputeOkVal")->isEnabled());
        QVERIFY(f->editState.isEnabled());

        f->panes.paneAs<EditorPane>(form)->commit();
        const db::Record r = f->row(form, a);
        QCOMPARE(r.text("ObjName2"), QString("None"));
        QCOMPARE(r.text("Oid2"), QString("1.3.6.1.2.1.1.2")); // kept
        QCOMPARE(r.text("OkVal2"), QString());
        QCOMPARE(r.text("ObjName3"), QString("ifSpeed"));
        // A replaced object stores its name, OID and syntax together; a mixture of new name and
        // old OID would poll the wrong object.
        QCOMPARE(r.text("Oid3"), QString("1.3.6.1.2.1.2.2.1.5"));
        QCOMPARE(r.toInteger("Syntax3"), 4);
        QCOMPARE(r.text("ObjName6"), QString("None"));
        QCOMPARE(r.text("ComputeExp"), QString("+"));
    }

    void pickingBothOperandsEnablesTheCalculation()
    {
        // The row has no objects, so the stored "*" of the calculation is already reset to "+"
        // when the form is opened.
        f->addRow(SingleTemp, "A", {{"ComputeExp", "*"}});
        f->open(SingleTemp);
        QVERIFY(!f->c(SingleTemp, "cboComputeExp")->isEnabled());
        f->picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            // s[5] and s[6] are slots 6 and 7, the two operands. Filling both in one go has to
            // enable the three controls of the calculation.
            s[5] = ObjectSlot{"ifInOctets", "1.3.6.1.2.1.2.2.1.10", 5};
            s[6] = ObjectSlot{"ifOutOctets", "1.3.6.1.2.1.2.2.1.16", 5};
            return std::optional<ObjectSlots>(s);
        };
        f->c<QPushButton>(SingleTemp, "cmdAddObj")->click();
        for (const char *name : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
            QVERIFY(f->c(SingleTemp, name)->isEnabled());
        QCOMPARE(f->token(SingleTemp, "cboComputeExp"), QString("+")); // reset when it was loaded
        // Slot 1 was empty before and stays so. Writing the picker's answer back still sets its
        // condition, which is why the value box ends up empty.
        QVERIFY(!f->c(SingleTemp, "cboOkExp1")->isEnabled());
        QCOMPARE(f->line(SingleTemp, "txtOkVal1")->text(), QString()); // emptied slot 1: no "*"
    }

    void pickingTheSameObjectsIsNoEdit()
    {
        f->addRow(Single, "A", fullRow(Single));
        f->open(Single);
        f->picker.answer = [](const PickRequest &r) {
            return std::optional<ObjectSlots>(r.objects);
        };
        // Accepting the picker without a change must not reset anything: the operator "-" remains,
        // and the calculation stays enabled because both operands are there.
        f->c<QPushButton>(Single, "cmdAddObj")->click();
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->token(Single, "cboComputeExp"), QString("-"));
        QVERIFY(f->c(Single, "cboComputeExp")->isEnabled());
    }

    // ---- value-list dialogs

    void valueListDialog_data()
    {
        // clang-format off
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("written");
        QTest::newRow("star") << "=" << "*" << QStringList{"*"} << "*";
        QTest::newRow("three")
            << "=" << "a<OR>b<OR>c" << QStringList{"a", "b", "c"} << "a<OR>b<OR>c";
        // A separator is recognised in capitals or in lower case and written back in capitals. In
        // the next row the mixed <Or> is not a separator, so the text stays in one box.
        QTest::newRow("lower case") << "=" << "a<or>b" << QStringList{"a", "b"} << "a<OR>b";
        QTest::newRow("mixed case") << "=" << "a<Or>b" << QStringList{"a<Or>b"} << "a<Or>b";
        // An empty part gets a box of its own, but empty boxes are left out when the list is
        // joined again, so the value comes back shorter.
        QTest::newRow("leading") << "=" << "<OR>a" << QStringList{"", "a"} << "a";
        QTest::newRow("gap") << "=" << "a<OR><OR>b" << QStringList{"a", "", "b"} << "a<OR>b";
        // The dialog has ten boxes. What does not fit stays in the last one with its separator,
        // here "j<OR>k", so joining the boxes gives the full list again.
        QTest::newRow("eleven") << "=" << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k"
                                << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j<OR>k"}
                                << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k";
        // Each operator splits at its own separator. Under "!=" the <OR> is ordinary text and
        // remains inside the second value.
        QTest::newRow("not equal")
            << "!=" << "x<and>y<OR>z" << QStringList{"x", "y<OR>z"} << "x<AND>y<OR>z";
        QTest::newRow("empty") << "!=" << "" << QStringList{} << "";
        // clang-format on
    }
    void valueListDialog()
    {
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QStringList, boxes);
        QFETCH(QString, written);
        f->addRow(Table, "A", fullRow(Table) + db::ColumnValues{{"OkExp2", op}, {"OkVal2", value}});
        f->open(Table);
        f->editState.SetUndoUpdateEnabled(false);
        QStringList shown;
        QString title, name;
        // The handler has to be in place before the button is clicked, because the modal dialog
        // keeps click() from returning until it is closed. What it shows is collected inside and
        // compared afterwards.
        whenModal([&](QDialog *d) {
            title = d->windowTitle();
            name = d->objectName();
            for (int i = 0; i < 10; ++i)
                shown << d->findChild<QLineEdit *>(QStringLiteral("txtName_%1").arg(i))->text();
            QTest::keyClick(d->focusWidget(), Qt::Key_Return); // Enter is OK
        });
        f->c<QPushButton>(Table, "cmdCondObj2")->click();
        QCOMPARE(f->line(Table, "txtButton")->text(), QString("Obj2"));
        // The operator decides which dialog opens: "=" leads to the one that joins with <OR>, and
        // "!=" to the one that joins with <AND>.
        QCOMPARE(title, op == "=" ? QString("Equal") : QString("Not Equal"));
        QCOMPARE(name, op == "=" ? QString("frmPollTestOR") : QString("frmPollTestAND"));
        // value(i) is an empty string past the end of a list, so the boxes a data row does not
        // mention have to be empty.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(shown.value(i), boxes.value(i));
        QCOMPARE(f->line(Table, "txtOkVal2")->text(), written);
        // OK alone is no edit. "*" comes back as it was and leaves the state off, while "<OR>a"
        // comes back as "a" and turns it on.
        QCOMPARE(f->editState.isEnabled(), written != value);
    }

    void valueListLongerThan250IsRefused()
    {
        f->addRow(TableTemp, "A", fullRow(TableTemp));
        f->open(TableTemp);
        bool stayedOpen = false;
        QString written;
        whenModal([&](QDialog *d) {
            auto box = [d](int i) {
                return d->findChild<QLineEdit *>(QStringLiteral("txtName_%1").arg(i));
            };
            box(0)->setText(QString(100, 'a'));
            box(1)->setText(QString(100, 'b'));
            box(2)->setText(QString(47, 'c')); // 247 + two "<AND>" = 257
            d->findChild<QPushButton *>("cmdOK")->click();
            // This has to be recorded inside the handler, since the dialog is closed by the second
            // OK before the checks run. The refused OK must leave it open with the texts still in
            // place.
            stayedOpen = d->isVisible();
            // The separators count towards the limit: 100 + 100 + 40 characters and two separators
            // of five make 250, which is still accepted.
            box(2)->setText(QString(40, 'c')); // 250 exactly
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        f->c<QPushButton>(TableTemp, "cmdCondObj1")->click();
        QVERIFY(stayedOpen);
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("The total length of 250 characters is exceeded."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(f->line(TableTemp, "txtOkVal1")->text().size(), 250);
    }

    void valueListCancelWritesNothing()
    {
        f->addRow(Table, "A", fullRow(Table));
        f->open(Table);
        f->editState.SetUndoUpdateEnabled(false);
        whenModal([](QDialog *d) {
            // The text is changed first so that Escape has something to discard. The slot's box
            // and the edit state must show no trace of it.
            d->findChild<QLineEdit *>("txtName_0")->setText("changed");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        f->c<QPushButton>(Table, "cmdCondObj3")->click();
        QCOMPARE(f->line(Table, "txtOkVal3")->text(), QString("a<AND>b"));
        QVERIFY(!f->editState.isEnabled());
    }
};

// The macro supplies main() with a QApplication, which widgets need. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(tst_snmpeditors_gui)
#include "tst_snmpeditors_gui.moc"
