/*
 * Tests the event log: the wording of error texts, the mapping of entry types to syslog, and
 * entries written to a file and read back. Functions ending in _data fill a table, and Qt Test
 * runs the function of the same name once per row. The file tests write through EventLog into a
 * temporary folder of their own and check the result with readEventLogFile(), in places also
 * against the raw bytes. The one state that outlives a test object is the variable
 * TAVREL_EVENTLOG_FILE, which a single test sets and clears again; the other tests pass their path
 * explicitly.
 */
#include "platform/eventlog/eventlog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <syslog.h>
#include <sys/stat.h>

using namespace tavrel;

class TestEventLog : public QObject {
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void syslogMapping_data();
    void syslogMapping();
    void fileEntries_data();
    void fileEntries();
    void appendsAndKeepsMode();
    void fileFromEnvironment();
    void unwritableFile();
    void parseRejectsMalformed_data();
    void parseRejectsMalformed();
};

void TestEventLog::errorText_data()
{
    // clang-format off
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << 5 << "Access denied" << "Form_Load" << QString()
                           << "[5] Access denied (Module: Form_Load)";
    // The details follow the description with nothing put between them, so the caller must supply
    // the leading comma and space.
    QTest::newRow("details") << 6 << "Overflow" << "SnmpManager_Response"
                             << ", Device: sw1, Instance: 3"
                             << "[6] Overflow, Device: sw1, Instance: 3 (Module: SnmpManager_Response)";
    // The number is printed as signed decimal; read as unsigned 32-bit it would show as
    // 2147500037.
    QTest::newRow("negative") << -2147467259 << "Unspecified error" << "timer1" << QString()
                              << "[-2147467259] Unspecified error (Module: timer1)";
    // Both spaces stay when the description is empty: one follows the bracket, the other precedes
    // the parenthesis.
    QTest::newRow("empty description") << 0 << QString() << "timer2" << QString()
                                       << "[0]  (Module: timer2)";
    // clang-format on
}

void TestEventLog::errorText()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(QString, module);
    QFETCH(QString, details);
    QFETCH(QString, expected);
    // The tavrel:: prefix is needed: inside this class the plain name errorText finds the test
    // slot, which takes no arguments.
    QCOMPARE(tavrel::errorText(number, description, module, details), expected);
}

void TestEventLog::syslogMapping_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("priority");
    QTest::newRow("error") << 1 << LOG_ERR;
    QTest::newRow("warning") << 2 << LOG_WARNING;
    QTest::newRow("information") << 4 << LOG_INFO;
    // 8 stands for a type outside the three mapped ones, which falls back to LOG_NOTICE.
    QTest::newRow("other") << 8 << LOG_NOTICE;
}

void TestEventLog::syslogMapping()
{
    QFETCH(int, type);
    QFETCH(int, priority);
    QCOMPARE(syslogPriority(type), priority);
    QCOMPARE(syslogMessage(106, QStringLiteral("[5] x (Module: y)")),
             QStringLiteral("Event 106: [5] x (Module: y)"));
    // With an empty text the colon and space are dropped too, leaving just the event number.
    QCOMPARE(syslogMessage(101, QString()), QStringLiteral("Event 101"));
}

void TestEventLog::fileEntries_data()
{
    // clang-format off
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    QTest::newRow("started, no text") << 4 << 101 << QString() << QString();
    QTest::newRow("error") << 1 << 106 << "[5] Access denied (Module: dartSvc_State)"
                           << "[5] Access denied (Module: dartSvc_State)";
    QTest::newRow("warning") << 2 << 107 << "Pause is not implemented."
                             << "Pause is not implemented.";
    // Each control character becomes one space, so "\r\n" turns into two. This keeps an entry on
    // one line and its tabs usable as field separators.
    QTest::newRow("control characters") << 1 << 106 << QString::fromUtf8("a\tb\r\nc\nd")
                                        << "a b  c d";
    QTest::newRow("non-ASCII")
        << 4 << 107 << QString::fromUtf8("Größe Ω") << QString::fromUtf8("Größe Ω");
    // clang-format on
}

void TestEventLog::fileEntries()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, stored);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log(QStringLiteral("TavrelTest"), path);
    // A second of slack on either side keeps the time checks below from failing on rounding or a
    // small clock step.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(log.write(type, id, text));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    QVERIFY(raw.endsWith('\n'));
    // Exactly one newline, at the very end, shows that line breaks in the text did not split the
    // entry.
    QCOMPARE(raw.count('\n'), 1);
    const QString line = QString::fromUtf8(raw.chopped(1));
    // The pattern fixes the first four fields and the tab after them. For type 4 and id 101 it
    // ends in "\t4\t101\t"; the text itself is left to the next check, so it needs no escaping
    // here.
    const QRegularExpression shape(
        QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\tTavrelTest\\t%1\\t%2\\t")
            .arg(type)
            .arg(id));
    QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    // For the row without text this still requires the last tab, so the empty fifth field is
    // present in the file.
    QVERIFY(line.endsWith(u'\t' + stored));

    const QList<EventLogEntry> entries = readEventLogFile(path);
    // A failed QCOMPARE returns from the function, so entries[0] below is never reached with an
    // empty list.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].source, QStringLiteral("TavrelTest"));
    QCOMPARE(entries[0].type, type);
    QCOMPARE(entries[0].id, id);
    QCOMPARE(entries[0].text, stored);
    QVERIFY(entries[0].time >= before);
    QVERIFY(entries[0].time <= QDateTime::currentDateTime().addSecs(1));
}

