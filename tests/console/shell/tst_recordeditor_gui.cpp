// The editor machinery every editor pane shares, driven through two small panes of this test:
// a list editor over Poll_Single and a single-row editor over Settings_SNMP_Agent. Record
// load, edit state, Undo, the commit of changed columns, leaving a row and a refused write.
#include "console/shell/recordeditor.h"

#include "common/db/errors.h"
#include "common/error.h"
#include "support/consolefixture.h"
#include "testpanes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::AgentPane;
using tavrel::test::ConsoleFixture;

namespace {

// Drives the shared editor through a real fixture database: each test opens a pane, changes its
// widgets as a user would, and then compares the widgets, the edit state, the buffer and the
// stored row. This pane forwards load, Undo and commit to its RecordEditor, which fills the bound
// widgets from the current Poll_Single row and signals recordShown, where the pane applies its own
// rule. The tests of the single-row case use AgentPane instead. Three rows are inserted afresh
// before each test, and stored values are read back over separate connections, so only what was
// really written counts.
class ListPane final : public QWidget, public EditorPane {
public:
    // The widgets are made by their member initialisers after editor and before this body, so they
    // can be bound here. On destruction editor goes first, while the widgets, as children, live
    // until the QWidget base is destroyed.
    explicit ListPane(ConsoleContext &ctx)
        : editor(ctx, QStringLiteral("frmPollSingle"), QStringLiteral("Poll_Single"),
                 RecordEditor::Kind::List)
    {
        setObjectName(QStringLiteral("frmPollSingle"));
        auto *l = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{lbxTestName, txtInterval, chkEnabled,
                                                           cboDownSeverity})
            l->addWidget(w);
        lbxTestName->setObjectName(QStringLiteral("lbxTestName"));
        txtInterval->setObjectName(QStringLiteral("txtInterval"));
        chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
        cboDownSeverity->setObjectName(QStringLiteral("cboDownSeverity"));
        const char *names[] = {"Critical", "Major", "Minor", "Warning"};
        // The item data is the stored number, one more than the index: DownSeverity 2 selects
        // index 1, Major.
        for (int i = 0; i < 4; ++i)
            cboDownSeverity->addItem(QLatin1String(names[i]), i + 1);
        editor.setTestList(lbxTestName);
        editor.bindText(txtInterval, QStringLiteral("Interval"));
        editor.bindCheck(chkEnabled, QStringLiteral("Enabled"));
        editor.bindChoice(cboDownSeverity, QStringLiteral("DownSeverity"));
        // Runs after the bound widgets have been filled, so the rule sees the text of the new
        // record and not that of the one before.
        QObject::connect(&editor, &RecordEditor::recordShown, this, [this] {
            ++shown;
            // A rule of the pane: an empty interval reads as 60.
            if (txtInterval->text().isEmpty())
                txtInterval->setText(QStringLiteral("60"));
        });
    }
    QString formName() const override { return QStringLiteral("frmPollSingle"); }
    QWidget *widget() override { return this; }
    // Keeps the count for the tests; rows stays -1 until load has run, which tells an empty table
    // (0) from no load at all.
    void load() override { rows = editor.loadList(); }
    void Undo() override { editor.Undo(); }
    bool hasRecords() const override { return editor.hasRecords(); }
    void commit() override { editor.commit(); }

    RecordEditor editor;
    QListWidget *lbxTestName = new QListWidget(this);
    QLineEdit *txtInterval = new QLineEdit(this);
    QCheckBox *chkEnabled = new QCheckBox(this);
    QComboBox *cboDownSeverity = new QComboBox(this);
    int rows = -1;
    int shown = 0;
};

} // namespace

class TestRecordEditor : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ConsoleFixture> f;
    QList<qint64> rowids;

    ListPane *openList()
    {
        return dynamic_cast<ListPane *>(f->openPane(QStringLiteral("frmPollSingle")));
    }
    // Reads the table again on a new connection at each call, so the result is the stored row and
    // not the pane's buffer. An unknown rowid gives an empty record.
    db::Record row(qint64 rowid)
    {
        for (const db::Record &r : f->db().readTable(QStringLiteral("Poll_Single")))
            if (r.rowid() == rowid)
                return r;
        return {};
    }

