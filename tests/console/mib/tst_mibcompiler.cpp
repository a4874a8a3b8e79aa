// The MIB compiler over a scripted parser: which nodes become rows and how, the counters and
// when they are shown, the log, the failure path with "compile.err", the debug dump, entries
// that are skipped (names outside the folder, files that cannot be prepared) and the object
// limit.

#include "common/mibdb/mibdb.h"
#include "common/mibdb/mibrules.h"
#include "common/error.h"
#include "console/mib/mibcompiler.h"
#include "support/mibfixtures.h"
#include "support/recordingcompileview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::mib::MibLoad;
using tavrel::test::mibNode;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The fallback text makes a comparison with an absent file fail readably.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Bytes are written untranslated, so a test that passes bare line feeds gets them in the file. A
// failed open returns from here, not from the calling test.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The nodes every load brings from the base definitions.
MibLoad baseLoad()
{
    // None of these four becomes an object or a subtree row, so the counts in the tests cover just
    // what is added on top of them.
    MibLoad l;
    l.ok = true;
    mibNode(l, QStringLiteral("1.3.6.1.2"), QStringLiteral("mgmt"));
    mibNode(l, QStringLiteral("1.3.6.1.2.1"), QStringLiteral("mib-2"));
    mibNode(l, QStringLiteral("1.3.6.1.4"), QStringLiteral("private"));
    mibNode(l, QStringLiteral("1.3.6.1.4.1"), QStringLiteral("enterprises"));
    return l;
}

// `count` read-only objects acme.1.<first>.. below a subtree acme (enterprise `enterprise`).
void addObjects(MibLoad &l, int enterprise, int first, int count)
{
    // Enterprise 5000 with first 1 and count 3 gives the subtree acme5000, the node objs and the
    // objects 1.3.6.1.4.1.5000.1.1 to .1.3, named o1 to o3. Only the last three count as objects.
    // A count of 0 leaves the bare subtree for a test to fill itself.
    const QString e = QStringLiteral("1.3.6.1.4.1.%1").arg(enterprise);
    mibNode(l, e, QStringLiteral("acme%1").arg(enterprise));
    mibNode(l, e + QStringLiteral(".1"), QStringLiteral("objs"));
    for (int i = first; i < first + count; ++i)
        mibNode(l, e + QStringLiteral(".1.%1").arg(i), QStringLiteral("o%1").arg(i),
                mib::AccessReadOnly, QStringLiteral("Counter32"));
}

} // namespace

class TestMibCompiler : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsOfTheNodes();
    void countersCarryOverBetweenFiles();
    void loadFailureStopsTheRun();
    void fileTheDatabaseRefuses();
    void debugDump();
    void debugDumpOfAFailedFile();
    void namesTxtMissing();
    void emptyNamesTxt();
    void entriesOutsideTheFolderAreSkipped();
    void failedPreparationSkipsTheFile();
    void objectLimitIsLogged();
    void conventionsGiveTheSyntax();
    void standardEntryLoadsTheBaseDefinitions();
    void loadFailureText_data();
    void loadFailureText();

private:
    // The default limit lies far above what the tests store, so it plays no part unless a test
    // passes its own.
    CompileOutcome compile(bool debug = false, qint32 limit = 100000);
    void names(const QStringList &entries);
    void mibFile(const QString &name,
                 const QByteArray &text = "X-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n");

    // Declared before the connection and so destroyed after it: the database file lies in this
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<db::Connection> m_db;
    // Scripted: `loads` holds the results to hand out, one per call and in order, and `calls`
    // records the folder and files of each request.
    test::FakeMibParser m_parser;
    test::RecordingCompileView m_view;
};

