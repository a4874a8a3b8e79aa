// The Restart Polling choice: its texts, hard by default, the command of each choice, Return
// and Escape.
#include "console/service/restartpolldialog.h"

#include <QLabel>
#include <QRadioButton>
#include <QtTest>

using namespace tavrel::console;

// Walks one dialog from its texts to an accepted end and a second one to a rejected end, so each
// outcome is read from a fresh dialog. The widgets are found by object name, and command() is
// compared before and after the click on the soft choice.
class TestRestartPollDialog : public QObject {
    Q_OBJECT
private slots:
    void restartPollingChoice()
    {
        RestartPollDialog d;
        QCOMPARE(d.windowTitle(), QString("Restart Polling"));
        auto *hard = d.findChild<QRadioButton *>("optResetPollHard");
        auto *soft = d.findChild<QRadioButton *>("optResetPollSoft");
        QCOMPARE(hard->text(), QString("Hard Reset:"));
        QCOMPARE(soft->text(), QString("Soft Reset:"));
        QStringList labels;
        for (const char *n :
             {"lblHardRow1", "lblHardRow2", "lblSoftRow1", "lblSoftRow2", "lblSoftRow3"})
            labels << d.findChild<QLabel *>(n)->text();
        QCOMPARE(labels,
                 QStringList({"- all status cleared", "- new sync with SNMPc", "- all status saved",
                              "- new sync with SNMPc", "- all status restored"}));
        d.show();
        QVERIFY(hard->isChecked());
        // command() follows the checked button at once, without the dialog being accepted: 2 here,
        // 3 right after the click.
        QCOMPARE(d.command(), 2);
        soft->click();
        QCOMPARE(d.command(), 3);
        // The key goes to the dialog itself; QDialog passes Return on to its default button.
        QTest::keyClick(&d, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));

        RestartPollDialog cancelled;
        cancelled.show();
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestRestartPollDialog)
#include "tst_restartpolldialog_gui.moc"
