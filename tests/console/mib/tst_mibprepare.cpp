// Preparation of a MIB file: line ends, the SEQUENCE member rewrite, textual conventions noted
// with their syntax, the notification rewrite (off for libsmi), and the file steps: the file
// stored back with CR LF ends without ever being lost, and "workcopy.tmp".

#include "common/error.h"
#include "console/mib/mibprepare.h"
#include "support/mibfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;

namespace {

// Each line gets CR LF, the last one too, so rows built with this already have the ends that
// crlfLineEnds() gives and differ only by what the preparation changes.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// A file that cannot be opened yields the text "<missing>" instead of an empty array, so a
// comparison tells a lost file from an empty one and shows the reason in its failure output.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data feeds its rows
// to the slot of the same name. Each test makes its own ConventionTable and QTemporaryDir, so no
// result depends on the order or on another row.
class TestMibPrepare : public QObject {
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void rewrite_data();
    void rewrite();
    void notificationAsTrap_data();
    void notificationAsTrap();
    void conventions_data();
    void conventions();
    void conventionTableIsFull();
    void prepareFileStoresCrLf();
    void prepareFileOfAMissingFile();
    void prepareFileOfABrokenNotification();
};

void TestMibPrepare::lineEnds_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("crlf stays") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    // A text that ends with a lone LF is expected to gain an empty last line: "a", "b" and "" each
    // get CR LF. The CR row below has the same shape but gains no such line.
    QTest::newRow("lf only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n\r\n");
    QTest::newRow("cr only") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    // The last line "c" has no end of its own and still gets CR LF, while the lone LF after "b" is
    // completed to CR LF.
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("no last end") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
    // No line end is added to an empty text, though an unfinished last line gets one.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The byte 0xE9 followed by "t" is not valid UTF-8, so a round trip through a UTF-8 QString
    // would alter it. The row holds the function to working on raw bytes.
    QTest::newRow("bytes kept") << QByteArray("\xe9t\xe9\r\n") << QByteArray("\xe9t\xe9\r\n");
    // clang-format on
}

void TestMibPrepare::lineEnds()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(crlfLineEnds(in), out);
    // A second pass changes nothing.
    QCOMPARE(crlfLineEnds(out), out);
}

void TestMibPrepare::rewrite_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // Only the member between the braces changes, from OBJECT IDENTIFIER to OCTET STRING. The
    // closing brace must end the rewrite, or the SYNTAX of the object type after it would change
    // as well.
    QTest::newRow("sequence members")
        << crlf({"IfEntry ::= SEQUENCE {", "    ifIndex INTEGER,",
                 "    ifSpecific OBJECT IDENTIFIER", "}", "x OBJECT-TYPE",
                 "    SYNTAX OBJECT IDENTIFIER"})
        << crlf({"IfEntry ::= SEQUENCE {", "    ifIndex INTEGER,", "    ifSpecific OCTET STRING",
                 "}", "x OBJECT-TYPE", "    SYNTAX OBJECT IDENTIFIER"});
    // The rewrite starts only where "::=" and "SEQUENCE" share a line. Split over two lines, as
    // here, the member keeps OBJECT IDENTIFIER.
    QTest::newRow("sequence opened on the next line")
        << crlf({"AcmeEntry ::=", "SEQUENCE", "{ p OBJECT IDENTIFIER }"})
        << crlf({"AcmeEntry ::=", "SEQUENCE", "{ p OBJECT IDENTIFIER }"});
    // Opening and closing brace share a line, so the sequence must count as ended there. Were it
    // left open, the SYNTAX line two lines further down would turn into OCTET STRING.
    QTest::newRow("sequence on one line ends there")
        << crlf({"Foo ::= SEQUENCE { a INTEGER }", "x OBJECT-TYPE", "    SYNTAX OBJECT IDENTIFIER",
                 "    ::= { y 1 }"})
        << crlf({"Foo ::= SEQUENCE { a INTEGER }", "x OBJECT-TYPE", "    SYNTAX OBJECT IDENTIFIER",
                 "    ::= { y 1 }"});
    QTest::newRow("notification kept for libsmi")
        << crlf({"acmeDown NOTIFICATION-TYPE", "    OBJECTS { acmeStatus }", "    STATUS current",
                 "    ::= { acmeTraps 1 }"})
        << crlf({"acmeDown NOTIFICATION-TYPE", "    OBJECTS { acmeStatus }", "    STATUS current",
                 "    ::= { acmeTraps 1 }"});
    // clang-format on
}