// Replaces all the state, not just the database, because one test also calls it halfway to start a
// second run from nothing.
void TestMibCompiler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("mibfiles"));
    // No MIB files are asked for; each test writes its own. The base definitions in standard.txt
    // are there nonetheless.
    QVERIFY(test::fillMibFolder(m_folder, {}));
    const QString path = m_dir->filePath(QStringLiteral("TavrelMib.mdb"));
    mibdb::createMibDatabase(path);
    m_db = std::make_unique<db::Connection>(path, db::Connection::Mode::ReadWrite,
                                            db::Connection::Journal::AsStored);
    m_parser = test::FakeMibParser();
    m_view = test::RecordingCompileView();
}

// Closes the database while its folder still exists; the folder itself goes when the next init()
// replaces it.
void TestMibCompiler::cleanup()
{
    m_db.reset();
}

// The writer lives for this one run, while the connection stays with the test, which reads the
// stored rows through it afterwards.
CompileOutcome TestMibCompiler::compile(bool debug, qint32 limit)
{
    mibdb::MibWriter writer(*m_db);
    CompileOptions o;
    o.mibFolder = m_folder;
    o.debugMode = debug;
    o.objectLimit = limit;
    return compileMibFiles(writer, m_parser, o, m_view);
}

// An empty list still writes an empty names.txt, which is a different case from having no such
// file.
void TestMibCompiler::names(const QStringList &entries)
{
    QByteArray text;
    for (const QString &e : entries)
        text += e.toUtf8() + "\r\n";
    writeFile(m_folder + QStringLiteral("/names.txt"), text);
}

void TestMibCompiler::mibFile(const QString &name, const QByteArray &text)
{
    writeFile(m_folder + QLatin1Char('/') + name, text);
}

