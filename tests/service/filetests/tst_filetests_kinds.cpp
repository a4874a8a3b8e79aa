// Each kind of file test on real temporary files and folders: touched, appended, rewritten,
// truncated, removed and created again; folders with links, a link loop and a folder that cannot
// be read; paths that are link loops or no folders, reported as what they are. Every test sends "infoSingle", so each run shows its outcome as a trap of the pass
// text (P) or the fail text (F); a run that could not reach its path writes an error row (N);
// a run without outcome does nothing (-).

#include "filetestfixture.h"

#include "support/ordinaryuser.h"
#include "support/servicetestmain.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::srv;
using tavrel::test::FileTestFixture;

// Runs one kind of test at a time against real files and folders and compares the outcomes as
// short strings. A case adds its row, builds the list, changes the file or folder and calls
// runOnce(), which turns the traps and error rows of that run into letters; runSteps() repeats
// this and joins the results to a text such as "F P P F". File times are set by hand, so a result
// does not depend on how fast the test runs. The tests keep their state between runs, which makes
// the order of the steps part of every expected text.
Q_DECLARE_METATYPE(tavrel::srv::FileKind)

namespace {

// Runs one kind once and returns a letter for each trap, in the order received, followed by a
// single "N" if error rows were added. Two tests of a kind thus give "FP". traps() returns what
// has arrived since its last call, so traps left unread by an earlier run would be counted in this
// one. A trap with any other text gives "?".
QString runOnce(FileTestFixture &f, FileKind kind)
{
    const qsizetype errs = f.errRows().size();
    f.sched.runKind(kind, "intervalTest3600");
    QString out;
    for (const test::ReceivedTrap &t : f.traps())
        out += t.info == "pass text" ? "P" : t.info == "fail text" ? "F" : "?";
    if (f.errRows().size() > errs)
        out += "N";
    return out.isEmpty() ? "-" : out;
}

// Runs and joins the outcomes of `steps`, applying each step's action before its run.
QString runSteps(FileTestFixture &f, FileKind kind, const QStringList &steps,
                 const std::function<void(const QString &)> &act)
{
    QStringList out;
    for (const QString &step : steps) {
        act(step);
        out << runOnce(f, kind);
    }
    return out.join(' ');
}

} // namespace

class tst_filetests_kinds : public QObject {
    Q_OBJECT

private slots:
    void dateKinds_data()
    {
        // clang-format off
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QString>("shouldBe");
        QTest::addColumn<QString>("compareMethod");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcomes");
        const FileKind M = FileKind::FileModified;
        // Each run compares with the run before it and not with the first baseline, so the last
        // step, which changes nothing, fails again although the file differs from how it started.
        QTest::newRow("time stamp, Modified")
            << M << "Modified" << "Time Stamp" << QStringList{"none", "touch", "append", "none"}
            << "F P P F";
        // The file grows but its time is put back, so a comparison by time cannot see the change.
        QTest::newRow("time stamp, two writes in one second")
            << M << "Modified" << "Time Stamp" << QStringList{"append same second"} << "F";
        QTest::newRow("time stamp, Not Modified")
            << M << "Not Modified" << "Time Stamp" << QStringList{"none", "touch"} << "P F";
        // The length goes from 5 to 5, 9, 0, 0 and 0 bytes, and just the two real changes pass.
        // "touch" and the rewrite move the time, which this method ignores.
        QTest::newRow("length, Modified")
            << M << "Modified" << "File Length"
            << QStringList{"rewrite same length", "append", "truncate", "touch", "none"}
            << "F P P F F";
        QTest::newRow("length, Not Modified")
            << M << "Not Modified" << "File Length" << QStringList{"none", "append"} << "P F";
        // "time stamp" in lower case is neither of the two methods. Nothing is compared and the
        // file counts as unchanged, even when it was touched and grew.
        QTest::newRow("other compare method: always unchanged")
            << M << "Modified" << "time stamp" << QStringList{"touch", "append"} << "F F";
        // An unknown ShouldBe gives neither pass nor fail, so no trap goes out even though the
        // file changed.
        QTest::newRow("unknown ShouldBe: no outcome")
            << M << "modified" << "Time Stamp" << QStringList{"touch", "none"} << "- -";
        // The run without the file discards the old time. When the file is back, that run takes a
        // new baseline and gives no outcome, and comparing starts again with the run after it.
        QTest::newRow("missing for one run: new baseline, then compare")
            << M << "Modified" << "Time Stamp"
            << QStringList{"remove", "create", "none", "touch"} << "N - F P";
        // Just the access time counts here: "read" moves it and passes, while "touch" moves the
        // modification time alone and fails.
        QTest::newRow("Accessed")
            << FileKind::FileAccessed << "Accessed" << "" << QStringList{"none", "read", "touch"}
            << "F P F";
        QTest::newRow("Not Accessed")
            << FileKind::FileAccessed << "Not Accessed" << "" << QStringList{"read", "none"}
            << "F P";
        QTest::newRow("File Accessed missing")
            << FileKind::FileAccessed << "Accessed" << "" << QStringList{"remove", "create", "read"}
            << "N - P";
        // A folder's own time changes when an entry is added, not when a file inside it grows, so
        // "add file" passes and "append" fails.
        QTest::newRow("folder Modified")
            << FileKind::FolderModified << "Modified" << ""
            << QStringList{"none", "add file", "append", "touch"} << "F P F P";
        QTest::newRow("folder Not Modified")
            << FileKind::FolderModified << "Not Modified" << "" << QStringList{"none", "add file"}
            << "P F";
        QTest::newRow("folder missing")
            << FileKind::FolderModified << "Modified" << ""
            << QStringList{"remove", "create", "none"}
            << "N - F";
        // clang-format on
    }

