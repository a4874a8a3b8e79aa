// Adding and removing SNMP tests and templates offscreen: the new-test and new-template
// dialogs driven as the operator would, and the rows they leave in the database (defaults of
// each kind, copies of templates, duplicates and refused names, a failure midway), and Remove
// of the row shown, by its rowid.
#include "common/db/schema.h"
#include "support/snmpeditorfixture.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;
using tavrel::widgets::MsgAnswer;
using tavrel::widgets::MsgIcon;

namespace {

// What the operator does in the new-test or new-template dialog.
struct DialogInput {
    // Not explicit, so that a test can hand add() a braced list such as {"New", "Walk", "cancel"}.
    DialogInput(QString name, QString templateText = {}, QString close = QStringLiteral("ok"))
        : name(std::move(name)), templateText(std::move(templateText)), close(std::move(close))
    {
    }
    QString name;
    QString templateText; // entry of "Copy from Template:" to choose; empty: leave as shown
    QString close;        // "ok", "enter", "cancel", "escape", "closebox"
};

} // namespace

// Drives the four editor forms through their own buttons. A test first writes its rows to the
// database, then opens the form, clicks, and compares the table, the list and the console's state.
// Rows must be there before open(), since the pane loads its list then.
class tst_snmpaddremove_gui : public QObject {
    Q_OBJECT
    std::unique_ptr<SnmpEditorFixture> f;

    // Clicks Add and answers the dialog; returns the dialog's template entries as shown.
    QStringList add(const QString &form, const DialogInput &in)
    {
        QStringList shown;
        // Must be in place before the click below, which does not return until the dialog is
        // answered. For the same reason the handler may hold references to local variables.
        whenModal([&](QDialog *d) {
            // The new-template dialog has no such list, so for the template forms the returned
            // list stays empty.
            if (auto *list = d->findChild<QComboBox *>("cboCopyTemplate")) {
                for (int i = 0; i < list->count(); ++i)
                    shown << list->itemText(i);
                // Noted before any choice is made, so the last entry tells what the dialog had
                // chosen by itself.
                shown << QStringLiteral("chosen: ") + list->currentText();
                // findText() gives the first match. Where names repeat, a test that wants a later
                // one has to set the index itself.
                if (!in.templateText.isEmpty())
                    list->setCurrentIndex(list->findText(in.templateText));
            }
            auto *name = d->findChild<QLineEdit *>("txtName");
            name->insert(in.name); // as typed or pasted: TAB and LF too
            // Enter and Escape are sent as keys to the name field, so that these two ways test the
            // dialog's key handling and not a button's click.
            if (in.close == "ok")
                d->findChild<QPushButton *>("cmdOK")->click();
            else if (in.close == "enter")
                QTest::keyClick(name, Qt::Key_Return);
            else if (in.close == "cancel")
                d->findChild<QPushButton *>("cmdCancel")->click();
            else if (in.close == "escape")
                QTest::keyClick(name, Qt::Key_Escape);
            else
                d->close();
        });
        f->c<QPushButton>(form, "cmdAdd")->click();
        return shown;
    }
    // The tests take last() for the row just added, which relies on the table being read in the
    // order of insertion; names() compares that order in full.
    QList<db::Record> rows(const QString &form) { return f->db().readTable(tableOf(form)); }

private slots:
    // Qt Test runs init() and cleanup() around each test function and each row of its data, so no
    // row sees the database, state or message boxes of another.
    void init() { f = std::make_unique<SnmpEditorFixture>(); }
    void cleanup() { f.reset(); }

    // Not a test by itself: Qt Test does not run slots ending in "_data" as tests. The tests that
    // run over the forms call it for their "form" column.
    void forms_data() { formsData(); }

    // ---- adding