// One load holds a node for each rule. Four become object rows: sysDescr under mgmt, and
// ciscoTable, ciscoBig and the long-named one under private. The others must be left out, each for
// a reason of its own.
void TestMibCompiler::rowsOfTheNodes()
{
    MibLoad l = baseLoad();
    // Names the subtree that sysDescr belongs to. Without access it is no object, so it gives a
    // subtree row alone.
    mibNode(l, QStringLiteral("1.3.6.1.2.1.1"), QStringLiteral("system"), mib::AccessNoObject);
    // The blanks around the syntax are there to be trimmed in the stored text.
    mibNode(l, QStringLiteral("1.3.6.1.2.1.1.1"), QStringLiteral("sysDescr"), mib::AccessReadOnly,
            QStringLiteral("  DisplayString (SIZE (0..255)) "), QStringLiteral("About it."));
    mibNode(l, QStringLiteral("1.3.6.1.2.1.1.2"), QStringLiteral("sysGroup"), mib::AccessNoObject);
    // Has access and a syntax like a real object, but lies under neither mgmt nor private and is
    // therefore not stored.
    mibNode(l, QStringLiteral("1.3.6.1.3.1.1.1"), QStringLiteral("exp"), mib::AccessReadOnly,
            QStringLiteral("Integer32"));
    // Looks like an object too, yet its OID is that of the subtree itself, so it yields the
    // subtree row and no object row.
    mibNode(l, QStringLiteral("1.3.6.1.4.1.9"), QStringLiteral("cisco"), mib::AccessReadOnly,
            QStringLiteral("Integer32"));
    // Not accessible is not the same as no object: the table is stored, with its accessible flag
    // false.
    mibNode(l, QStringLiteral("1.3.6.1.4.1.9.2"), QStringLiteral("ciscoTable"),
            mib::AccessNotAccessible, QStringLiteral("SEQUENCE OF CiscoEntry"));
    // The description of 300 characters is to be cut to 250.
    mibNode(l, QStringLiteral("1.3.6.1.4.1.9.2.100"), QStringLiteral("ciscoBig"),
            mib::AccessReadWrite, QStringLiteral("Counter64"), QString(300, QLatin1Char('d')));
    // Here the name is cut from 60 characters to 50 and the syntax from 260 to 250.
    mibNode(l, QStringLiteral("1.3.6.1.4.1.9.2.5"), QString(60, QLatin1Char('n')),
            mib::AccessReadOnly, QString(260, QLatin1Char('s')));
    // A node whose subtree has no name: not stored, not counted.
    mibNode(l, QStringLiteral("1.3.6.1.4.1.77.1"), QStringLiteral("orphan"), mib::AccessReadOnly,
            QStringLiteral("Integer32"));
    m_parser.loads << l;
    mibFile(QStringLiteral("A.mib"));
    names({QStringLiteral("A.mib")});

    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::Ok));
    QCOMPARE(m_parser.calls.size(), 1);
    QCOMPARE(m_parser.calls[0].folder, m_folder);
    // The base definitions go first, then the prepared copy. The parser does not see the name
    // A.mib, which is why its messages need the name put back.
    QCOMPARE(m_parser.calls[0].files, (QStringList{"standard.txt", "workcopy.tmp"}));

    QCOMPARE(mibdb::objectCount(*m_db), 4);
    mibdb::MibObject descr;
    descr.oid = QStringLiteral("1.3.6.1.2.1.1.1");
    descr.subTreeOid = QStringLiteral("1.3.6.1.2.1.1");
    descr.subTreeName = QStringLiteral("system");
    descr.name = QStringLiteral("sysDescr");
    descr.description = QStringLiteral("About it.");
    descr.syntaxAsText = QStringLiteral("DisplayString (SIZE (0..255))");
    // The numbers expected in this test are 3 for DisplayString with a size, 5 for SEQUENCE OF and
    // 2 for Counter64.
    descr.syntaxInternal = 3;
    descr.accessible = true;
    // For this object the field holds the name of the node right above it, its subtree; ciscoTable
    // likewise gets "cisco".
    descr.prevSiblingName = QStringLiteral("system");
    QCOMPARE(mibdb::objectByOid(*m_db, descr.oid), descr);

    const auto table = mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.9.2"));
    QVERIFY(table);
    QCOMPARE(table->syntaxInternal, 5);
    QVERIFY(!table->accessible);
    QCOMPARE(table->prevSiblingName, QStringLiteral("cisco"));
    // A node given no description is stored with a single blank, not with an empty text.
    QCOMPARE(table->description, QStringLiteral(" "));

    const auto big = mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.9.2.100"));
    QCOMPARE(big->prevSiblingName, QStringLiteral(" "));
    QCOMPARE(big->description.size(), 250);
    QCOMPARE(big->syntaxInternal, 2);
    const auto longName = mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.9.2.5"));
    QCOMPARE(longName->name.size(), 50);
    QCOMPARE(longName->syntaxAsText.size(), 250);

    // The nodes that must leave no object row: two subtree roots, a group without access, one
    // outside both branches, and the orphan. The orphan's unnamed subtree 1.3.6.1.4.1.77 gets no
    // row either.
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.9")));
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.2.1.1")));
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.2.1.1.2")));
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.3.1.1.1")));
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.77.1")));
    QVERIFY(!mibdb::subTreeByOid(*m_db, QStringLiteral("1.3.6.1.4.1.77")));

    QCOMPARE(mibdb::subTreeCount(*m_db), 2);
    // The fields are the full OID, its last number, the branch and the name. The branch is
    // 1.3.6.1.4, private, and not 1.3.6.1.4.1, the direct parent.
    QCOMPARE(mibdb::subTreeByOid(*m_db, QStringLiteral("1.3.6.1.4.1.9")),
             (mibdb::MibSubTree{"1.3.6.1.4.1.9", "9", "1.3.6.1.4", "cisco"}));
    QCOMPARE(mibdb::subTreeByOid(*m_db, QStringLiteral("1.3.6.1.2.1.1")),
             (mibdb::MibSubTree{"1.3.6.1.2.1.1", "1", "1.3.6.1.2", "system"}));
    // One object under mgmt and three under private make the total of 4, the same as the rows
    // stored.
    QCOMPARE(m_view.mgmt, 1);
    QCOMPARE(m_view.priv, 3);
    QCOMPARE(m_view.total, 4);
    QCOMPARE(m_view.log, QStringLiteral("A.mib load complete.\r\n"));
    QCOMPARE(m_view.status(), QStringLiteral("Compile OK."));
}

