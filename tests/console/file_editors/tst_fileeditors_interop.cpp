// Tests written in the file-test editor, then run as written: the pane (offscreen) adds two
// File Exist tests to the database of a real TavrelSrv, their monitoring hours drawn on the hour
// grid with the mouse, one covering this hour and the next, the other every hour but these.
// The service runs the first on its one-minute schedule and sends its alarm trap to a real
// snmptrapd; the second never runs.
#include "fileeditorstest.h"

#include "console/file_editors/hourgrid.h"

#include "support/serviceprogram.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::onNextModal;

class TestFileEditorsInterop : public QObject {
    Q_OBJECT
private:
    static void clickCell(HourGridWidget *grid, const QDateTime &t)
    {
        const int cell = HourGrid::cell(t.date().dayOfWeek() - 1, t.time().hour());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(cell).center());
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("snmptrapd", {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
            QFAIL("snmptrapd is not installed on this machine");
        if (!QFile::exists(test::programPath("TavrelSrv")))
            QFAIL("TavrelSrv is not built");
    }

    void addedTestRunsInItsHours()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%q|%v\n")));
        test::ServiceProgram srv;
        srv.sendTrapsTo(trapd.port());
        srv.db().exec("DELETE FROM Poll_Single");
        srv.db().exec("DELETE FROM Poll_Table");
        QTemporaryDir files;
        const QString missing = files.filePath("report.csv");

        // The operator's work, through the pane.
        {
            test::FileEditorsFixture f;
            f.state.gDbConnect = srv.path("Tavrel.mdb");
            const QString form = "frmPollFileExist";
            QVERIFY(f.open(form));
            auto *grid = f.control<HourGridWidget>(form, "Label1");
            const QDateTime now = QDateTime::currentDateTime();
            for (const char *name : {"report missing", "quiet hours"}) {
                onNextModal([name](QDialog *d) {
                    d->findChild<QLineEdit *>("txtName")->setText(name);
                    d->findChild<QPushButton *>("cmdOK")->click();
                });
                f.control<QPushButton>(form, "cmdAdd")->click();
                QCOMPARE(f.control<QListWidget>(form, "lbxTestName")->currentItem()->text(),
                         QString(name));
                test::FileEditorsFixture::retype(f.control<QLineEdit>(form, "txtFilePath"),
                                                 missing);
                f.control<QComboBox>(form, "cboPollInterval")->setCurrentText("Every 1 Minute");
                f.control<QComboBox>(form, "cboTrapSeverity")->setCurrentText("Major");
                test::FileEditorsFixture::retype(f.control<QLineEdit>(form, "txtTrapMessage"),
                                                 QString("%1 down//%1 up").arg(name));
                // This hour and the next (the run may cross the hour), or every hour but these.
                const bool runs = QByteArray(name) == "report missing";
                f.control<QPushButton>(form, runs ? "lblClearAll" : "lblSelectAll")->click();
                clickCell(grid, now);
                clickCell(grid, now.addSecs(3600));
                f.panes.paneAs<EditorPane>(form)->commit();
            }
            QCOMPARE(f.messageBoxes.count(), 0);
        }
        QCOMPARE(srv.db().readTable("Poll_File_Exist").size(), 2);

        // The file tests start 30 s after the service; a one-minute test first runs 50 s later.
        QVERIFY(srv.start());
        trapd.waitForText("report missing down", 150000);
        // One more schedule of the quiet test would have come with the same run.
        QTest::qWait(1000);
        const QStringList lines = trapd.lines();
        QCOMPARE(srv.stop(), 0);
        const QString log = lines.join('\n');
        QVERIFY2(log.contains("report missing down"), qPrintable(trapd.logText()));
        // alarmNew (specific 1) of the test, with the severity picked in the pane (Major: 2).
        QVERIFY2(log.contains(QRegularExpression("^\\.?1\\|.*\"report missing\".*INTEGER: 2.*"
                                                 "\"report missing down\"",
                                                 QRegularExpression::MultilineOption)),
                 qPrintable(log));
        QVERIFY2(!log.contains("quiet hours"), qPrintable(log));
    }
};

QTEST_MAIN(TestFileEditorsInterop)
#include "tst_fileeditors_interop.moc"
