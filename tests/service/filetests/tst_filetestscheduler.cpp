// The file-test scheduler on the manual clock: the start delay, fresh and state-keeping
// rebuilds, each schedule key's first run and period, the hour masks of each weekday, the
// TrapMethod transitions, the path-not-reached frame with its retries, the traces, and the
// error rules (one failing test does not stop the next; a failing tick keeps its flags).

#include "filetestfixture.h"
#include "support/fullfilesystem.h"
#include "support/servicetestmain.h"

#include <QDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FileTestFixture;

namespace {

// Days 5 to 11 fall on Monday to Sunday, so weekdayMasks can turn weekday d into the date 4 + d.
QDateTime at(int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(h, m, s)); // 2026-01-05 is a Monday
}

// Names of the tests that wrote a trace line since the last call.
struct TraceReader {
    // Held by reference, so the reader must not outlive its fixture; each call reads the trace
    // file again through it.
    FileTestFixture &f;
    int seen = 1; // the header line
    QStringList runs()
    {
        // The whole file is read at every call and only the lines from index seen onward are new.
        // Field 2 of a tab-separated line is the TestName column, after DateTime and TestType.
        const QStringList all = f.lines("Debug/" + QString(PollStatusTraceName));
        QStringList out;
        for (int i = seen; i < all.size(); ++i)
            out << all[i].split('\t').value(2);
        // qMax keeps seen at 1 while the trace has no lines yet; taking the size 0 instead would
        // make a later call return the header's third column as if it were a test's name.
        seen = qMax(seen, int(all.size()));
        return out;
    }
};

// Sets an absolute time before ticking, so the milliseconds that earlier runs added to the clock
// do not pile up, and a test may jump over hours or move the clock back.
void tickAt(FileTestFixture &f, const QDateTime &t)
{
    f.clock.setNow(t);
    f.sched.timer2();
}

} // namespace

// Qt Test calls each private slot as a test case of its own and runs a slot named with _data first
// to supply the rows. Slots that need a scheduler build their own FileTestFixture, so no
// countdown, trap id or log passes from one case or row to the next. Most either drive timer2 at
// chosen clock times, to check what falls due, or call a kind's method directly with a schedule
// key, to check what a run does.
class tst_filetestscheduler : public QObject {
    Q_OBJECT

private slots:
    void startDelayAndFreshBuild()
    {
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        f.clock.setNow(at(5, 9, 0));
        // The start delay counts from StartTime, so with both clocks at 09:00:00 the tick at 29 s
        // must do nothing and the one at 30 s must build.
        f.state.StartTime = f.clock.now();
        test::writeFile(f.file("m"), "x", 1700000000);
        // Neither its schedule nor its masks keep a date test from its start-up run.
        f.addTest(FileKind::FileModified, "m",
                  {{"FilePath", f.file("m")}, {"PollInterval", "never"}, {"MonitoringTimeMon", 0}});
        f.addTest(FileKind::FileExist, "e", {{"FilePath", f.file("m")}});

        // One second short of the delay the tick leaves no mark at all: nothing is loaded, no hour
        // is noted, and not even the Begin line is traced although DebugMode is on.
        tickAt(f, at(5, 9, 0, 29));
        QCOMPARE(f.state.FileTestsBuilt, false);
        QCOMPARE(f.sched.list().count(FileKind::FileModified), 0);
        QVERIFY(!QFile::exists(f.ctx.debugFile(Timer2TraceName)));
        QVERIFY(f.sched.LastTestHour().isEmpty());

        f.clock.setTick(5000);
        tickAt(f, at(5, 9, 0, 30));
        QCOMPARE(f.state.FileTestsBuilt, true);
        QCOMPARE(f.sched.LastTestHour(), QString("09"));
        // The countdowns are lowered in the very tick of the build.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(f.sched.IntervalCountdown(i), IntervalKeys[size_t(i)].period - 10);
        // The start-up run gave the date test its baseline. The value is the file time 1700000000
        // written out in UTC.
        QCOMPARE(int(f.test(FileKind::FileModified).LastPollStatus), 1);
        QCOMPARE(f.test(FileKind::FileModified).LastPollValue, QString("2023-11-14 22:13:20"));
        QCOMPARE(f.test(FileKind::FileExist).LastPollValue, QString("init")); // no start-up run

        // The 40 ms are the single wait of the one start-up run. A start-up run of the File Exist
        // test as well would make them 80.
        QCOMPARE(f.lines("Debug/" + QString(Timer2TraceName)),
                 (QStringList{"", "09:00:30\tTimer2\t\t------- Begin Timer2 -------------",
                              "09:00:30\tTimer2\t\t------- End Timer2  40 ms --------"}));
        const QStringList trace = f.lines("Debug/" + QString(PollStatusTraceName));
        QCOMPARE(trace.size(), 2);
        QCOMPARE(trace[0],
                 QString("DateTime\tTestType\tTestName\tFilePath\tPollInterval\tResponse\t"
                         "RespValue\tRespTime\tLastPollValue\tLastPollStatus"));
        // RespValue holds what this run found, while the last two columns still show init and 0:
        // the line carries the state from before the run, even though the test itself already
        // holds the new value by now.
        QCOMPARE(trace[1], QString("2026-01-05 09:00:30\tFileModified\tm\t%1\tnever\tTrue\t"
                                   "2023-11-14 22:13:20\t0\tinit\t0")
                               .arg(f.file("m")));
        QVERIFY(f.errors().isEmpty());
    }