void TestEventLog::appendsAndKeepsMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    {
        // The block closes the file, which flushes the foreign line to disk before the two logs
        // append to it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an entry\n");
    }
    // Two logs with different sources share one path, and their writes alternate, so neither may
    // truncate the file or overwrite the other's entries.
    EventLog a(QStringLiteral("Tavrel"), path);
    EventLog b(QStringLiteral("Other"), path);
    QVERIFY(a.write(EventType::Information, 101));
    QVERIFY(b.write(EventType::Warning, 107, QStringLiteral("Resume is not implemented.")));
    QVERIFY(a.write(EventType::Information, 102));

    // The foreign line stays; every entry is there at once, in order (no buffering).
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Four newlines are the foreign line plus three entries. The reader below returns three,
    // because it skips the line it can't parse.
    QCOMPARE(f.readAll().count('\n'), 4);
    const QList<EventLogEntry> e = readEventLogFile(path);
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].id, 101);
    QCOMPARE(e[1].source, QStringLiteral("Other"));
    QCOMPARE(e[1].text, QStringLiteral("Resume is not implemented."));
    QCOMPARE(e[2].id, 102);

    // A file the log creates itself is not world-readable.
    const QString fresh = dir.filePath(QStringLiteral("fresh.log"));
    QVERIFY(EventLog(QStringLiteral("Tavrel"), fresh).write(1, 106, QStringLiteral("x")));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // Only the bits for other users are tested; owner and group bits may differ. The 0u matches
    // the unsigned type of st_mode, as QCOMPARE wants both sides of one type.
    QCOMPARE(st.st_mode & 0007, 0u);
}

void TestEventLog::fileFromEnvironment()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("env.log"));
    // The variable must be set before the log is constructed without a path, as filePath() is
    // checked right after.
    qputenv("TAVREL_EVENTLOG_FILE", QFile::encodeName(path));
    {
        EventLog log(QStringLiteral("Tavrel"));
        QCOMPARE(log.filePath(), path);
        QVERIFY(
            log.write(EventType::Information, 107, QStringLiteral("The service was installed.")));
    }
    qunsetenv("TAVREL_EVENTLOG_FILE");
    EventLog quiet(QStringLiteral("Tavrel"));
    QVERIFY(quiet.filePath().isEmpty());
    // With no file configured, write() still reports success.
    QVERIFY(quiet.write(EventType::Information, 101)); // syslog only

    const QList<EventLogEntry> e = readEventLogFile(path);
    // One entry shows that the second log did not go on writing to the file named by the cleared
    // variable.
    QCOMPARE(e.size(), 1);
    QCOMPARE(e[0].text, QStringLiteral("The service was installed."));
}

void TestEventLog::unwritableFile()
{
    QTemporaryDir dir;
    EventLog log(QStringLiteral("Tavrel"), dir.filePath(QStringLiteral("missing/dir/events.log")));
    // The missing folders are not created: write() reports failure, and reading the absent file
    // gives an empty list.
    QVERIFY(!log.write(EventType::Error, 106, QStringLiteral("x")));
    QVERIFY(readEventLogFile(dir.filePath(QStringLiteral("missing/dir/events.log"))).isEmpty());
}

void TestEventLog::parseRejectsMalformed_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QString();
    // A valid line has five tab-separated fields: time, source, type, id and text. This one lacks
    // the tab after the id, so even an empty text needs its separator.
    QTest::newRow("four fields") << "2026-01-05T09:00:00.000\tTavrel\t4\t101";
    QTest::newRow("bad time") << "yesterday\tTavrel\t4\t101\t";
    QTest::newRow("bad type") << "2026-01-05T09:00:00.000\tTavrel\tinfo\t101\t";
    QTest::newRow("bad id") << "2026-01-05T09:00:00.000\tTavrel\t4\tx\t";
    // An extra tab makes the line invalid rather than part of the text. Entries from write() don't
    // run into this, since tabs in their text become spaces.
    QTest::newRow("six fields") << "2026-01-05T09:00:00.000\tTavrel\t4\t101\ta\tb";
}

void TestEventLog::parseRejectsMalformed()
{
    QFETCH(QString, line);
    QVERIFY(!parseEventLogLine(line).has_value());
    // The same line with a well-formed neighbour: only the neighbour is read.
    const auto good = parseEventLogLine(u"2026-01-05T09:00:00.000\tTavrel\t4\t101\t");
    QVERIFY(good.has_value());
    // The timestamp carries no zone and is read as local time, which is also what this QDateTime
    // constructor uses.
    QCOMPARE(good->time, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    QVERIFY(good->text.isEmpty());
}

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