    void addsTheDefaultsOfEachKind_data() { forms_data(); }
    // Builds the complete row that Add should leave and compares it column by column, so that a
    // column nobody set on purpose shows up too.
    void addsTheDefaultsOfEachKind()
    {
        QFETCH(QString, form);
        f->addRow(form, "Beta");
        f->addRow(form, "delta");
        f->open(form);
        add(form, {"Disk Usage"});
        QCOMPARE(f->messageBoxes.count(), 0);
        // The list is sorted without regard to case: "delta" stands before "Disk Usage", where a
        // plain comparison would put the capital D first.
        QCOMPARE(f->listed(form), QStringList({"Beta", "delta", "Disk Usage"}));
        QCOMPARE(f->selected(form), QString("Disk Usage"));
        QCOMPARE(f->state.gNewTestName, QString("Disk Usage"));
        const db::Record r = rows(form).last();
        const QStringList columns = db::tableDef(tableOf(form)).columnNames();
        QCOMPARE(r.columns(), columns);
        QVariantMap expected;
        // The starting point is 0 for the numeric columns named here and NULL for the others. The
        // lines below overwrite what Add fills in, so a column they don't name must still hold
        // this value.
        for (const QString &c : columns)
            expected[c] = c.startsWith("Syntax") || c == "Interval" || c == "DownSeverity"
                              ? QVariant(qlonglong(0))
                              : QVariant();
        expected["TestName"] = "Disk Usage";
        expected["Interval"] = qlonglong(1800);
        // Empty text, as opposed to the NULL set above.
        expected["TrapInfo"] = expected["ComputeOkVal"] = expected["Comments"] = "";
        for (int k = 1; k <= 7; ++k) {
            expected[n("ObjName", k)] = "None";
            expected[n("Oid", k)] = "";
            expected[n("Syntax", k)] = qlonglong(3);
        }
        for (int k = 1; k <= 5; ++k) {
            expected[n("OkExp", k)] = "=";
            // In the table forms the conditions 4 and 5 start with an empty value, and "*" is left
            // to 1 to 3. In the single forms all five get "*".
            expected[n("OkVal", k)] = (isTable(form) && k >= 4) ? "" : "*";
        }
        expected["ComputeExp"] = "+";
        expected["ComputeOkExp"] = "=";
        // Set for tests alone. Entries for columns that a form's table lacks would do no harm, as
        // the comparison below goes through the table's own columns.
        if (!isTemplate(form)) {
            expected["Enabled"] = qlonglong(1);
            expected["Icon"] = "";
            expected["DownSeverity"] = qlonglong(3);
        }
        if (isTable(form))
            expected["OkCount4"] = expected["OkCount5"] = "n/a";
        for (const QString &c : columns)
            QCOMPARE(r.value(c), expected[c]);
        // Shown, inputs enabled, nothing pending, the focus where the operator goes on.
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(f->c(form, "txtInterval")->isEnabled());
        QCOMPARE(f->panes.pane(form)->widget()->focusWidget(),
                 f->c(form, isTemplate(form) ? "txtInterval" : "txtIcon"));
        QCOMPARE(f->state.gEditForm, form);
    }

    void addingTheFirstRowEnablesThePane_data() { forms_data(); }
    // Starts from an empty table, where Remove is disabled but Add has to work, and checks that
    // the first row brings the inputs to life.
    void addingTheFirstRowEnablesThePane()
    {
        QFETCH(QString, form);
        f->open(form);
        QVERIFY(!f->c(form, "cmdRemove")->isEnabled());
        add(form, {"First"});
        QCOMPARE(f->listed(form), QStringList("First"));
        QVERIFY(f->c(form, "cmdRemove")->isEnabled());
        QVERIFY(f->c(form, "txtTrapInfo")->isEnabled());
        QCOMPARE(rows(form).size(), 1);
    }