    void intervalKeys_data()
    {
        QTest::addColumn<QString>("pollInterval");
        QTest::addColumn<int>("period");
        for (const IntervalKey &k : IntervalKeys)
            QTest::newRow(k.key) << QString(k.pollInterval) << int(k.period);
    }

    // After a fresh build a key first runs its period less 10 s later, then once per period.
    void intervalKeys()
    {
        QFETCH(QString, pollInterval);
        QFETCH(int, period);
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        test::writeFile(f.file("e"), "x");
        f.addTest(FileKind::FileExist, "due",
                  {{"FilePath", f.file("e")}, {"PollInterval", pollInterval}});
        // The same interval in lower case serves as a control: it shares the file and the ticks
        // with "due", so only the comparison of the text can keep it from running.
        f.addTest(FileKind::FileExist, "case",
                  {{"FilePath", f.file("e")}, {"PollInterval", pollInterval.toLower()}});
        // The first tick has to come a full 30 s after StartTime, because that is the tick that
        // builds; the offsets in runs count from it.
        const QDateTime t0 = f.state.StartTime.addSecs(30);
        TraceReader trace{f};
        QList<int> runs;
        // For a period of 60 this ticks at 0, 10, up to 130 s. The runs fall at 50 and 110, and
        // the ticks after 110 show that no extra run follows the second one directly.
        for (int n = 0; n <= 2 * period / 10 + 1; ++n) {
            tickAt(f, t0.addSecs(10 * n));
            const QStringList r = trace.runs();
            QVERIFY2(!r.contains("case"), "a PollInterval that differs in case must never run");
            if (r.contains("due"))
                runs << 10 * n;
        }
        QCOMPARE(runs, (QList<int>{period - 10, 2 * period - 10}));
    }

    void everyDayTest()
    {
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        test::writeFile(f.file("e"), "x");
        // Only Monday's mask is a parameter. The other weekdays keep what addTest gives them,
        // which is why the narrowed test can still run on Tuesday.
        auto add = [&](const char *name, const char *interval, qint32 monMask) {
            f.addTest(FileKind::FileExist, name,
                      {{"FilePath", f.file("e")},
                       {"PollInterval", interval},
                       {"MonitoringTimeMon", monMask}});
        };
        add("d14", "Every Day at 14:00", test::AllHours);
        add("d15", "Every Day at 15:00", test::AllHours);
        // Clearing bit 15 takes the hour from 15:00 to 15:59 out of Monday and leaves the other 23
        // hours.
        add("d15 outside Monday's hours", "Every Day at 15:00", test::AllHours & ~(1 << 15));
        add("lower case", "every Day at 15:00", test::AllHours);
        f.clock.setNow(at(5, 14, 20));
        // Puts the start 60 s back, so that the very first tick is already past the 30 s delay and
        // builds.
        f.state.StartTime = f.clock.now().addSecs(-60);
        TraceReader trace{f};

        tickAt(f, at(5, 14, 20)); // the build: the hour it sees is no change
        QCOMPARE(trace.runs(), QStringList());
        tickAt(f, at(5, 14, 59, 50));
        QCOMPARE(trace.runs(), QStringList());
        // The hour goes from 14 to 15, which is what starts the daily tests. The masked test is
        // skipped for good that Monday, as the next tick sees no change of hour.
        tickAt(f, at(5, 15, 0, 0));
        QCOMPARE(trace.runs(), QStringList("d15"));
        QCOMPARE(f.sched.LastTestHour(), QString("15"));
        tickAt(f, at(5, 15, 0, 10));
        QCOMPARE(trace.runs(), QStringList());
        // Ticks that stopped for hours make up nothing: only the current hour's tests run.
        tickAt(f, at(6, 14, 0, 5));
        QCOMPARE(trace.runs(), QStringList("d14"));
        // Half past is as good as the full hour: what counts is that the hour differs from the
        // last one noted. It is Tuesday now, so Monday's narrowed mask no longer holds the second
        // test back.
        tickAt(f, at(6, 15, 30));
        QCOMPARE(trace.runs(), (QStringList{"d15", "d15 outside Monday's hours"}));
        // A clock set back is a change of hour too.
        tickAt(f, at(6, 14, 10));
        QCOMPARE(trace.runs(), QStringList("d14"));
        QVERIFY(f.errors().isEmpty());
    }

