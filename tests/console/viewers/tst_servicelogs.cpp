// The six readers of the service's text files: good files of each layout, a torn last line, a
// bad line in the middle, an empty key cell, odd time-stamps and bytes, the poll list's first
// lines, and files with more records than the table holds.

#include "console/viewers/servicelogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel::console;

namespace {

// Runs every reader through one table that pairs its name with the file it opens, its function and
// the capacity of the table it fills. A data row names a reader as text, reader() finds its entry,
// and write() puts the row's bytes in the temporary folder under that entry's file name. The
// reader then fills an EntryTable, which entries() turns into plain string lists for the
// comparison. All tests share the one folder, so cleanup() must empty it between rows, or one
// row's file would be read by the next.
struct ReaderDef {
    const char *name;
    const char *file;
    Reader read;
    int capacity;
};

// The file names must match what the readers open. With a wrong one the reader finds no file and
// returns an empty table without a failure, so rows that expect nothing would still pass. The
// loops in cleanup() and missingFile() also run over this table, so a reader added here is covered
// by both.
const ReaderDef readers[] = {
    {"ReadPollList", "PollList.txt", ReadPollList, PollListCapacity},
    {"ReadPollListErr", "SnmpErr.txt", ReadPollListErr, PollErrCapacity},
    {"ReadPollFileSysErrors", "FileSysErr.txt", ReadPollFileSysErrors, FileSysErrCapacity},
    {"ReadTrapLog_Snmp", "LogFiles-Snmp.txt", ReadTrapLog_Snmp, AlarmLogCapacity},
    {"ReadTrapLog_FileSys", "LogFiles-FileSys.txt", ReadTrapLog_FileSys, AlarmLogCapacity},
    {"ReadTrapLog_WinEvent", "LogFiles-WinEvent.txt", ReadTrapLog_WinEvent, AlarmLogCapacity},
};

// A name that is not in the table ends the whole run through qFatal, which does not return, so no
// value is needed after it. The reference stays valid because the table is static.
const ReaderDef &reader(const QString &name)
{
    for (const ReaderDef &r : readers) {
        if (name == QLatin1String(r.name))
            return r;
    }
    qFatal("no reader %s", qPrintable(name));
}

// The two lines that must stand before the records. The title line has ten cells but a record has
// nine, because a record joins the node's number and name in its first cell, as in "12-core-sw-1".
const QByteArray PollHead = "2024-03-05 14:07:09\r\n#Node\tID-NodeName\tIpAddress\tGetComm\t"
                            "TrapComm\tPollInt\tTimeout\tRetries\tTestName\tType\r\n";

// Copies the first n cells. n must not exceed the number of cells an Entry holds.
QStringList cells(const Entry &e, int n)
{
    QStringList out;
    for (int k = 0; k < n; ++k)
        out << e[std::size_t(k)];
    return out;
}

// Only the first given columns of an entry are compared; what a reader leaves in later cells goes
// unnoticed.
QList<QStringList> entries(const EntryTable &t, int columns)
{
    QList<QStringList> out;
    for (const Entry &e : t.entries)
        out << cells(e, columns);
    return out;
}

} // namespace

class TestServiceLogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The file is opened without text mode, so the CRLF and LF ends in the test data reach the
    // disk unchanged. It is closed when f goes out of scope, before the caller starts a reader.
    void write(const char *file, const QByteArray &data)
    {
        QFile f(dir.filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(data), data.size());
    }

    // The slash has no effect here: the format is written with dashes, which stay as they are. The
    // expected dates therefore look just like those in the files.
    const DateTexts iso{QStringLiteral("YYYY-MM-DD"), u'/', u':'};

