// The four SNMP test editors offscreen: the pane loader, the record load and Undo, the field
// rules, the condition rules of single and table tests, the icon chooser, the object picker
// launch (through a fake picker) and the value-list dialogs. Rows are checked in the database,
// texts and enabled states in the controls.
#include "console/snmp_editors/panes.h"
#include "console/snmp_editors/polleditor.h"

#include "common/db/shipped.h"
#include "support/consolefixture.h"
#include "support/fakeobjectpicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::console::snmp::PollEditor;
using tavrel::test::ConsoleFixture;
using tavrel::widgets::MsgIcon;

namespace {

const QString Single = QStringLiteral("frmPollSingle");
const QString SingleTemp = QStringLiteral("frmPollSingleTemp");
const QString Table = QStringLiteral("frmPollTable");
const QString TableTemp = QStringLiteral("frmPollTableTemp");

QString tableOf(const QString &form)
{
    return snmp::findEditorKind(form)->table;
}
bool isTable(const QString &form)
{
    return form == Table || form == TableTemp;
}
bool isTemplate(const QString &form)
{
    return form == SingleTemp || form == TableTemp;
}

QString n(const char *base, int k)
{
    return QLatin1String(base) + QString::number(k);
}

// Every slot holding an object with a non-default condition; the calculation set too.
db::ColumnValues fullRow(const QString &form)
{
    db::ColumnValues c{{"Interval", 45},      {"TrapInfo", "fail $1//pass"},
                       {"ComputeExp", "-"},   {"ComputeOkExp", "<"},
                       {"ComputeOkVal", "5"}, {"Comments", "all slots"}};
    for (int k = 1; k <= 7; ++k) {
        c << db::ColumnValue{n("ObjName", k), n("object", k)}
          << db::ColumnValue{n("Oid", k), QStringLiteral("1.3.6.1.2.1.1.%1").arg(k)}
          << db::ColumnValue{n("Syntax", k), k};
    }
    for (int k = 1; k <= 5; ++k) {
        c << db::ColumnValue{n("OkExp", k), isTable(form) && k <= 3 ? "!=" : "<"}
          << db::ColumnValue{n("OkVal", k), k <= 3 ? "a<AND>b" : "10"};
    }
    if (isTable(form))
        c << db::ColumnValue{"OkCount4", ">5"} << db::ColumnValue{"OkCount5", "=2"};
    return c;
}

// Dumps a table as SQLite holds it: every column's storage type and value, in rowid order.
QStringList dump(const QString &path, const QString &table)
{
    db::Connection db(path);
    QSqlQuery q(db.database());
    QStringList columns = db.fileColumns(table);
    QStringList select;
    for (const QString &c : columns)
        select << QStringLiteral("typeof(\"%1\"), quote(\"%1\")").arg(c);
    q.exec(QStringLiteral("SELECT rowid, %1 FROM \"%2\" ORDER BY rowid")
               .arg(select.join(", "), table));
    QStringList out;
    while (q.next()) {
        QStringList cells{q.value(0).toString()};
        for (int i = 0; i < columns.size(); ++i)
            cells << columns[i] + '=' + q.value(1 + 2 * i).toString() + ':'
                         + q.value(2 + 2 * i).toString();
        out << cells.join('|');
    }
    return out;
}

// Runs `f` on the next modal dialog as soon as it is up, while the code under test waits in
// its exec().
void whenModal(std::function<void(QDialog *)> f)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            f(dialog);
    });
    timer->start(5);
}

} // namespace

class tst_snmpeditors_gui : public QObject {
    Q_OBJECT
    std::unique_ptr<ConsoleFixture> f;
    test::FakeObjectPicker picker;