    // The daily tests of the hour seen changing run even when the runs take the clock into
    // the next hour.
    void everyDayTestAcrossTheHourOfItsOwnRuns()
    {
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        test::writeFile(f.file("e"), "x");
        for (int i = 0; i < 10; ++i)
            f.addTest(FileKind::FileExist, QString("t%1").arg(i),
                      {{"FilePath", f.file("e")}, {"PollInterval", "Every Day at 10:00"}});
        f.state.StartTime = at(5, 9, 0);
        // Builds and notes hour 09, so that the next tick, in hour 10, is a change.
        tickAt(f, at(5, 9, 0, 30));
        TraceReader trace{f};
        // Each run waits 40 ms, so the third one already takes the clock from 10:59:59.900 to
        // 11:00:00.020. If the hour were read again for each test, the later ones would no longer
        // match "Every Day at 10:00".
        tickAt(f, at(5, 10, 59, 59).addMSecs(900)); // 10 runs of 40 ms end after 11:00
        QCOMPARE(trace.runs().size(), 10);
        QVERIFY(f.clock.now() > at(5, 11, 0));
        // The hour noted is the one the tick began with, not the 11 that the clock shows after the
        // runs. Noting 11 here would hide the change to that hour from the next tick.
        QCOMPARE(f.sched.LastTestHour(), QString("10"));
    }

    void monTimeCheck_data()
    {
        QTest::addColumn<qint32>("mask");
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("covered");
        QTest::newRow("0 at 0") << 0 << 0 << false;
        QTest::newRow("0 at 12") << 0 << 12 << false;
        // Bit h of the mask stands for the hour from h:00 to h:59.
        QTest::newRow("bit 0 at 0") << 1 << 0 << true;
        QTest::newRow("bit 0 at 1") << 1 << 1 << false;
        QTest::newRow("bit 23 at 23") << (1 << 23) << 23 << true;
        QTest::newRow("bit 23 at 22") << (1 << 23) << 22 << false;
        // 262080 is 2^18 - 2^6, so bits 6 to 17 are set; the four rows probe both edges of that
        // range.
        QTest::newRow("6-17 at 5") << 262080 << 5 << false;
        QTest::newRow("6-17 at 6") << 262080 << 6 << true;
        QTest::newRow("6-17 at 17") << 262080 << 17 << true;
        QTest::newRow("6-17 at 18") << 262080 << 18 << false;
        QTest::newRow("all at 23") << 0xFFFFFF << 23 << true;
        QTest::newRow("negative at 0") << -1 << 0 << false;
        // The low 24 bits are all set here, yet the sign bit makes the value negative, and a
        // negative mask covers nothing. A plain bit test would wrongly say yes.
        QTest::newRow("negative at 23") << qint32(0x80FFFFFF) << 23 << false;
        // Bits 0 to 23 are all clear, but a mask of 2^24 is still expected to cover the hour. The
        // case needs its own handling, as testing bit 0 alone would give false.
        QTest::newRow("2^24 at 0") << (1 << 24) << 0 << true;
        QTest::newRow("2^24 at 23") << (1 << 24) << 23 << true;
        QTest::newRow("largest at 11") << 0x7FFFFFFF << 11 << true;
    }

    void monTimeCheck()
    {
        QFETCH(qint32, mask);
        QFETCH(int, hour);
        QFETCH(bool, covered);
        QCOMPARE(FileTestScheduler::monTimeCheck(mask, hour), covered);
        FileTestFixture f;
        // The last second of the hour must still belong to it. The member version takes the hour
        // from the clock and has to agree with the static one.
        f.clock.setNow(at(7, hour, 59, 59));
        QCOMPARE(f.sched.MonTimeCheck(mask), covered);
    }

    void weekdayMasks_data()
    {
        QTest::addColumn<int>("day"); // 1 Monday .. 7 Sunday
        const char *names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        for (int d = 1; d <= 7; ++d)
            QTest::newRow(names[d - 1]) << d;
    }

    // Only the mask of today's weekday decides: each day's mask covers 09:00 on its own day
    // alone.
    void weekdayMasks()
    {
        QFETCH(int, day);
        const char *columns[] = {"MonitoringTimeMon", "MonitoringTimeTue", "MonitoringTimeWed",
                                 "MonitoringTimeThu", "MonitoringTimeFri", "MonitoringTimeSat",
                                 "MonitoringTimeSun"};
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        test::writeFile(f.file("e"), "x");
        QMap<QString, QVariant> values{{"FilePath", f.file("e")},
                                       {"PollInterval", "Every 1 Minute"}};
        // The masks are exact opposites: the chosen day has only bit 9, the six others have
        // everything but bit 9. Reading the wrong day's column therefore flips the result at 09:30
        // as well as at 10:00.
        for (int d = 1; d <= 7; ++d)
            values[columns[d - 1]] = d == day ? (1 << 9) : (test::AllHours & ~(1 << 9));
        f.addTest(FileKind::FileExist, "masked", values);
        f.build();
        TraceReader trace{f};
        for (int d = 1; d <= 7; ++d) {
            // With d = 1 this is Monday the 5th and with d = 7 Sunday the 11th, so every row walks
            // through a whole week.
            f.clock.setNow(at(4 + d, 9, 30));
            // Calling the kind's method with the key of "Every 1 Minute" leaves the countdowns
            // out, so only the mask can decide whether the test runs.
            f.sched.FileTestExist("intervalTest60");
            QCOMPARE(trace.runs().size(), d == day ? 1 : 0);
            f.clock.setNow(at(4 + d, 10, 0));
            f.sched.FileTestExist("intervalTest60");
            QCOMPARE(trace.runs().size(), d == day ? 0 : 1);
        }
    }