// B.mib brings the 150 objects of A.mib again plus 60 new ones. The repeated ones are refused and
// not counted, so the total is 150 + 60 = 210 and not 360.
void TestMibCompiler::countersCarryOverBetweenFiles()
{
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 150);
    MibLoad b = a; // the first file's objects come again and are refused
    addObjects(b, 5001, 1, 60);
    m_parser.loads << a << b;
    mibFile(QStringLiteral("A.mib"));
    mibFile(QStringLiteral("B.mib"));
    names({QStringLiteral("A.mib"), QStringLiteral("B.mib")});

    compile();
    // Totals are shown after every 101 new objects and at the end of each file. The first file
    // shows 101 and 150, with 49 counted since 101. These carry over, so 52 more objects of the
    // second file bring 202, and its end shows 210. A count restarted at the file's end would not
    // reach 202.
    QCOMPARE(m_view.totalsShown, (QList<qint32>{101, 150, 202, 210}));
    QCOMPARE(m_view.priv, 210);
    QCOMPARE(m_view.mgmt, 0);
    QCOMPARE(mibdb::objectCount(*m_db), 210);
    QCOMPARE(m_view.progressMax, 2);
    QCOMPARE(m_view.progress, 2);
    QCOMPARE(m_view.statuses,
             (QStringList{"Reading  A.mib ...", "Reading  B.mib ...", "Compile OK."}));
    QCOMPARE(m_view.log, QStringLiteral("A.mib load complete.\r\nB.mib load complete.\r\n"));
}

// Three loads are scripted but the run stops at the second. What the first file stored stays: the
// compiler does not undo earlier files.
void TestMibCompiler::loadFailureStopsTheRun()
{
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 3);
    MibLoad bad = baseLoad();
    bad.ok = false;
    // The parser names the working copy. The log must name BAD.mib instead on both lines, and
    // indent the second by three blanks.
    bad.error = QStringLiteral("workcopy.tmp:3: syntax error\nworkcopy.tmp:4: another");
    m_parser.loads << a << bad << a;
    mibFile(QStringLiteral("A.mib"));
    // Bare line feeds, a tab before END and no line end at the close: the numbered listing has to
    // cope with all three.
    mibFile(QStringLiteral("BAD.mib"), "BAD-MIB DEFINITIONS ::= BEGIN\nx OBJECT IDENTIFIER\n\tEND");
    mibFile(QStringLiteral("C.mib"));
    names({QStringLiteral("A.mib"), QStringLiteral("BAD.mib"), QStringLiteral("C.mib")});

    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::LoadFailed));
    QCOMPARE(out.failedFile, QStringLiteral("BAD.mib"));
    QCOMPARE(m_parser.calls.size(), 2);
    QCOMPARE(m_view.log, QStringLiteral("A.mib load complete.\r\n\r\nBAD.mib:3: syntax error\r\n"
                                        "   BAD.mib:4: another\r\n"));
    QCOMPARE(m_view.status(), QStringLiteral("Error: See Compile Log for more info..."));
    QVERIFY(m_view.lookUpErrorVisible);
    QCOMPARE(m_view.beeps, 1);
    QCOMPARE(mibdb::objectCount(*m_db), 3);
    // Each source line gets its number, a colon and a tab, and ends with CRLF. The third shows two
    // tabs because the line's own tab is kept.
    QCOMPARE(fileBytes(m_folder + QStringLiteral("/compile.err")),
             QByteArray("1:\tBAD-MIB DEFINITIONS ::= BEGIN\r\n2:\tx OBJECT IDENTIFIER\r\n"
                        "3:\t\tEND\r\n"));
    // The dump of nodes belongs to debug mode, which is off here.
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("/oidtree.tmp")));
}