    void dateKinds()
    {
        QFETCH(FileKind, kind);
        QFETCH(QString, shouldBe);
        QFETCH(QString, compareMethod);
        QFETCH(QStringList, steps);
        QFETCH(QString, outcomes);
        FileTestFixture f;
        const bool folder = kind == FileKind::FolderModified;
        const QString dir = f.file("dir");
        const QString target = folder ? dir : f.file("watched.log");
        const QString inner = dir + "/inner.txt";
        qint64 stamp = 1700000000;
        QDir().mkpath(dir);
        // The inner file is written before the times of the target are set, because creating it
        // changes the modification time of the folder, which is the target for Folder Modified.
        test::writeFile(inner, "12345", stamp);
        if (!folder)
            test::writeFile(target, "12345", stamp);
        test::setTimes(target, stamp, stamp);

        QMap<QString, QVariant> values{{folder ? "FolderPath" : "FilePath", target},
                                       {"ShouldBe", shouldBe},
                                       {"TrapMethod", "infoSingle"}};
        // Set for the one kind whose table has the column; addTest() fails the test on a column
        // that the row does not contain.
        if (kind == FileKind::FileModified)
            values["CompareMethod"] = compareMethod;
        f.addTest(kind, "date", values);
        f.build();
        // The start-up run stores the first time or length and moves the status from 0 to 1. It
        // sends no trap, so the steps below start from a known state.
        f.sched.runKind(kind, "startUp"); // the baseline
        QCOMPARE(int(f.test(kind).LastPollStatus), 1);
        QCOMPARE(f.traps().size(), 0);

        // Applies one named change. `stamp` moves on by 10 at each step and `old` is the value
        // before it, so a change of time is at least 10 seconds wide. setTimes() sets both times
        // at once: "touch" right after "read" passes `old` as the access time, which is the very
        // value "read" had set, and so just the modification time moves. A failed check in here
        // leaves the lambda alone; the test function goes on but counts as failed.
        const auto act = [&](const QString &step) {
            const qint64 old = stamp;
            stamp += 10;
            if (step == "touch") {
                test::setTimes(target, old, stamp); // a write leaves the access time alone
            } else if (step == "append") {
                if (folder) { // a file inside changes; the folder itself keeps its time
                    test::writeFile(inner, "more", stamp, QIODevice::Append);
                    // The append must not count as a change of the folder, so the folder gets back
                    // the time the previous step gave it.
                    test::setTimes(dir, old, old);
                } else {
                    test::writeFile(target, "more", 0, QIODevice::Append);
                    test::setTimes(target, old, stamp);
                }
            } else if (step == "append same second") {
                test::writeFile(target, "more", 0, QIODevice::Append);
                // The file holds more text but carries the same second as before.
                test::setTimes(target, old, old);
            } else if (step == "rewrite same length") {
                test::writeFile(target, "abcde", 0);
                test::setTimes(target, old, stamp);
            } else if (step == "truncate") {
                test::writeFile(target, "", 0);
                test::setTimes(target, old, stamp);
            } else if (step == "read") {
                // The file is really read, but the access time is then written by hand, since a
                // mount option may keep it from moving. The modification time is read back and
                // written again unchanged.
                QFile r(target);
                QVERIFY(r.open(QIODevice::ReadOnly));
                r.readAll();
                r.close();
                // What a file system that records access times does.
                test::setTimes(target, stamp, QFileInfo(target).lastModified().toSecsSinceEpoch());
            } else if (step == "remove") {
                if (folder)
                    QVERIFY(QDir(dir).removeRecursively());
                else
                    QVERIFY(QFile::remove(target));
            } else if (step == "create") {
                if (folder)
                    QVERIFY(QDir().mkpath(dir));
                else
                    test::writeFile(target, "12345", stamp);
                test::setTimes(target, stamp, stamp);
            } else if (step == "add file") {
                // The stamp in the name makes the file a new entry at each use; overwriting an
                // existing one would not change the folder.
                test::writeFile(dir + QString("/new%1").arg(stamp), "x", stamp);
                test::setTimes(dir, old, stamp);
            } else {
                // A misspelt step name fails here and does not pass silently as "none".
                QCOMPARE(step, QString("none"));
            }
        };
        QCOMPARE(runSteps(f, kind, steps, act), outcomes);
        QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    }