private slots:
    void init()
    {
        f = std::make_unique<ConsoleFixture>();
        f->panes.add(QStringLiteral("frmPollSingle"),
                     [](ConsoleContext &c) { return std::make_unique<ListPane>(c); });
        f->panes.add(QStringLiteral("frmSettingsSnmpAgent"),
                     [](ConsoleContext &c) { return std::make_unique<AgentPane>(c); });
        db::Connection db = f->db();
        rowids.clear();
        // Stored out of name order: the list keeps the stored order.
        rowids << db.insertRow("Poll_Single", {{"TestName", "Zeta"},
                                               {"Interval", 30},
                                               {"Enabled", true},
                                               {"DownSeverity", 2}});
        rowids << db.insertRow("Poll_Single", {{"TestName", "Alpha"},
                                               {"Interval", 45},
                                               {"Enabled", false},
                                               {"DownSeverity", 4}});
        // Interval is left out on purpose: it is the empty value to which the pane's rule reacts.
        rowids << db.insertRow("Poll_Single",
                               {{"TestName", "Mid"}, {"Enabled", true}, {"DownSeverity", 1}});
    }
    void cleanup() { f.reset(); }

    void listLoadShowsTheFirstRow()
    {
        // A wrong form name and a state that is already on show that the load sets both itself.
        f->state.gEditForm = QStringLiteral("frmSomethingElse");
        f->editState.SetUndoUpdateEnabled(true);
        ListPane *p = openList();
        QCOMPARE(p->rows, 3);
        QStringList names;
        for (int i = 0; i < p->lbxTestName->count(); ++i)
            names << p->lbxTestName->item(i)->text();
        QCOMPARE(names, QStringList({"Zeta", "Alpha", "Mid"}));
        QCOMPARE(p->lbxTestName->currentRow(), 0);
        QCOMPARE(p->txtInterval->text(), QString("30"));
        QVERIFY(p->chkEnabled->isChecked());
        QCOMPARE(p->cboDownSeverity->currentText(), QString("Major"));
        QCOMPARE(f->state.gEditForm, QString("frmPollSingle"));
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(!p->editor.buffer().isChanged());
        QVERIFY(p->hasRecords());
    }

    void editTurnsTheStateOnAndUndoPutsItBack()
    {
        ListPane *p = openList();
        // Typing appends to the loaded 30, so the field holds 305 when Undo is called.
        QTest::keyClicks(p->txtInterval, "5");
        QVERIFY(f->editState.isEnabled());
        QCOMPARE(p->editor.buffer().changedColumns(), QStringList({"Interval"}));
        p->chkEnabled->click();
        QVERIFY(!p->chkEnabled->isChecked());
        // Cleared so that the last check can only pass if Undo sets the name again.
        f->state.gEditForm.clear();
        p->Undo();
        QCOMPARE(p->txtInterval->text(), QString("30"));
        QVERIFY(p->chkEnabled->isChecked());
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(!p->editor.buffer().isChanged());
        // Undo of a list editor runs its record load again.
        QCOMPARE(f->state.gEditForm, QString("frmPollSingle"));
    }

    void choiceCountsOnlyWhenItDiffersFromTheSnapshot()
    {
        ListPane *p = openList();
        p->cboDownSeverity->setCurrentIndex(3); // Warning
        QVERIFY(f->editState.isEnabled());
        // Switched off by hand, so that the next choice would be seen if it turned the state on
        // again.
        f->editState.SetUndoUpdateEnabled(false);
        p->cboDownSeverity->setCurrentIndex(1); // back to Major, the snapshot's value
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(!p->editor.buffer().isChanged());
    }

    void commitWritesTheChangedColumnsOnly()
    {
        ListPane *p = openList();
        p->txtInterval->setText(QStringLiteral("99"));
        // Meanwhile another connection changes a column the form also shows.
        f->db().updateRow("Poll_Single", rowids[0], {{"Enabled", false}});
        // The form still shows Enabled as checked. Writing every bound column would put true back
        // over the other connection's false.
        p->commit();
        const db::Record r = row(rowids[0]);
        QCOMPARE(r.toLong("Interval"), 99);
        QCOMPARE(r.toBool("Enabled"), false);
    }

    void leavingARowStoresItsEdits()
    {
        ListPane *p = openList();
        p->txtInterval->setText(QStringLiteral("120"));
        // Selecting another row first commits the row being left and then loads the new one, all
        // before this call returns.
        p->lbxTestName->setCurrentRow(1);
        QCOMPARE(row(rowids[0]).toLong("Interval"), 120);
        QCOMPARE(p->txtInterval->text(), QString("45"));
        QVERIFY(!p->chkEnabled->isChecked());
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->messageBoxes.count(), 0);
    }

    void ruleChangesOfTheLoadAreStoredWithTheNextCommit()
    {
        ListPane *p = openList();
        p->lbxTestName->setCurrentRow(2); // "Mid" has no interval: the pane's rule shows 60
        QCOMPARE(p->txtInterval->text(), QString("60"));
        // The rule's change is no user edit, so the state stays off, yet the buffer differs from
        // the stored row.
        QVERIFY(!f->editState.isEnabled());
        // The snapshot is taken after the rule has run: Undo would lead back to 60, not to the
        // empty field.
        QCOMPARE(p->editor.buffer().snapshot("Interval").toString(), QString("60"));
        p->commit();
        QCOMPARE(row(rowids[2]).toLong("Interval"), 60);
    }

    void refusedWriteKeepsTheRowAndItsEdits()
    {
        ListPane *p = openList();
        p->txtInterval->setText(QStringLiteral("77"));
        // The exclusive transaction on a second connection makes the write that the row change
        // triggers fail.
        db::Connection other(f->state.gDbConnect);
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        p->lbxTestName->setCurrentRow(1);
        // Ends the lock before the checks, since the commit further down has to succeed with the
        // edits that were kept.
        other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
        QCOMPARE(f->messageBoxes.last().icon, widgets::MsgIcon::Critical);
        QCOMPARE(
            f->messageBoxes.lastText(),
            QString("Error when updating the record.\n\nThe record was locked by\r\n"
                    "another user. Try again.\r\n\r\n\r\nModule: frmPollSingle_lbxTestName_Click"));
        // The list has gone back to the row whose write failed, so selection, widgets and buffer
        // still belong to the same record.
        QCOMPARE(p->lbxTestName->currentRow(), 0);
        QCOMPARE(p->txtInterval->text(), QString("77"));
        QVERIFY(p->editor.buffer().isChanged());
        p->commit();
        QCOMPARE(row(rowids[0]).toLong("Interval"), 77);
    }

    void emptyTable()
    {
        // The rows have to go before the pane is opened, because opening it runs the load.
        f->db().exec(QStringLiteral("DELETE FROM Poll_Single"));
        f->editState.SetUndoUpdateEnabled(true);
        ListPane *p = openList();
        QCOMPARE(p->rows, 0);
        QVERIFY(!p->hasRecords());
        QVERIFY(!f->editState.isEnabled());
        p->commit(); // nothing to write
        // Without a current row the buffer takes no value, so typing into the empty form leaves
        // nothing to commit.
        p->txtInterval->setText(QStringLiteral("1"));
        QVERIFY(!p->editor.buffer().isChanged());
    }

    void singleRowEditor()
    {
        auto *p = dynamic_cast<AgentPane *>(f->openPane(QStringLiteral("frmSettingsSnmpAgent")));
        QCOMPARE(p->txtGetCommunity->text(), QString("public"));
        QCOMPARE(p->txtStatus->text(), QString("Not Started"));
        QCOMPARE(f->state.gEditForm, QString("frmSettingsSnmpAgent"));
        QTest::keyClicks(p->txtGetCommunity, "x");
        QVERIFY(f->editState.isEnabled());
        p->txtStatus->setText(QStringLiteral("typed over")); // shown only: never written
        // Stands for a service that updates its status while the form is open. The commit must
        // write GetComm alone, or the text typed over the status would replace this one.
        f->db().updateFirstRow("Settings_SNMP_Agent", {{"Status", "Running on 127.0.0.1"}});
        p->commit();
        const db::Record r = f->db().firstRow("Settings_SNMP_Agent");
        QCOMPARE(r.text("GetComm"), QString("publicx"));
        QCOMPARE(r.text("Status"), QString("Running on 127.0.0.1"));

        // Undo takes back what was typed since the commit, not the commit.
        QTest::keyClicks(p->txtGetCommunity, "y");
        // Another form's name is set here to detect a record load, which would overwrite it.
        f->state.gEditForm = QStringLiteral("frmPollSingle");
        // The field goes from publicxy to publicx and not to the public first loaded, because the
        // commit renewed the snapshot.
        p->Undo();
        QCOMPARE(p->txtGetCommunity->text(), QString("publicx"));
        QVERIFY(!f->editState.isEnabled());
        // A single-row editor's Undo turns the state off itself; it is no record load.
        QCOMPARE(f->state.gEditForm, QString("frmPollSingle"));
    }
};

QTEST_MAIN(TestRecordEditor)
#include "tst_recordeditor_gui.moc"
