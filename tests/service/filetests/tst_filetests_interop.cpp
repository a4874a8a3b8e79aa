// File-test traps as a real snmptrapd receives them: a File Content test that opens and clears
// an alarm, a Folder Files test that reports every run, and a folder that cannot be reached, all
// run by timer2's ticks on the manual clock; with the rows of "LogFiles-FileSys.txt", its Backup
// copy and "FileSysErr.txt".

#include "filetestfixture.h"

#include "support/servicetestmain.h"
#include "support/testenv.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FileTestFixture;

// Sends file-test traps to a running snmptrapd and compares the lines it prints with expected
// ones. One case adds three tests to the database, advances the manual clock in steps of ten
// seconds and calls timer2() at each step, so the scheduler itself decides when they run. After
// the first round it changes the log and the spool folder and lets a second round follow. The trap
// lines, the alarm log with its copy and the error log are then compared as whole texts, which
// makes the order of the tests and their trap ids part of the check.
class tst_filetests_interop : public QObject {
    Q_OBJECT

    // enterprise|specific|generic|agent|time-stamp|community|varbinds (TAB-separated)
    const QString format = QStringLiteral("%N|%q|%w|%A|%T|%P|%v\n");

    // Builds the line that snmptrapd prints for `format`. The community also appears as the test
    // name in the second variable, so one argument fills both places. The time stamp counts
    // hundredths of a second since the service start: 80 seconds give 8000.
    static QString expectedLine(int specific, const QString &community, int id, int severity,
                                const QString &info, int seconds)
    {
        return QStringLiteral(".1.3.6.1.4.1.87311.1.12.2|.%1|6|10.20.30.40|%2|"
                              "TRAP, SNMP v1, community %3|"
                              ".1.3.6.1.4.1.87311.1.12.1.3.1 = INTEGER: %4\t"
                              ".1.3.6.1.4.1.87311.1.12.1.3.2 = STRING: \"%3\"\t"
                              ".1.3.6.1.4.1.87311.1.12.1.3.3 = INTEGER: %5\t"
                              ".1.3.6.1.4.1.87311.1.12.1.3.4 = STRING: \"%6\"")
            .arg(specific)
            .arg(seconds * 100)
            .arg(community)
            .arg(id)
            .arg(severity)
            .arg(info);
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a machine without
        // snmptrapd gives one clear message and a failed run, not a silent pass.
        if (QStandardPaths::findExecutable("snmptrapd", {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
            QFAIL("snmptrapd is not installed (scripts/deps installs it)");
    }

    void trapsReachSnmptrapd()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(format));

        FileTestFixture f;
        // The fixture has pointed the traps at its own socket; this sends them to the daemon and
        // has to happen before the first tick.
        f.state.GenSettings.TrapRecvPort = trapd.port();
        f.setProp(4, 0, true);
        const QDateTime start = f.state.StartTime;

        const QString log = f.file("app.log");
        // The file time is set by hand and moved on by 60 for the second round, because a File
        // Content test does not search a file that has not changed.
        qint64 stamp = 1700000000;
        test::writeFile(log, "started\r\nERROR: disk full\r\n", stamp);
        const QString spool = f.file("spool");
        for (const char *name : {"a.msg", "b.msg", "c.msg", "skip.tmp"})
            test::writeFile(spool + "/" + name, "x");
        const QString missing = f.file("no such folder");

        const QMap<QString, QVariant> common{{"NodeIpAddress", "10.20.30.40"},
                                             {"PollInterval", "Every 1 Minute"},
                                             {"TrapSeverity", 2}};
        auto with = [&](QMap<QString, QVariant> own) {
            for (auto it = common.begin(); it != common.end(); ++it)
                own.insert(it.key(), it.value());
            return own;
        };
        f.addTest(FileKind::FileContent, "app errors",
                  with({{"FilePath", log},
                        {"SearchString", "*error*"},
                        {"CaseSensitive", false},
                        {"Should", "Not Match"},
                        {"SearchMethod", "Continue From Last Search"},
                        {"TrapMethod", "alarmNew/alarmCleared"},
                        {"TrapMessage", "Errors in the log // Log clean again"}}));
        // Three files match the filter and 3 < 3 is false, so the first round fails; skip.tmp is
        // not counted. With a.msg gone, 2 < 3 passes.
        f.addTest(FileKind::FolderFiles, "spool",
                  with({{"FolderPath", spool},
                        {"FileFilter", "*.msg"},
                        {"ShouldBe", "<"},
                        {"NumFiles", 3},
                        {"TrapMethod", "infoSingle"},
                        {"TrapMessage", "Spool backed up // Spool flowing"}}));
        f.addTest(FileKind::FolderFiles, "archive",
                  with({{"FolderPath", missing}, {"TrapMethod", "infoSingle"}}));

        // The build at 30 s runs none of them; "Every 1 Minute" first runs 50 s later.
        for (int s = 30; s <= 80; s += 10) {
            // Six ticks, from 30 to 80 seconds; the expected time stamps show that the tests run
            // at the last of them.
            f.clock.setNow(start.addSecs(s));
            f.sched.timer2();
        }
        QStringList lines = trapd.waitForLines(3);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], expectedLine(1, "app errors", 1, 2, "Errors in the log", 80));
        QCOMPARE(lines[1], expectedLine(3, "spool", 2, 2, "Spool backed up", 80));
        QCOMPARE(lines[2],
                 expectedLine(3, "archive", 3, 2, "File not found (" + missing + ")", 80));