void TestMibPrepare::rewrite()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    ConventionTable t;
    // No options are passed, so the default applies, which leaves notifications as they are. The
    // last row depends on that.
    const Prepared p = prepareText(in, t);
    QVERIFY(p.ok);
    QCOMPARE(p.text, out);
}

void TestMibPrepare::notificationAsTrap_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // The value { snmpTraps 3 } is split: its name becomes an ENTERPRISE line directly under the
    // heading and its number stands alone after "::=". OBJECTS turns into VARIABLES, and the
    // STATUS line passes through unchanged.
    QTest::newRow("linkDown")
        << crlf({"linkDown NOTIFICATION-TYPE", "OBJECTS { ifIndex }", "STATUS current",
                 "::= { snmpTraps 3 }"})
        << crlf({"linkDown TRAP-TYPE", "ENTERPRISE snmpTraps", "VARIABLES { ifIndex }",
                 "STATUS current", "::= 3"});
    // The keyword in the import list is not a definition and must not gain an ENTERPRISE line. The
    // definition after the closing semicolon is rewritten again, and without an OBJECTS line it
    // gets no VARIABLES.
    QTest::newRow("inside IMPORTS it stays")
        << crlf({"IMPORTS", "    NOTIFICATION-TYPE, OBJECT-TYPE", "        FROM SNMPv2-SMI;",
                 "t NOTIFICATION-TYPE", "::= { a 7 }"})
        << crlf({"IMPORTS", "    NOTIFICATION-TYPE, OBJECT-TYPE", "        FROM SNMPv2-SMI;",
                 "t TRAP-TYPE", "ENTERPRISE a", "::= 7"});
    // clang-format on
}

void TestMibPrepare::notificationAsTrap()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    ConventionTable t;
    // The option switches the notification rewrite on. This rewrite can fail, so the error text is
    // printed when ok is false.
    const Prepared p = prepareText(in, t, PrepareOptions{true});
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.text, out);
}

void TestMibPrepare::conventions_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("syntax");
    // The noted syntax is the rest of the SYNTAX line, size range included, without the spaces
    // around it.
    QTest::newRow("DisplayString")
        << crlf({"DisplayString ::= TEXTUAL-CONVENTION", "    DISPLAY-HINT \"255a\"",
                 "    STATUS current", "    DESCRIPTION \"text\"",
                 "    SYNTAX OCTET STRING (SIZE (0..255))"})
        << QByteArray("DisplayString") << QByteArray("OCTET STRING (SIZE (0..255))");
    // Lines are gathered up to the closing brace, trimmed of tabs and spaces and joined with CR
    // LF. The comment line between the two values is dropped, and the last line gets no CR LF.
    QTest::newRow("enumeration over lines")
        << crlf({"AcmeState ::= TEXTUAL-CONVENTION", "    SYNTAX\tINTEGER {", "\t\ton(1),",
                 "        -- not powered", "        off(2)", "    }"})
        << QByteArray("AcmeState") << QByteArray("INTEGER {\r\non(1),\r\noff(2)\r\n}");
    // With the whole enumeration on one line, the expected value holds the text after the keyword
    // and then the complete trimmed line once more, so a change to the gathering of lines shows up
    // here.
    QTest::newRow("enumeration on the SYNTAX line")
        << crlf({"Onoff ::= TEXTUAL-CONVENTION", "    SYNTAX      INTEGER { on(1), off(2) }"})
        << QByteArray("Onoff")
        << QByteArray("INTEGER { on(1), off(2) }\r\nSYNTAX      INTEGER { on(1), off(2) }");
    // Tabs on either side of the name are stripped, otherwise a lookup of "Label" would find
    // nothing.
    QTest::newRow("tab in the name")
        << crlf({"\tLabel\t::= TEXTUAL-CONVENTION", "SYNTAX OCTET STRING"})
        << QByteArray("Label") << QByteArray("OCTET STRING");
    // The first line with "SYNTAX" ends the search, even inside a DESCRIPTION.
    QTest::newRow("SYNTAX in the description")
        << crlf({"Odd ::= TEXTUAL-CONVENTION", "    DESCRIPTION \"no SYNTAX here\"",
                 "    SYNTAX Integer32"})
        << QByteArray("Odd") << QByteArray("here\"");
    // clang-format on
}

void TestMibPrepare::conventions()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, syntax);
    ConventionTable t;
    const Prepared p = prepareText(in, t);
    QVERIFY(p.ok);
    QCOMPARE(p.text, in); // the lines are written as they stand
    // Exactly one entry: the other lines of the definition must not be noted as conventions.
    QCOMPARE(t.count(), 1);
    QCOMPARE(t.syntaxOf(name), std::optional<QByteArray>(syntax));
}