// A trigger plays the refusing database. RAISE(ABORT) undoes just the failing insert, so the two
// objects stored before it disappear only if the compiler rolls the whole file back.
void TestMibCompiler::fileTheDatabaseRefuses()
{
    // The third object of the second file is refused: that file stores nothing, neither its
    // first objects nor its subtree, while the first file's rows stay; the third is not read.
    m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MIB_Object "
                              "WHEN NEW.ObjectOid = '1.3.6.1.4.1.5001.1.3' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 4);
    MibLoad b = baseLoad();
    addObjects(b, 5001, 1, 5);
    MibLoad c = baseLoad();
    addObjects(c, 5002, 1, 2);
    m_parser.loads << a << b << c;
    for (const char *name : {"A.mib", "B.mib", "C.mib"})
        mibFile(QLatin1String(name));
    names({QStringLiteral("A.mib"), QStringLiteral("B.mib"), QStringLiteral("C.mib")});

    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::DatabaseFailed));
    QCOMPARE(out.failedFile, QStringLiteral("B.mib"));
    QVERIFY2(out.error.contains(QLatin1String("refused")), qPrintable(out.error));
    // True although the run failed, because the rows of A.mib are already in the database.
    QVERIFY(out.committed);
    QCOMPARE(m_view.status(), QStringLiteral("Error: See Compile Log for more info..."));
    // The reason is taken from the outcome, as its wording is the database's own.
    QCOMPARE(m_view.log, QStringLiteral("A.mib load complete.\r\n\r\nB.mib: its objects could "
                                        "not be stored: ")
                             + out.error + CrLf);
    QCOMPARE(m_parser.calls.size(), 2);
    // The 4 objects and the one subtree of A.mib; o1 and o2 of B.mib must not be among them.
    QCOMPARE(mibdb::objectCount(*m_db), 4);
    QCOMPARE(mibdb::subTreeCount(*m_db), 1);
    QVERIFY(mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5000.1.4")));
    QVERIFY(!mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5001.1.1")));
    QVERIFY(!mibdb::subTreeByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5001")));
    // No transaction is left open.
    m_db->exec(QStringLiteral("BEGIN"));
    // SQLite refuses a BEGIN inside an open transaction, so the line above is the check; this one
    // ends the transaction it started.
    m_db->exec(QStringLiteral("COMMIT"));
}

// Two files with the same nodes show the layout of the dump: a heading between two rows of stars,
// then one line per node, with the second file's part following the first.
void TestMibCompiler::debugDump()
{
    MibLoad a = baseLoad();
    // This OID is 58 characters long and does not fit the column of 50, so the node is expected in
    // neither part of the dump.
    mibNode(a, QStringLiteral("1.3.6.1.4.1.5000.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"),
            QStringLiteral("tooLong"));
    m_parser.loads << a << a;
    mibFile(QStringLiteral("A.mib"));
    mibFile(QStringLiteral("B.mib"));
    names({QStringLiteral("A.mib"), QStringLiteral("B.mib")});
    compile(true);

    QByteArray nodes;
    // Each literal holds two texts split by a zero byte, the OID and then the name.
    for (const char *n : {"1.3.6.1.2\0mgmt", "1.3.6.1.2.1\0mib-2", "1.3.6.1.4\0private",
                          "1.3.6.1.4.1\0enterprises"}) {
        // Reading stops at the first zero byte, which gives the OID alone; the name starts one
        // byte past it.
        const QByteArray oid(n);
        const QByteArray name(n + oid.size() + 1);
        // The OID is filled up with zero bytes, not blanks, to 50: "1.3.6.1.2" has 9 characters
        // and gets 41.
        nodes += oid + QByteArray(50 - oid.size(), '\0') + name + "\r\n";
    }
    const QByteArray stars(30, '*');
    QCOMPARE(fileBytes(m_folder + QStringLiteral("/oidtree.tmp")),
             "\r\n" + stars + " A.mib " + stars + "\r\n" + nodes + "\r\n" + stars + " B.mib "
                 + stars + "\r\n" + nodes);
}

// The nodes of a load that failed are dumped too, but without the heading, so the file begins
// straight with the first OID: 9 characters and 41 zero bytes.
void TestMibCompiler::debugDumpOfAFailedFile()
{
    MibLoad bad = baseLoad();
    bad.ok = false;
    bad.error = QStringLiteral("workcopy.tmp:1: no");
    m_parser.loads << bad;
    mibFile(QStringLiteral("BAD.mib"));
    names({QStringLiteral("BAD.mib")});
    compile(true);
    const QByteArray dump = fileBytes(m_folder + QStringLiteral("/oidtree.tmp"));
    QVERIFY(dump.startsWith("1.3.6.1.2" + QByteArray(41, '\0') + "mgmt\r\n"));
    QVERIFY(!dump.contains("*****"));
}

// No list ends the run before the parser is called, with an outcome and a status text of its own.
void TestMibCompiler::namesTxtMissing()
{
    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::NamesMissing));
    QCOMPARE(m_view.statuses, QStringList{"Error: Names.txt not found..."});
    QVERIFY(m_parser.calls.isEmpty());
    QVERIFY(!m_view.lookUpErrorVisible);
}

