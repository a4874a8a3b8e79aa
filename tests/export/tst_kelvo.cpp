// The node export as a library: command line, header, value formatting, the walk and its
// calls, the golden files over the map file, and the failure paths.

#include "export/kelvo.h"
#include "platform/mapdb/filemapdb.h"
#include "samplemap.h"
#include "support/fakemapdb.h"

#include <QBuffer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::kelvo;
using mapdb::FakeMapDatabase;
using mapdb::FileMapDatabase;
using mapdb::MapContent;

namespace {

// The text "<missing>" keeps a file that cannot be opened apart from an empty one, and shows up in
// the message of a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray golden(const char *name)
{
    // TAVREL_FIXTURES_DIR has to be defined by the build as a string literal, since it is joined
    // to the next literal at compile time.
    return readFile(QStringLiteral(TAVREL_FIXTURES_DIR "/export/") + QLatin1String(name));
}

int fileMode(const QString &path)
{
    // The mask keeps the permission bits with the set-id and sticky bits and drops the file type.
    // A failed stat gives -1, which no real mode equals.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList words(const char *line)
{
    // Gives one argument per word, as a shell would pass them; repeated blanks yield no empty
    // arguments.
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Runs the export over the sample map file with the given arguments (the output file name is
// taken inside `dir`).
int runOverMapFile(const test::SampleSite &site, QStringList arguments)
{
    // The list is taken by value, so the caller's first argument stays the bare file name and can
    // be used again to find the output. The list must not be empty.
    arguments[0] = site.workDir() + QLatin1Char('/') + arguments[0];
    FileMapDatabase db(site.snmpcDir());
    QBuffer usage;
    // The usage buffer must be open for writing because runKelvo() takes it as its output, but its
    // content is not looked at here.
    usage.open(QIODevice::WriteOnly);
    return runKelvo(arguments, db, usage);
}

// The first word is the output file. "comma" chooses the separator, and "getcomm" both selects a
// column and limits the walk to devices.
const char ServiceLine[] =
    "Kelvo.tmp comma name address status icon ident group setcomm getcomm user1 user2";

} // namespace

class TestKelvo : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QStringList>("fields"); // header names selected
        // Fields are listed by header name, which can differ from the keyword: ident gives RecNo,
        // user1 Timeout and user2 PollAgent. They come in table order, so GetComm stands before
        // SetComm although the words are the other way round.
        QTest::newRow("service, one argument each")
            << words(ServiceLine) << "Kelvo.tmp" << true << true
            << QStringList{"Name", "Address", "Status", "Icon", "RecNo", "GetComm", "SetComm", "Group", "Timeout", "PollAgent"};
        // The whole line arrives as a single argument and must give the same request, so the
        // parser has to split the arguments into words itself.
        QTest::newRow("service, one argument in all")
            << QStringList{QString::fromLatin1(ServiceLine)} << "Kelvo.tmp" << true << true
            << QStringList{"Name", "Address", "Status", "Icon", "RecNo", "GetComm", "SetComm", "Group", "Timeout", "PollAgent"};
        // Blanks and tabs at either end, an empty argument and double blanks vanish. The first
        // word that remains is the file name, "out.txt".
        QTest::newRow("blanks and tabs between words")
            << QStringList{" out.txt\t", "", " name  type "} << "out.txt" << false << false
            << QStringList{"Name", "Type"};
        QTest::newRow("file name alone")
            << QStringList{"/tmp/x.txt"} << "/tmp/x.txt" << false << false << QStringList{};
        // The name contains "comma" and "getcomm", yet neither the separator nor the device filter
        // may change.
        QTest::newRow("file name never selects")
            << QStringList{"names-comma-getcomm.txt"} << "names-comma-getcomm.txt"
                                                  << false << false << QStringList{};
        // The first word is the file name even when it is a keyword, so "name" selects no column
        // and just "type" does.
        QTest::newRow("keyword as file name")
            << words("name type") << "name" << false << false << QStringList{"Type"};
        // None of the three words has the exact spelling of a keyword, so each is ignored: no
        // column, no separator, no device filter.
        QTest::newRow("case-sensitive")
            << words("o Name COMMA Getcomm") << "o" << false << false << QStringList{};
        // Each word contains a keyword with an extra letter. A search for keywords inside the line
        // would select all four.
        QTest::newRow("whole words only")
            << words("o names commas getcomms xicon") << "o" << false << false << QStringList{};
        QTest::newRow("pollint has no box")
            << words("o pollint") << "o" << false << false << QStringList{"Pollint"};
        QTest::newRow("getcomm selects and filters")
            << words("o getcomm") << "o" << false << true << QStringList{"GetComm"};
        // An unknown word is skipped without an error and without ending the parsing: "hasftp"
        // after it still counts.
        QTest::newRow("unknown words ignored")
            << words("o comma zzz hasftp") << "o" << true << false << QStringList{"Has FTP"};
        // clang-format on
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(bool, comma);
        QFETCH(bool, devices);
        QFETCH(QStringList, fields);
        const auto request = parseCommandLine(arguments);
        // Must come before the accesses below, as the request is an optional and is empty for a
        // command line without words.
        QVERIFY(request.has_value());
        QCOMPARE(request->outputFile, file);
        QCOMPARE(request->comma, comma);
        QCOMPARE(request->separator(), comma ? ';' : '\t');
        QCOMPARE(request->deviceFilter, devices);
        QStringList selected;
        // Reads the selection by position in ExportFieldTable, so `selected` and the table must
        // keep the same order and length.
        for (int i = 0; i < ExportFieldCount; ++i) {
            if (request->selected[i])
                selected << QString::fromLatin1(ExportFieldTable[i].headerName);
        }
        QCOMPARE(selected, fields);
    }

    void emptyCommandLineShowsUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // With no arguments, an empty one or just white space, no word is left for the file name,
        // and that alone decides on the usage text.
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("empty argument") << QStringList{QString()};
        QTest::newRow("blanks") << QStringList{QStringLiteral("  "), QStringLiteral("\t")};
    }
    void emptyCommandLineShowsUsage()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(!parseCommandLine(arguments).has_value());
        FakeMapDatabase db;
        QBuffer usage;
        usage.open(QIODevice::WriteOnly);
        // 255 is the exit status for a call without parameters, distinct from the 1, 2 and 3 of a
        // failed export.
        QCOMPARE(runKelvo(arguments, db, usage), 255);
        // usageText() has no line end of its own; runKelvo() adds one.
        QCOMPARE(usage.data(), usageText() + '\n');
        QVERIFY(db.calls.isEmpty()); // no log-on at all
        const QList<QByteArray> lines = usageText().split('\n');
        // Seven parts mean six line breaks inside the text and none at its end.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), QByteArray("Kelvo ver 1.0"));
        QCOMPARE(lines.at(1), QByteArray());
        QCOMPARE(lines.at(2), QByteArray("Need parameters to function:"));
        QCOMPARE(lines.at(6), QByteArray(" hasrmon user1 user2 user3 user4"));
        // Every keyword the tool knows is named in the usage text.
        for (const ExportField &f : ExportFieldTable)
            QVERIFY2(usageText().contains(' ' + QByteArray(f.keyword)), f.keyword);
    }

    // Each row: the keywords given, the header they give; the file then holds a line per
    // object with as many cells as the header.
    void headers_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("header");
        // The header starts with "#" and ends with CR LF, and there is no separator after the last
        // name.
        QTest::newRow("service") << words(ServiceLine)
                                 << QByteArray("#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;PollAgent\r\n");
        // With a single field no separator may remain between "Name" and the line end.
        QTest::newRow("one field, no separator left")
            << words("out.txt name") << QByteArray("#Name\r\n");
        // Nothing is selected, so the file is the single character "#", without a line end and
        // without lines for the objects.
        QTest::newRow("capitalised keyword selects nothing")
            << words("out.txt Name") << QByteArray("#");
        QTest::newRow("file name alone") << words("out.txt") << QByteArray("#");
        QTest::newRow("file named after a field") << words("names.txt") << QByteArray("#");
        QTest::newRow("separator only") << words("out.txt comma") << QByteArray("#");
        // "name" given twice makes one column, and Name comes first because the table decides the
        // order, not the words.
        QTest::newRow("table order, not word order") << words("out.txt user2 user1 name name")
                                                     << QByteArray("#Name\tTimeout\tPollAgent\r\n");
        // Here hassmtp appears as ReadAccess, hasrmon as WriteAccess, parent as Submap and ident
        // as RecNo. The names in the header are what a reader of the file sees, so they must not
        // be replaced by the keywords.
        QTest::newRow("renamed headers") << words("out.txt comma hasrmon hassmtp ident parent")
                                         << QByteArray("#Submap;RecNo;ReadAccess;WriteAccess\r\n");
        QTest::newRow("Has names")
            << words("out.txt comma user4 user3 hasftp hashttp hastelnet hassnmp hasip")
                                   << QByteArray("#Has IP;HasSNMP;Has TELNET;Has HTTP;Has FTP;Has USER3;Has USER4\r\n");
        QTest::newRow("pollint") << words("out.txt objectid pollint description")
                                 << QByteArray("#ObjectID\tPollint\tDescription\r\n");
        QTest::newRow("every field")
            << words("out.txt comma name type address objectid pollint description status icon parent macaddr ident "
                     "getcomm setcomm group hasip hassnmp hastelnet hashttp hasftp hassmtp hasrmon user1 user2 user3 user4")
            << QByteArray("#Name;Type;Address;ObjectID;Pollint;Description;Status;Icon;Submap;MAC;RecNo;GetComm;SetComm;"
                          "Group;Has IP;HasSNMP;Has TELNET;Has HTTP;Has FTP;ReadAccess;WriteAccess;Timeout;PollAgent;"
                          "Has USER3;Has USER4\r\n");
        // clang-format on
    }
    void headers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, header);
        test::SampleSite site;
        QVERIFY(site.create());
        QCOMPARE(runOverMapFile(site, arguments), 0);
        const QByteArray text = readFile(site.workDir() + QLatin1Char('/') + arguments.first());
        QVERIFY(text.startsWith(header));
        // Without columns the file has to be exactly "#"; the line checks below would not apply to
        // it.
        if (header == "#") {
            QCOMPARE(text, header); // no field: the objects add nothing
            return;
        }
        QVERIFY(text.endsWith("\r\n"));
        // A header with one field contains neither separator, so the tab is assumed. Both counts
        // below are then 0, because tabs inside values are replaced.
        const char separator = header.contains(';') ? ';' : '\t';
        QList<QByteArray> lines = text.split('\n');
        // The text ends with a line feed, so splitting leaves an empty last piece. It is taken off
        // before the lines are checked.
        QCOMPARE(lines.takeLast(), QByteArray());
        // With "getcomm" the lines are the header and three devices, 4 in all; without it the five
        // objects make 6.
        QVERIFY(lines.size() >= 4); // the header and at least the three devices
        for (const QByteArray &line : lines) {
            // Exactly one CR, at the very end, shows that line breaks inside values, such as the
            // one in the name of object 3, do not reach the file.
            QVERIFY2(line.endsWith('\r') && line.count('\r') == 1, line.constData());
            // Equal counts mean that separators inside values are replaced too: "lab;switch" must
            // not add a column when the separator is ";".
            QCOMPARE(line.count(separator), header.count(separator));
        }
    }

    void goldenFiles_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("service command line") << words(ServiceLine) << golden("service-comma.txt");
        // There is no "getcomm" here, so the subnet and the goto object are written as well, with
        // their missing values and the parent that does not exist.
        QTest::newRow("tab separator, every object")
            << words("nodes.txt name type parent description hasip hassnmp ident macaddr objectid pollint hassmtp user3")
            << golden("tab-fields.txt");
        // clang-format on
    }
    void goldenFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        test::SampleSite site;
        QVERIFY(site.create());
        QCOMPARE(runOverMapFile(site, arguments), 0);
        const QString out = site.workDir() + QLatin1Char('/') + arguments.first();
        QCOMPARE(readFile(out), expected);
        // Read and write for the owner and nothing for others, since the columns can hold
        // community names.
        QCOMPARE(fileMode(out), 0600);
        // The listing includes hidden files, so a working file left beside the result would be
        // noticed.
        QCOMPARE(QDir(site.workDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{arguments.first()});
    }

    void replacesAnOldFile()
    {
        test::SampleSite site;
        QVERIFY(site.create());
        const QString out = site.workDir() + QStringLiteral("/Kelvo.tmp");
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Old content that was not cut off would leave "z" characters behind the new lines.
        old.write(QByteArray(5000, 'z'));
        // The old file may be read by others. The mode must be 0600 afterwards, so the permissions
        // of the file replaced must not carry over.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                           | QFileDevice::ReadOther);
        // Closing writes the buffered bytes out, so the export really meets a filled file.
        old.close();
        QCOMPARE(runOverMapFile(site, words(ServiceLine)), 0);
        QCOMPARE(readFile(out), golden("service-comma.txt"));
        QCOMPARE(fileMode(out), 0600);
    }

    void values_data()
    {
        // clang-format off
        QTest::addColumn<quint32>("attribute");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("expected");
        using namespace test::attr;
        // Object 1 of the map below.
        QTest::newRow("integer") << Status << ';' << QByteArray("-2147483648");
        // A missing integer is written as 0, so the output does not tell it apart from a stored 0.
        QTest::newRow("integer missing") << User1 << ';' << QByteArray("0");
        // The stored value is -5: each nonzero number counts as True, not just 1.
        QTest::newRow("Boolean nonzero") << HasIp << ';' << QByteArray("True");
        QTest::newRow("Boolean zero") << HasSnmp << ';' << QByteArray("False");
        QTest::newRow("Boolean missing") << User3 << ';' << QByteArray("False");
        // The stored name is "a;b", CR, LF, "c", tab, "d e". Each special character becomes one
        // blank, so CR LF leaves two between "b" and "c".
        QTest::newRow("text, comma") << Name << ';' << QByteArray("a b  c d e");
        // With the tab as separator the semicolon is an ordinary character and stays, while tab,
        // CR and LF are still replaced.
        QTest::newRow("text, tab") << Name << '\t' << QByteArray("a;b  c d e");
        QTest::newRow("text missing") << Group << ';' << QByteArray();
        // The stored text has 4000 characters; 1023 come out, as from a 1024-byte buffer with its
        // closing zero.
        QTest::newRow("text cut to the buffer") << Description << ';' << QByteArray(1023, 'd');
        QTest::newRow("icon text") << Icon << ';' << QByteArray("hub.ico");
        QTest::newRow("reference to a name with separators")
            << Parent << ';' << QByteArray("x y z");
        // Object 1 has the number 1, so the first label, for 0, must be passed over. The tab in
        // the matching label becomes a blank, as in other texts.
        QTest::newRow("enumerated, label matches") << Ident << ';' << QByteArray("label one");
        // The kind is the number of 8192 steps above 896 * 8192. Status, 7348484, is one step plus
        // 260 and reads as an integer; HasIp, 7356702, is two steps plus 286 and reads as a
        // Boolean. Kinds 0, 6 and 15 have no format of their own and give "UNK".
        QTest::newRow("kind 0") << quint32(896 * 8192) << ';' << QByteArray("UNK");
        QTest::newRow("kind 6") << quint32(896 * 8192 + 6 * 8192) << ';' << QByteArray("UNK");
        QTest::newRow("kind 15") << quint32(896 * 8192 + 15 * 8192 + 5) << ';' << QByteArray("UNK");
        // clang-format on
    }
    void values()
    {
        QFETCH(quint32, attribute);
        QFETCH(char, separator);
        QFETCH(QByteArray, expected);
        using namespace test::attr;
        FakeMapDatabase db;
        db.content.objects = {
            {1,
             {{Status, qint32(0x80000000)}, {HasIp, -5}, {HasSnmp, 0}, {Parent, 2}, {Ident, 1}},
             {{Name, QStringLiteral("a;b\r\nc\td e")},
              {Description, QString(4000, QLatin1Char('d'))},
              {Icon, QStringLiteral("hub.ico")}}},
            {2, {}, {{Name, QStringLiteral("x;y\nz")}}},
        };
        db.content.labels = {{Ident, 0, QStringLiteral("zero")},
                             {Ident, 1, QStringLiteral("label\tone")}};
        // Values can be read once a database is open, so each of these tests logs on and opens it
        // first. The content sets no password, and the log-on passes an empty one.
        QVERIFY(db.openDatabase(db.logOn(QStringLiteral("127.0.0.1"), QString(), QString()), 1)
                != 0);
        QCOMPARE(formatValue(db, 1, attribute, separator), expected);
    }

    void references_data()
    {
        QTest::addColumn<qint32>("reference");
        QTest::addColumn<QByteArray>("expected");
        // 0 means "no reference". The map does contain an object 0, named "never", so looking it
        // up would give the wrong text.
        QTest::newRow("no object") << 0 << QByteArray();
        // A reference to an object that is not in the map gives an empty cell and does not stop
        // the export.
        QTest::newRow("missing object") << 77 << QByteArray();
        QTest::newRow("negative") << -1 << QByteArray();
        // A reference is followed one step, to the name of its target, so an object that is its
        // own parent gives "self" and no endless loop.
        QTest::newRow("itself") << 5 << QByteArray("self");
        QTest::newRow("object without a name") << 6 << QByteArray();
    }
    void references()
    {
        QFETCH(qint32, reference);
        QFETCH(QByteArray, expected);
        FakeMapDatabase db;
        // Object 0 would be a trap: a reference of 0 must not read it.
        db.content.objects = {{0, {}, {{test::attr::Name, QStringLiteral("never")}}},
                              {5,
                               {{test::attr::Parent, reference}},
                               {{test::attr::Name, QStringLiteral("self")}}},
                              {6, {}, {}}};
        QVERIFY(db.openDatabase(db.logOn(QStringLiteral("127.0.0.1"), QString(), QString()), 1)
                != 0);
        QCOMPARE(formatValue(db, 5, test::attr::Parent, ';'), expected);
    }

    void enumeratedLabels_data()
    {
        QTest::addColumn<qint32>("number");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray longLabel = QByteArray(3000, 'L');
        QTest::newRow("first label") << 10 << QByteArray("ten");
        // Two labels carry the number -3. The first in the list wins, and "second minus three"
        // must not replace it.
        QTest::newRow("later label") << -3 << QByteArray("minus three");
        // There is a label for 4, but it belongs to Type and not to Ident, so the number itself is
        // written.
        QTest::newRow("no label") << 4 << QByteArray("4");
        QTest::newRow("long label copied to the buffer") << 99 << QByteArray(1023, 'L');
        QTest::newRow("label with separators") << 8 << QByteArray("a b c");
    }
    void enumeratedLabels()
    {
        QFETCH(qint32, number);
        QFETCH(QByteArray, expected);
        FakeMapDatabase db;
        db.content.objects = {{3, {{test::attr::Ident, number}}, {}}};
        db.content.labels = {{test::attr::Ident, 10, QStringLiteral("ten")},
                             {test::attr::Ident, -3, QStringLiteral("minus three")},
                             {test::attr::Ident, 99, QString(3000, QLatin1Char('L'))},
                             {test::attr::Ident, 8, QStringLiteral("a;b\nc")},
                             {test::attr::Ident, -3, QStringLiteral("second minus three")},
                             {test::attr::Type, 4, QStringLiteral("other attribute")}};
        QVERIFY(db.openDatabase(db.logOn(QStringLiteral("127.0.0.1"), QString(), QString()), 1)
                != 0);
        QCOMPARE(formatValue(db, 3, test::attr::Ident, ';'), expected);
    }

    void matchEnumLabel()
    {
        // Without a context there is nothing to compare or fill, and the answer is 0, the same as
        // after a match.
        QCOMPARE(MatchEnumLabel(nullptr, 1, "x"), 0);
        QByteArray context("12");
        // The context enters holding the wanted number as text. 11 is not 12, so the answer is 1
        // and the text stays, which leaves the plain number as the result if no label fits.
        QCOMPARE(MatchEnumLabel(&context, 11, "eleven"), 1);
        QCOMPARE(context, QByteArray("12"));
        // On a match the label takes the place of the number and the answer is 0, so there is no
        // need to look at further labels.
        QCOMPARE(MatchEnumLabel(&context, 12, "twelve"), 0);
        QCOMPARE(context, QByteArray("twelve"));
        QByteArray negative("-7");
        // The label is cut to 1023 bytes here too, so the limit holds for the function called on
        // its own.
        QCOMPARE(MatchEnumLabel(&negative, -7, QByteArray(5000, 'n')), 0);
        QCOMPARE(negative.size(), 1023);
    }

    void password_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QByteArray("[Polling Agent]\r\nPassword=abc\r\n") << "abc";
        // The section name is matched without regard to case, and the same key in other sections
        // is ignored. Blanks around key and value go, while blanks and the semicolon inside the
        // value belong to the password: "p w ; x".
        QTest::newRow("among other keys and sections")
            << QByteArray("[Other]\nPassword=wrong\n[polling agent]\nHost=x\n  password = p w ; x \n[Next]\nPassword=n\n")
            << "p w ; x";
        QTest::newRow("missing key")
            << QByteArray("[Polling Agent]\nHost=x\n[Other]\nPassword=wrong\n") << "";
        // A key above the first section heading belongs to no section, so it does not count.
        QTest::newRow("missing section") << QByteArray("Password=top\n") << "";
        // 200 characters are stored and 127 returned, the length that fits a 128-byte buffer with
        // its closing zero.
        QTest::newRow("at most 127 characters")
            << QByteArray("[Polling Agent]\nPassword=" + QByteArray(200, 'p') + "\n")
                                                << QString(127, QLatin1Char('p'));
        // clang-format on
    }
    void password()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, password);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("snmpc.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        // The file is closed before it is read, otherwise the text could still be in the buffer of
        // `f`.
        f.close();
        QCOMPARE(readPollingAgentPassword(f.fileName()), password);

        // The export passes it to the log-on unchanged.
        FakeMapDatabase db;
        db.settingsFolder = dir.path();
        // The fake map gets the same password, so the log-on succeeds and the export can return 0.
        db.content.password = password;
        QCOMPARE(exportNodes(*parseCommandLine(
                                 {dir.filePath(QStringLiteral("out.txt")), QStringLiteral("name")}),
                             db),
                 0);
        QCOMPARE(db.passwordGiven, password);
        // The settings file is asked for first, because the log-on needs the password that is read
        // from it.
        QCOMPARE(db.calls.first(), QStringLiteral("settingsFileName snmpc.ini"));
    }

    void walkCalls_data()
    {
        // clang-format off
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QStringList>("walk");
        // 7348225 is the Type attribute and 1 the value wanted. The walk meets objects 2, 3 and 5
        // and passes over 1 and 4; the call after 5 finds nothing and ends it.
        QTest::newRow("getcomm: devices only")
            << "name getcomm"
            << QStringList{"first 7348225 1", "next 2 7348225", "next 3 7348225", "next 5 7348225"};
        // Attribute 0 means no filter, so all five objects are met. Six calls are made, the last
        // one finding no further object.
        QTest::newRow("without getcomm: every object")
            << "name"
            << QStringList{"first 0 0", "next 1 0", "next 2 0", "next 3 0", "next 4 0", "next 5 0"};
        // clang-format on
    }
    void walkCalls()
    {
        QFETCH(QString, keywords);
        QFETCH(QStringList, walk);
        QTemporaryDir dir;
        FakeMapDatabase db;
        db.content = test::sampleMap();
        db.settingsFolder = dir.path();
        QVERIFY(mapdb::writeSnmpcIni(dir.path(), test::SamplePassword));
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        // The keywords form one argument and are split by the parser. The request can be
        // dereferenced directly because a file name is present.
        QCOMPARE(exportNodes(*parseCommandLine({out, keywords}), db), 0);
        // 11 and 22 are the handles the fake gives for the log-on and the walk. The order is part
        // of the check: the walk is ended before the log-off, and each handle goes back to the
        // call that ends it.
        const QStringList expected = QStringList{"settingsFileName snmpc.ini",
                                                 "logOn 127.0.0.1 Remote Poller", "open 11 1",
                                                 "beginWalk 22"}
                                     + walk + QStringList{"endWalk 22", "logOff 11"};
        QCOMPARE(db.calls, expected);
        QVERIFY(!db.loggedOn());
        // The walk has one call more than it has objects, the one that finds nothing, and the
        // header makes up for it: three devices give four calls and four lines.
        QCOMPARE(readFile(out).count('\n'), walk.size()); // header + one line per object
    }

    // Each row: what fails; no file is written, the status says why and the log-on is ended.
    void failures_data()
    {
        // clang-format off
        QTest::addColumn<bool>("refuseLogOn");
        QTest::addColumn<bool>("refuseOpen");
        QTest::addColumn<QString>("output");  // relative to a temporary folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("calls"); // after settingsFileName and logOn
        // Nothing follows a refused log-on, not even a log-off, because there is no session to
        // end.
        QTest::newRow("log-on refused") << true << false << "Kelvo.tmp" << 1 << QStringList{};
        // The log-on did succeed, so it must be ended although the database was not opened.
        QTest::newRow("database not opened")
            << false << true << "Kelvo.tmp" << 2 << QStringList{"open 11 1", "logOff 11"};
        // There is no walk in the calls: a folder that cannot take the file is noticed after the
        // database is opened and before any object is read.
        QTest::newRow("folder missing") << false << false << "missing/Kelvo.tmp" << 3
                                        << QStringList{"open 11 1", "logOff 11"};
        QTest::newRow("folder is a file") << false << false << "file/Kelvo.tmp" << 3
                                          << QStringList{"open 11 1", "logOff 11"};
        // Here the walk runs to its end, so the failure comes when the finished file should take
        // its place. By then the walk has to be ended and no partial file may stay behind.
        QTest::newRow("output is a folder") << false << false << "folder" << 3
                                            << QStringList{"open 11 1", "beginWalk 22", "first 7348225 1",
                                                           "next 2 7348225", "next 3 7348225", "next 5 7348225",
                                                           "endWalk 22", "logOff 11"};
        // clang-format on
    }
    void failures()
    {
        QFETCH(bool, refuseLogOn);
        QFETCH(bool, refuseOpen);
        QFETCH(QString, output);
        QFETCH(int, status);
        QFETCH(QStringList, calls);
        QTemporaryDir dir;
        // A folder called "folder" and a file called "file" are the obstacles for the last two
        // rows; both exist before the listing is taken.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Taken before the export and compared afterwards, with hidden entries included, so a
        // working file that was not removed shows up.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        FakeMapDatabase db;
        db.content = test::sampleMap();
        // This test writes no snmpc.ini that could supply the password, so the map's own is
        // cleared. Otherwise each row would end at the log-on with status 1.
        db.content.password.clear();
        db.refuseLogOn = refuseLogOn;
        db.refuseOpen = refuseOpen;
        QStringList arguments = words(ServiceLine);
        arguments[0] = dir.filePath(output);
        QCOMPARE(exportNodes(*parseCommandLine(arguments), db), status);
        // The first two calls, the settings file and the log-on, are the same in each row and are
        // skipped.
        QCOMPARE(db.calls.mid(2), calls);
        QVERIFY(!db.loggedOn());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
        // The listing above does not look inside "folder", so a file written into it needs a check
        // of its own.
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void mapFileFailures_data()
    {
        QTest::addColumn<QString>("iniPassword");
        QTest::addColumn<bool>("breakMap");
        QTest::addColumn<int>("status");
        // "map pass" is the sample password cut at its semicolon. It must be refused, which also
        // shows that the full text matters.
        QTest::newRow("wrong password") << "map pass" << false << 1;
        // The log-on works, as the password is right; the changed version is found on opening,
        // hence status 2 and not 1.
        QTest::newRow("map of another version") << test::SamplePassword << true << 2;
    }
    void mapFileFailures()
    {
        QFETCH(QString, iniPassword);
        QFETCH(bool, breakMap);
        QFETCH(int, status);
        test::SampleSite site;
        MapContent map = test::sampleMap();
        QVERIFY(site.create(map, iniPassword));
        if (breakMap) {
            // A map file whose tables the export does not know.
            {
                // A connection name of its own keeps this access apart from the connection the
                // export uses. The inner block ends the life of `raw`, since Qt requires that no
                // QSqlDatabase object or query of a connection is left when it is removed.
                QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                             QStringLiteral("raw"));
                raw.setDatabaseName(site.mapFile());
                QVERIFY(raw.open());
                // The query is a temporary that ends with this statement, so it no longer holds
                // the connection when `raw` is closed.
                QVERIFY(QSqlQuery(raw).exec(
                    QStringLiteral("UPDATE MapInfo SET Value = '9' WHERE Key = 'Version'")));
                raw.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        }
        QCOMPARE(runOverMapFile(site, words(ServiceLine)), status);
        // Neither failure may leave anything in the work folder, not even a hidden or empty file.
        QVERIFY(
            QDir(site.workDir()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

// Creates a QCoreApplication without a GUI. The SQL driver is loaded as a plugin and needs that
// object, so the variant without an application would not do here.
QTEST_GUILESS_MAIN(TestKelvo)
#include "tst_kelvo.moc"