private slots:
    // Qt Test calls this after every test function and every data row. Removing a file that was
    // not written just returns false, which is fine here.
    void cleanup()
    {
        for (const ReaderDef &r : readers)
            QFile::remove(dir.filePath(QLatin1String(r.file)));
    }

    // In these rows failed and expected are independent: a reader can report a failure and still
    // deliver the good records. The first expected record also sets how many columns are compared,
    // so the records of a row must be equally long.
    void readsFiles_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<bool>("failed");
        using L = QList<QStringList>;

        // The alarm logs as the service writes them.
        QTest::newRow("snmp log")
            << "ReadTrapLog_Snmp"
            << QByteArray("2024-01-02 03:04:05\t7\talarmNew\tCpuLoad\tcore-sw-1\tCPU 95%\r\n"
                          "2024-01-02 03:09:05\t7\talarmCleared\tCpuLoad\tcore-sw-1\tCPU 20%\r\n")
            << L{{"2024-01-02", "03:04:05", "7", "alarmNew", "CpuLoad", "core-sw-1", "CPU 95%"},
                 {"2024-01-02", "03:09:05", "7", "alarmCleared", "CpuLoad", "core-sw-1", "CPU 20%"}}
            << false;
        QTest::newRow("file-system log")
            << "ReadTrapLog_FileSys"
            << QByteArray("2024-01-02 03:04:05\t12\talarmSingle\tBig log\tFile Size\tsize 9 MB\r\n")
            << L{{"2024-01-02", "03:04:05", "12", "alarmSingle", "Big log", "File Size",
                  "size 9 MB"}}
            << false;
        // This layout has one cell fewer than the other alarm logs: the time-stamp and four cells
        // give six columns, and the seventh must come out as an empty string.
        QTest::newRow("event log, no fifth field")
            << "ReadTrapLog_WinEvent"
            << QByteArray("2024-01-02 03:04:05\tWarning\tDisk\tHOST1\tDisk almost full\r\n")
            << L{{"2024-01-02", "03:04:05", "Warning", "Disk", "HOST1", "Disk almost full", ""}}
            << false;
        QTest::newRow("snmp errors")
            << "ReadPollListErr" << QByteArray("2024-01-02 03:04:05\tdev\tLocation\t1\r\n")
            << L{{"2024-01-02", "03:04:05", "dev", "Location", "1"}} << false;
        QTest::newRow("file-system errors")
            << "ReadPollFileSysErrors"
            << QByteArray("2024-01-02 03:04:05\tLogs\tFolder Size\t/var/log/x\tPath not found\r\n")
            << L{{"2024-01-02", "03:04:05", "Logs", "Folder Size", "/var/log/x", "Path not found"}}
            << false;

        // Lines being appended, and lines the reader cannot use.
        QTest::newRow("torn last line: left for the next read, no message")
            << "ReadTrapLog_Snmp"
            << QByteArray("2024-01-02 03:04:05\t7\talarmNew\tT\tdev\tdown\r\n"
                          "2024-01-02 03:04:06\t8\talarmNe")
            << L{{"2024-01-02", "03:04:05", "7", "alarmNew", "T", "dev", "down"}} << false;
        // All cells are there, but without a line end the last one may still grow, "1" becoming
        // "12" for instance. The line is therefore held back, and that is no failure.
        QTest::newRow("torn whole line without its end")
            << "ReadPollListErr" << QByteArray("2024-01-02 03:04:05\tdev\tT\t1") << L{} << false;
        // The second line has only two cells. It sets the failure flag but must not end the
        // reading, so records 7 and 8 both arrive.
        QTest::newRow("bad line in the middle: skipped, the rest read")
            << "ReadTrapLog_Snmp"
            << QByteArray("2024-01-02 03:04:05\t7\talarmNew\tT\tdev\tdown\r\n"
                          "2024-01-02 03:09:05\t7\r\n"
                          "2024-01-02 04:00:00\t8\talarmNew\tU\tedge\tif 3 down\r\n")
            << L{{"2024-01-02", "03:04:05", "7", "alarmNew", "T", "dev", "down"},
                 {"2024-01-02", "04:00:00", "8", "alarmNew", "U", "edge", "if 3 down"}}
            << true;
        // An empty line that has its line end is a complete line with too few cells, so it counts
        // as bad, unlike a torn one.
        QTest::newRow("empty line in the middle")
            << "ReadPollListErr"
            << QByteArray(
                   "2024-01-02 03:04:05\tdev\tT\t1\r\n\r\n2024-01-02 03:04:06\tdev\tT\t2\r\n")
            << L{{"2024-01-02", "03:04:05", "dev", "T", "1"},
                 {"2024-01-02", "03:04:06", "dev", "T", "2"}}
            << true;
        // Splitting stops once the last column is reached: the first five TABs separate cells, and
        // the sixth belongs to the message.
        QTest::newRow("TAB in the last cell stays")
            << "ReadTrapLog_Snmp"
            << QByteArray("2024-01-02 04:00:00\t8\talarmNew\tIfStatus\tedge\tif 3 down\tport 3\r\n")
            << L{{"2024-01-02", "04:00:00", "8", "alarmNew", "IfStatus", "edge",
                  "if 3 down\tport 3"}}
            << false;
        // Two TABs in a row give an empty cell, not a missing one, so the record is kept and the
        // cells after it do not shift.
        QTest::newRow("empty key cell hides nothing after it")
            << "ReadPollListErr"
            << QByteArray("2024-01-02 03:04:05\tdev\t\t1\r\n2024-01-02 03:04:06\tdev\tT\t2\r\n")
            << L{{"2024-01-02", "03:04:05", "dev", "", "1"},
                 {"2024-01-02", "03:04:06", "dev", "T", "2"}}
            << false;
        // The empty first cell is the time-stamp, so date and time both come out empty while the
        // other cells keep their columns.
        QTest::newRow("line beginning with a TAB")
            << "ReadTrapLog_WinEvent"
            << QByteArray("\tError\tsrc\tHOST\tx\r\n2024-01-02 03:04:05\tError\tsrc\tHOST\ty\r\n")
            << L{{"", "", "Error", "src", "HOST", "x", ""},
                 {"2024-01-02", "03:04:05", "Error", "src", "HOST", "y", ""}}
            << false;
        QTest::newRow("no time-stamp: shown whole as the date")
            << "ReadPollListErr" << QByteArray("yesterday\tdev\tT\t1\r\n")
            << L{{"yesterday", "", "dev", "T", "1"}} << false;
        QTest::newRow("LF line ends")
            << "ReadPollListErr" << QByteArray("2024-01-02 03:04:05\tdev\tT\t1\n")
            << L{{"2024-01-02", "03:04:05", "dev", "T", "1"}} << false;
        QTest::newRow("UTF-8")
            << "ReadTrapLog_WinEvent"
            << QByteArray("2024-01-02 03:04:05\tError\tDienst\tH\xc3\xb6st\tgr\xc3\xbcn\r\n")
            << L{{"2024-01-02", "03:04:05", "Error", "Dienst", QString::fromUtf8("H\xc3\xb6st"),
                  QString::fromUtf8("gr\xc3\xbcn"), ""}}
            << false;
        // The byte 0xFC cannot occur in UTF-8 but is a u-umlaut in Latin-1, so the expected text
        // equals the one in the row above.
        QTest::newRow("a byte that is no UTF-8: the line read as Latin-1")
            << "ReadTrapLog_WinEvent"
            << QByteArray("2024-01-02 03:04:05\tError\tDienst\tHOST\tgr\xfcn\r\n")
            << L{{"2024-01-02", "03:04:05", "Error", "Dienst", "HOST",
                  QString::fromUtf8("gr\xc3\xbcn"), ""}}
            << false;
        // An empty log is a normal state, whereas an empty poll list fails because its two head
        // lines are missing.
        QTest::newRow("empty log") << "ReadTrapLog_Snmp" << QByteArray() << L{} << false;

        // The poll list: its date line, its title line, then nine cells a record.
        QTest::newRow("poll list")
            << "ReadPollList"
            << PollHead
                   + "12-core-sw-1\t10.0.0.1\tpublic\tprivate\t60\t3\t2\tCpuLoad\tSingle\r\n"
                     "13-edge\t10.0.0.2\tpublic\tprivate\t300\t5\t1\tIfStatus\tTable\r\n"
                     "14\t10.0.0.3\tpublic\tprivate\t30\t2\t0\tPing\tSingle\r\n"
            << L{{"CpuLoad", "Single", "core-sw-1", "10.0.0.1", "60", "3", "2"},
                 {"IfStatus", "Table", "edge", "10.0.0.2", "300", "5", "1"},
                 {"Ping", "Single", "14", "10.0.0.3", "30", "2", "0"}}
            << false;
        // The first record lacks its type, eight cells instead of nine, so it is skipped and
        // flagged. The date line was still read, so readsFiles() expects the sync time here too.
        QTest::newRow("poll list, short record")
            << "ReadPollList"
            << PollHead
                   + "12-a\t10.0.0.1\tpublic\tprivate\t60\t3\t2\tCpuLoad\r\n"
                     "13-b\t10.0.0.2\tpublic\tprivate\t300\t5\t1\tIfStatus\tTable\r\n"
            << L{{"IfStatus", "Table", "b", "10.0.0.2", "300", "5", "1"}} << true;
        QTest::newRow("poll list, no records") << "ReadPollList" << PollHead << L{} << false;
        // Without the title line the head is incomplete: the read fails, and not even the date
        // that is present is reported as a sync time.
        QTest::newRow("poll list, only its date line")
            << "ReadPollList" << QByteArray("2024-03-05 14:07:09\r\n") << L{} << true;
        QTest::newRow("poll list, empty") << "ReadPollList" << QByteArray() << L{} << true;
    }

    void readsFiles()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, content);
        QFETCH(QList<QStringList>, expected);
        QFETCH(bool, failed);
        // The fetched string hides the function of the same name, hence the leading colons.
        const ReaderDef &r = ::reader(reader);
        write(r.file, content);

        EntryTable table(r.capacity);
        // Stale entries prove that a reader replaces the table's content instead of adding to it,
        // also when it finds no record.
        table.entries.resize(3); // what an earlier read left
        const ReadResult result = r.read(dir.path(), iso, table);
        QCOMPARE(result.failed, failed);
        // With nothing expected there is no record to take the width from; 7 then only shapes the
        // output if entries turn up after all.
        QCOMPARE(entries(table, expected.isEmpty() ? 7 : int(expected.first().size())), expected);
        // Two line ends mean that both head lines are complete, which is what a sync time depends
        // on. The date is fixed because the poll list rows with a full head all begin with
        // PollHead.
        if (reader == QLatin1String("ReadPollList") && content.count('\n') >= 2) {
            QVERIFY(result.hasSync);
            QCOMPARE(result.syncDate, QStringLiteral("2024-03-05"));
            QCOMPARE(result.syncTime, QStringLiteral("14:07:09"));
        } else {
            QVERIFY(!result.hasSync);
        }
    }

    // A file that does not exist counts as an empty one, not as a failure, even for the poll list.
    // Entries from an earlier read must still go.
    void missingFile()
    {
        for (const ReaderDef &r : readers) {
            EntryTable table(r.capacity);
            table.entries.resize(2);
            const ReadResult result = r.read(dir.path(), iso, table);
            QVERIFY2(!result.failed && !result.hasSync, r.name);
            QVERIFY2(table.entries.empty(), r.name);
        }
    }

    void unreadableFile()
    {
        // A folder where the file belongs cannot be read as one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("SnmpErr.txt")));
        EntryTable table(PollErrCapacity);
        QVERIFY(ReadPollListErr(dir.path(), iso, table).failed);
        QVERIFY(table.entries.empty());
        // The folder has to go here, because QFile::remove() in cleanup() does not delete folders
        // and a later write() to that name could not open its file.
        QVERIFY(QDir(dir.filePath(QStringLiteral("SnmpErr.txt"))).removeRecursively());
    }

    // In line, %1 stands for the record's number, counted from 1. The cell in column carries that
    // number, so lastKept is the capacity itself, "T1000" for a table of 1000.
    void capacity_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("lastKept");
        QTest::newRow("poll list")
            << "ReadPollList" << QByteArray("1-n%1\t10.0.0.1\tp\tt\t60\t3\t2\tT%1\tSingle\r\n")
            << int(PollListCol::TestName) << "T4000";
        QTest::newRow("snmp errors")
            << "ReadPollListErr" << QByteArray("2024-01-02 03:04:05\tdev\tT%1\t1\r\n")
            << int(PollErrCol::TestName) << "T1000";
        QTest::newRow("file-system errors")
            << "ReadPollFileSysErrors"
            << QByteArray("2024-01-02 03:04:05\tT%1\tFile Size\t/p\tx\r\n")
            << int(FileSysErrCol::TestName) << "T1000";
        QTest::newRow("alarm log")
            << "ReadTrapLog_Snmp" << QByteArray("2024-01-02 03:04:05\t%1\talarmNew\tT\td\tx\r\n")
            << int(AlarmLogCol::Field1) << "10000";
    }

    void capacity()
    {
        // One record more than the table holds, and a bad line after it that is never reached:
        // the first records are kept, without a message.
        QFETCH(QString, reader);
        QFETCH(QByteArray, line);
        QFETCH(int, column);
        QFETCH(QString, lastKept);
        const ReaderDef &r = ::reader(reader);
        // The poll list needs its head before the records or the read would fail; the other files
        // start with their first record.
        QByteArray data = reader == QLatin1String("ReadPollList") ? PollHead : QByteArray();
        // arg() replaces every %1 in the line, so the poll list's node name and test name get the
        // same number.
        for (int n = 1; n <= r.capacity + 1; ++n)
            data += QString::fromLatin1(line).arg(n).toLatin1();
        data += "bad\r\n";
        write(r.file, data);

        EntryTable table(r.capacity);
        QVERIFY(!r.read(dir.path(), iso, table).failed);
        QCOMPARE(int(table.entries.size()), r.capacity);
        // The number in the last entry shows which end was cut: had the newest records been kept,
        // a table of 1000 would end with T1001.
        QCOMPARE(table.entries.back()[std::size_t(column)], lastKept);
    }

    // Day 5 and month 3 differ, so a swapped order shows. The separators replace the slashes of
    // the format and the colons of the time; the dashes of the iso row stay.
    void dateFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QChar>("dateSep");
        QTest::addColumn<QChar>("timeSep");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("iso") << "YYYY-MM-DD" << QChar(u'/') << QChar(u':') << "2024-03-05"
                             << "14:07:09";
        QTest::newRow("us") << "MM/DD/YYYY" << QChar(u'/') << QChar(u':') << "03/05/2024"
                            << "14:07:09";
        QTest::newRow("european") << "DD/MM/YYYY" << QChar(u'/') << QChar(u':') << "05/03/2024"
                                  << "14:07:09";
        // A locale that writes full stops between day, month and year, and between the hours.
        QTest::newRow("full stops") << "DD/MM/YYYY" << QChar(u'.') << QChar(u'.') << "05.03.2024"
                                    << "14.07.09";
    }

    // Dates reach the screen texts by two ways, the time-stamp of a record and the date line of
    // the poll list, and both must follow the same format. The head alone is enough for the
    // second.
    void dateFormats()
    {
        QFETCH(QString, format);
        QFETCH(QChar, dateSep);
        QFETCH(QChar, timeSep);
        QFETCH(QString, date);
        QFETCH(QString, time);
        write("FileSysErr.txt", "2024-03-05 14:07:09\tT\tFile Size\t/p\tx\r\n");
        write("PollList.txt", PollHead);
        const DateTexts dates{format, dateSep, timeSep};

        EntryTable table(FileSysErrCapacity);
        ReadPollFileSysErrors(dir.path(), dates, table);
        QCOMPARE(table.entries.at(0)[FileSysErrCol::Date], date);
        QCOMPARE(table.entries.at(0)[FileSysErrCol::Time], time);
        EntryTable list(PollListCapacity);
        const ReadResult r = ReadPollList(dir.path(), dates, list);
        QCOMPARE(r.syncDate, date);
        QCOMPARE(r.syncTime, time);
    }

    // Takes the separators from a locale instead of setting them by hand, and calls split()
    // directly without a file. German dates use full stops but German times keep the colon, so the
    // two separators must be found separately.
    void localeSeparators()
    {
        const DateTexts german = DateTexts::forLocale(QStringLiteral("DD/MM/YYYY"),
                                                      QLocale(QLocale::German, QLocale::Germany));
        QString date, time;
        german.split(u"2024-03-05 14:07:09", date, time);
        QCOMPARE(date, QStringLiteral("05.03.2024"));
        QCOMPARE(time, QStringLiteral("14:07:09"));
        const DateTexts c = DateTexts::forLocale(QStringLiteral("MM/DD/YYYY"), QLocale::c());
        c.split(u"2024-03-05 14:07:09", date, time);
        QCOMPARE(date, QStringLiteral("03/05/2024"));
    }
};

// No application object is created, as the tests need only files and strings and no event loop.
QTEST_APPLESS_MAIN(TestServiceLogs)
#include "tst_servicelogs.moc"