    void trapMethodTransitions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("outcomes"); // F fail, P pass, one run each
        QTest::addColumn<QStringList>("traps");  // kind severity id, from the log and the trap
        QTest::addColumn<QString>("statuses"); // LastPollStatus after each run

        // Only changes of outcome send. The first F raises alarm 1 and sets status 2, the second F
        // is silent, the next P clears the alarm under the same id 1 with severity 5, and the last
        // P is silent again.
        QTest::newRow("alarmNew/alarmCleared")
            << "alarmNew/alarmCleared" << "PFFPP"
            << QStringList{"alarmNew 3 1 .1 bad", "alarmCleared 5 1 .2 good"} << "12211";
        // A test that has never run counts as not in alarm, so a failure in the first run raises
        // one at once. A new alarm draws a new id; its clearing reuses that id.
        QTest::newRow("alarmNew/alarmCleared twice")
            << "alarmNew/alarmCleared" << "FPFP"
            << QStringList{"alarmNew 3 1 .1 bad", "alarmCleared 5 1 .2 good", "alarmNew 3 2 .1 bad",
                           "alarmCleared 5 2 .2 good"}
            << "2121";
        // Without a clearing trap there is no pairing: each failing run sends again under a new
        // id, and the pass afterwards sends nothing but sets the status back to 1.
        QTest::newRow("alarmSingle")
            << "alarmSingle" << "FFFP"
            << QStringList{"alarmSingle 3 1 .3 bad", "alarmSingle 3 2 .3 bad", "alarmSingle 3 3 .3 bad"}
            << "2222";
        QTest::newRow("alarmSingle passing") << "alarmSingle" << "PP" << QStringList() << "11";
        // Every run sends, whatever the outcome, and draws its own id. A pass goes out with
        // severity 5 instead of the test's own 3, which also selects the second half of the
        // message.
        QTest::newRow("infoSingle")
            << "infoSingle" << "PFP"
            << QStringList{"infoSingle 5 1 .3 good", "infoSingle 3 2 .3 bad", "infoSingle 5 3 .3 good"}
            << "121";
        // Method names are compared with case. A name that matches none sends nothing and leaves
        // the status at 1 even after a failure, so the status alone does not tell that the file is
        // missing.
        QTest::newRow("unknown method")
            << "alarmnew/alarmcleared" << "FPF" << QStringList() << "111";
        QTest::newRow("empty method") << "" << "FP" << QStringList() << "11";
        // clang-format on
    }

    // The transitions, shown on File Exist ("Exist": pass when the file is there).
    void trapMethodTransitions()
    {
        QFETCH(QString, method);
        QFETCH(QString, outcomes);
        QFETCH(QStringList, traps);
        QFETCH(QString, statuses);
        FileTestFixture f;
        f.addTest(FileKind::FileExist, "exist",
                  {{"FilePath", f.file("e")},
                   {"Should", "Exist"},
                   {"TrapMethod", method},
                   {"TrapSeverity", 3},
                   {"TrapMessage", " bad // good "},
                   {"NodeIpAddress", "10.0.0.9"}});
        f.build();
        QStringList got;
        QString gotStatuses;
        for (QChar o : outcomes) {
            if (o == 'P')
                test::writeFile(f.file("e"), "x");
            else
                QFile::remove(f.file("e"));
            // The marker proves that the run took place. The status could not show it, since
            // several rows expect the same status twice in a row.
            f.test(FileKind::FileExist).LastPollValue = "before";
            f.sched.FileTestExist("intervalTest3600");
            QVERIFY(f.test(FileKind::FileExist).LastPollValue != "before"); // it ran
            gotStatuses += QString::number(f.test(FileKind::FileExist).LastPollStatus);
        }
        const QList<test::ReceivedTrap> received = f.traps();
        const QStringList rows = f.alarmRows();
        // Each trap must have exactly one log row in the same order, because the loop pairs them
        // by index.
        QCOMPARE(received.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows[i].split('\t');
            // The cells are time, trap id, kind, test name, test type and text.
            QCOMPARE(cells.size(), 6);
            const test::ReceivedTrap &t = received[i];
            QCOMPARE(cells[1], QString::number(t.trapId));
            QCOMPARE(cells[3], QString("exist"));
            QCOMPARE(cells[4], QString("File Exist"));
            QCOMPARE(cells[5], t.info);
            QCOMPARE(t.community, QString("exist"));
            QCOMPARE(t.testName, QString("exist"));
            QCOMPARE(t.agentAddress, QString("10.0.0.9"));
            // The kind comes from the log row, as the trap's specific number cannot tell
            // alarmSingle from infoSingle: both are 3.
            got << QString("%1 %2 %3 .%4 %5")
                       .arg(cells[2])
                       .arg(t.severity)
                       .arg(t.trapId)
                       .arg(t.specific)
                       .arg(t.info);
        }
        QCOMPARE(got, traps);
        QCOMPARE(gotStatuses, statuses);
        // The copy in Backup must match the program folder's log in full, not just in its number
        // of rows.
        QCOMPARE(f.readAppFile("Backup/" + QString(FileSysAlarmLogName)),
                 f.readAppFile(FileSysAlarmLogName));
        QVERIFY(f.errors().isEmpty());
    }

    void alarmText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("severity");
        QTest::addColumn<QString>("text");
        QTest::newRow("fail half") << "  disk full  //  disk ok  " << 1 << "disk full";
        QTest::newRow("pass half") << "  disk full  //  disk ok  " << 5 << "disk ok";
        // Severities 5 and 6 take the text after the separator, while 4 and below take the text
        // before it.
        QTest::newRow("severity 6 takes the pass half") << "a // b" << 6 << "b";
        QTest::newRow("severity 4") << "a // b" << 4 << "a";
        // Blanks are trimmed only where a separator splits the message; without one the text comes
        // back untouched, outer blanks included.
        QTest::newRow("no separator, kept whole") << "  whole  " << 1 << "  whole  ";
        QTest::newRow("empty") << "" << 5 << "";
        // Only the first // splits, so the pass half may contain further ones.
        QTest::newRow("first // only") << "a // b // c" << 5 << "b // c";
        QTest::newRow("single slash") << " a / b " << 5 << " a / b ";
        QTest::newRow("tabs are not blanks") << "\ta\t// b" << 1 << "\ta\t";
    }

    void alarmText()
    {
        QFETCH(QString, message);
        QFETCH(int, severity);
        QFETCH(QString, text);
        QCOMPARE(fileTrapAlarmText(message, severity), text);
    }

    void trapFieldsAndLogCells()
    {
        FileTestFixture f;
        // The 340 ms make sure that the log time is cut to whole seconds: the rows read 09:00:12.
        f.clock.advanceMs(12'340);
        f.state.TrapIdCounter = 41;
        // In the log row the tab, the CR and the LF each become one blank, so that CR LF leaves
        // two and a name or message cannot add columns or rows.
        FilePollSendSnmpTrap(f.ctx, "File Content", "10.1.2.3", "Prüfung\tA", "alarmNew", 42, 2,
                             "line\r\nbreak\tand tab // ok");
        FilePollSendSnmpTrap(f.ctx, "File Content", "10.1.2.3", "n", "alarmCleared", 42, 5, "x//y");
        FilePollSendSnmpTrap(f.ctx, "File Content", "10.1.2.3", "n", "infoSingle", 43, 5, "");
        const QList<test::ReceivedTrap> t = f.traps();
        QCOMPARE(t.size(), 3);
        // OCTET STRINGs carry the UTF-8 bytes; the trap keeps what the log cleans.
        QCOMPARE(t[0].community, QString::fromLatin1(QString("Prüfung\tA").toUtf8()));
        QCOMPARE(t[0].info, QString("line\r\nbreak\tand tab"));
        QCOMPARE(t[0].specific, 1);
        QCOMPARE(t[1].specific, 2);
        QCOMPARE(t[1].info, QString("y"));
        QCOMPARE(t[2].specific, 3);
        QCOMPARE(t[2].info, QString());
        QCOMPARE(f.state.TrapIdCounter, 41); // the caller draws the ids
        QCOMPARE(
            f.alarmRows(),
            (QStringList{
                "2026-01-05 09:00:12\t42\talarmNew\tPrüfung A\tFile Content\tline  break and tab",
                "2026-01-05 09:00:12\t42\talarmCleared\tn\tFile Content\ty",
                "2026-01-05 09:00:12\t43\tinfoSingle\tn\tFile Content\t"}));
    }

    void trapErrorsAreReportedUnderTheirOwnName()
    {
        FileTestFixture f;
        // With the folder gone only the second, backup append can fail. The trap and the first row
        // come before it and must not be lost.
        QDir(f.home.path()).rmdir("Backup");
        FilePollSendSnmpTrap(f.ctx, "File Exist", "10.1.2.3", "n", "alarmNew", 1, 2, "m");
        QCOMPARE(f.traps().size(), 1);
        QCOMPARE(f.alarmRows().size(), 1); // the program-folder row stands
        QCOMPARE(f.errors().size(), 1);
        QVERIFY(f.errors()[0].endsWith("(Module: FilePollSendSnmpTrap)"));
        FilePollSendSnmpTrap(f.ctx, "File Exist", "not an address", "n", "alarmNew", 2, 2, "m");
        // The traps call hands out only what arrived since the previous call, whereas alarmRows
        // and errors read files that keep growing; hence 0 here beside 1 row and 2 errors.
        QCOMPARE(f.traps().size(), 0); // nothing sent, no row
        QCOMPARE(f.alarmRows().size(), 1);
        QCOMPARE(f.errors().size(), 2);
        QCOMPARE(f.state.ErrorCount, 2);
    }

    // A full disk: every trap goes out; each row that cannot be appended counts, and its event
    // is written once until an append succeeds again.
    void alarmLogOnAFullDisk()
    {
        FileTestFixture f;
        test::FullFileSystem disk;
        qInfo("full disk: %s", disk.kindName());
        // The folder has to exist before the disk is filled, so that a missing path cannot be the
        // reason for the failure.
        QVERIFY(QDir(disk.path()).mkdir("Backup"));
        f.state.AppPath = disk.path();
        const QString log = f.ctx.appFile(FileSysAlarmLogName);
        QVERIFY(disk.fill());
        FilePollSendSnmpTrap(f.ctx, "File Exist", "10.1.2.3", "n", "alarmNew", 1, 2, "m");
        FilePollSendSnmpTrap(f.ctx, "File Exist", "10.1.2.3", "n", "alarmCleared", 1, 5, "m");
        QCOMPARE(f.traps().size(), 2);
        // QFileInfo gives size 0 for a missing file too, so this holds whether or not the failed
        // append created the log.
        QCOMPARE(QFileInfo(log).size(), 0);
        // One error is counted for each trap, but the errors compared next hold a single line: the
        // repeat of an event raises the count without being written again.
        QCOMPARE(f.state.ErrorCount, 2);
        QCOMPARE(f.errors(),
                 QStringList{"[61] Disk full: " + log + " (Module: FilePollSendSnmpTrap)"});
        disk.release();
        FilePollSendSnmpTrap(f.ctx, "File Exist", "10.1.2.3", "n", "alarmNew", 2, 2, "m");
        QCOMPARE(f.traps().size(), 1);
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The new row must stand at the very start of the file, which shows that the two failed
        // appends left no partial text behind.
        QVERIFY(written.readAll().startsWith("2026-01-05 09:00:00\t2\talarmNew\tn\tFile Exist\t"));
        QCOMPARE(f.state.ErrorCount, 2);
        QCOMPARE(f.errors().size(), 1);
    }

    void pathNotReached_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("noRespTrap");
        QTest::newRow("Retries 2, trap") << 2 << true;
        QTest::newRow("Retries 0, trap") << 0 << true;
        QTest::newRow("Retries -1, trap") << -1 << true;
        QTest::newRow("Retries 2, no trap") << 2 << false;
    }

    void pathNotReached()
    {
        QFETCH(int, retries);
        QFETCH(bool, noRespTrap);
        FileTestFixture f;
        f.setProp(4, retries, noRespTrap);
        const QString path = f.file("missing");
        f.addTest(FileKind::FileModified, "mod",
                  {{"FilePath", path}, {"TrapSeverity", 2}, {"TrapMethod", "alarmSingle"}});
        f.build();
        auto run = [&] {
            const quint32 t0 = f.clock.tickCount();
            f.sched.FileTestModified("intervalTest3600");
            return int(f.clock.tickCount() - t0);
        };
        // Retries are additional to the first attempt and a negative number counts as 0: 2 gives 3
        // attempts and 120 ms, while 0 and -1 give 1 attempt and 40 ms.
        const int attempts = qMax(0, retries) + 1;
        QCOMPARE(run(), 40 * attempts); // a 40-ms wait before each attempt
        // A reference to the live test, so the checks after the later runs see its current state;
        // it relies on no rebuild happening in between.
        const FileTestDef &t = f.test(FileKind::FileModified);
        QCOMPARE(int(t.LastPollStatus), 0);
        QCOMPARE(t.LastPollValue, QString("File not found"));
        QCOMPARE(t.NoRespSent, noRespTrap);
        // One row for the whole run, even after three attempts.
        QCOMPARE(f.errRows(), QStringList("2026-01-05 09:00:00\tmod\tFile Modified\t" + path
                                          + "\tFile not found"));
        QList<test::ReceivedTrap> traps = f.traps();
        QCOMPARE(traps.size(), noRespTrap ? 1 : 0);
        if (noRespTrap) {
            // The text names the path and does not come from the TrapMessage, but the severity is
            // still the test's own.
            QCOMPARE(traps[0].info, "File not found (" + path + ")");
            QCOMPARE(traps[0].specific, 3);
            QCOMPARE(traps[0].severity, 2);
            QCOMPARE(traps[0].trapId, 1);
            QCOMPARE(f.alarmRows()[0].section('\t', 2, 2), QString("alarmSingle"));
        }

        // In alarmSingle every ordinary failure sends again; NoRespSent is what keeps this second
        // failure silent, while the error row is still written.
        run();
        QCOMPARE(f.errRows().size(), 2);
        QCOMPARE(f.traps().size(), 0); // one path-not-reached trap until the path is reached

        // Reached again: a new baseline, no comparison; then missing again: a new trap.
        test::writeFile(path, "x");
        // The first attempt succeeds, so no retry adds to the 40 ms, whatever the setting.
        QCOMPARE(run(), 40);
        QCOMPARE(int(t.LastPollStatus), 1);
        // Reaching the path clears the flag; without that the next loss of the file would send no
        // trap.
        QCOMPARE(t.NoRespSent, false);
        QCOMPARE(f.traps().size(), 0);
        QFile::remove(path);
        run();
        QCOMPARE(f.traps().size(), noRespTrap ? 1 : 0);
        QCOMPARE(f.errRows().size(), 3);
        QVERIFY(f.errors().isEmpty());
    }

    void fileExistMakesOneAttemptAndNoErrorRow()
    {
        FileTestFixture f;
        // With these settings a date test would make 3 attempts and send a path-not-reached trap.
        // For File Exist a missing file is simply the failing outcome, so neither applies.
        f.setProp(4, 2, true);
        f.addTest(FileKind::FileExist, "ex",
                  {{"FilePath", f.file("missing")},
                   {"Should", "Exist"},
                   {"TrapMethod", "alarmSingle"}});
        f.build();
        const quint32 t0 = f.clock.tickCount();
        f.sched.FileTestExist("intervalTest3600");
        QCOMPARE(f.clock.tickCount() - t0, 40u);
        QVERIFY(!QFile::exists(f.ctx.appFile(FileSysErrLogName)));
        const QList<test::ReceivedTrap> traps = f.traps();
        QCOMPARE(traps.size(), 1); // the outcome's trap, not a path-not-reached one
        QCOMPARE(traps[0].info, QString("fail text"));
        QCOMPARE(f.test(FileKind::FileExist).NoRespSent, false);
        QCOMPARE(f.test(FileKind::FileExist).LastPollValue, QString("File not found"));
    }

    void rebuildRequests()
    {
        FileTestFixture f;
        test::writeFile(f.file("e"), "x");
        f.addTest(FileKind::FileExist, "ex", {{"FilePath", f.file("e")}});
        f.state.StartTime = at(5, 9, 0);
        tickAt(f, at(5, 9, 0, 30));
        // Index 5 is a key with a period of 60 s: set to 60 by the build and lowered by 10 in the
        // same tick.
        QCOMPARE(f.sched.IntervalCountdown(5), 50);

        // Both requests: the fresh build at one tick, the state-keeping one at the next.
        f.test(FileKind::FileExist).TrapId = 7;
        // Both kinds of rebuild delete the error log, so a file is put there before each of them.
        test::writeFile(f.ctx.appFile(FileSysErrLogName), "old\r\n");
        f.state.FileTestResetHard = true;
        f.state.FileTestResetSoft = true;
        tickAt(f, at(5, 9, 0, 40));
        QCOMPARE(f.state.FileTestResetHard, false);
        QCOMPARE(f.state.FileTestResetSoft, true);
        QCOMPARE(f.test(FileKind::FileExist).TrapId, 0);
        // The countdown starts again at 60 and is lowered to 50; had it simply gone on, it would
        // be 40.
        QCOMPARE(f.sched.IntervalCountdown(5), 50);
        QVERIFY(!QFile::exists(f.ctx.appFile(FileSysErrLogName)));

        f.test(FileKind::FileExist).TrapId = 7;
        test::writeFile(f.file("m"), "x");
        // Added to the database only after the fresh build, so the state-keeping rebuild is the
        // first to load it.
        f.addTest(FileKind::FileModified, "new date test", {{"FilePath", f.file("m")}});
        test::writeFile(f.ctx.appFile(FileSysErrLogName), "old\r\n");
        tickAt(f, at(5, 9, 0, 50));
        QCOMPARE(f.state.FileTestResetSoft, false);
        QCOMPARE(f.test(FileKind::FileExist).TrapId, 7);
        QCOMPARE(f.sched.IntervalCountdown(5), 40); // the countdowns go on
        QCOMPARE(f.sched.LastTestHour(), QString("09"));
        // No start-up run follows a state-keeping rebuild: the new test has no baseline yet.
        QCOMPARE(f.test(FileKind::FileModified).TestName, QString("new date test"));
        QCOMPARE(int(f.test(FileKind::FileModified).LastPollStatus), 0);
        QVERIFY(!QFile::exists(f.ctx.appFile(FileSysErrLogName)));
        QVERIFY(f.errors().isEmpty());
    }

    void failingTickKeepsItsRequest()
    {
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        f.state.StartTime = at(5, 9, 0);
        tickAt(f, at(5, 9, 0, 30));
        // A folder with something in it takes the error log's name, so the rebuild cannot delete
        // it and the tick fails partway.
        QDir(f.home.path()).mkpath(QString(FileSysErrLogName) + "/inside");
        f.state.FileTestResetSoft = true;
        tickAt(f, at(5, 9, 0, 40));
        QCOMPARE(f.errors().size(), 1);
        QVERIFY2(f.errors()[0].startsWith("[75] "), qPrintable(f.errors()[0]));
        QVERIFY(f.errors()[0].endsWith("(Module: timer2)"));
        QCOMPARE(f.state.ErrorCount, 1);
        // The flag is cleared only once the rebuild has succeeded, so the request is still there
        // for a later tick.
        QCOMPARE(f.state.FileTestResetSoft, true);
        // Still the value left by the first tick: the failure came before the countdowns were
        // lowered.
        QCOMPARE(f.sched.IntervalCountdown(5), 50); // the tick ended at the failure
        const QStringList trace = f.lines("Debug/" + QString(Timer2TraceName));
        QVERIFY(trace.last().contains("Begin Timer2")); // no End line
    }

    // The change from the one-error-ends-the-kind rule: the failing test is reported and the
    // next test of the kind still runs.
    void errorInOneTestDoesNotStopTheNext()
    {
        FileTestFixture f;
        test::writeFile(f.file("b"), "x", 1700000000);
        f.addTest(FileKind::FileModified, "a", {{"FilePath", f.file("missing")}});
        f.addTest(FileKind::FileModified, "b",
                  {{"FilePath", f.file("b")}, {"TrapMethod", "infoSingle"}});
        f.build();
        // This run writes a's error row and gives b the baseline that the next run compares with.
        f.sched.FileTestModified("startUp");
        QCOMPARE(f.errRows().size(), 1);
        // The log file from the first run must go before a folder can take its name.
        QFile::remove(f.ctx.appFile(FileSysErrLogName));
        QDir(f.home.path()).mkdir(FileSysErrLogName); // the error row cannot be written
        // The file time moves on by 100 s, so b has a change to report.
        test::writeFile(f.file("b"), "y", 1700000100);

        f.sched.FileTestModified("intervalTest3600");
        QCOMPARE(f.errors().size(), 1);
        QVERIFY(f.errors()[0].endsWith("(Module: FileTestModified)"));
        const QList<test::ReceivedTrap> traps = f.traps();
        QCOMPARE(traps.size(), 1);
        QCOMPARE(traps[0].testName, QString("b"));
        QCOMPARE(traps[0].info, QString("pass text"));
    }

    void overlappingTickIsDeferred()
    {
        FileTestFixture f;
        f.state.GenSettings.DebugMode = true;
        test::writeFile(f.file("m"), "x");
        f.addTest(FileKind::FileModified, "m", {{"FilePath", f.file("m")}});
        f.state.StartTime = at(5, 9, 0);
        int nested = 0;
        f.ctx.setEventPump([&] {
            // Only the first pump call ticks again; the waits of the nested tick pump as well and
            // would otherwise go deeper and deeper.
            if (nested++ == 0)
                f.sched.timer2(); // timer2 falls due while the start-up run waits
        });
        tickAt(f, at(5, 9, 0, 30));
        QVERIFY(nested > 0);
        // Lowered from 60 to 50 and then to 40, so the nested tick was carried out and not
        // dropped.
        QCOMPARE(f.sched.IntervalCountdown(5), 40);        // two ticks, one after the other
        QCOMPARE(TraceReader{f}.runs(), QStringList("m")); // one build, one start-up run
        const QStringList timer2 = f.lines("Debug/" + QString(Timer2TraceName));
        QCOMPARE(timer2.filter("Begin").size(), 2);
        QCOMPARE(timer2.filter("End").size(), 2);
        // Index 0 is the empty first line. Begin followed directly by End shows that the second
        // tick waited for the first to finish; a nested one would give two Begin lines in a row.
        QVERIFY(timer2[1].contains("Begin") && timer2[2].contains("End"));
    }

    void fullKindRunsAllTests()
    {
        FileTestFixture f;
        test::writeFile(f.file("e"), "x");
        {
            // The inner block closes this connection before the build reads the table.
            db::Connection conn = f.db();
            // A single transaction around the 300 inserts saves a commit for each row.
            conn.exec("BEGIN");
            const QString table = fileKindTable(FileKind::FileExist);
            for (int i = 1; i <= 300; ++i) {
                // The defaults supply every column, and the loop then replaces only those the test
                // depends on. With infoSingle each run sends a trap, so the trap ids count the
                // runs.
                db::ColumnValues row = db::newRowDefaults(table, QString("e%1").arg(i));
                for (db::ColumnValue &cv : row) {
                    if (cv.column == "FilePath")
                        cv.value = f.file("e");
                    else if (cv.column.startsWith("MonitoringTime"))
                        cv.value = test::AllHours;
                    else if (cv.column == "TrapMethod")
                        cv.value = "infoSingle";
                }
                conn.insertRow(table, row);
            }
            conn.exec("COMMIT");
        }
        f.build();
        f.sched.FileTestExist("intervalTest3600");
        QVERIFY(f.errors().isEmpty());
        QCOMPARE(f.state.TrapIdCounter, 300);
        QCOMPARE(f.alarmRows().size(), 300);
        // The index starts at 0, so 299 is the last test; its id 300 shows that the tests ran in
        // table order without a gap.
        QCOMPARE(f.test(FileKind::FileExist, 299).TrapId, 300);
    }

    void trapIdCounterWraps()
    {
        FileTestFixture f;
        f.addTest(FileKind::FileExist, "ex",
                  {{"FilePath", f.file("missing")}, {"TrapMethod", "alarmSingle"}});
        f.build();
        // The largest signed 32-bit value: adding 1 would overflow, so the next id drawn must be
        // 1, not 0 or a negative number.
        f.state.TrapIdCounter = 0x7fffffff;
        f.sched.FileTestExist("intervalTest3600");
        QCOMPARE(f.test(FileKind::FileExist).TrapId, 1);
        QCOMPARE(f.traps().value(0).trapId, 1);
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_filetestscheduler)
#include "tst_filetestscheduler.moc"