// A list without entries is no error: the run ends well, with nothing to count and nothing stored.
void TestMibCompiler::emptyNamesTxt()
{
    names({});
    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::Ok));
    QCOMPARE(m_view.statuses, QStringList{"Compile OK."});
    QCOMPARE(m_view.progressMax, 0);
    QCOMPARE(mibdb::objectCount(*m_db), 0);
}

void TestMibCompiler::entriesOutsideTheFolderAreSkipped()
{
    const QString outside = m_dir->filePath(QStringLiteral("Tavrel.mdb"));
    writeFile(outside, "not to be touched\n");
    // The name looks like any MIB file of the folder; that it leads outside shows only when the
    // link is followed.
    QVERIFY(QFile::link(outside, m_folder + QStringLiteral("/link.mib")));
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 2);
    m_parser.loads << a;
    mibFile(QStringLiteral("A.mib"));
    // Five entries to refuse and one to compile: a path going up, an absolute path, the link, the
    // list file itself, an empty entry, and A.mib. The refusals must not stop the run.
    names({QStringLiteral("../Tavrel.mdb"), outside, QStringLiteral("link.mib"),
           QStringLiteral("names.txt"), QString(), QStringLiteral("A.mib")});

    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::Ok));
    QCOMPARE(m_parser.calls.size(), 1);
    const QString skipped = QStringLiteral(
        " skipped: only a MIB file of the folder mibfiles can be compiled.\r\n");
    // The empty entry has no name to print, so its line is the bare message; hence the two in a
    // row before A.mib.
    QCOMPARE(m_view.log, QStringLiteral("../Tavrel.mdb") + skipped + outside + skipped
                             + QStringLiteral("link.mib") + skipped + QStringLiteral("names.txt")
                             + skipped + skipped + QStringLiteral("A.mib load complete.\r\n"));
    QCOMPARE(fileBytes(outside), QByteArray("not to be touched\n"));
    // Skipped entries advance the progress as well, so the bar reaches 6 of 6.
    QCOMPARE(m_view.progress, 6);
}

void TestMibCompiler::failedPreparationSkipsTheFile()
{
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 2);
    MibLoad b = baseLoad();
    addObjects(b, 5001, 1, 3);
    // Two loads for three entries: the file that cannot be prepared must not use one up.
    m_parser.loads << a << b;
    mibFile(QStringLiteral("A.mib"));
    // Given a text unlike the default one, so that the copy the parser read can be told from that
    // of A.mib.
    mibFile(QStringLiteral("B.mib"), "B-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n");
    names({QStringLiteral("A.mib"), QStringLiteral("NONE.mib"), QStringLiteral("B.mib")});

    compile();
    QCOMPARE(m_view.prepareErrors, 1);
    QCOMPARE(m_parser.calls.size(), 2);
    // What B.mib's load read was B.mib's own preparation.
    QCOMPARE(m_parser.calls[1].lastFileText, QByteArray("B-MIB DEFINITIONS ::= BEGIN\r\nEND\r\n"));
    QCOMPARE(m_view.log, QStringLiteral("A.mib load complete.\r\nNONE.mib skipped: it could not "
                                        "be prepared (File not found: %1/NONE.mib).\r\nB.mib load "
                                        "complete.\r\n")
                             .arg(m_folder));
    QCOMPARE(m_view.status(), QStringLiteral("Compile OK."));
    // 2 objects from A.mib and 3 from B.mib; the skipped entry changes neither the rows nor the
    // good end.
    QCOMPARE(mibdb::objectCount(*m_db), 5);
}