    // "Not Modified" with a pair of alarms: the first change opens one, the next quiet run
    // clears it with the same id.
    void notModifiedPairsItsAlarm()
    {
        FileTestFixture f;
        const QString path = f.file("conf");
        test::writeFile(path, "a", 1700000000);
        // TrapMethod is not set, so the default of the table applies; the traps with the specific
        // numbers 1 and 2 show that it opens and clears an alarm.
        f.addTest(FileKind::FileModified, "conf",
                  {{"FilePath", path},
                   {"ShouldBe", "Not Modified"},
                   {"TrapSeverity", 2},
                   {"TrapMessage", "changed // settled"}});
        f.build();
        f.sched.FileTestModified("startUp");
        test::writeFile(path, "b", 1700000100);
        // The file is 100 seconds newer than at the baseline, so this run fails and sets the
        // status to 2. The next run compares with the time stored here, finds no change and
        // passes, without the file having been restored.
        f.sched.FileTestModified("intervalTest3600");
        QCOMPARE(int(f.test(FileKind::FileModified).LastPollStatus), 2);
        f.sched.FileTestModified("intervalTest3600");
        QCOMPARE(int(f.test(FileKind::FileModified).LastPollStatus), 1);
        const QList<test::ReceivedTrap> t = f.traps();
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[0].specific, 1);
        QCOMPARE(t[0].info, QString("changed"));
        QCOMPARE(t[1].specific, 2);
        QCOMPARE(t[1].info, QString("settled"));
        // The clearing trap has severity 5; the 2 from the row applies to the opening one.
        QCOMPARE(t[1].severity, 5);
        QCOMPARE(t[0].trapId, t[1].trapId);
    }

    void fileExist_data()
    {
        // clang-format off
        QTest::addColumn<QString>("should");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcomes");
        // For this kind a missing file is a result and not an error, so "absent" gives P or F and
        // no N.
        QTest::newRow("Exist") << "Exist" << "infoSingle"
                               << QStringList{"present", "absent", "present"} << "P F P";
        QTest::newRow("Not Exist") << "Not Exist" << "infoSingle"
                                   << QStringList{"present", "absent"} << "F P";
        // This method sends at each failing run, also at the second in a row, and stays silent at
        // the pass.
        QTest::newRow("Not Exist, alarmSingle at every run")
            << "Not Exist" << "alarmSingle" << QStringList{"present", "present", "absent"}
            << "F F -";
        // "exist" in lower case is not a known word, so neither the present nor the absent file
        // gives an outcome.
        QTest::newRow("other Should") << "exist" << "infoSingle" << QStringList{"present", "absent"}
                                      << "- -";
        // clang-format on
    }

    void fileExist()
    {
        QFETCH(QString, should);
        QFETCH(QString, method);
        QFETCH(QStringList, steps);
        QFETCH(QString, outcomes);
        FileTestFixture f;
        // NoRespTrap is on and retries are allowed, so a missing file treated as an unreachable
        // path would show up as an extra trap and an error row.
        f.setProp(4, 2, true);
        const QString path = f.file("flag");
        f.addTest(FileKind::FileExist, "flag",
                  {{"FilePath", path}, {"Should", should}, {"TrapMethod", method}});
        f.build();
        QCOMPARE(runSteps(f, FileKind::FileExist, steps,
                          [&](const QString &s) {
                              if (s == "present")
                                  test::writeFile(path, "x", 1700000000);
                              else
                                  QFile::remove(path);
                          }),
                 outcomes);
        const FileTestDef &t = f.test(FileKind::FileExist);
        // The stored value is the file's modification time as text: the stamp 1700000000 is
        // 2023-11-14 22:13:20 in UTC. Without the file it is the error text.
        QCOMPARE(t.LastPollValue, steps.last() == "present" ? QString("2023-11-14 22:13:20")
                                                            : QString("File not found"));
        QVERIFY(t.LastPollStatus != 0);
        QVERIFY(f.errRows().isEmpty());
    }

    void fileSize_data()
    {
        // clang-format off
        QTest::addColumn<qint64>("size"); // -1: no file, -2: the path is a folder
        QTest::addColumn<QString>("shouldBe");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("outcome");
        // Limit and size are compared in bytes, after the limit has been multiplied by its unit. 1
        // Kb is 1000 bytes, so 999 passes "<" below and 1000 does not.
        QTest::newRow("= to the byte") << qint64(100) << "=" << 100 << "bytes" << "100" << "P";
        QTest::newRow("= one more") << qint64(100) << "=" << 101 << "bytes" << "100" << "F";
        QTest::newRow("!= equal") << qint64(100) << "!=" << 100 << "bytes" << "100" << "F";
        QTest::newRow("!= other") << qint64(100) << "!=" << 1 << "Kb" << "100" << "P";
        QTest::newRow("< below") << qint64(999) << "<" << 1 << "Kb" << "999" << "P";
        QTest::newRow("< equal") << qint64(1000) << "<" << 1 << "Kb" << "1000" << "F";
        QTest::newRow("> above") << qint64(1000001) << ">" << 1 << "Mb" << "1000001" << "P";
        QTest::newRow("> equal") << qint64(1000000) << ">" << 1 << "Mb" << "1000000" << "F";
        // An operator outside the four tested above gives no outcome, though the size is still
        // measured and stored.
        QTest::newRow("<= is no word") << qint64(1) << "<=" << 5 << "bytes" << "1" << "-";
        QTest::newRow("5 Gb exactly")
            << qint64(5000000000) << "=" << 5 << "Gb" << "5000000000" << "P";
        // One byte above five billion tells the two sides apart, which a comparison in 32 bits or
        // in rounded numbers could miss.
        QTest::newRow("beyond 5 Gb")
            << qint64(5000000001) << ">" << 5 << "Gb" << "5000000001" << "P";
        // A missing file is measured as -53 and this number goes into the comparison as a size:
        // -53 < 1 passes and -53 > 1 fails. A "<" test therefore passes when its file is gone.
        QTest::newRow("missing, <") << qint64(-1) << "<" << 1 << "bytes" << "-53" << "P";
        QTest::newRow("missing, >") << qint64(-1) << ">" << 1 << "bytes" << "-53" << "F";
        QTest::newRow("missing, =") << qint64(-1) << "=" << 1 << "bytes" << "-53" << "F";
        QTest::newRow("missing, !=") << qint64(-1) << "!=" << 1 << "bytes" << "-53" << "P";
        // A limit of 0 shows that the folder is measured as -53 too; its own size on the disk
        // could not be below 0.
        QTest::newRow("a folder is no file") << qint64(-2) << "<" << 0 << "bytes" << "-53" << "P";
        // clang-format on
    }

    void fileSize()
    {
        QFETCH(qint64, size);
        QFETCH(QString, shouldBe);
        QFETCH(int, limit);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        QFETCH(QString, outcome);
        FileTestFixture f;
        f.setProp(4, 2, true);
        QString path = f.file("data.bin");
        // A size of -1 creates nothing, so the path stays missing.
        if (size >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size)); // sparse: no disk space needed
        } else if (size == -2) {
            path = f.files.path();
        }
        f.addTest(FileKind::FileSize, "size",
                  {{"FilePath", path},
                   {"ShouldBe", shouldBe},
                   {"FileSize", limit},
                   {"SizeUnit", unit},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FileSize), outcome);
        QCOMPARE(f.test(FileKind::FileSize).LastPollValue, value);
        // The status becomes 2 at a failure alone. A run without outcome leaves the 1 that the
        // kind starts with.
        QCOMPARE(int(f.test(FileKind::FileSize).LastPollStatus), outcome == "F" ? 2 : 1);
        QVERIFY(f.errRows().isEmpty()); // a missing file still counts as reached
        QVERIFY(f.errors().isEmpty());
    }

    void folderCounts_data()
    {
        // clang-format off
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shouldBe");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("outcome");
        const FileKind N = FileKind::FolderFiles;
        const FileKind S = FileKind::FolderSize;
        // root: a.log 10, b.LOG 20, c.txt 30, link.log -> sub/d.log (40), loop -> root;
        // sub: d.log 40, back -> ..; sub/deeper: e.log 50
        QTest::newRow("files *.log, own folder") << N << false << "*.log" << "<" << 4 << "3" << "P";
        // The three from above plus sub/d.log and sub/deeper/e.log make 5, so d.log counts twice,
        // once by its own name and once through the link.
        QTest::newRow("files *.log, all depths") << N << true << "*.log" << "<" << 4 << "5" << "F";
        // a.log, b.LOG, c.txt and link.log make 4; the entry "loop" leads to a folder and is not
        // counted.
        QTest::newRow("files *, own folder") << N << false << "*" << ">" << 3 << "4" << "P";
        QTest::newRow("files *, all depths") << N << true << "*" << ">" << 6 << "6" << "F";
        QTest::newRow("count equal fails <") << N << true << "*" << "<" << 6 << "6" << "F";
        // The count kinds know "<" and ">" alone. With another operator the count is still stored
        // as the last value, but no trap follows.
        QTest::newRow("= is no word, value follows") << N << true << "*" << "=" << 6 << "6" << "-";
        QTest::newRow("!= is no word") << N << true << "*" << "!=" << 1 << "6" << "-";
        // An empty filter matches no file name at all; it does not stand for "every file".
        QTest::newRow("empty filter") << N << true << "" << "<" << 1 << "0" << "P";
        // 10 + 20 + 40 = 70 bytes: the link adds the size of the file it leads to. 70 < 70 is
        // false, so the run fails.
        QTest::newRow("bytes *.log, own folder")
            << S << false << "*.LOG" << "<" << 70 << "70" << "F";
        // The 70 bytes of the folder itself plus 40 for d.log and 50 for e.log make 160, one above
        // the limit.
        QTest::newRow("bytes *.log, all depths")
            << S << true << "*.log" << ">" << 159 << "160" << "P";
        // 10 + 20 + 30 + 40 in the folder and 40 + 50 below it make 190, one below the limit.
        QTest::newRow("bytes *, all depths") << S << true << "*" << "<" << 191 << "190" << "P";
        QTest::newRow("bytes ? filter") << S << false << "?.txt" << ">" << 29 << "30" << "P";
        // clang-format on
    }

    // Links are followed to files only: the loops below the folder end nowhere.
    void folderCounts()
    {
        QFETCH(FileKind, kind);
        QFETCH(bool, subFolders);
        QFETCH(QString, filter);
        QFETCH(QString, shouldBe);
        QFETCH(int, limit);
        QFETCH(QString, value);
        QFETCH(QString, outcome);
        FileTestFixture f;
        const QString root = f.file("root");
        QDir().mkpath(root + "/sub/deeper");
        test::writeFile(root + "/a.log", QByteArray(10, 'a'));
        test::writeFile(root + "/b.LOG", QByteArray(20, 'b'));
        test::writeFile(root + "/c.txt", QByteArray(30, 'c'));
        test::writeFile(root + "/sub/d.log", QByteArray(40, 'd'));
        test::writeFile(root + "/sub/deeper/e.log", QByteArray(50, 'e'));
        // The target is relative and is resolved from the folder that holds the link, so it leads
        // to root/sub/d.log.
        QCOMPARE(::symlink("sub/d.log", QFile::encodeName(root + "/link.log").constData()), 0);
        // Two links lead back up, this one by an absolute path and the next by "..". A walk that
        // entered them would count files again, so the exact numbers also prove that it stays out.
        QCOMPARE(::symlink(QFile::encodeName(root).constData(),
                           QFile::encodeName(root + "/loop").constData()),
                 0);
        QCOMPARE(::symlink("..", QFile::encodeName(root + "/sub/back").constData()), 0);

        QMap<QString, QVariant> values{{"FolderPath", root},
                                       {"SubFolders", subFolders},
                                       {"FileFilter", filter},
                                       {"ShouldBe", shouldBe},
                                       {"TrapMethod", "infoSingle"}};
        // The limit column depends on the kind, and the unit belongs to the size kind alone.
        if (kind == FileKind::FolderFiles)
            values["NumFiles"] = limit;
        else {
            values["FolderSize"] = limit;
            values["SizeUnit"] = "bytes";
        }
        f.addTest(kind, "folder", values);
        f.build();
        QCOMPARE(runOnce(f, kind), outcome);
        QCOMPARE(f.test(kind).LastPollValue, value);
        QCOMPARE(f.test(kind).FolderPath, root); // the walk works on a copy of the path
        QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    }

    void twoFolderSizeTestsCountTheirOwnFolders()
    {
        FileTestFixture f;
        test::writeFile(f.file("one/x"), QByteArray(100, 'x'));
        QDir().mkpath(f.file("two"));
        test::writeFile(f.file("two/y"), QByteArray(7, 'y'));
        // The second test must start counting from zero: 7 bytes pass "< 50", while a total
        // carried over from the first folder would be 107 and fail. One call runs both tests in
        // slot order, hence "FP".
        for (const char *name : {"one", "two"})
            f.addTest(FileKind::FolderSize, name,
                      {{"FolderPath", f.file(name)},
                       {"ShouldBe", "<"},
                       {"FolderSize", 50},
                       {"SizeUnit", "bytes"},
                       {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FolderSize), QString("FP"));
        QCOMPARE(f.test(FileKind::FolderSize, 0).LastPollValue, QString("100"));
        QCOMPARE(f.test(FileKind::FolderSize, 1).LastPollValue, QString("7"));
    }

    void invalidFilterReportedOnce()
    {
        FileTestFixture f;
        // The folder below gives the walk a second place to visit, where the bad filter must not
        // be reported again.
        QDir().mkpath(f.file("d/e"));
        test::writeFile(f.file("d/x"), "x");
        f.addTest(FileKind::FolderFiles, "bad filter",
                  {{"FolderPath", f.file("d")},
                   {"FileFilter", "[x"},
                   {"SubFolders", true},
                   {"ShouldBe", "<"},
                   {"NumFiles", 1},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FolderFiles), QString("P"));
        QCOMPARE(f.errors(),
                 QStringList("[93] Invalid pattern string (Module: StringCompareText)"));
    }

    void folderNotReached()
    {
        FileTestFixture f;
        // One retry means two attempts, and NoRespTrap asks for a trap about the folder that was
        // not reached.
        f.setProp(4, 1, true);
        const QString path = f.file("gone");
        f.addTest(FileKind::FolderFiles, "gone",
                  {{"FolderPath", path}, {"TrapMethod", "infoSingle"}});
        f.build();
        // The waits are taken from the manual clock, so the ticks spent can be checked exactly and
        // no real time passes.
        const quint32 t0 = f.clock.tickCount();
        f.sched.FolderTestFiles("intervalTest3600");
        QCOMPARE(f.clock.tickCount() - t0, 80u); // two attempts
        QList<test::ReceivedTrap> traps = f.traps();
        QCOMPARE(traps.size(), 1);
        // The trap carries the error and the path in place of the fail text of the row.
        QCOMPARE(traps[0].info, "File not found (" + path + ")");
        QCOMPARE(f.errRows().size(), 1);
        QCOMPARE(f.errRows()[0].section('\t', 1),
                 "gone\tFolder Files\t" + path + "\tFile not found");
        const FileTestDef &t = f.test(FileKind::FolderFiles);
        QCOMPARE(int(t.LastPollStatus), 1); // the count kinds keep their state
        QCOMPARE(t.LastPollValue, QString("File not found"));
        // The second run writes another error row but sends no second trap. Had the trap been
        // repeated, its text would have given "?N".
        QCOMPARE(runOnce(f, FileKind::FolderFiles), QString("N"));
    }

    // A path that is a link loop, and a named pipe given as the folder to count, are reported as
    // what they are, not as paths not found.
    void pathsThatAreNoPaths()
    {
        FileTestFixture f;
        // Without NoRespTrap the failure is seen in the error row alone, so runOnce() gives a bare
        // "N".
        f.setProp(4, 0, false);
        const QString loop = f.file("loop");
        // The link is named "loop" and its target is "loop", so it leads to itself and resolving
        // it cannot succeed.
        QVERIFY(QFile::link("loop", loop));
        const QString pipe = f.file("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        f.addTest(FileKind::FileModified, "loop",
                  {{"FilePath", loop}, {"TrapMethod", "infoSingle"}});
        f.addTest(FileKind::FolderFiles, "pipe",
                  {{"FolderPath", pipe}, {"FileFilter", "*"}, {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FileModified), QString("N"));
        QCOMPARE(f.errRows().last().section('\t', 1), "loop\tFile Modified\t" + loop
                                                          + "\tPath/File access error: " + loop
                                                          + " (a symbolic-link loop)");
        // The outcome letter is left open on purpose of the check below, which looks at the
        // reported error alone.
        runOnce(f, FileKind::FolderFiles);
        QCOMPARE(f.errors(),
                 QStringList(
                     "[75] Path/File access error: " + pipe
                     + " (a named pipe, not a folder) (Module: CFileCounter_ContarArchivos)"));
    }

    void unreadableSubFolderLeftOut()
    {
        if (test::rerunAsNobody())
            return; // root reads every folder
        FileTestFixture f;
        const QString root = f.file("r");
        test::writeFile(root + "/a", "1");
        test::writeFile(root + "/locked/b", "22");
        test::writeFile(root + "/open/c", "333");
        // Without permissions the folder is still seen as an entry, but it can no longer be
        // listed.
        QVERIFY(QFile::setPermissions(root + "/locked", QFileDevice::Permissions()));
        f.addTest(FileKind::FolderSize, "r",
                  {{"FolderPath", root},
                   {"SubFolders", true},
                   {"ShouldBe", ">"},
                   {"FolderSize", 3},
                   {"SizeUnit", "bytes"},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        // 1 + 3 = 4 bytes are counted and pass "> 3". With the 2 bytes of the locked folder the
        // value would be 6, so the stored 4 proves that they were left out.
        QCOMPARE(runOnce(f, FileKind::FolderSize), QString("P")); // the partial count goes on
        // The permissions are given back before the remaining checks, because a failing check
        // returns at once and the temporary folder could then not be removed.
        QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner);
        QCOMPARE(f.test(FileKind::FolderSize).LastPollValue, QString("4"));
        QCOMPARE(f.errors(),
                 QStringList("[70] Permission denied (Module: CFileCounter_ContarArchivos)"));
    }

    void fileContentSearch_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("should");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("lines"); // SearchLine afterwards
        const QString B = "Search From Beginning";
        const QString C = "Continue From Last Search";
        const QByteArray log = "start\r\ndisk ERROR here\r\nERROR\r\nend\r\n";
        QTest::newRow("whole line") << log << "ERROR" << true << B << "Match" << "P" << 3;
        QTest::newRow("word alone matches no longer line")
            << QByteArray("disk ERROR here\n") << "ERROR" << true << B << "Match" << "F" << 1;
        QTest::newRow("anywhere") << log << "*ERROR*" << true << B << "Match" << "P" << 2;
        QTest::newRow("other case, case-insensitive")
            << log << "*error*" << false << B << "Match" << "P" << 2;
        // Without a match the search reads to the end, so SearchLine is the number of lines in the
        // file.
        QTest::newRow("other case, case-sensitive")
            << log << "*error*" << true << B << "Match" << "F" << 4;
        QTest::newRow("Not Match without a match")
            << log << "*panic*" << false << B << "Not Match" << "P" << 4;
        QTest::newRow("Not Match with a match")
            << log << "*ERR*" << false << B << "Not Match" << "F" << 2;
        QTest::newRow("last line without an end")
            << QByteArray("a\nb\nERROR") << "ERROR" << true << B << "Match" << "P" << 3;
        QTest::newRow("continue reads to the end")
            << log << "*ERROR*" << true << C << "Match" << "P" << 4;
        // With an unknown method no line is read, so there is no match and "Match" fails with
        // SearchLine at 0.
        QTest::newRow("other method: nothing read")
            << log << "*ERROR*" << true << "from beginning" << "Match" << "F" << 0;
        // The word decides about the trap alone. The search still takes place and moves SearchLine
        // to the end.
        QTest::newRow("other Should: searched, no trap")
            << log << "*ERROR*" << true << C << "match" << "-" << 4;
        // "##" stands for the two digits of 17, "[a-f]" for the f of "failed", and the star for
        // the rest of the line.
        QTest::newRow("wildcards")
            << QByteArray("job 17 failed\n") << "job ## [a-f]ail*" << true << B
                                   << "Match" << "P" << 1;
        // Ignoring case has to work on decoded characters: the capital Ü takes two bytes in UTF-8,
        // which a comparison of bytes would not fold.
        QTest::newRow("UTF-8 case")
            << QByteArray("Größe Überschritten\n") << "*überschritten*" << false
                                    << B << "Match" << "P" << 1;
        // A line is compared by its first 64 KiB and counts as one line.
        const QByteArray longLine = QByteArray(70000, 'x') + "TAIL\r\nERROR\r\n";
        QTest::newRow("long line: its start compared")
            << longLine << "xxx*" << true << B << "Match" << "P" << 1;
        // TAIL begins at byte 70000, beyond the 65536 that are compared, so it is not found, and
        // both lines are read.
        QTest::newRow("long line: its rest not compared")
            << longLine << "*TAIL*" << true << B << "Match" << "F" << 2;
        QTest::newRow("long line counts as one")
            << longLine << "ERROR" << true << B << "Match" << "P" << 2;
        // clang-format on
    }

    void fileContentSearch()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, method);
        QFETCH(QString, should);
        QFETCH(QString, outcome);
        QFETCH(int, lines);
        FileTestFixture f;
        const QString path = f.file("app.log");
        test::writeFile(path, text, 1700000000);
        f.addTest(FileKind::FileContent, "content",
                  {{"FilePath", path},
                   {"SearchString", pattern},
                   {"CaseSensitive", caseSensitive},
                   {"SearchMethod", method},
                   {"Should", should},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FileContent), outcome);
        const FileTestDef &t = f.test(FileKind::FileContent);
        QCOMPARE(t.SearchLine, lines);
        // The length is that of the whole file, even when the search stopped at an earlier line.
        // It serves to notice a file that has become shorter.
        QCOMPARE(t.SearchLength, text.size());
        QCOMPARE(t.LastPollValue, QString("2023-11-14 22:13:20"));
        // The file is unchanged: no search and no trap at the next run, also with infoSingle.
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("-"));
        QVERIFY(f.errors().isEmpty());
    }

    void fileContentContinues()
    {
        FileTestFixture f;
        const QString path = f.file("app.log");
        qint64 stamp = 1700000000;
        test::writeFile(path, "a\nb\n", stamp);
        f.addTest(FileKind::FileContent, "content",
                  {{"FilePath", path},
                   {"SearchString", "*ERR*"},
                   {"Should", "Match"},
                   {"SearchMethod", "Continue From Last Search"},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        // This reference is used across the rebuilds below, which fill slot 0 again in place.
        const FileTestDef &t = f.test(FileKind::FileContent);
        // Each write gets a time 10 seconds later, since a file with an unchanged time is not
        // searched.
        const auto step = [&](const QByteArray &text, bool append) {
            stamp += 10;
            test::writeFile(path, text, stamp,
                            append ? QIODevice::Append
                                   : QIODevice::WriteOnly | QIODevice::Truncate);
            return runOnce(f, FileKind::FileContent);
        };
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("F"));
        QCOMPARE(t.SearchLine, 2);
        QCOMPARE(step("ERR1\nlater ERR\n", true), QString("P"));
        QCOMPARE(t.SearchLine, 4);
        // The line after the match in that pass is never compared.
        QCOMPARE(step("c\n", true), QString("F"));
        QCOMPARE(step("d\nERR2\n", true), QString("P"));
        QCOMPARE(t.SearchLine, 7);
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("-"));
        // Touched with its text unchanged: searched again, but no line is new, so the match
        // already reported is not found a second time.
        stamp += 10;
        test::setTimes(path, stamp, stamp);
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("F"));
        QCOMPARE(t.SearchLine, 7);

        // Kept over a rebuild that keeps states, started again by a fresh one.
        f.sched.list().FilePollList_SaveStatus(f.ctx);
        f.build();
        f.sched.list().FilePollList_RestoreStatus(f.ctx);
        QCOMPARE(t.SearchLine, 7);
        QCOMPARE(step("e\n", true), QString("F"));
        f.build();
        QCOMPARE(t.SearchLine, 0);
        QCOMPARE(step("f\n", true), QString("P")); // the whole file again

        // A shorter file is searched from its first line.
        QCOMPARE(step("ERR0\n", false), QString("P"));
        QCOMPARE(t.SearchLine, 1);
        QCOMPARE(t.SearchLength, 5);
        // A file replaced by a longer one resumes after the old number of lines.
        QCOMPARE(step("ERR at line 1\nok\n", false), QString("F"));
        QCOMPARE(t.SearchLine, 2);
        QVERIFY(f.errors().isEmpty());
    }

    void infoSinglePassRepeatsTheId()
    {
        FileTestFixture f;
        const QString path = f.file("app.log");
        qint64 stamp = 1700000000;
        test::writeFile(path, "quiet\n", stamp);
        f.addTest(FileKind::FileContent, "content",
                  {{"FilePath", path},
                   {"SearchString", "*ERR*"},
                   {"Should", "Not Match"},
                   {"TrapMethod", "infoSingle"},
                   {"TrapSeverity", 2}});
        f.build();
        QStringList got;
        for (const QByteArray &text :
             {QByteArray("quiet\n"), QByteArray("ERR\n"), QByteArray("ok\n"),
              QByteArray("ok again\n"), QByteArray("ERR\n")}) {
            // The later time makes each write count as a change; with the old time the file would
            // not be searched and no trap would come.
            test::writeFile(path, text, stamp += 10);
            f.sched.FileTestContent("intervalTest3600");
            for (const test::ReceivedTrap &t : f.traps())
                got << QString("%1/%2").arg(t.severity).arg(t.trapId);
        }
        // Severity and id of five runs. Before the first failure a pass has the id 0. A failure
        // draws a new id, 1 and later 2, and the passes after it repeat that id, also the second
        // one in a row. Folder Files differs here: there a pass with "infoSingle" draws an id of
        // its own.
        QCOMPARE(got, (QStringList{"5/0", "2/1", "5/1", "5/1", "2/2"}));
    }

    void contentOfOtherKindsOfFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("device") << "device";
        QTest::newRow("folder") << "folder";
    }
    void contentOfOtherKindsOfFile()
    {
        // Only regular files are read: a pipe would block the service, a device never end.
        QFETCH(QString, kind);
        FileTestFixture f;
        QString path = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("fifo")) {
            path = f.file("pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = f.file("sub");
            QVERIFY(QDir().mkpath(path));
        }
        f.addTest(FileKind::FileContent, "content",
                  {{"FilePath", path},
                   {"SearchString", "*"},
                   {"Should", "Match"},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        // The pattern "*" would match whatever line was read, so the error below and a SearchLine
        // of 0 together show that nothing was read. The outcome letter is not checked.
        runOnce(f, FileKind::FileContent);
        QCOMPARE(f.errors(),
                 QStringList{QStringLiteral("[75] Path/File access error: %1 (not a regular file)"
                                            " (Module: TestForPatternMatch)")
                                 .arg(path)});
        QCOMPARE(f.test(FileKind::FileContent).SearchLine, 0);
    }

    void contentFileMissingAndUnreadable()
    {
        if (test::rerunAsNobody())
            return; // root reads every file
        FileTestFixture f;
        // No retries and no trap for an unreachable path, so the missing file gives a bare "N".
        f.setProp(4, 0, false);
        const QString path = f.file("app.log");
        f.addTest(FileKind::FileContent, "content",
                  {{"FilePath", path},
                   {"SearchString", "*ERR*"},
                   {"Should", "Match"},
                   {"TrapMethod", "infoSingle"}});
        f.build();
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("N"));
        QCOMPARE(f.test(FileKind::FileContent).LastPollStatus, qint16(1));
        test::writeFile(path, "ERR\n", 1700000000);
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("P"));
        // The file is longer and newer, so the next run has to open it and meets the missing read
        // permission.
        test::writeFile(path, "ERR\nERR\n", 1700000100);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Size and time can still be read without the permission, so the path counts as reached:
        // the run ends in a fail trap and an error event, and no error row is written.
        QCOMPARE(runOnce(f, FileKind::FileContent), QString("F")); // as a file without the line
        QCOMPARE(f.test(FileKind::FileContent).SearchLine, 1);     // kept from the last search
        QCOMPARE(f.errors().size(), 1);
        QVERIFY2(f.errors()[0].startsWith("[70] Permission denied"), qPrintable(f.errors()[0]));
        QVERIFY(f.errors()[0].endsWith("(Module: TestForPatternMatch)"));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_filetests_kinds)
#include "tst_filetests_kinds.moc"