        // A clean line appended and one message gone: the alarm clears with its id, and the
        // folder test reports its pass. The folder still missing sends nothing more.
        test::writeFile(log, "all well\r\n", stamp += 60, QIODevice::Append);
        QVERIFY(QFile::remove(spool + "/a.msg"));
        for (int s = 90; s <= 140; s += 10) {
            f.clock.setNow(start.addSecs(s));
            f.sched.timer2();
        }
        // The daemon's lines add up from the start, so the two new ones have the indexes 3 and 4.
        lines = trapd.waitForLines(5);
        QCOMPARE(lines.size(), 5);
        // A pass is sent with severity 5 instead of the configured 2. The cleared alarm reuses id
        // 1, while the spool test draws the new id 4.
        QCOMPARE(lines[3], expectedLine(2, "app errors", 1, 5, "Log clean again", 140));
        QCOMPARE(lines[4], expectedLine(3, "spool", 4, 5, "Spool flowing", 140));

        const QStringList rows = f.alarmRows();
        QCOMPARE(
            rows,
            (QStringList{
                "2026-01-05 09:01:20\t1\talarmNew\tapp errors\tFile Content\tErrors in the log",
                "2026-01-05 09:01:20\t2\tinfoSingle\tspool\tFolder Files\tSpool backed up",
                "2026-01-05 09:01:20\t3\talarmSingle\tarchive\tFolder Files\tFile not found ("
                    + missing + ")",
                "2026-01-05 09:02:20\t1\talarmCleared\tapp errors\tFile Content\tLog clean again",
                "2026-01-05 09:02:20\t4\tinfoSingle\tspool\tFolder Files\tSpool flowing"}));
        QCOMPARE(f.readAppFile("Backup/" + QString(FileSysAlarmLogName)),
                 f.readAppFile(FileSysAlarmLogName));
        // The missing folder writes an error row at both runs, although its trap was sent just
        // once.
        QCOMPARE(f.errRows(), (QStringList{"2026-01-05 09:01:20\tarchive\tFolder Files\t" + missing
                                               + "\tFile not found",
                                           "2026-01-05 09:02:20\tarchive\tFolder Files\t" + missing
                                               + "\tFile not found"}));
        QCOMPARE(f.test(FileKind::FolderFiles, 0).LastPollValue, QString("2"));
        // Two lines from the first search plus the one appended.
        QCOMPARE(f.test(FileKind::FileContent).SearchLine, 3);
        QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_filetests_interop)
#include "tst_filetests_interop.moc"