// A.mib has 8 objects and the limit is 5, so its last 3 are dropped and so are both of B.mib. The
// message comes once, ahead of the first "load complete" because the limit is met in the middle of
// A.mib, and both files are still read.
void TestMibCompiler::objectLimitIsLogged()
{
    MibLoad a = baseLoad();
    addObjects(a, 5000, 1, 8);
    MibLoad b = baseLoad();
    addObjects(b, 5001, 1, 2);
    m_parser.loads << a << b;
    mibFile(QStringLiteral("A.mib"));
    mibFile(QStringLiteral("B.mib"));
    names({QStringLiteral("A.mib"), QStringLiteral("B.mib")});
    compile(false, 5);
    QCOMPARE(mibdb::objectCount(*m_db), 5);
    QCOMPARE(m_view.log, QStringLiteral("The limit of 5 objects is reached: the objects that "
                                        "follow are not stored.\r\nA.mib load complete.\r\n"
                                        "B.mib load complete.\r\n"));
}

void TestMibCompiler::conventionsGiveTheSyntax()
{
    MibLoad a = baseLoad();
    // A count of 0 makes just the subtree, to which the test adds an object whose syntax is a
    // convention's name.
    addObjects(a, 5000, 1, 0);
    mibNode(a, QStringLiteral("1.3.6.1.4.1.5000.1.1"), QStringLiteral("state"), 1,
            QStringLiteral("AcmeState"));
    MibLoad b = baseLoad();
    addObjects(b, 5001, 1, 0);
    mibNode(b, QStringLiteral("1.3.6.1.4.1.5001.1.1"), QStringLiteral("state2"), 1,
            QStringLiteral("AcmeState"));
    mibNode(b, QStringLiteral("1.3.6.1.4.1.5001.1.2"), QStringLiteral("truth"), 1,
            QStringLiteral("TruthValue"));
    mibNode(b, QStringLiteral("1.3.6.1.4.1.5001.1.3"), QStringLiteral("refined"), 1,
            QStringLiteral("AcmeState (1..2)"));
    m_parser.loads << a << b;
    // The scripted loads hold nodes alone, so the definition of AcmeState can come only from the
    // text of this file. The indentation and the comment line are there to be dropped.
    mibFile(QStringLiteral("A.mib"), "AcmeState ::= TEXTUAL-CONVENTION\r\n"
                                     "    SYNTAX INTEGER {\r\n        on(1),\r\n"
                                     "        -- not powered\r\n        off(2)\r\n    }\r\n");
    mibFile(QStringLiteral("B.mib"));
    names({QStringLiteral("A.mib"), QStringLiteral("B.mib")});
    compile();

    // The list of values is kept with its CRLF line ends, but each line loses its indentation and
    // "-- not powered" is gone.
    const QString enumText = QStringLiteral("INTEGER {\r\non(1),\r\noff(2)\r\n}");
    QCOMPARE(mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5000.1.1"))->syntaxAsText,
             enumText);
    // The conventions of earlier files serve the later ones.
    const auto state2 = mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5001.1.1"));
    QCOMPARE(state2->syntaxAsText, enumText);
    QCOMPARE(state2->syntaxInternal, 1);
    // A convention of the base definitions, and a refined one, keep their names.
    const auto truth = mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5001.1.2"));
    QCOMPARE(truth->syntaxAsText, QStringLiteral("TruthValue"));
    // The same number that DisplayString gets in rowsOfTheNodes.
    QCOMPARE(truth->syntaxInternal, 3);
    QCOMPARE(mibdb::objectByOid(*m_db, QStringLiteral("1.3.6.1.4.1.5001.1.3"))->syntaxAsText,
             QStringLiteral("AcmeState (1..2)"));
}