    qint64 addRow(const QString &form, const QString &name, const db::ColumnValues &changes = {})
    {
        db::ColumnValues row = db::newRowDefaults(tableOf(form), name);
        for (const db::ColumnValue &c : changes) {
            for (db::ColumnValue &cv : row) {
                if (cv.column == c.column)
                    cv.value = c.value;
            }
        }
        return f->db().insertRow(tableOf(form), row);
    }
    db::Record row(const QString &form, qint64 rowid)
    {
        for (const db::Record &r : f->db().readTable(tableOf(form)))
            if (r.rowid() == rowid)
                return r;
        return {};
    }
    PollEditor *open(const QString &form)
    {
        auto *p = dynamic_cast<PollEditor *>(f->openPane(form));
        if (p) {
            p->activateWindow();
            (void)QTest::qWaitForWindowActive(p);
        }
        return p;
    }
    template<class T = QWidget>
    T *c(const QString &form, const QString &name)
    {
        return f->control<T>(form, name);
    }
    QLineEdit *line(const QString &form, const QString &name) { return c<QLineEdit>(form, name); }
    QComboBox *combo(const QString &form, const QString &name) { return c<QComboBox>(form, name); }
    QString token(const QString &form, const QString &name)
    {
        return combo(form, name)->currentData().toString();
    }
    void chooseToken(const QString &form, const QString &name, const QString &token)
    {
        QComboBox *box = combo(form, name);
        box->setCurrentIndex(box->findData(token));
    }
    void select(const QString &form, const QString &name)
    {
        QListWidget *list = c<QListWidget>(form, "lbxTestName");
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == name) {
                list->setCurrentRow(i);
                return;
            }
        }
        QFAIL(qPrintable("no entry " + name));
    }
    QStringList listed(const QString &form)
    {
        QStringList out;
        QListWidget *list = c<QListWidget>(form, "lbxTestName");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList entries(const QString &form, int slot)
    {
        QStringList out;
        QComboBox *box = combo(form, n("cboObjName", slot));
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Moves the focus into `box` and out again, as the operator leaving it would.
    void leave(const QString &form, QWidget *box)
    {
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        c<QListWidget>(form, "lbxTestName")->setFocus();
        QTRY_VERIFY(!box->hasFocus());
    }

private slots:
    void init()
    {
        f = std::make_unique<ConsoleFixture>();
        picker.answer = {};
        picker.requests.clear();
        registerSnmpEditorPanes(f->panes, picker.factory());
        // The shipped templates aside: each test writes the rows it needs.
        for (const QString &form : {Single, SingleTemp, Table, TableTemp})
            f->db().exec(QStringLiteral("DELETE FROM \"%1\"").arg(tableOf(form)));
    }
    void cleanup() { f.reset(); }

    // ---- the panes and their loaders

    void forms_data()
    {
        QTest::addColumn<QString>("form");
        for (const QString &form : {Single, SingleTemp, Table, TableTemp})
            QTest::newRow(qPrintable(form)) << form;
    }

    void emptyTableDisablesTheInputs_data() { forms_data(); }
    void emptyTableDisablesTheInputs()
    {
        QFETCH(QString, form);
        f->editState.SetUndoUpdateEnabled(true);
        PollEditor *p = open(form);
        QVERIFY(p);
        QCOMPARE(p->objectName(), form);
        QVERIFY(listed(form).isEmpty());
        QVERIFY(!p->hasRecords());
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->messageBoxes.count(), 0);
        QVERIFY(c(form, "lbxTestName")->isEnabled());
        QVERIFY(c(form, "cmdAdd")->isEnabled());
        QStringList inputs{"cmdRemove", "txtInterval",   "txtTrapInfo",     "txtComments",
                           "cmdAddObj", "cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"};
        for (int k = 1; k <= 7; ++k)
            inputs << n("cboObjName", k);
        for (int k = 1; k <= 5; ++k)
            inputs << n("cboOkExp", k) << n("txtOkVal", k);
        if (!isTemplate(form))
            inputs << "chkEnabled"
                   << "txtIcon"
                   << "cmdIcon"
                   << "cboDownSeverity";
        if (isTable(form))
            inputs << "cmdCondObj1"
                   << "cmdCondObj2"
                   << "cmdCondObj3"
                   << "cboOkCount4"
                   << "cboOkCount5";
        for (const QString &name : inputs) {
            QWidget *w = c(form, name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(!w->isEnabled(), qPrintable(name));
        }
    }

    void controlsOfEachKind_data() { forms_data(); }
    void controlsOfEachKind()
    {
        QFETCH(QString, form);
        addRow(form, "T");
        open(form);
        QCOMPARE(line(form, "txtHeader")->text(), snmp::findEditorKind(form)->header);
        QCOMPARE(c<QPushButton>(form, "cmdAdd")->text(), form == Table ? "&Add" : "&Add...");
        QCOMPARE(c<QPushButton>(form, "cmdRemove")->text(), QString("&Remove"));
        for (const char *name :
             {"chkEnabled", "txtIcon", "cmdIcon", "imgIcon", "cboDownSeverity", "fraIcon"})
            QCOMPARE(c(form, name) != nullptr, !isTemplate(form));
        for (const char *name : {"cmdCondObj1", "cmdCondObj3", "cboOkCount4", "cboOkCount5",
                                 "txtButton", "lblInstCond", "lblHits"})
            QCOMPARE(c(form, name) != nullptr, isTable(form));
        QCOMPARE(line(form, "txtInterval")->maxLength(), 6);
        QCOMPARE(line(form, "txtTrapInfo")->maxLength(), 200);
        QCOMPARE(line(form, "txtOkVal3")->maxLength(), 250);
        QCOMPARE(line(form, "txtComputeOkVal")->maxLength(), 250);
        if (!isTemplate(form))
            QCOMPARE(line(form, "txtIcon")->maxLength(), 25);
        // Every input is named by its label, as buddy or accessible name.
        QWidget *pane = f->panes.pane(form)->widget();
        for (QWidget *w : pane->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(pane)
                || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                     || qobject_cast<QListWidget *>(w) || qobject_cast<QPlainTextEdit *>(w)))
                continue;
            if (w->objectName() == "txtHeader" || w->parent()->inherits("QComboBox"))
                continue;
            bool named = !w->accessibleName().isEmpty();
            for (QLabel *l : pane->findChildren<QLabel *>())
                named = named || l->buddy() == w;
            QVERIFY2(named, qPrintable(w->objectName()));
        }
        // Hidden slot boxes take no focus.
        QVERIFY(!line(form, "txtOid4")->isVisibleTo(pane));
        QCOMPARE(line(form, "txtOid4")->focusPolicy(), Qt::NoFocus);
    }

    void tableFormsListTheirLookups()
    {
        addRow(Table, "T");
        open(Table);
        const auto items = [this](const char *name) {
            QStringList out;
            QComboBox *box = combo(Table, name);
            for (int i = 0; i < box->count(); ++i)
                out << box->itemData(i).toString();
            return out;
        };
        const QStringList inst{"=", "!="};
        const QStringList comp{"=", "!=", "<", ">", "<=", ">=", "<n>", ">n<", "<%>", ">%<"};
        for (const char *name : {"cboOkExp1", "cboOkExp2", "cboOkExp3"})
            QCOMPARE(items(name), inst);
        for (const char *name : {"cboOkExp4", "cboOkExp5", "cboComputeOkExp"})
            QCOMPARE(items(name), comp);
        QCOMPARE(items("cboComputeExp"), QStringList({"+", "-", "*", "/"}));
        QCOMPARE(items("cboOkCount4").value(0), QString("n/a"));
        QCOMPARE(items("cboOkCount5").size(), 30);
        QCOMPARE(combo(Table, "cboOkCount4")->itemText(0), QString("Not Used"));
        QCOMPARE(combo(Table, "cboDownSeverity")->count(), 4);
    }

    void namesAreListedWithoutRegardToCase()
    {
        addRow(Single, "zeta", {{"Interval", 300}});
        addRow(Single, "Alpha", {{"Interval", 60}});
        addRow(Single, "beta", {{"Interval", 90}});
        f->editState.SetUndoUpdateEnabled(true);
        PollEditor *p = open(Single);
        QCOMPARE(listed(Single), QStringList({"Alpha", "beta", "zeta"}));
        QCOMPARE(c<QListWidget>(Single, "lbxTestName")->currentRow(), 0);
        QCOMPARE(line(Single, "txtInterval")->text(), QString("60"));
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, Single);
        QVERIFY(p->hasRecords());
    }

    void loaderFailureShowsOneMessage()
    {
        addRow(Single, "T");
        f->db().exec("DROP TABLE Exp_Calc");
        open(Single);
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("An Error Occured in Module: modGeneral_FormStartUp_frmPollSingle"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
        QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
    }

    void showingAgainReloadsTheFirstEntry()
    {
        addRow(Single, "A", {{"Interval", 60}});
        addRow(Single, "B", {{"Interval", 70}});
        open(Single);
        select(Single, "B");
        QCOMPARE(line(Single, "txtInterval")->text(), QString("70"));
        addRow(Single, "0 first", {{"Interval", 80}}); // written from outside meanwhile
        open(Single);
        QCOMPARE(listed(Single), QStringList({"0 first", "A", "B"}));
        QCOMPARE(line(Single, "txtInterval")->text(), QString("80"));
    }

    void deletedRowsLeaveTheListOnReload()
    {
        const qint64 a = addRow(Single, "A");
        open(Single);
        f->db().removeRow("Poll_Single", a);
        open(Single);
        QVERIFY(listed(Single).isEmpty());
        QVERIFY(!c(Single, "txtInterval")->isEnabled());
    }

    // ---- record load and Undo

    void selectionIsByExactName()
    {
        addRow(Single, "CPU Load", {{"Interval", 60}});
        addRow(Single, "cpu load", {{"Interval", 90}});
        open(Single);
        select(Single, "cpu load");
        QCOMPARE(line(Single, "txtInterval")->text(), QString("90"));
        select(Single, "CPU Load");
        QCOMPARE(line(Single, "txtInterval")->text(), QString("60"));
    }

    void twoRowsOfOneNameAreEachReachable()
    {
        addRow(Single, "Twin", {{"Interval", 60}});
        addRow(Single, "Twin", {{"Interval", 90}});
        open(Single);
        QCOMPARE(line(Single, "txtInterval")->text(), QString("60"));
        c<QListWidget>(Single, "lbxTestName")->setCurrentRow(1);
        QCOMPARE(line(Single, "txtInterval")->text(), QString("90"));
    }

    void leavingARowStoresItsEdits()
    {
        const qint64 a = addRow(Single, "A", {{"Interval", 60}});
        addRow(Single, "B");
        open(Single);
        QLineEdit *interval = line(Single, "txtInterval");
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, "600");
        QVERIFY(f->editState.isEnabled());
        select(Single, "B");
        QCOMPARE(row(Single, a).toLong("Interval"), 600);
        QVERIFY(!f->editState.isEnabled());
    }

    void emptySlotsAreResetWhenShown_data() { forms_data(); }
    void emptySlotsAreResetWhenShown()
    {
        QFETCH(QString, form);
        const qint64 a = addRow(form, "A",
                                {{"OkExp4", "<"},
                                 {"OkVal4", "10"},
                                 {"OkExp2", "!="},
                                 {"OkVal2", "x"},
                                 {"ComputeExp", "-"},
                                 {"ComputeOkVal", "3"}});
        if (isTable(form))
            f->db().updateRow(tableOf(form), a, {{"OkCount4", ">5"}});
        addRow(form, "B");
        open(form);
        QCOMPARE(token(form, "cboOkExp4"), QString("="));
        QCOMPARE(line(form, "txtOkVal4")->text(), isTable(form) ? QString() : QString("*"));
        QCOMPARE(line(form, "txtOkVal2")->text(), QString("*"));
        QVERIFY(!c(form, "cboOkExp4")->isEnabled());
        QVERIFY(!c(form, "txtOkVal4")->isEnabled());
        QCOMPARE(token(form, "cboComputeExp"), QString("+"));
        QVERIFY(!c(form, "cboComputeExp")->isEnabled());
        QCOMPARE(entries(form, 4), QStringList("None"));
        if (isTable(form)) {
            QCOMPARE(token(form, "cboOkCount4"), QString("n/a"));
            QVERIFY(!c(form, "cboOkCount4")->isEnabled());
            QVERIFY(!c(form, "cmdCondObj2")->isEnabled());
        }
        QVERIFY(!f->editState.isEnabled());
        select(form, "B");
        const db::Record r = row(form, a);
        QCOMPARE(r.text("OkExp4"), QString("="));
        QCOMPARE(r.text("OkVal4"), isTable(form) ? QString() : QString("*"));
        QCOMPARE(r.text("ComputeExp"), QString("+"));
        QCOMPARE(r.text("ComputeOkVal"), QString());
        if (isTable(form))
            QCOMPARE(r.text("OkCount4"), QString("n/a"));
    }

    void slotEntriesFollowTheStoredNames()
    {
        addRow(Single, "A",
               {{"ObjName1", "sysName"},
                {"ObjName2", "none"},
                {"ObjName3", "None "},
                {"ObjName4", ""}});
        open(Single);
        QCOMPARE(entries(Single, 1), QStringList({"None", "sysName"}));
        QCOMPARE(combo(Single, "cboObjName1")->currentIndex(), 1);
        // Only "None" exactly is an empty slot.
        QCOMPARE(entries(Single, 2), QStringList({"None", "none"}));
        QCOMPARE(entries(Single, 3), QStringList({"None", "None "}));
        QCOMPARE(entries(Single, 4), QStringList({"None", ""}));
        QCOMPARE(combo(Single, "cboObjName4")->currentIndex(), 1);
        QCOMPARE(entries(Single, 5), QStringList({"None"}));
        QVERIFY(c(Single, "cboOkExp1")->isEnabled());
        QVERIFY(!c(Single, "cboOkExp5")->isEnabled());
    }

    void viewingAFullRowWritesNothing_data() { forms_data(); }
    void viewingAFullRowWritesNothing()
    {
        QFETCH(QString, form);
        const qint64 a = addRow(form, "A full", fullRow(form));
        // Tokens the lookups lack, lists under the other operator's separator, odd intervals.
        f->db().updateRow(tableOf(form), a,
                          {{"OkExp5", "~"}, {"OkVal4", "p<OR>q"}, {"OkExp1", "="}});
        if (!isTemplate(form))
            f->db().updateRow(tableOf(form), a, {{"Icon", "rout*.ico"}, {"DownSeverity", 9}});
        addRow(form, "B full", fullRow(form));
        f->db().exec(QStringLiteral("UPDATE \"%1\" SET Interval = 5 WHERE TestName = 'B full'")
                         .arg(tableOf(form)));
        const QStringList before = dump(f->state.gDbConnect, tableOf(form));
        PollEditor *p = open(form);
        select(form, "B full");
        select(form, "A full");
        QVERIFY(!f->editState.isEnabled());
        p->commit();
        open(form);
        QCOMPARE(dump(f->state.gDbConnect, tableOf(form)), before);
    }

    void undoPutsTheLoadedValuesBack()
    {
        const qint64 a = addRow(
            Single, "A",
            {{"ObjName1", "sysName"}, {"OkVal1", "a<OR>b"}, {"Interval", 120}, {"Comments", "c"}});
        open(Single);
        chooseToken(Single, "cboOkExp1", "!=");
        QCOMPARE(line(Single, "txtOkVal1")->text(), QString("a<AND>b"));
        line(Single, "txtInterval")->setText("45");
        c<QPlainTextEdit>(Single, "txtComments")->setPlainText("changed");
        QVERIFY(f->editState.isEnabled());
        f->state.gEditForm.clear();
        f->panes.paneAs<EditorPane>(Single)->Undo();
        QCOMPARE(token(Single, "cboOkExp1"), QString("="));
        QCOMPARE(line(Single, "txtOkVal1")->text(), QString("a<OR>b"));
        QCOMPARE(line(Single, "txtInterval")->text(), QString("120"));
        QCOMPARE(c<QPlainTextEdit>(Single, "txtComments")->toPlainText(), QString("c"));
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, Single);
        const db::Record r = row(Single, a);
        QCOMPARE(r.text("OkExp1"), QString("="));
        QCOMPARE(r.text("OkVal1"), QString("a<OR>b"));
        QCOMPARE(r.toLong("Interval"), 120);
    }

    void undoAfterAnUpdateStoresTheLoadedValues()
    {
        const qint64 a = addRow(Single, "A", {{"Interval", 120}});
        PollEditor *p = open(Single);
        line(Single, "txtInterval")->setText("300");
        p->commit();
        f->editState.SetUndoUpdateEnabled(false);
        line(Single, "txtTrapInfo")->setText("x");
        p->Undo();
        QCOMPARE(row(Single, a).toLong("Interval"), 120);
        QCOMPARE(row(Single, a).text("TrapInfo"), QString());
    }

    void undoRestoresTableCountsAndTakesBackPickedObjects()
    {
        const qint64 a = addRow(Table, "A", fullRow(Table));
        open(Table);
        chooseToken(Table, "cboOkCount4", "n/a");
        picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            s[0] = ObjectSlot{"ifType", "1.3.6.1.2.1.2.2.1.3", 2};
            s[3] = ObjectSlot{};
            return std::optional<ObjectSlots>(s);
        };
        c<QPushButton>(Table, "cmdAddObj")->click();
        QCOMPARE(entries(Table, 1), QStringList({"None", "ifType"}));
        QVERIFY(f->editState.isEnabled());
        f->panes.paneAs<EditorPane>(Table)->Undo();
        QCOMPARE(token(Table, "cboOkCount4"), QString(">5"));
        QCOMPARE(entries(Table, 1), QStringList({"None", "object1"}));
        QCOMPARE(entries(Table, 4), QStringList({"None", "object4"}));
        QCOMPARE(token(Table, "cboOkExp4"), QString("<"));
        QVERIFY(c(Table, "cboOkCount4")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        const QStringList before = dump(f->state.gDbConnect, "Poll_Table");
        f->panes.paneAs<EditorPane>(Table)->commit();
        QCOMPARE(dump(f->state.gDbConnect, "Poll_Table"), before);
        QCOMPARE(row(Table, a).text("ObjName1"), QString("object1"));
        QCOMPARE(row(Table, a).text("Oid1"), QString("1.3.6.1.2.1.1.1"));
    }

    void disableChangesNoValue()
    {
        addRow(Single, "A", fullRow(Single));
        PollEditor *p = open(Single);
        const QString value = line(Single, "txtOkVal2")->text();
        const QString op = token(Single, "cboOkExp2");
        p->DisableAllControls();
        QVERIFY(!c(Single, "txtOkVal2")->isEnabled());
        QVERIFY(c(Single, "cmdAdd")->isEnabled());
        QCOMPARE(line(Single, "txtOkVal2")->text(), value);
        QCOMPARE(token(Single, "cboOkExp2"), op);
        p->EnableAllControls();
        QVERIFY(c(Single, "txtOkVal2")->isEnabled());
    }

    void aRowDeletedFromOutsideIsNotEditable()
    {
        addRow(Single, "A");
        const qint64 b = addRow(Single, "B");
        open(Single);
        f->db().removeRow("Poll_Single", b);
        select(Single, "B");
        QVERIFY(!c(Single, "txtInterval")->isEnabled());
        QVERIFY(!c(Single, "cmdRemove")->isEnabled());
    }

    // ---- field rules

    void intervalRange_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "30";
        QTest::newRow("0") << "0" << "30";
        QTest::newRow("29") << "29" << "30";
        QTest::newRow("30 stays") << "30" << "30";
        QTest::newRow("605000 stays") << "605000" << "605000";
        QTest::newRow("605001") << "605001" << "605000";
        QTest::newRow("999999") << "999999" << "605000";
        QTest::newRow("leading zeros") << "0090" << "90";
        QTest::newRow("no fraction, no signs") << "12.5#$" << "125";
        QTest::newRow("seven digits") << "1234567" << "123456";
        // clang-format on
    }
    void intervalRange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const qint64 a = addRow(Single, "A");
        open(Single);
        QLineEdit *box = line(Single, "txtInterval");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTRY_COMPARE(box->selectedText(), QString("1800"));
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        leave(Single, box);
        QCOMPARE(box->text(), shown);
        f->panes.paneAs<EditorPane>(Single)->commit();
        QCOMPARE(row(Single, a).value("Interval"), QVariant(qlonglong(shown.toInt())));
    }

    void intervalTakesDigitsOnly()
    {
        addRow(Single, "A", {{"Interval", 60}});
        open(Single);
        QLineEdit *box = line(Single, "txtInterval");
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, "a .#$");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->text(), QString("60"));
        QVERIFY(!f->editState.isEnabled());
        box->insert("1x"); // a paste holding a letter is refused whole
        QCOMPARE(box->text(), QString("60"));
        box->insert("0");
        QCOMPARE(box->text(), QString("600"));
        QVERIFY(f->editState.isEnabled());
    }

    void intervalIsClampedAtEveryCommit()
    {
        const qint64 a = addRow(Single, "A", {{"Interval", 60}});
        const qint64 b = addRow(Single, "B", {{"Interval", 90}});
        open(Single);
        QLineEdit *box = line(Single, "txtInterval");
        box->setText("7"); // then another test chosen in the list
        select(Single, "B");
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(row(Single, a).value("Interval"), QVariant(qlonglong(30)));
        box->setText(""); // Update from the toolbar: the box never lost the focus
        f->panes.paneAs<EditorPane>(Single)->commit();
        QCOMPARE(row(Single, b).value("Interval"), QVariant(qlonglong(30)));
        QCOMPARE(box->text(), QString("30"));
    }

    void starRuleOfInstanceConditions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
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
        addRow(form, "A", fullRow(form));
        open(form);
        QLineEdit *value = line(form, box);
        value->setText(text);
        f->editState.SetUndoUpdateEnabled(false);
        leave(form, value);
        QCOMPARE(value->text(), after);
        QCOMPARE(f->editState.isEnabled(), after != text);
    }

    void boxesSelectTheirTextOnFocus()
    {
        addRow(Single, "A", {{"TrapInfo", "down//up"}});
        open(Single);
        QLineEdit *info = line(Single, "txtTrapInfo");
        QTest::mouseClick(info, Qt::LeftButton);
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
        addRow(form, "A", fullRow(form));
        open(form);
        QTest::keyClicks(line(form, box), "7");
        QVERIFY(f->editState.isEnabled());
    }

    // ---- condition rules

    void emptyingASlot_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("value"); // the emptied slot's value box
        for (const QString &form : {Single, SingleTemp, Table, TableTemp}) {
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
        const qint64 a = addRow(form, "A", fullRow(form));
        open(form);
        combo(form, n("cboObjName", slot))->setCurrentIndex(0);
        QCOMPARE(entries(form, slot), QStringList("None"));
        QCOMPARE(token(form, n("cboOkExp", slot)), QString("="));
        QCOMPARE(line(form, n("txtOkVal", slot))->text(), value);
        QVERIFY(!c(form, n("cboOkExp", slot))->isEnabled());
        QVERIFY(!c(form, n("txtOkVal", slot))->isEnabled());
        QVERIFY(f->editState.isEnabled());
        if (isTable(form) && slot <= 3)
            QVERIFY(!c(form, n("cmdCondObj", slot))->isEnabled());
        if (isTable(form) && slot >= 4) {
            QCOMPARE(token(form, n("cboOkCount", slot)), QString("n/a"));
            QVERIFY(!c(form, n("cboOkCount", slot))->isEnabled());
        }
        // The other slots keep their conditions.
        const int other = slot == 1 ? 2 : 1;
        QVERIFY(c(form, n("txtOkVal", other))->isEnabled());
        f->panes.paneAs<EditorPane>(form)->commit();
        const db::Record r = row(form, a);
        QCOMPARE(r.text(n("ObjName", slot)), QString("None"));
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
        addRow(form, "A",
               fullRow(form)
                   + db::ColumnValues{{n("OkExp", slot), from}, {n("OkVal", slot), before}});
        open(form);
        QCOMPARE(line(form, n("txtOkVal", slot))->text(), before);
        chooseToken(form, n("cboOkExp", slot), to);
        QCOMPARE(line(form, n("txtOkVal", slot))->text(), after);
        QVERIFY(f->editState.isEnabled());
    }

    void operatorChangedAwayAndBackStaysEdited()
    {
        addRow(Single, "A", {{"ObjName1", "x"}, {"OkVal1", "a<OR>b"}});
        open(Single);
        chooseToken(Single, "cboOkExp1", "!=");
        QCOMPARE(line(Single, "txtOkVal1")->text(), QString("a<AND>b"));
        chooseToken(Single, "cboOkExp1", "=");
        QCOMPARE(line(Single, "txtOkVal1")->text(), QString("a<OR>b"));
        QVERIFY(f->editState.isEnabled());
    }

    void choiceListsFollowTheSnapshot()
    {
        addRow(Single, "A", {{"DownSeverity", 3}});
        open(Single);
        chooseToken(Single, "cboDownSeverity", "1");
        QVERIFY(f->editState.isEnabled());
        combo(Single, "cboDownSeverity")->setCurrentIndex(2);
        QVERIFY(f->editState.isEnabled());
        f->editState.SetUndoUpdateEnabled(false);
        combo(Single, "cboComputeExp")->setCurrentIndex(0); // "+", as loaded: no edit
        QVERIFY(!f->editState.isEnabled());
        c<QCheckBox>(Single, "chkEnabled")->click();
        c<QCheckBox>(Single, "chkEnabled")->click();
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
        addRow(form, "A",
               {{"ObjName6", six},
                {"ObjName7", seven},
                {"ComputeExp", "-"},
                {"ComputeOkExp", "<"},
                {"ComputeOkVal", "5"}});
        open(form);
        if (emptied)
            combo(form, n("cboObjName", emptied))->setCurrentIndex(0);
        for (const char *name : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
            QCOMPARE(c(form, name)->isEnabled(), enabled);
        QCOMPARE(token(form, "cboComputeExp"), reset ? QString("+") : QString("-"));
        QCOMPARE(token(form, "cboComputeOkExp"), reset ? QString("=") : QString("<"));
        QCOMPARE(line(form, "txtComputeOkVal")->text(), reset ? QString() : QString("5"));
    }

    // ---- icon chooser

    void iconChooser()
    {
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
        const QString longName = QString(26, 'x') + ".ico";
        QFile(snmpc.filePath("bitmaps/Router.ICO")).copy(snmpc.filePath("elsewhere/" + longName));
        f->state.gSnmpcDir = snmpc.path();

        const qint64 a = addRow(Single, "A", {{"Icon", "old.ico"}});
        open(Single);
        auto *img = c<QLabel>(Single, "imgIcon");
        QLineEdit *icon = line(Single, "txtIcon");
        QPushButton *button = c<QPushButton>(Single, "cmdIcon");
        QVERIFY(img->pixmap().isNull());

        button->click(); // cancelled
        QCOMPARE(f->fileDialogs.calls.size(), 1);
        QCOMPARE(f->fileDialogs.calls[0].caption, QString("SNMPc Icons"));
        QCOMPARE(f->fileDialogs.calls[0].folder, snmpc.path() + "/bitmaps/");
        QVERIFY(f->fileDialogs.calls[0].filter.startsWith("Icon Files (*.ico"));
        QCOMPARE(icon->text(), QString("old.ico"));
        QVERIFY(!f->editState.isEnabled());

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
        QCOMPARE(icon->text(), QString("Router.ICO"));
        QVERIFY(!img->pixmap().isNull());
        QVERIFY(f->editState.isEnabled());

        // A file of the same name elsewhere: the preview is the icon folder's.
        f->fileDialogs.answerNext(snmpc.filePath("elsewhere/other.ico"));
        button->click();
        QCOMPARE(icon->text(), QString("other.ico"));
        QVERIFY(img->pixmap().isNull());

        // Undo brings back the old name and its (empty) preview; Router.ICO shows on typing.
        f->panes.paneAs<EditorPane>(Single)->Undo();
        QCOMPARE(icon->text(), QString("old.ico"));
        QCOMPARE(row(Single, a).text("Icon"), QString("old.ico"));
        icon->setText("router.ico");
        QVERIFY(img->pixmap().isNull());
        leave(Single, icon);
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
        junk.write("no picture");
        junk.close();
        f->state.gSnmpcDir = snmpc.path();
        addRow(Table, "1 hub", {{"Icon", "HUB.ICO"}});
        addRow(Table, "2 pattern", {{"Icon", "hub*"}});
        addRow(Table, "3 junk", {{"Icon", "junk.ico"}});
        addRow(Table, "4 empty", {{"Icon", ""}});
        open(Table);
        auto *img = c<QLabel>(Table, "imgIcon");
        QVERIFY(!img->pixmap().isNull());
        for (const char *name : {"2 pattern", "3 junk", "4 empty"}) {
            select(Table, "1 hub");
            QVERIFY(!img->pixmap().isNull());
            select(Table, name);
            QVERIFY2(img->pixmap().isNull(), name);
        }
        f->state.gSnmpcDir.clear();
        select(Table, "1 hub");
        QVERIFY(img->pixmap().isNull());
    }

    // ---- object picker launch

    void pickerGetsTheSlotsAndCancelChangesNothing_data() { forms_data(); }
    void pickerGetsTheSlotsAndCancelChangesNothing()
    {
        QFETCH(QString, form);
        addRow(form, "A", fullRow(form) + db::ColumnValues{{"ObjName3", "None"}, {"Oid3", "9.9"}});
        open(form);
        combo(form, "cboObjName2")->setCurrentIndex(0); // emptied but not yet stored
        f->editState.SetUndoUpdateEnabled(false);
        const QString shownOp = token(form, "cboOkExp4");
        c<QPushButton>(form, "cmdAddObj")->click();
        QCOMPARE(picker.requests.size(), 1);
        const PickRequest &r = picker.requests[0];
        QCOMPARE(r.editorForm, form);
        QCOMPARE(r.tableInstance, isTable(form));
        QCOMPARE(r.objects[0], (ObjectSlot{"object1", "1.3.6.1.2.1.1.1", 1}));
        QVERIFY(!r.objects[1].holdsObject());
        QCOMPARE(r.objects[2], ObjectSlot{}); // an empty slot hands out no OID
        QCOMPARE(r.objects[6], (ObjectSlot{"object7", "1.3.6.1.2.1.1.7", 7}));
        QCOMPARE(entries(form, 1), QStringList({"None", "object1"}));
        QCOMPARE(token(form, "cboOkExp4"), shownOp);
        QVERIFY(!f->editState.isEnabled());
    }

    void pickedSlotsAreWrittenBack_data() { forms_data(); }
    void pickedSlotsAreWrittenBack()
    {
        QFETCH(QString, form);
        const qint64 a = addRow(form, "A", fullRow(form));
        open(form);
        picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            s[1] = ObjectSlot{};                                    // slot 2 emptied
            s[2] = ObjectSlot{"ifSpeed", "1.3.6.1.2.1.2.2.1.5", 4}; // slot 3 replaced
            s[4] = ObjectSlot{};                                    // slot 5 emptied
            s[5] = ObjectSlot{};                                    // slot 6 emptied
            return std::optional<ObjectSlots>(s);
        };
        c<QPushButton>(form, "cmdAddObj")->click();
        QCOMPARE(entries(form, 2), QStringList("None"));
        QCOMPARE(combo(form, "cboObjName2")->currentIndex(), 0);
        QCOMPARE(token(form, "cboOkExp2"), QString("="));
        QCOMPARE(line(form, "txtOkVal2")->text(), QString()); // not "*"
        QVERIFY(!c(form, "txtOkVal2")->isEnabled());
        QCOMPARE(entries(form, 3), QStringList({"None", "ifSpeed"}));
        QVERIFY(c(form, "txtOkVal3")->isEnabled());
        QCOMPARE(line(form, "txtOkVal3")->text(), QString("a<AND>b")); // condition kept
        QCOMPARE(entries(form, 4), QStringList({"None", "object4"}));
        if (isTable(form)) {
            QVERIFY(!c(form, "cmdCondObj2")->isEnabled());
            QVERIFY(c(form, "cmdCondObj3")->isEnabled());
            QCOMPARE(token(form, "cboOkCount4"), QString(">5"));
            QCOMPARE(token(form, "cboOkCount5"), QString("n/a"));
            QVERIFY(!c(form, "cboOkCount5")->isEnabled());
        }
        // Slot 6 empty, slot 7 set: the calculation is reset and stays off.
        QCOMPARE(token(form, "cboComputeExp"), QString("+"));
        QCOMPARE(token(form, "cboComputeOkExp"), QString("="));
        QCOMPARE(line(form, "txtComputeOkVal")->text(), QString());
        QVERIFY(!c(form, "cboComputeExp")->isEnabled());
        QVERIFY(!c(form, "txtComputeOkVal")->isEnabled());
        QVERIFY(f->editState.isEnabled());

        f->panes.paneAs<EditorPane>(form)->commit();
        const db::Record r = row(form, a);
        QCOMPARE(r.text("ObjName2"), QString("None"));
        QCOMPARE(r.text("Oid2"), QString("1.3.6.1.2.1.1.2")); // kept
        QCOMPARE(r.text("OkVal2"), QString());
        QCOMPARE(r.text("ObjName3"), QString("ifSpeed"));
        QCOMPARE(r.text("Oid3"), QString("1.3.6.1.2.1.2.2.1.5"));
        QCOMPARE(r.toInteger("Syntax3"), 4);
        QCOMPARE(r.text("ObjName6"), QString("None"));
        QCOMPARE(r.text("ComputeExp"), QString("+"));
    }

    void pickingBothOperandsEnablesTheCalculation()
    {
        addRow(SingleTemp, "A", {{"ComputeExp", "*"}});
        open(SingleTemp);
        QVERIFY(!c(SingleTemp, "cboComputeExp")->isEnabled());
        picker.answer = [](const PickRequest &r) {
            ObjectSlots s = r.objects;
            s[5] = ObjectSlot{"ifInOctets", "1.3.6.1.2.1.2.2.1.10", 5};
            s[6] = ObjectSlot{"ifOutOctets", "1.3.6.1.2.1.2.2.1.16", 5};
            return std::optional<ObjectSlots>(s);
        };
        c<QPushButton>(SingleTemp, "cmdAddObj")->click();
        for (const char *name : {"cboComputeExp", "cboComputeOkExp", "txtComputeOkVal"})
            QVERIFY(c(SingleTemp, name)->isEnabled());
        QCOMPARE(token(SingleTemp, "cboComputeExp"), QString("+")); // reset when it was loaded
        QVERIFY(!c(SingleTemp, "cboOkExp1")->isEnabled());
        QCOMPARE(line(SingleTemp, "txtOkVal1")->text(), QString()); // emptied slot 1: no "*"
    }

    void pickingTheSameObjectsIsNoEdit()
    {
        addRow(Single, "A", fullRow(Single));
        open(Single);
        picker.answer = [](const PickRequest &r) { return std::optional<ObjectSlots>(r.objects); };
        c<QPushButton>(Single, "cmdAddObj")->click();
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(token(Single, "cboComputeExp"), QString("-"));
        QVERIFY(c(Single, "cboComputeExp")->isEnabled());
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
        QTest::newRow("lower case") << "=" << "a<or>b" << QStringList{"a", "b"} << "a<OR>b";
        QTest::newRow("mixed case") << "=" << "a<Or>b" << QStringList{"a<Or>b"} << "a<Or>b";
        QTest::newRow("leading") << "=" << "<OR>a" << QStringList{"", "a"} << "a";
        QTest::newRow("gap") << "=" << "a<OR><OR>b" << QStringList{"a", "", "b"} << "a<OR>b";
        QTest::newRow("eleven") << "=" << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k"
                                << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j<OR>k"}
                                << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k";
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
        addRow(Table, "A", fullRow(Table) + db::ColumnValues{{"OkExp2", op}, {"OkVal2", value}});
        open(Table);
        f->editState.SetUndoUpdateEnabled(false);
        QStringList shown;
        QString title, name;
        whenModal([&](QDialog *d) {
            title = d->windowTitle();
            name = d->objectName();
            for (int i = 0; i < 10; ++i)
                shown << d->findChild<QLineEdit *>(QStringLiteral("txtName_%1").arg(i))->text();
            QTest::keyClick(d->focusWidget(), Qt::Key_Return); // Enter is OK
        });
        c<QPushButton>(Table, "cmdCondObj2")->click();
        QCOMPARE(line(Table, "txtButton")->text(), QString("Obj2"));
        QCOMPARE(title, op == "=" ? QString("Equal") : QString("Not Equal"));
        QCOMPARE(name, op == "=" ? QString("frmPollTestOR") : QString("frmPollTestAND"));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(shown.value(i), boxes.value(i));
        QCOMPARE(line(Table, "txtOkVal2")->text(), written);
        QCOMPARE(f->editState.isEnabled(), written != value);
    }

    void valueListLongerThan250IsRefused()
    {
        addRow(TableTemp, "A", fullRow(TableTemp));
        open(TableTemp);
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
            stayedOpen = d->isVisible();
            box(2)->setText(QString(40, 'c')); // 250 exactly
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        c<QPushButton>(TableTemp, "cmdCondObj1")->click();
        QVERIFY(stayedOpen);
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("The total length of 250 characters is exceeded."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(line(TableTemp, "txtOkVal1")->text().size(), 250);
    }

    void valueListCancelWritesNothing()
    {
        addRow(Table, "A", fullRow(Table));
        open(Table);
        f->editState.SetUndoUpdateEnabled(false);
        whenModal([](QDialog *d) {
            d->findChild<QLineEdit *>("txtName_0")->setText("changed");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        c<QPushButton>(Table, "cmdCondObj3")->click();
        QCOMPARE(line(Table, "txtOkVal3")->text(), QString("a<AND>b"));
        QVERIFY(!f->editState.isEnabled());
    }
};

QTEST_MAIN(tst_snmpeditors_gui)
#include "tst_snmpeditors_gui.moc"