void TestMibPrepare::conventionTableIsFull()
{
    // The table holds 500 names. Of the 502 noted here T1 to T499 keep their places, T500 takes
    // the last one, and T501 and then T502 each replace it, so the newest name is found while T500
    // and T501 are gone.
    ConventionTable t;
    for (int i = 1; i <= 502; ++i)
        t.note("T" + QByteArray::number(i), "S" + QByteArray::number(i));
    QCOMPARE(t.count(), 500);
    QCOMPARE(t.syntaxOf("T499"), std::optional<QByteArray>("S499"));
    QCOMPARE(t.syntaxOf("T500"), std::nullopt);
    QCOMPARE(t.syntaxOf("T501"), std::nullopt);
    QCOMPARE(t.syntaxOf("T502"), std::optional<QByteArray>("S502"));
    // The first place of a name wins.
    ConventionTable u;
    u.note("A", "first");
    u.note("A", "second");
    QCOMPARE(u.syntaxOf("A"), std::optional<QByteArray>("first"));
}

void TestMibPrepare::prepareFileStoresCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ACME.mib"));
    // The fixture is brought to LF ends first, so the test starts from the same bytes whichever
    // line ends the fixture file has on disk.
    QByteArray lf = fileBytes(test::mibFixturePath(QStringLiteral("ACME.mib")));
    lf.replace("\r\n", "\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lf);
    }
    // Read access for others is set here so that the check further down can prove that storing the
    // file back keeps its permissions.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ConventionTable t;
    prepareFile(dir.path(), QStringLiteral("ACME.mib"), t);

    const QByteArray stored = fileBytes(path);
    // The file itself changes in its line ends alone. The SEQUENCE rewrite goes to "workcopy.tmp",
    // which is checked separately below.
    QCOMPARE(stored, crlfLineEnds(lf));
    QVERIFY(!stored.contains("\r\n\n"));
    QVERIFY(QFile::permissions(path).testFlag(QFileDevice::ReadOther));
    const QByteArray work = fileBytes(dir.filePath(QStringLiteral("workcopy.tmp")));
    // The table entry's member has become OCTET STRING, while the SYNTAX line of an object type
    // still says OBJECT IDENTIFIER.
    QVERIFY(work.contains("    acmePeer    OCTET STRING,\r\n"));
    QVERIFY(work.contains("AcmeEntry ::= SEQUENCE {\r\n"));
    QVERIFY(work.contains("    SYNTAX      OBJECT IDENTIFIER\r\n"));
    QVERIFY(work.contains("acmeDown NOTIFICATION-TYPE\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the storing step would fail
    // this comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"ACME.mib", "workcopy.tmp"}));
}

void TestMibPrepare::prepareFileOfAMissingFile()
{
    QTemporaryDir dir;
    // A work copy from an earlier run is planted first, since without it the last check would pass
    // even if nothing were removed.
    QFile stale(dir.filePath(QStringLiteral("workcopy.tmp")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("the previous file\r\n");
    stale.close();
    ConventionTable t;
    try {
        prepareFile(dir.path(), QStringLiteral("NONE.mib"), t);
        // QFAIL leaves the test function, so the check after the catch block is reached only when
        // the error was thrown.
        QFAIL("a missing file was prepared");
    } catch (const Error &e) {
        QCOMPARE(e.number(), 53);
    }
    // Nothing of the previous file is left to be loaded in its place.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("workcopy.tmp"))));
}

void TestMibPrepare::prepareFileOfABrokenNotification()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("N.mib")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // "{x}" has a name but no number, so it cannot be split into an ENTERPRISE line and a trap
    // number.
    f.write(crlf({"n NOTIFICATION-TYPE", "::= {x}"}));
    f.close();
    ConventionTable t;
    // A rewrite that fails inside prepareFile() surfaces as an Error, and no work copy may remain
    // that could be loaded half done.
    QVERIFY_THROWS_EXCEPTION(Error, prepareFile(dir.path(), QStringLiteral("N.mib"), t,
                                                PrepareOptions{true}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("workcopy.tmp"))));
    // Without the rewrite the same file prepares.
    prepareFile(dir.path(), QStringLiteral("N.mib"), t);
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("workcopy.tmp"))),
             crlf({"n NOTIFICATION-TYPE", "::= {x}"}));
}

// A QCoreApplication is enough here, as no widget is made, so the test runs without a display.
QTEST_GUILESS_MAIN(TestMibPrepare)
#include "tst_mibprepare.moc"