// The conventional first entry of older compile lists: the base definitions alone, never a
// file of that name prepared or read; in any case of letters.
void TestMibCompiler::standardEntryLoadsTheBaseDefinitions()
{
    // The first load brings 2 objects, the second repeats them and adds 3, the third repeats the
    // first. Since repeats are not counted, the totals shown are 2, 5 and 5.
    MibLoad base = baseLoad();
    addObjects(base, 5000, 1, 2);
    MibLoad a = base;
    addObjects(a, 5001, 1, 3);
    m_parser.loads << base << a << base;
    mibFile(QStringLiteral("A.mib"));
    names(
        {QStringLiteral("STANDARD.MIB"), QStringLiteral("A.mib"), QStringLiteral("standard.mib")});

    const CompileOutcome out = compile();
    QCOMPARE(int(out.end), int(CompileOutcome::End::Ok));
    // The test writes no STANDARD.MIB into the folder, yet nothing fails to be prepared.
    QCOMPARE(m_view.prepareErrors, 0);
    QCOMPARE(m_parser.calls.size(), 3);
    QCOMPARE(m_parser.calls[0].files, QStringList{"standard.txt"});
    QCOMPARE(m_parser.calls[1].files, (QStringList{"standard.txt", "workcopy.tmp"}));
    QCOMPARE(m_parser.calls[2].files, QStringList{"standard.txt"});
    QCOMPARE(m_view.log, QStringLiteral("STANDARD.MIB load complete.\r\nA.mib load complete.\r\n"
                                        "standard.mib load complete.\r\n"));
    QCOMPARE(m_view.totalsShown, (QList<qint32>{2, 5, 5}));
    QCOMPARE(mibdb::objectCount(*m_db), 5);
    QCOMPARE(m_view.status(), QStringLiteral("Compile OK."));

    // Base definitions that do not load: "compile.err" numbers what the parser read.
    init();
    // The init() above gave a new folder, database, parser and view, so the log and the calls of
    // the first run do not mix with these.
    MibLoad bad = baseLoad();
    bad.ok = false;
    bad.error = QStringLiteral("standard.txt:2: syntax error");
    m_parser.loads << bad;
    names({QStringLiteral("STANDARD.MIB")});
    QCOMPARE(int(compile().end), int(CompileOutcome::End::LoadFailed));
    // The name stays standard.txt, since the message does not speak of a working copy.
    QCOMPARE(m_view.log, QStringLiteral("\r\nstandard.txt:2: syntax error\r\n"));
    const QList<QByteArray> err = fileBytes(m_folder + QStringLiteral("/compile.err")).split('\n');
    QVERIFY(err.size() > 2);
    QVERIFY2(err.first().startsWith("1:\t"), err.first().constData());
    // The prefix "1:" and a tab take 3 bytes. Both sides are trimmed because their line ends may
    // differ.
    QCOMPARE(err.first().mid(3).trimmed(),
             fileBytes(m_folder + QStringLiteral("/standard.txt")).split('\n').first().trimmed());
}

void TestMibCompiler::loadFailureText_data()
{
    // clang-format off
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << "workcopy.tmp:15: syntax error" << "X.mib:15: syntax error";
    // A line without the working copy's name stays as it is. The line break becomes CRLF with
    // three blanks after it, so continued lines stand indented under the first.
    QTest::newRow("two lines") << "a\nworkcopy.tmp: b" << "a\r\n   X.mib: b";
    // clang-format on
}

void TestMibCompiler::loadFailureText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(console::loadFailureText(message, QStringLiteral("X.mib")), text);
}

// The compiler reports through a view interface and needs no widgets, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestMibCompiler)
#include "tst_mibcompiler.moc"
