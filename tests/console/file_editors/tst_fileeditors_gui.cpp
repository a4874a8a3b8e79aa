// The eight file and folder test editors and the poll properties, offscreen over a fresh
// database, as one table of kinds: an empty table, Add with the defaults and from the marked
// test, every input edited then undone and committed, Remove, the 300-test limit, duplicate
// names, the poll-interval separator, the node address, number and pattern rules, the browse
// dialogs, the add dialogs' remembered choice, and the hour grid worked with the mouse, its
// masks read back as the service's schedule reads them.
#include "fileeditorstest.h"

#include "console/file_editors/addtestdialog.h"
#include "console/file_editors/filetesteditor.h"
#include "console/file_editors/filetestkinds.h"
#include "console/file_editors/hourgrid.h"

#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"
#include "service/filetests/filetestscheduler.h"
#include "support/testrows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::FileEditorsFixture;
using tavrel::test::onNextModal;
using widgets::MsgAnswer;
using widgets::MsgIcon;

// A stored value read back against the value meant: Yes/No columns hold 1 or 0.
bool sameValue(const QVariant &stored, const QVariant &meant)
{
    if (meant.typeId() == QMetaType::Bool)
        return (stored.toLongLong() != 0) == meant.toBool();
    return stored.toString() == meant.toString();
}

