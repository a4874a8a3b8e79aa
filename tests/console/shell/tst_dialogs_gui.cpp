// The console's small dialogs: the about box with the database's version, the getting-started
// dialog that can switch itself off (and reports a write it could not make, and a document
// that does not open).
#include "console/shell/aboutdialog.h"
#include "console/shell/startupmessagedialog.h"

#include "support/consolefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::ConsoleFixture;

// The tests find the controls by object name and click them as a user would, while the fixture
// records message boxes and opened documents. Each test has its own fixture, so a stored flag does
// not carry over.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void aboutBox_data()
    {
        // clang-format off
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("row1");
        QTest::newRow("3.10") << "3.10" << "Tavrel, ver. 3.10";
        // An empty version leaves the trailing space after "ver." in place.
        QTest::newRow("empty") << "" << "Tavrel, ver. ";
        // clang-format on
    }
    void aboutBox()
    {
        QFETCH(QString, version);
        ConsoleFixture f;
        f.state.gVersion = version;
        // Undo is switched on first, so that finding it off after show() can only be the dialog's
        // doing.
        f.editState.SetUndoUpdateEnabled(true);
        AboutDialog d(f.context);
        QCOMPARE(d.windowTitle(), QString("About Tavrel"));
        // QTEST fetches the expected value itself from the data column named row1.
        QTEST(d.findChild<QLabel *>("lblRow1")->text(), "row1");
        d.show();
        QVERIFY(!f.editState.isEnabled());
        auto *done = d.findChild<QPushButton *>("cmdDone");
        QCOMPARE(done->text(), QString("&Done"));
        QVERIFY(done->isDefault());
        done->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void gettingStartedTexts()
    {
        ConsoleFixture f;
        StartupMessageDialog d(f.context);
        QCOMPARE(d.windowTitle(), QString("Information"));
        QCOMPARE(d.findChild<QPlainTextEdit *>("txtInfo")->toPlainText(),
                 QString("The Getting Started PDF provides a quick tutorial (only 5 pages) of\n"
                         "common features. It includes detailed examples for the most frequently \n"
                         "asked questions.\n"));
        QCOMPARE(d.findChild<QPlainTextEdit *>("txtInfo2")->toPlainText(),
                 QString("We strongly recommend that you print the Getting Started document \n"
                         "and read it before using Tavrel.\n"));
        QVERIFY(d.findChild<QPlainTextEdit *>("txtInfo")->isReadOnly());
        auto *chk = d.findChild<QCheckBox *>("chkNotShowMessage");
        QCOMPARE(chk->text(), QString("Do not show this dialog again"));
        QVERIFY(!chk->isChecked());
        auto *read = d.findChild<QPushButton *>("cmdReadPdf");
        QCOMPARE(read->text(), QString("&Read Getting Started PDF Now..."));
        QVERIFY(read->isDefault());
        // An empty file will do, but it must exist: without it the button reports a missing
        // document and opens nothing.
        QFile pdf(f.home.filePath("Tavrel.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        d.show();
        // Two presses must give two openings, so the first one neither disables the button nor
        // closes the dialog.
        read->click();
        read->click();
        QVERIFY(d.isVisible()); // the dialog stays
        QCOMPARE(f.shellOpener.opened.size(), 2);
        // The opener receives a URL, which is turned back into a path for the comparison.
        QCOMPARE(f.shellOpener.opened[0].toLocalFile(), f.home.filePath("Tavrel.pdf"));
        QCOMPARE(f.messageBoxes.count(), 0);
    }

    // A press that opens nothing says why: no document (none ships), or nothing to open it
    // with; the dialog stays.
    void gettingStartedPdfThatDoesNotOpen_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("opened");
        // The count tells the two failures apart: 0 means the missing file was noticed before the
        // opener was asked, 1 means the opener was asked and refused. PATH is replaced at run time
        // by the document's path in the temporary folder.
        QTest::newRow("missing") << false << "The Getting Started PDF was not found:\nPATH" << 0;
        QTest::newRow("no viewer")
            << true << "No program to open the Getting Started PDF was found:\nPATH" << 1;
    }
    void gettingStartedPdfThatDoesNotOpen()
    {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(int, opened);
        ConsoleFixture f;
        const QString path = f.home.filePath("Tavrel.pdf");
        if (present) {
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
        }
        // Makes the recording opener report failure. Only the row with a document gets that far.
        f.shellOpener.result = false;
        StartupMessageDialog d(f.context);
        d.show();
        d.findChild<QPushButton *>("cmdReadPdf")->click();
        QCOMPARE(f.messageBoxes.texts(), QStringList{text.replace("PATH", path)});
        QCOMPARE(f.messageBoxes.last().title, QString("Tavrel"));
        QCOMPARE(f.shellOpener.opened.size(), opened);
        QVERIFY(d.isVisible());
    }

    // The flag starts as True, and only Continue with the box checked turns it off. Leaving by the
    // close box discards the check mark, so the third row still expects True.
    void gettingStartedSwitchesItselfOff_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("how"); // "continue" or "close"
        QTest::addColumn<bool>("stored");
        QTest::newRow("checked, Continue") << true << "continue" << false;
        QTest::newRow("unchecked, Continue") << false << "continue" << true;
        QTest::newRow("checked, close box") << true << "close" << true;
    }
    void gettingStartedSwitchesItselfOff()
    {
        QFETCH(bool, check);
        QFETCH(QString, how);
        ConsoleFixture f;
        StartupMessageDialog d(f.context);
        d.show();
        d.findChild<QCheckBox *>("chkNotShowMessage")->setChecked(check);
        if (how == "continue")
            d.findChild<QPushButton *>("cmdContinue")->click();
        else
            d.close();
        QVERIFY(!d.isVisible());
        // The flag is read back from the database rather than from the dialog, since the next
        // start-up goes by the stored value.
        QTEST(f.db().firstRow("Settings_General").toBool("StartupMessage"), "stored");
        QCOMPARE(f.messageBoxes.count(), 0);
    }

    // Continue has to close the dialog even when its write fails; the failure is reported in one
    // message box and the stored flag keeps its value.
    void gettingStartedWriteRefused()
    {
        ConsoleFixture f;
        StartupMessageDialog d(f.context);
        d.show();
        d.findChild<QCheckBox *>("chkNotShowMessage")->setChecked(true);
        // A second connection to the same database holds an exclusive transaction during the
        // click, so the dialog's write meets a lock.
        db::Connection other(f.state.gDbConnect);
        other.exec("BEGIN EXCLUSIVE");
        d.findChild<QPushButton *>("cmdContinue")->click();
        // The lock has to go before the flag is read back below, or that read could be refused as
        // well.
        other.exec("ROLLBACK");
        QCOMPARE(f.messageBoxes.texts(),
                 QStringList({"An Error Occured in Module: frmStartupMessage_cmdContinue_Click"}));
        QVERIFY(!d.isVisible()); // start-up goes on
        // Still True, so the dialog will be shown again at the next start.
        QVERIFY(f.db().firstRow("Settings_General").toBool("StartupMessage"));
    }
};

// Supplies main() with an application object, which has to exist before any of the dialogs is
// built.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs_gui.moc"