    void names_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("added");   // the name of the new row; empty: none added
        // A duplicate is found after the pending edit is stored, whereas a blank or invalid name
        // and a dialog given up leave that edit pending. Hence true for the duplicates and false
        // for the others that add nothing.
        QTest::addColumn<bool>("committed");  // the shown row's pending edit stored
        // The stored name is "CPU Load", so these rows show that names are compared without regard
        // to case.
        QTest::newRow("duplicate in other case") << Single << "cpu load" << "ok" << "Duplicate Test Name." << "" << true;
        QTest::newRow("duplicate table test") << Table << "CPU LOAD" << "enter" << "Duplicate Test Name." << "" << true;
        QTest::newRow("duplicate template") << SingleTemp << "Cpu Load" << "ok" << "Duplicate Template Name." << "" << true;
        // "None" is the entry for no template in the new-test dialog, so a template may not take
        // that name in any case. For a test it is an ordinary name, as the row "test None" shows.
        QTest::newRow("template None") << SingleTemp << "None" << "ok" << "Duplicate Template Name." << "" << true;
        QTest::newRow("table template none") << TableTemp << "none" << "enter" << "Duplicate Template Name." << "" << true;
        QTest::newRow("test None") << Single << "None" << "ok" << "" << "None" << true;
        // Blanks at either end are neither trimmed for the comparison nor for storing: "CPU Load "
        // and "CPU Load" are two names.
        QTest::newRow("trailing blank is no duplicate") << Single << "CPU Load " << "ok" << "" << "CPU Load " << true;
        QTest::newRow("leading blank kept") << TableTemp << " Base" << "ok" << "" << " Base" << true;
        QTest::newRow("v2 suffix") << Table << "Router-v2" << "enter" << "" << "Router-v2" << true;
        // Blanks alone are refused with a message, while an empty name ends the Add silently, as
        // Cancel does.
        QTest::newRow("blanks only") << Single << "   " << "ok" << "Invalid Test Name." << "" << false;
        QTest::newRow("TAB") << Table << "a\tb" << "ok" << "Invalid Test Name." << "" << false;
        // The message says "Test" for a template as well, unlike the one for duplicates, which
        // names the kind.
        QTest::newRow("template with LF") << SingleTemp << "a\nb" << "ok" << "Invalid Test Name." << "" << false;
        QTest::newRow("empty name") << Single << "" << "ok" << "" << "" << false;
        QTest::newRow("cancel") << Single << "New" << "cancel" << "" << "" << false;
        QTest::newRow("escape") << TableTemp << "New" << "escape" << "" << "" << false;
        QTest::newRow("close box") << Table << "New" << "closebox" << "" << "" << false;
        // The name field holds 50 characters, so the 51st is dropped on input and the rest is
        // accepted without a message.
        QTest::newRow("51 characters cut to 50") << Single << QString(51, 'x') << "ok" << "" << QString(50, 'x') << true;
        // clang-format on
    }
    // Each row starts with "Zed" shown and an unsaved edit in it. What becomes of that edit, of
    // the selection and of the table tells the outcomes apart.
    void names()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, close);
        QFETCH(QString, message);
        QFETCH(QString, added);
        QFETCH(bool, committed);
        // "Zed" is first in the table but last in the sorted list. After a duplicate the selection
        // is on "CPU Load", which shows that the list was loaded anew and didn't just keep its
        // place.
        const qint64 zed = f->addRow(form, "Zed", {{"TrapInfo", "old"}});
        f->addRow(form, "CPU Load");
        f->open(form);
        QVERIFY(f->select(form, "Zed"));
        // Changes the field without storing it; the database keeps "old" until something commits
        // the pane.
        f->line(form, "txtTrapInfo")->setText("pending");
        add(form, {name, QString(), close});

        QCOMPARE(f->messageBoxes.texts(), message.isEmpty() ? QStringList() : QStringList(message));
        if (!message.isEmpty()) {
            QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Information);
            QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
        }
        QStringList names;
        for (const db::Record &r : rows(form))
            names << r.text("TestName");
        QCOMPARE(names, added.isEmpty() ? QStringList({"Zed", "CPU Load"})
                                        : QStringList({"Zed", "CPU Load", added}));
        // Read from the database by rowid, not from the field, because the field shows "pending"
        // whether or not it was stored.
        QCOMPARE(f->row(form, zed).text("TrapInfo"),
                 committed ? QString("pending") : QString("old"));
        if (!added.isEmpty()) {
            QCOMPARE(f->selected(form), added);
            QCOMPARE(f->state.gNewTestName, added);
        } else if (message.startsWith("Duplicate")) {
            QCOMPARE(f->selected(form), QString("CPU Load")); // the first entry
            QCOMPARE(f->state.gNewTestName, QString());
            QVERIFY(!f->editState.isEnabled());
        } else {
            // Given up: the shown row and its pending edit stay as they were.
            QCOMPARE(f->selected(form), QString("Zed"));
            QCOMPARE(f->line(form, "txtTrapInfo")->text(), QString("pending"));
            QVERIFY(f->editState.isEnabled());
        }
    }

    // Names are compared within one table: the test "Shared" does not stand in the way of a
    // template of that name.
    void aTemplateNameMayBeATestName()
    {
        f->addRow(Single, "Shared");
        f->addRow(SingleTemp, "Other");
        f->open(SingleTemp);
        add(SingleTemp, {"Shared"});
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(f->listed(SingleTemp), QStringList({"Other", "Shared"}));
    }

    void templateListKeepsNoneFirst()
    {
        f->addRow(SingleTemp, "zeta");
        f->addRow(SingleTemp, "Alpha");
        f->addRow(SingleTemp, "CPU");
        f->addRow(TableTemp, "Walk");
        f->open(Single);
        // A value left from before. Opening the dialog and pressing OK on "None" must clear it, or
        // the Add would copy a template nobody chose.
        f->state.gTemplateName = QStringLiteral("stale");
        const QStringList shown = add(Single, {"New"});
        // After "None" the templates follow sorted without regard to case. "Walk" is missing
        // because it is a table template and this is the form for single tests.
        QCOMPARE(shown, QStringList({"None", "Alpha", "CPU", "zeta", "chosen: None"}));
        QCOMPARE(f->state.gNewTestKind.toString(), QString("single"));
        QVERIFY(!f->state.gTemplateName.isValid());
        // OK without touching the list: the defaults, not "Alpha".
        QCOMPARE(f->row(Single, rows(Single).last().rowid()).text("TrapInfo"), QString());
        QCOMPARE(f->row(Single, rows(Single).last().rowid()).toLong("Interval"), 1800);
        f->open(Table);
        QCOMPARE(add(Table, {"T"}), QStringList({"None", "Walk", "chosen: None"}));
        QCOMPARE(f->state.gNewTestKind.toString(), QString("table"));
    }

    // A template is chosen in the dialog before Cancel, and another choice is left from earlier.
    // Neither may survive, and no row may be added.
    void cancelChoosesNoTemplate()
    {
        f->addRow(TableTemp, "Walk");
        f->open(Table);
        f->state.gTemplateName = QStringLiteral("Walk"); // left by an earlier Add
        add(Table, {"New", "Walk", "cancel"});
        QVERIFY(!f->state.gTemplateName.isValid());
        QVERIFY(rows(Table).isEmpty());
    }

    void unreadableTemplatesEndTheAdd_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("single") << Single;
        QTest::newRow("table") << Table;
    }
    void unreadableTemplatesEndTheAdd()
    {
        // No dialog is shown (it would wait here for an answer): the error ends the Add first.
        QFETCH(QString, form);
        f->addRow(form, "Kept");
        // Drops the template table that belongs to the form, not the form's own, so the pane still
        // opens and the error comes from the Add.
        f->db().exec(QStringLiteral("DROP TABLE \"%1\"")
                         .arg(tableOf(isTable(form) ? TableTemp : SingleTemp)));
        f->open(form);
        f->c<QPushButton>(form, "cmdAdd")->click();
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("An Error Occured in Module: " + form + "_cmdAdd_Click"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
        QCOMPARE(f->listed(form), QStringList("Kept"));
        QCOMPARE(rows(form).size(), 1);
    }

    void copiesATemplate_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("single") << Single;
        QTest::newRow("table") << Table;
    }
    void copiesATemplate()
    {
        QFETCH(QString, form);
        const QString temp = isTable(form) ? TableTemp : SingleTemp;
        db::ColumnValues t = fullRow(temp);
        // The interval differs from the default 1800, so a copy can be told from a row of
        // defaults. The NULL in Comments has to arrive as NULL, not as empty text.
        t << db::ColumnValue{"Interval", 300} << db::ColumnValue{"Comments", QVariant()};
        const qint64 tid = f->addRow(temp, "Std CPU", t);
        // The conditions 4 and 5 of a table test default to "n/a" and an empty value; other values
        // here show that the copy wins over those defaults.
        if (isTable(form))
            f->db().updateRow(tableOf(temp), tid, {{"OkCount4", ">5"}, {"OkVal4", "3"}});
        // The whole template table as it is before the copy; it is compared at the end, as copying
        // must not alter its source.
        const QStringList templateBefore = dump(f->state.gDbConnect, tableOf(temp));
        f->open(form);
        add(form, {"Router CPU", "Std CPU"});
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(f->state.gTemplateName.toString(), QString("Std CPU"));
        QCOMPARE(f->listed(form), QStringList("Router CPU"));
        const db::Record r = rows(form).last();
        const db::Record src = f->row(temp, tid);
        QCOMPARE(r.text("TestName"), QString("Router CPU"));
        // Enabled, Icon and DownSeverity hold the defaults of a new test here, as after an Add
        // without a template.
        QCOMPARE(r.toBool("Enabled"), true);
        QCOMPARE(r.text("Icon"), QString());
        QCOMPARE(r.toInteger("DownSeverity"), qint16(3));
        // The columns come from the template's row, so a column added to the template table later
        // is covered without a change here. The name is left out since it comes from the dialog.
        for (const QString &c : src.columns()) {
            if (c != "TestName")
                QCOMPARE(r.value(c), src.value(c));
        }
        QVERIFY(r.isNull("Comments"));
        if (isTable(form)) {
            QCOMPARE(r.text("OkCount4"), QString(">5"));
            QCOMPARE(r.text("OkVal4"), QString("3"));
        }
        QCOMPARE(dump(f->state.gDbConnect, tableOf(temp)), templateBefore);
        // The copy is shown with its objects.
        QCOMPARE(f->entries(form, 1), QStringList({"None", "object1"}));
        QVERIFY(!f->editState.isEnabled());
    }

    // Three Adds in one fixture. They show that the choice goes by the entry's row and not by its
    // text, and that an interval out of range is brought to the nearest limit: 900000 becomes
    // 605000, and 5 becomes 30.
    void copyTakesTheChosenRowAndKeepsTheIntervalInRange()
    {
        f->addRow(SingleTemp, "Twin", {{"Interval", 5}, {"TrapInfo", "first"}});
        f->addRow(SingleTemp, "Twin", {{"Interval", 900000}, {"TrapInfo", "second"}});
        // Written straight to the table, since the new-template dialog refuses this name.
        f->addRow(SingleTemp, "None", {{"TrapInfo", "named None"}});
        f->open(Single);
        whenModal([](QDialog *d) {
            d->findChild<QLineEdit *>("txtName")->setText("From second");
            // The list holds the fixed "None", the template named "None", then the two twins, so
            // index 3 is the second twin, with 900000 and "second".
            d->findChild<QComboBox *>("cboCopyTemplate")
                ->setCurrentIndex(3); // None, None, Twin, Twin
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        f->c<QPushButton>(Single, "cmdAdd")->click();
        QCOMPARE(rows(Single).last().text("TrapInfo"), QString("second"));
        QCOMPARE(rows(Single).last().toLong("Interval"), 605000);
        add(Single, {"From None", "Twin"}); // findText: the first Twin
        QCOMPARE(rows(Single).last().toLong("Interval"), 30);
        whenModal([](QDialog *d) {
            d->findChild<QLineEdit *>("txtName")->setText("From template None");
            // Index 1 is the template named "None", next to the fixed entry at 0 with the same
            // text. The copied "named None" proves that the two are kept apart.
            d->findChild<QComboBox *>("cboCopyTemplate")->setCurrentIndex(1);
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        f->c<QPushButton>(Single, "cmdAdd")->click();
        QCOMPARE(rows(Single).last().text("TrapInfo"), QString("named None"));
        QCOMPARE(f->messageBoxes.count(), 0);
    }

    void aTemplateGoneMeanwhileAddsNothing()
    {
        const qint64 tid = f->addRow(TableTemp, "Gone");
        f->addRow(Table, "Kept");
        f->open(Table);
        // The template is removed after the dialog has listed it and before OK, so the list still
        // offers a row that the database no longer has.
        whenModal([&](QDialog *d) {
            d->findChild<QLineEdit *>("txtName")->setText("New");
            d->findChild<QComboBox *>("cboCopyTemplate")->setCurrentIndex(1);
            f->db().removeRow("Poll_Table_Temp", tid); // another console removes it
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        f->c<QPushButton>(Table, "cmdAdd")->click();
        QCOMPARE(f->messageBoxes.texts(), QStringList("Template not found."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(rows(Table).size(), 1);
        QCOMPARE(f->listed(Table), QStringList("Kept"));
    }

    void aFailureMidwayLeavesNoRow()
    {
        // A full row, so that there are values to copy besides the one that fails.
        const qint64 tid = f->addRow(SingleTemp, "Broken", fullRow(SingleTemp));
        // A value written from outside that the test column cannot take.
        f->db().exec("UPDATE Poll_Single_Temp SET Syntax7 = 'x' WHERE rowid = ?", {tid});
        f->addRow(Single, "Kept");
        f->open(Single);
        // The name is valid and the template exists, so the error arises while the new row is
        // being made. The checks then ask that nothing of it is left in the table or in the list.
        add(Single, {"New", "Broken"});
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList("An Error Occured in Module: frmPollSingle_cmdAdd_Click"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
        QCOMPARE(rows(Single).size(), 1);
        QCOMPARE(f->listed(Single), QStringList("Kept"));
        // The next commit stores nothing half-made either.
        f->panes.paneAs<EditorPane>(Single)->commit();
        QCOMPARE(rows(Single).size(), 1);
    }

    void newTemplateDialog()
    {
        f->open(TableTemp);
        QString title;
        // The starting values are the opposite of what is expected, so the checks after the click
        // would fail if the handler had not run.
        bool hasTemplateList = true;
        QString frame;
        int maxLength = 0;
        bool nameFocused = false;
        whenModal([&](QDialog *d) {
            nameFocused = d->focusWidget() == d->findChild<QLineEdit *>("txtName");
            title = d->windowTitle();
            hasTemplateList = d->findChild<QComboBox *>("cboCopyTemplate") != nullptr;
            frame = d->findChild<QGroupBox *>("fraTest")->title();
            maxLength = d->findChild<QLineEdit *>("txtName")->maxLength();
            QCOMPARE(d->findChild<QLabel *>("lblName")->buddy(),
                     d->findChild<QLineEdit *>("txtName"));
            // Ends the dialog without adding; without this the click below would not return.
            d->reject();
        });
        f->c<QPushButton>(TableTemp, "cmdAdd")->click();
        QCOMPARE(title, QString("Add Template"));
        QVERIFY(!hasTemplateList);
        QCOMPARE(frame, QString("Template"));
        QCOMPARE(maxLength, 50);
        QVERIFY(nameFocused);
    }

    // ---- removing

    void removeAsksFirst_data() { forms_data(); }
    // Answers No and checks that nothing has happened: the row is there, and the edit is neither
    // stored nor dropped. The question reads "Test" on the template forms too.
    void removeAsksFirst()
    {
        QFETCH(QString, form);
        const qint64 a = f->addRow(form, "A", {{"TrapInfo", "old"}});
        f->open(form);
        f->line(form, "txtTrapInfo")->setText("pending");
        // Must be scripted before the click, as the answer is needed while the click is still
        // running. Unscripted, the box gives its default, Yes.
        f->messageBoxes.answerNext(MsgAnswer::No);
        f->c<QPushButton>(form, "cmdRemove")->click();
        QCOMPARE(f->messageBoxes.texts(), QStringList("Remove this Test?"));
        const widgets::MessageBoxRequest &q = f->messageBoxes.last();
        QCOMPARE(q.icon, MsgIcon::Exclamation);
        QCOMPARE(q.buttons, widgets::MsgButtons::YesNo);
        QCOMPARE(q.defaultButton, 0); // Yes: Enter removes
        QCOMPARE(q.title, QString("Tavrel"));
        QCOMPARE(rows(form).size(), 1);
        QCOMPARE(f->row(form, a).text("TrapInfo"), QString("old"));
        QVERIFY(f->editState.isEnabled());
    }

    // The list reads a, B, c, so the row removed has a neighbour on each side. Afterwards the
    // first entry is shown.
    void removeTheMiddleRow()
    {
        f->addRow(Single, "c");
        const qint64 b = f->addRow(Single, "B");
        f->addRow(Single, "a");
        f->open(Single);
        QVERIFY(f->select(Single, "B"));
        f->line(Single, "txtTrapInfo")->setText("stored first");
        f->c<QPushButton>(Single, "cmdRemove")->click(); // unscripted: Yes, the default
        QCOMPARE(f->listed(Single), QStringList({"a", "c"}));
        QCOMPARE(f->selected(Single), QString("a"));
        // The lookup by rowid gives a record without columns when the row is gone.
        QVERIFY(f->row(Single, b).columns().isEmpty());
        // The edit made before Remove must not stay pending, as the pane now shows another row.
        QVERIFY(!f->editState.isEnabled());
        // The question is the one box that came up; storing the edit and removing the row add
        // none.
        QCOMPARE(f->messageBoxes.count(), 1);
    }

    void removeTheOnlyRow_data() { forms_data(); }
    void removeTheOnlyRow()
    {
        QFETCH(QString, form);
        // Stands in for SNMPc's folder. The icon is looked for in its "bitmaps" subfolder, and the
        // path has to be in gSnmpcDir before the form is opened.
        QTemporaryDir snmpc;
        QVERIFY(QDir(snmpc.path()).mkpath("bitmaps"));
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(snmpc.filePath("bitmaps/hub.ico"), "ICO"));
        f->state.gSnmpcDir = snmpc.path();
        f->addRow(form, "Only", {{"Icon", "hub.ico"}});
        f->open(form);
        // Null on a form without an icon label; the picture checks are skipped there and the rest
        // still runs.
        auto *img = f->c<QLabel>(form, "imgIcon");
        if (img)
            QVERIFY(!img->pixmap().isNull());
        f->line(form, "txtTrapInfo")->setText("x");
        f->c<QPushButton>(form, "cmdRemove")->click();
        QVERIFY(rows(form).isEmpty());
        QVERIFY(f->listed(form).isEmpty());
        QVERIFY(!f->c(form, "cmdRemove")->isEnabled());
        QVERIFY(!f->c(form, "txtTrapInfo")->isEnabled());
        // Add and the list stay usable when the table is empty, otherwise the operator could not
        // make a first row again.
        QVERIFY(f->c(form, "cmdAdd")->isEnabled());
        QVERIFY(f->c(form, "lbxTestName")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        // The picture belonged to the removed row, so it must go along with it.
        if (img)
            QVERIFY(img->pixmap().isNull());
    }

    void removeTakesTheRowShownWhenNamesRepeat()
    {
        // Two rows of one name, written from outside: the second one shown and removed.
        const qint64 first = f->addRow(Table, "Twin", {{"TrapInfo", "first"}});
        const qint64 second = f->addRow(Table, "Twin", {{"TrapInfo", "second"}});
        f->open(Table);
        // Chosen by position, as the name cannot tell the twins apart. The text field then
        // confirms that the second one is shown.
        f->c<QListWidget>(Table, "lbxTestName")->setCurrentRow(1);
        QCOMPARE(f->line(Table, "txtTrapInfo")->text(), QString("second"));
        f->c<QPushButton>(Table, "cmdRemove")->click();
        QCOMPARE(rows(Table).size(), 1);
        // The rowid of the row left over tells which twin went; a removal by name could have taken
        // the first or both.
        QCOMPARE(rows(Table).first().rowid(), first);
        QVERIFY(f->row(Table, second).columns().isEmpty());
        QCOMPARE(f->line(Table, "txtTrapInfo")->text(), QString("first"));
    }

    void removingATemplateLeavesItsTests()
    {
        f->addRow(SingleTemp, "Std", fullRow(SingleTemp));
        f->open(Single);
        add(Single, {"From Std", "Std"});
        // Taken after the test was copied from "Std". Being equal after the template's removal
        // shows that a test holds its own values and needs no template to exist.
        const QStringList tests = dump(f->state.gDbConnect, "Poll_Single");
        f->open(SingleTemp);
        f->c<QPushButton>(SingleTemp, "cmdRemove")->click();
        QCOMPARE(f->messageBoxes.lastText(), QString("Remove this Test?"));
        QVERIFY(rows(SingleTemp).isEmpty());
        QCOMPARE(dump(f->state.gDbConnect, "Poll_Single"), tests);
    }

    void removeOfARowGoneMeanwhileReports()
    {
        const qint64 a = f->addRow(Single, "A");
        f->open(Single);
        // Removed behind the pane's back: the list still shows "A" when Remove is clicked.
        f->db().removeRow("Poll_Single", a);
        f->c<QPushButton>(Single, "cmdRemove")->click();
        // The last box, since the question came before it and was answered with its default, Yes.
        QCOMPARE(f->messageBoxes.lastText(),
                 QString("The test \"A\" no longer exists: another program removed it."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        // The list shows what the table holds: nothing, and the pane is empty.
        QVERIFY(f->listed(Single).isEmpty());
        QVERIFY(!f->c(Single, "cmdRemove")->isEnabled());
    }
};

QTEST_MAIN(tst_snmpaddremove_gui)
#include "tst_snmpaddremove_gui.moc"