class TestFileEditors : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FileEditorsFixture> f;
    QString form; // the pane a test works on

    template<class T = QWidget>
    T *in(const QString &name)
    {
        T *w = f->control<T>(form, name);
        if (!w)
            qWarning("no control %s on %s", qPrintable(name), qPrintable(form));
        return w;
    }
    const FileTestKind &kind() { return *fileTestKind(form); }
    FileTestEditor *editor() { return f->panes.paneAs<FileTestEditor>(form); }
    QList<db::Record> rows() { return f->db().readTable(kind().table); }
    db::Record rowNamed(const QString &name)
    {
        for (const db::Record &r : rows())
            if (r.text("TestName") == name)
                return r;
        return {};
    }
    void insert(const QString &name, const db::ColumnValues &own = {})
    {
        f->db().insertRow(kind().table,
                          test::newTestRow(kind().table, name, own, test::OtherColumns::Skip));
    }
    // "&Add..." with the add dialog answered: the name, and the template box.
    void add(const QString &name, bool useTemplate = false)
    {
        onNextModal([name, useTemplate](QDialog *d) {
            d->findChild<QLineEdit *>("txtName")->setText(name);
            d->findChild<QCheckBox *>("chkUseTemplate")->setChecked(useTemplate);
            d->findChild<QPushButton *>("cmdOK")->click();
        });
        in<QPushButton>("cmdAdd")->click();
    }
    QStringList listed()
    {
        QStringList out;
        auto *list = in<QListWidget>("lbxTestName");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QList<QWidget *> inputs()
    {
        QList<QWidget *> out{in("chkEnable"),          in("txtNodeIpAddress"),
                             in(kind().pathControl()), in("cboPollInterval"),
                             in("cboTrapMethod"),      in("cboTrapSeverity"),
                             in("txtTrapMessage"),     in("lblSelectAll"),
                             in("lblClearAll"),        in("Label1"),
                             in("cmdRemove"),          in("cmdBrowse"),
                             in(kind().infoControl())};
        for (const KindInput &k : kind().inputs)
            out << in(k.control);
        return out;
    }
    void addKinds()
    {
        QTest::addColumn<QString>("form");
        for (const FileTestKind &k : fileTestKinds())
            QTest::newRow(qPrintable(k.form)) << k.form;
    }
    void clickCell(int day, int hour, Qt::KeyboardModifiers mods = {})
    {
        auto *grid = in<HourGridWidget>("Label1");
        const QPoint at = grid->cellRect(HourGrid::cell(day, hour)).center();
        QTest::mouseClick(grid, Qt::LeftButton, mods, at);
    }

private slots:
    void init() { f = std::make_unique<FileEditorsFixture>(); }
    void cleanup() { f.reset(); }

    void kindsMatchTheSchema()
    {
        // Every kind's columns exist in its table, and the shared lists are complete.
        for (const FileTestKind &k : fileTestKinds()) {
            const QStringList cols = f->db().fileColumns(k.table);
            QVERIFY2(cols.contains(k.pathColumn()), qPrintable(k.form));
            for (const KindInput &in : k.inputs)
                QVERIFY2(cols.contains(in.column), qPrintable(k.form + " " + in.column));
        }
        const QStringList intervals = pollIntervalEntries();
        QCOMPARE(intervals.size(), 31);
        QCOMPARE(intervals.first(), QString("Every Hour"));
        QCOMPARE(intervals[6], QString(31, '-'));
        QCOMPARE(intervals[7], QString("Every Day at 00:00"));
        QCOMPARE(intervals.last(), QString("Every Day at 23:00"));
    }

    void emptyTableThenFirstAdd_data() { addKinds(); }
    void emptyTableThenFirstAdd()
    {
        QFETCH(QString, form);
        this->form = form;
        f->editState.SetUndoUpdateEnabled(true);
        QVERIFY(f->open(form));
        QCOMPARE(in<QLineEdit>("txtHeader")->text(), kind().header);
        QCOMPARE(listed(), QStringList());
        for (QWidget *w : inputs())
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(in("cmdAdd")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(!editor()->hasRecords());

        add("t1");
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(listed(), QStringList{"t1"});
        for (QWidget *w : inputs())
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, form);
        // The row holds the defaults, and the inputs show them.
        QCOMPARE(rows().size(), 1);
        const db::Record r = rows().first();
        for (const db::ColumnValue &cv : db::newRowDefaults(kind().table, "t1"))
            QVERIFY2(sameValue(r.value(cv.column), cv.value), qPrintable(cv.column));
        QCOMPARE(in<QLineEdit>("txtNodeIpAddress")->text(), QString("0.0.0.0"));
        QCOMPARE(in<QComboBox>("cboPollInterval")->currentText(), QString("Every Hour"));
        QCOMPARE(in<QComboBox>("cboTrapMethod")->currentText(), QString("alarmNew/alarmCleared"));
        QCOMPARE(in<QComboBox>("cboTrapSeverity")->currentText(), QString("Critical"));
        for (const KindInput &k : kind().inputs) {
            const QString stored = r.value(k.column).toString();
            if (k.type == KindInput::Choice)
                QCOMPARE(in<QComboBox>(k.control)->currentText(), stored);
            else if (k.type == KindInput::Check)
                QCOMPARE(in<QCheckBox>(k.control)->isChecked(), r.toBool(k.column));
            else
                QCOMPARE(in<QLineEdit>(k.control)->text(), stored);
        }
        const WeekMasks shown = in<HourGridWidget>("Label1")->grid().masks();
        QCOMPARE(shown, (WeekMasks{262080, 262080, 262080, 262080, 262080, 0, 0}));
    }

    void editUndoCommit_data() { addKinds(); }
    void editUndoCommit()
    {
        QFETCH(QString, form);
        this->form = form;
        f->db().insertRow(db::tables::Down_Severity,
                          {{"SeverityID", 12}, {"SeverityText", "Twelve"}});
        insert("a");
        QVERIFY(f->open(form));
        const db::Record before = rows().first();

        // Every input changed as an operator would; each one turns the edit state on.
        QHash<QString, QVariant> want;
        auto edited = [&] {
            const bool on = f->editState.isEnabled();
            f->editState.SetUndoUpdateEnabled(false);
            return on;
        };
        in<QCheckBox>("chkEnable")->click();
        QVERIFY(edited());
        want["Enabled"] = false;
        FileEditorsFixture::retype(in<QLineEdit>("txtNodeIpAddress"), "10.1.2.3");
        QVERIFY(edited());
        want["NodeIpAddress"] = "10.1.2.3";
        FileEditorsFixture::retype(in<QLineEdit>(kind().pathControl()), "/Var/Log/X");
        QVERIFY(edited());
        want[kind().pathColumn()] = "/Var/Log/X";
        in<QComboBox>("cboPollInterval")->setCurrentText("Every 5 Minutes");
        QVERIFY(edited());
        want["PollInterval"] = "Every 5 Minutes";
        in<QComboBox>("cboTrapMethod")->setCurrentText("infoSingle");
        QVERIFY(edited());
        want["TrapMethod"] = "infoSingle";
        in<QComboBox>("cboTrapSeverity")->setCurrentText("Twelve");
        QVERIFY(edited());
        want["TrapSeverity"] = 12;
        FileEditorsFixture::retype(in<QLineEdit>("txtTrapMessage"), "down//up");
        QVERIFY(edited());
        want["TrapMessage"] = "down//up";
        for (const KindInput &k : kind().inputs) {
            switch (k.type) {
            case KindInput::Choice: {
                auto *c = in<QComboBox>(k.control);
                c->setCurrentIndex((c->currentIndex() + 1) % c->count());
                want[k.column] = c->currentText();
                break;
            }
            case KindInput::Check:
                in<QCheckBox>(k.control)->click();
                want[k.column] = !before.toBool(k.column);
                break;
            case KindInput::Number:
                FileEditorsFixture::retype(in<QLineEdit>(k.control), "25x");
                want[k.column] = 25;
                break;
            default:
                FileEditorsFixture::retype(in<QLineEdit>(k.control), "*.Log");
                want[k.column] = "*.Log";
                break;
            }
            QVERIFY2(edited(), qPrintable(k.control));
        }
        in<QPushButton>("lblClearAll")->click();
        QVERIFY(edited());
        clickCell(6, 23);
        QVERIFY(edited());
        QCOMPARE(f->messageBoxes.count(), 0);

        // Undo: every input shows the row as loaded, nothing was written, the state is off.
        f->editState.SetUndoUpdateEnabled(true);
        editor()->Undo();
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(in<QCheckBox>("chkEnable")->isChecked(), true);
        QCOMPARE(in<QLineEdit>("txtNodeIpAddress")->text(), QString("0.0.0.0"));
        QCOMPARE(in<QLineEdit>(kind().pathControl())->text(), QString());
        QCOMPARE(in<QComboBox>("cboPollInterval")->currentText(), QString("Every Hour"));
        QCOMPARE(in<QComboBox>("cboTrapSeverity")->currentText(), QString("Critical"));
        for (const KindInput &k : kind().inputs) {
            if (k.type == KindInput::Choice)
                QCOMPARE(in<QComboBox>(k.control)->currentText(), before.text(k.column));
            else if (k.type == KindInput::Check)
                QCOMPARE(in<QCheckBox>(k.control)->isChecked(), before.toBool(k.column));
            else
                QCOMPARE(in<QLineEdit>(k.control)->text(), before.value(k.column).toString());
        }
        QCOMPARE(in<HourGridWidget>("Label1")->grid().masks()[0], 262080);
        editor()->commit();
        QCOMPARE(rows().first().value("TrapMessage").toString(), QString());

        // The same edits again, then the commit writes them.
        in<QCheckBox>("chkEnable")->click();
        FileEditorsFixture::retype(in<QLineEdit>("txtNodeIpAddress"), "10.1.2.3");
        FileEditorsFixture::retype(in<QLineEdit>(kind().pathControl()), "/Var/Log/X");
        in<QComboBox>("cboPollInterval")->setCurrentText("Every 5 Minutes");
        in<QComboBox>("cboTrapMethod")->setCurrentText("infoSingle");
        in<QComboBox>("cboTrapSeverity")->setCurrentText("Twelve");
        FileEditorsFixture::retype(in<QLineEdit>("txtTrapMessage"), "down//up");
        for (const KindInput &k : kind().inputs) {
            if (k.type == KindInput::Choice)
                in<QComboBox>(k.control)->setCurrentText(want[k.column].toString());
            else if (k.type == KindInput::Check)
                in<QCheckBox>(k.control)->click();
            else
                FileEditorsFixture::retype(in<QLineEdit>(k.control), want[k.column].toString());
        }
        in<QPushButton>("lblClearAll")->click();
        clickCell(6, 23);
        editor()->commit();
        const db::Record after = rows().first();
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(sameValue(after.value(it.key()), it.value()), qPrintable(it.key()));
        for (int d = 0; d < 6; ++d)
            QCOMPARE(after.toLong(FileTestEditor::maskColumn(d)), 0);
        QCOMPARE(after.toLong("MonitoringTimeSun"), 1 << 23);
        QCOMPARE(f->messageBoxes.count(), 0);
    }

    void removeAsksThenEmpties_data() { addKinds(); }
    void removeAsksThenEmpties()
    {
        QFETCH(QString, form);
        this->form = form;
        insert("b");
        insert("a");
        QVERIFY(f->open(form));
        QCOMPARE(listed(), (QStringList{"a", "b"}));

        f->messageBoxes.answerNext(MsgAnswer::No);
        in<QPushButton>("cmdRemove")->click();
        QCOMPARE(f->messageBoxes.lastText(),
                 QString("Are you sure you want to remove this record?"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(f->messageBoxes.last().buttons, widgets::MsgButtons::YesNo);
        QCOMPARE(rows().size(), 2);

        // Removing "a" (with an edit pending) leaves "b", loaded.
        FileEditorsFixture::retype(in<QLineEdit>("txtTrapMessage"), "gone");
        f->messageBoxes.answerNext(MsgAnswer::Yes);
        in<QPushButton>("cmdRemove")->click();
        QCOMPARE(listed(), QStringList{"b"});
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().text("TestName"), QString("b"));
        QCOMPARE(in<QLineEdit>("txtTrapMessage")->text(), QString());
        QVERIFY(!f->editState.isEnabled());

        // The last one: everything but Add is disabled, and the state is off.
        in<QCheckBox>("chkEnable")->click();
        f->messageBoxes.answerNext(MsgAnswer::Yes);
        in<QPushButton>("cmdRemove")->click();
        QCOMPARE(rows().size(), 0);
        QCOMPARE(listed(), QStringList());
        for (QWidget *w : inputs())
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(in("cmdAdd")->isEnabled());
        QVERIFY(!f->editState.isEnabled());
        QVERIFY(!editor()->hasRecords());
    }

    // A test deleted by another program while it is shown: the next commit, or Remove, says so
    // once and shows the list the table holds now.
    void rowDeletedFromOutside()
    {
        form = "frmPollFileExist";
        insert("a", {{"TrapMessage", "a"}});
        insert("b", {{"TrapMessage", "b"}});
        insert("c", {{"TrapMessage", "c"}});
        QVERIFY(f->open(form));
        auto *list = in<QListWidget>("lbxTestName");
        list->setCurrentRow(1);
        FileEditorsFixture::retype(in<QLineEdit>("txtTrapMessage"), "edited");
        f->db().removeRow(kind().table, rowNamed("b").rowid());
        editor()->commit(); // Edit > Update, or leaving the pane
        const QString gone = "The test \"%1\" no longer exists: another program removed it.";
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList{gone.arg("b") + "\r\n\r\nIts changes could not be saved."});
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(listed(), (QStringList{"a", "c"}));
        QCOMPARE(list->currentItem()->text(), QString("a"));
        QCOMPARE(in<QLineEdit>("txtTrapMessage")->text(), QString("a"));
        QVERIFY(!f->editState.isEnabled());

        list->setCurrentRow(1);
        f->db().removeRow(kind().table, rowNamed("c").rowid());
        f->messageBoxes.clear();
        f->messageBoxes.answerNext(MsgAnswer::Yes);
        in<QPushButton>("cmdRemove")->click();
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList({"Are you sure you want to remove this record?", gone.arg("c")}));
        QCOMPARE(listed(), QStringList{"a"});
        QCOMPARE(rows().size(), 1);
        QVERIFY(in<QLineEdit>("txtTrapMessage")->isEnabled());
    }

    // The path, the message and the patterns take a pasted line break or tab as a blank and
    // drop any other control character; a value stored from outside with one is shown as it is.
    void textBoxesPastedControlCharacters_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::newRow("file path") << "frmPollFileModified" << "txtFilePath" << "FilePath";
        QTest::newRow("folder path") << "frmPollFolderSize" << "txtFolderPath" << "FolderPath";
        QTest::newRow("message") << "frmPollFileExist" << "txtTrapMessage" << "TrapMessage";
        QTest::newRow("search string") << "frmPollFileContent" << "txtSearchString" << "SearchString";
        QTest::newRow("filter") << "frmPollFolderFiles" << "txtFileFilter" << "FileFilter";
        // clang-format on
    }
    void textBoxesPastedControlCharacters()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, column);
        this->form = form;
        insert("a");
        QVERIFY(f->open(form));
        auto *b = in<QLineEdit>(box);
        b->setFocus();
        b->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8("/p\tt\nc\r\x01\u2028e*"));
        QTest::keySequence(b, QKeySequence::Paste);
        QCOMPARE(b->text(), QString("/p t c  e*"));
        editor()->commit();
        QCOMPARE(rows().first().text(column), QString("/p t c  e*"));

        f->db().updateRow(kind().table, rows().first().rowid(), {{column, "x\ty"}});
        QVERIFY(f->open(form));
        QCOMPARE(b->text(), QString("x\ty"));
        editor()->commit();
        QCOMPARE(rows().first().text(column), QString("x\ty"));
    }

    void listSortedFirstLoaded()
    {
        form = "frmPollFileSize";
        for (const char *n : {"beta", "Alpha", "gamma"})
            insert(n, {{"FilePath", QString("/p/") + n}});
        QVERIFY(f->open(form));
        QCOMPARE(listed(), (QStringList{"Alpha", "beta", "gamma"}));
        QCOMPARE(in<QLineEdit>("txtFilePath")->text(), QString("/p/Alpha"));
        // Choosing another test stores the edits of the one left.
        FileEditorsFixture::retype(in<QLineEdit>("txtFilePath"), "/edited");
        in<QListWidget>("lbxTestName")->setCurrentRow(2);
        QCOMPARE(in<QLineEdit>("txtFilePath")->text(), QString("/p/gamma"));
        QCOMPARE(rowNamed("Alpha").text("FilePath"), QString("/edited"));
        QVERIFY(!f->editState.isEnabled());
    }

    void duplicateNames()
    {
        form = "frmPollFileExist";
        for (const char *n : {"beta", "Alpha", "gamma"})
            insert(n);
        QVERIFY(f->open(form));
        in<QListWidget>("lbxTestName")->setCurrentRow(2);
        FileEditorsFixture::retype(in<QLineEdit>("txtFilePath"), "/kept");
        add("ALPHA");
        QCOMPARE(f->messageBoxes.lastText(), QString("Duplicate Test Name."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Information);
        QCOMPARE(rows().size(), 3);
        QCOMPARE(f->state.gNewFileTest.toString(), QString());
        QCOMPARE(in<QListWidget>("lbxTestName")->currentItem()->text(), QString("Alpha"));
        // The edit on screen was stored before the name was refused.
        QCOMPARE(rowNamed("gamma").text("FilePath"), QString("/kept"));

        // Blanks make another name; the new test is loaded.
        add(" Alpha");
        QCOMPARE(rows().size(), 4);
        QCOMPARE(in<QListWidget>("lbxTestName")->currentItem()->text(), QString(" Alpha"));
        QVERIFY(rowNamed(" Alpha").rowid() > 0);
        // An empty name adds nothing.
        add("");
        QCOMPARE(rows().size(), 4);
    }

    void limitOf300()
    {
        form = "frmPollFolderFiles";
        {
            db::Connection db = f->db();
            db.exec("BEGIN");
            for (int i = 0; i < 299; ++i)
                db.insertRow(kind().table, db::newRowDefaults(kind().table, QString("t%1").arg(i)));
            db.exec("COMMIT");
        }
        QVERIFY(f->open(form));
        add("the 300th");
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(rows().size(), 300);
        // No dialog opens: the click returns at once with the message.
        in<QPushButton>("cmdAdd")->click();
        QCOMPARE(f->messageBoxes.lastText(),
                 QString("Could not add more Tests.\r\nThe limit of 300 Tests is achieved."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Information);
        QCOMPARE(rows().size(), 300);
        // A table holding more than the limit is refused as well.
        f->db().insertRow(kind().table, db::newRowDefaults(kind().table, "outside"));
        editor()->load();
        in<QPushButton>("cmdAdd")->click();
        QCOMPARE(f->messageBoxes.count(), 2);
        QCOMPARE(rows().size(), 301);
    }

    void copyFromMarkedTest()
    {
        form = "frmPollFolderFiles";
        f->db().insertRow(db::tables::Down_Severity,
                          {{"SeverityID", 12}, {"SeverityText", "Twelve"}});
        insert("model", {{"TrapSeverity", 12}, {"NumFiles", 7}});
        QVERIFY(f->open(form));
        // Edits not yet stored are copied as shown.
        FileEditorsFixture::retype(in<QLineEdit>("txtFolderPath"), "/spool");
        FileEditorsFixture::retype(in<QLineEdit>("txtNumFiles"), "250");
        in<QCheckBox>("chkSubFolders")->click();
        in<QComboBox>("cboShouldBe")->setCurrentText(">");
        in<QPushButton>("lblSelectAll")->click();
        add("copy", true);
        QCOMPARE(f->messageBoxes.texts(), QStringList());
        QCOMPARE(listed(), (QStringList{"copy", "model"}));
        const db::Record c = rowNamed("copy");
        QCOMPARE(c.text("FolderPath"), QString("/spool"));
        QCOMPARE(c.toLong("NumFiles"), 250);
        QCOMPARE(c.toBool("SubFolders"), true);
        QCOMPARE(c.text("ShouldBe"), QString(">"));
        QCOMPARE(c.toInteger("TrapSeverity"), qint16(12)); // the whole id, not its first digit
        QCOMPARE(c.toLong("MonitoringTimeSat"), 16777215);
        QCOMPARE(in<QListWidget>("lbxTestName")->currentItem()->text(), QString("copy"));
        // The model was stored by Add.
        QCOMPARE(rowNamed("model").toLong("NumFiles"), 250);

        // A number the marked test cannot store stops Add before anything is written.
        for (const QString &bad : {QString(), QString("999999999999")}) {
            FileEditorsFixture::retype(in<QLineEdit>("txtNumFiles"), bad);
            add("refused", true);
            QCOMPARE(f->messageBoxes.lastText(),
                     QString("Files: enter a whole number from 0 to 2147483647."));
            QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
            QCOMPARE(rows().size(), 2);
        }
        // A stored number the box would not take is copied by its leading digits.
        f->db().exec("UPDATE Poll_Folder_Files SET NumFiles = '12abc' WHERE TestName = 'copy'");
        editor()->load();
        in<QListWidget>("lbxTestName")->setCurrentRow(0);
        QCOMPARE(in<QLineEdit>("txtNumFiles")->text(), QString("12abc"));
        add("digits", true);
        QCOMPARE(rowNamed("digits").toLong("NumFiles"), 12);
    }

    void templateWithEmptyListTakesDefaults()
    {
        form = "frmPollFileContent";
        QVERIFY(f->open(form));
        add("first", true);
        const db::Record r = rowNamed("first");
        QCOMPARE(r.toBool("CaseSensitive"), true);
        QCOMPARE(r.text("Should"), QString("Match"));
        QCOMPARE(r.text("SearchMethod"), QString("Search From Beginning"));
    }

    void pollIntervalSeparator()
    {
        form = "frmPollFileModified";
        insert("a", {{"PollInterval", "Every Day at 00:00"}});
        QVERIFY(f->open(form));
        auto *c = in<QComboBox>("cboPollInterval");
        c->setCurrentText("Every Hour");
        QVERIFY(f->editState.isEnabled());
        editor()->Undo();
        // The dashes stand for the first daily time, here the value loaded: no edit.
        c->setCurrentIndex(c->findText(PollIntervalSeparator));
        QCOMPARE(c->currentText(), QString("Every Day at 00:00"));
        QVERIFY(!f->editState.isEnabled());
        c->setCurrentText("Every 1 Minute");
        c->setCurrentIndex(c->findText(PollIntervalSeparator));
        QVERIFY(f->editState.isEnabled());
        editor()->commit();
        QCOMPARE(rows().first().text("PollInterval"), QString("Every Day at 00:00"));
    }

    void nodeAddressRules()
    {
        form = "frmPollFileAccessed";
        insert("a");
        QVERIFY(f->open(form));
        auto *box = in<QLineEdit>("txtNodeIpAddress");
        // Letters never reach the box; 15 characters at most.
        FileEditorsFixture::retype(box, "1a.b2.3c.4#$", false);
        QCOMPARE(box->text(), QString("1.2.3.4#$"));
        FileEditorsFixture::retype(box, "1234567890123456789", false);
        QCOMPARE(box->text().size(), 15);
        // Emptied and left: 0.0.0.0, no message.
        FileEditorsFixture::retype(box, "");
        QCOMPARE(box->text(), QString("0.0.0.0"));
        QCOMPARE(f->messageBoxes.count(), 0);
        // Refused: reported and kept.
        FileEditorsFixture::retype(box, "1.2.3");
        QCOMPARE(f->messageBoxes.lastText(), QString("Invalid IP Address."));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(box->text(), QString("1.2.3"));
        editor()->commit();
        QCOMPARE(rows().first().text("NodeIpAddress"), QString("1.2.3"));
    }

    void numberBoxes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("file size") << "frmPollFileSize" << "txtFileSize" << 9;
        QTest::newRow("folder size") << "frmPollFolderSize" << "txtFolderSize" << 9;
        QTest::newRow("files") << "frmPollFolderFiles" << "txtNumFiles" << 12;
        // clang-format on
    }
    void numberBoxes()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(int, maxLength);
        this->form = form;
        insert("a");
        QVERIFY(f->open(form));
        auto *b = in<QLineEdit>(box);
        const QString column = box.mid(3);
        FileEditorsFixture::retype(b, "1a-2.3, 4#$5", false);
        QCOMPARE(b->text(), QString("12345"));
        FileEditorsFixture::retype(b, QString(20, '7'), false);
        QCOMPARE(b->text(), QString(maxLength, '7'));
        // Empty, or beyond a Long: the commit is refused and the edit stays.
        for (const QString &bad : {QString(), QString("3000000000")}) {
            if (bad.size() > maxLength)
                continue;
            FileEditorsFixture::retype(b, bad);
            try {
                editor()->commit();
                QFAIL("the commit took a number that does not fit");
            } catch (const Error &e) {
                QVERIFY2(e.description().contains("whole number from 0 to 2147483647"),
                         qPrintable(e.description()));
            }
            QCOMPARE(b->text(), bad);
            QVERIFY(f->editState.isEnabled());
        }
        FileEditorsFixture::retype(b, "2147483647");
        if (maxLength >= 10) {
            editor()->commit();
            QCOMPARE(rows().first().toLong(column), 2147483647);
        }
        FileEditorsFixture::retype(b, "42");
        editor()->commit();
        QCOMPARE(rows().first().toLong(column), 42);
    }

    void patternBoxes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("search string") << "frmPollFileContent" << "txtSearchString" << "Invalid Search String.";
        QTest::newRow("folder size filter") << "frmPollFolderSize" << "txtFileFilter" << "Invalid Filter.";
        QTest::newRow("folder files filter") << "frmPollFolderFiles" << "txtFileFilter" << "Invalid Filter.";
        // clang-format on
    }
    void patternBoxes()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, message);
        this->form = form;
        insert("a");
        QVERIFY(f->open(form));
        auto *b = in<QLineEdit>(box);
        FileEditorsFixture::retype(b, "*[a-z]?#.log");
        QCOMPARE(f->messageBoxes.count(), 0);
        FileEditorsFixture::retype(b, "[abc");
        QCOMPARE(f->messageBoxes.lastText(), message);
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(b->text(), QString("[abc"));
        // Still in the box at the commit: checked once.
        FileEditorsFixture::retype(b, "[z-a]", false);
        editor()->commit();
        QCOMPARE(f->messageBoxes.count(), 2);
        QTest::qWait(10);
        QCOMPARE(f->messageBoxes.count(), 2);
        QCOMPARE(rows().first().text(box.mid(3)), QString("[z-a]"));
        // An emptied filter stays empty.
        FileEditorsFixture::retype(b, "");
        QCOMPARE(b->text(), QString());
    }

    void browse_data() { addKinds(); }
    void browse()
    {
        QFETCH(QString, form);
        this->form = form;
        insert("a");
        QVERIFY(f->open(form));
        auto *path = in<QLineEdit>(kind().pathControl());
        auto *button = in<QPushButton>("cmdBrowse");
        bool enabledWhileUp = true;
        f->fileDialogs.onShow = [&](const auto &) { enabledWhileUp = button->isEnabled(); };
        f->fileDialogs.answerNext("/Data/Logs/App.LOG");
        button->click();
        QVERIFY(!enabledWhileUp);
        // The chosen path keeps its case.
        QCOMPARE(path->text(), QString("/Data/Logs/App.LOG"));
        QVERIFY(f->editState.isEnabled());
        QVERIFY(button->isEnabled());
        QCOMPARE(f->fileDialogs.calls.last().kind,
                 kind().folder ? QString("folder") : QString("open"));
        if (!kind().folder) {
            QCOMPARE(f->fileDialogs.calls.last().filter, QString("All files (*)"));
            QCOMPARE(f->fileDialogs.calls.last().folder, QDir::currentPath());
        }
        // Cancelled: nothing changes; the file dialog opens where the last choice was.
        button->click();
        QCOMPARE(path->text(), QString("/Data/Logs/App.LOG"));
        if (!kind().folder)
            QCOMPARE(f->fileDialogs.calls.last().folder, QString("/Data/Logs"));
    }

    void addDialogRemembersItsChoice()
    {
        form = "frmPollFileSize";
        insert("a");
        QVERIFY(f->open(form));
        bool ticked = true;
        auto look = [&ticked](QDialog *d) {
            QCOMPARE(d->windowTitle(), QString("Add File Test"));
            ticked = d->findChild<QCheckBox *>("chkUseTemplate")->isChecked();
            d->findChild<QPushButton *>("cmdCancel")->click();
        };
        onNextModal(look);
        in<QPushButton>("cmdAdd")->click();
        QVERIFY(!ticked); // nothing confirmed yet: clear
        add("b", true);
        onNextModal(look);
        in<QPushButton>("cmdAdd")->click();
        QVERIFY(ticked);
        QCOMPARE(f->state.gNewFileTest.toString(), QString());
        QCOMPARE(f->state.gFileUseTemplate.toInt(), 1);
        // The folder dialog keeps its own.
        form = "frmPollFolderSize";
        insert("a");
        QVERIFY(f->open(form));
        onNextModal([&ticked](QDialog *d) {
            QCOMPARE(d->windowTitle(), QString("Add Folder Test"));
            QCOMPARE(d->objectName(), QString("frmAddFolderTest"));
            ticked = d->findChild<QCheckBox *>("chkUseTemplate")->isChecked();
            d->reject();
        });
        in<QPushButton>("cmdAdd")->click();
        QVERIFY(!ticked);
        QCOMPARE(rows().size(), 1);
    }

    void hourGridWithTheMouse()
    {
        form = "frmPollFileModified";
        insert("a");
        QVERIFY(f->open(form));
        // Monday to Wednesday, 6 to 17 h: Clear All, a click, a Shift+click.
        in<QPushButton>("lblClearAll")->click();
        clickCell(0, 6);
        clickCell(2, 17, Qt::ShiftModifier);
        QVERIFY(f->editState.isEnabled());
        editor()->commit();
        const db::Record r = rows().first();
        for (int d = 0; d < 7; ++d) {
            const qint32 mask = r.toLong(FileTestEditor::maskColumn(d));
            for (int h = 0; h < 24; ++h) {
                const bool want = d <= 2 && h >= 6 && h <= 17;
                QVERIFY2(srv::FileTestScheduler::monTimeCheck(mask, h) == want,
                         qPrintable(QString("day %1 hour %2 mask %3").arg(d).arg(h).arg(mask)));
            }
        }
        QCOMPARE(r.toLong("MonitoringTimeMon"), 262080);
        QCOMPARE(r.toLong("MonitoringTimeThu"), 0);

        // A right-button click toggles nothing but is an edit; Select All then Undo.
        f->editState.SetUndoUpdateEnabled(false);
        auto *grid = in<HourGridWidget>("Label1");
        QTest::mouseClick(grid, Qt::RightButton, {}, grid->cellRect(0).center());
        QVERIFY(f->editState.isEnabled());
        QCOMPARE(grid->grid().masks()[0], 262080);
        in<QPushButton>("lblSelectAll")->click();
        QCOMPARE(grid->grid().masks()[6], 16777215);
        editor()->Undo();
        QCOMPARE(grid->grid().masks()[6], 0);
        QCOMPARE(grid->grid().masks()[0], 262080);
        // The keyboard works the grid too: Space on the focused cell (Monday 0 h).
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->grid().masks()[0], 262081);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(grid->grid().masks()[1], 262080 + 3);
    }

    void storedMasksOutsideTheGrid()
    {
        form = "frmPollFolderModified";
        insert("a", {{"MonitoringTimeMon", 16777216}, {"MonitoringTimeTue", -5}});
        f->db().exec("UPDATE Poll_Folder_Modified SET MonitoringTimeWed = 'x'");
        QVERIFY(f->open(form));
        const WeekMasks shown = in<HourGridWidget>("Label1")->grid().masks();
        QCOMPARE(shown[0], 16777215); // every hour, as the service runs it
        QCOMPARE(shown[1], 0);
        QCOMPARE(shown[2], 0);
        QVERIFY(!f->editState.isEnabled());
        // The text that is no number is stored as 0 with the next commit; the others stay
        // until the grid is edited.
        editor()->commit();
        db::Record r = rows().first();
        QCOMPARE(r.toLong("MonitoringTimeWed"), 0);
        QCOMPARE(r.toLong("MonitoringTimeMon"), 16777216);
        clickCell(3, 0);
        editor()->commit();
        r = rows().first();
        QCOMPARE(r.toLong("MonitoringTimeMon"), 16777215);
        QCOMPARE(r.toLong("MonitoringTimeTue"), 0);
    }

    void loaderError()
    {
        form = "frmPollFileContent";
        f->db().exec("DROP TABLE Poll_File_Content");
        QVERIFY(f->open(form));
        QCOMPARE(f->messageBoxes.lastText(),
                 QString("An Error Occured in Module: modGeneral_FormStartUp_frmPollFileContent"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
    }

    void everyInputIsLabelled_data() { addKinds(); }
    void everyInputIsLabelled()
    {
        QFETCH(QString, form);
        this->form = form;
        QVERIFY(f->open(form));
        QWidget *pane = editor()->widget();
        QSet<QWidget *> named;
        for (QLabel *l : pane->findChildren<QLabel *>())
            if (l->buddy())
                named.insert(l->buddy());
        for (QWidget *w : pane->findChildren<QWidget *>()) {
            const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                               || qobject_cast<QListWidget *>(w)
                               || qobject_cast<HourGridWidget *>(w);
            if (!input || !w->isVisibleTo(pane) || w->objectName() == "txtHeader"
                || w->parent()->inherits("QComboBox"))
                continue;
            QVERIFY2(named.contains(w) || !w->accessibleName().isEmpty(),
                     qPrintable(w->objectName()));
        }
        for (QAbstractButton *b : pane->findChildren<QAbstractButton *>())
            QVERIFY2(!b->text().isEmpty() || !b->accessibleName().isEmpty(),
                     qPrintable(b->objectName()));
    }

    void pollProperties()
    {
        form = "frmPollFileProp";
        f->editState.SetUndoUpdateEnabled(true);
        QVERIFY(f->open(form));
        auto *timeOut = in<QComboBox>("cboTimeOut");
        auto *retries = in<QComboBox>("cboRetries");
        auto *trap = in<QCheckBox>("chkNoRespTrap");
        QCOMPARE(timeOut->currentText(), QString("4"));
        QCOMPARE(retries->currentText(), QString("1"));
        QVERIFY(!trap->isChecked());
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, form);
        QCOMPARE(in<QLineEdit>("txtHeader")->text(),
                 QString("  File System Test - Poll Properties"));

        timeOut->setCurrentText("4");
        QVERIFY(!f->editState.isEnabled());
        timeOut->setCurrentText("6");
        QVERIFY(f->editState.isEnabled());
        auto *pane = f->panes.paneAs<EditorPane>(form);
        pane->Undo();
        QCOMPARE(timeOut->currentText(), QString("4"));
        QVERIFY(!f->editState.isEnabled());

        timeOut->setCurrentText("6");
        retries->setCurrentText("2");
        trap->click();
        QVERIFY(pane->hasRecords());
        pane->commit();
        const db::Record r = f->db().firstRow(db::tables::Poll_File_Prop);
        QCOMPARE(r.toInteger("TimeOut"), qint16(6));
        QCOMPARE(r.toInteger("Retries"), qint16(2));
        QCOMPARE(r.toBool("NoRespTrap"), true);
        // Loaded twice at once: each load takes its own snapshot.
        f->open(form);
        f->open(form);
        QCOMPARE(f->state.gEditForm, form);
        trap->click();
        pane->Undo();
        QVERIFY(trap->isChecked());
    }
};

QTEST_MAIN(TestFileEditors)
#include "tst_fileeditors_gui.moc"
