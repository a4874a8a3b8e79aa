// The MIB parser as the compiler sees it: libsmi in the tavrel-mibparse child process, loading
// the base definitions and one module into a fresh instance. What it reports of each node
// (access code by node kind, syntax in ASN.1 spelling, description), exact name lookups,
// imports found only in the folder given, and loads that fail: syntax errors, missing imports,
// a parser that crashes or never ends.

#include "platform/mib/mibparserprocess.h"
#include "support/mibfixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::mib;

namespace {

// Named first in each load, ahead of the module under test, because that module hangs its nodes
// below ones such as enterprises that come from here.
const QString Std = QStringLiteral("standard.txt");

QString hostProgram()
{
    return test::programPath(QStringLiteral("tavrel-mibparse"));
}

// Returns true only if all bytes were accepted. The file is closed on return, so a script written
// here is complete before it is started.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(text) == text.size();
}

// The result points into load.nodes, so it is valid only as long as that MibLoad lives. The tests
// therefore keep the load in a named variable instead of searching a temporary.
const MibNode *findNode(const MibLoad &load, const QString &name)
{
    for (const MibNode &n : load.nodes) {
        if (n.name == name)
            return &n;
    }
    return nullptr;
}

// Syntax forms the fixtures do not cover.
const QByteArray KindsMib = R"(KINDS-MIB DEFINITIONS ::= BEGIN
IMPORTS
    MODULE-IDENTITY, OBJECT-TYPE, Unsigned32, enterprises FROM SNMPv2-SMI
    TruthValue, PhysAddress FROM SNMPv2-TC;

kinds MODULE-IDENTITY
    LAST-UPDATED "202401010000Z"
    ORGANIZATION "t"
    CONTACT-INFO "t"
    DESCRIPTION  "t"
    ::= { enterprises 4250 }

kindFlags OBJECT-TYPE
    SYNTAX      BITS { red(0), green(1) }
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "Flags."
    ::= { kinds 1 }

kindMac OBJECT-TYPE
    SYNTAX      OCTET STRING (SIZE (6))
    MAX-ACCESS  read-create
    STATUS      current
    DESCRIPTION "First line
                 second line."
    ::= { kinds 2 }

kindNotify OBJECT-TYPE
    SYNTAX      Unsigned32 (0..10 | 20)
    MAX-ACCESS  accessible-for-notify
    STATUS      current
    DESCRIPTION "Only sent in notifications."
    ::= { kinds 3 }

kindTruth OBJECT-TYPE
    SYNTAX      TruthValue
    MAX-ACCESS  read-write
    STATUS      current
    DESCRIPTION "Yes or no."
    ::= { kinds 4 }

kindPhys OBJECT-TYPE
    SYNTAX      PhysAddress
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "Address."
    ::= { kinds 5 }
END
)";

} // namespace

// Before each test init() builds a new MIB folder; load() then has the parser process read the
// base definitions and one module from it. The tests compare the nodes, names or error text in the
// returned MibLoad. Two of them replace the parser program with a shell script to see how a
// failing child is reported.
class TestMibParser : public QObject {
    Q_OBJECT

private slots:
    void init();

    void nodesOfAModule_data();
    void nodesOfAModule();
    void walkOrderAndOwnNodesOnly();
    void smiV1Module();
    void otherSyntaxForms_data();
    void otherSyntaxForms();
    void nameLookupIsExact();
    void importsComeFromTheFolderOnly();
    void failedLoads_data();
    void failedLoads();
    void crashedParserFailsTheLoad();
    void endlessParserIsStopped();

private:
    // The default argument is evaluated at each call, so every load without an explicit parser
    // gets a new MibParserProcess. A test passes its own to run another program in its place.
    MibLoad load(const QString &file, MibParserProcess parser = MibParserProcess(hostProgram()));
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestMibParser::init()
{
    // Replacing the folder removes the previous one, so modules that a test added or moved away do
    // not affect the next test.
    m_dir = std::make_unique<QTemporaryDir>();
    // The MIB files go one level below the temporary folder. The level above is where
    // importsComeFromTheFolderOnly() puts a module that must not be found.
    m_folder = m_dir->filePath(QStringLiteral("mibfiles"));
    QVERIFY(
        test::fillMibFolder(m_folder, {QStringLiteral("ACME.mib"), QStringLiteral("SYSX.mib"),
                                       QStringLiteral("ACME-TC-MIB.mib"),
                                       QStringLiteral("ACMEEXT.mib"), QStringLiteral("BAD.mib")}));
    // KINDS.mib is written from the text above because it is not among the fixtures copied into
    // the folder.
    QVERIFY(writeText(m_folder + QStringLiteral("/KINDS.mib"), KindsMib));
}

MibLoad TestMibParser::load(const QString &file, MibParserProcess parser)
{
    return parser.load(m_folder, {Std, file});
}

// An access of -1 goes with an empty syntax: the module identity, plain nodes, the notification
// and the group are no objects with a value. The table, its row and its index have a syntax but
// report 0. An empty description is reported as empty and does not fail the load.
void TestMibParser::nodesOfAModule_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("description");
    const QString acme = QStringLiteral("1.3.6.1.4.1.4242");
    QTest::newRow("module identity") << "acme" << acme << -1 << "" << "";
    QTest::newRow("plain node") << "acmeSys" << acme + ".1" << -1 << "" << "";
    QTest::newRow("convention") << "acmeName" << acme + ".1.1" << 1 << "DisplayString"
                                << "Device name.";
    QTest::newRow("empty description") << "acmeCount" << acme + ".1.2" << 1 << "Counter32" << "";
    QTest::newRow("table") << "acmeTable" << acme + ".2" << 0 << "SEQUENCE OF AcmeEntry"
                           << "The peers.";
    QTest::newRow("row") << "acmeEntry" << acme + ".2.1" << 0 << "AcmeEntry" << "One peer.";
    QTest::newRow("ranged index") << "acmeIndex" << acme + ".2.1.1" << 0 << "Integer32 (1..100)"
                                  << "Index.";
    QTest::newRow("enumeration") << "acmeStatus" << acme + ".2.1.2" << 3
                                 << "INTEGER { up(1), down(2) }" << "Status.";
    QTest::newRow("ip address") << "acmeAddr" << acme + ".2.1.3" << 1 << "IpAddress"
                                << "Address.";
    // The arcs 10 and 100 in this row and the counter64 row matter for the order too: sorted as
    // text they would come before 2 and 3. walkOrderAndOwnNodesOnly() expects them last.
    QTest::newRow("object identifier") << "acmePeer" << acme + ".2.1.10" << 1
                                       << "OBJECT IDENTIFIER" << "Peer.";
    QTest::newRow("counter64") << "acmeBig" << acme + ".2.1.100" << 1 << "Counter64" << "Octets.";
    QTest::newRow("notification") << "acmeDown" << acme + ".0.1" << -1 << ""
                                  << "A peer went down.";
    QTest::newRow("group") << "acmeGroup" << acme + ".3" << -1 << "" << "The objects.";
    // clang-format on
}

void TestMibParser::nodesOfAModule()
{
    QFETCH(QString, name);
    QFETCH(QString, oid);
    QFETCH(int, access);
    QFETCH(QString, syntax);
    QFETCH(QString, description);
    const MibLoad r = load(QStringLiteral("ACME.mib"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const MibNode *n = findNode(r, name);
    QVERIFY(n);
    QCOMPARE(n->oid, oid);
    QCOMPARE(n->access, access);
    QCOMPARE(n->syntax, syntax);
    QCOMPARE(n->description, description);
}

void TestMibParser::walkOrderAndOwnNodesOnly()
{
    const MibLoad r = load(QStringLiteral("ACME.mib"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QStringList acme;
    for (const MibNode &n : r.nodes) {
        // The prefix keeps acmeTable and what lies below it, leaving out its siblings under arcs
        // 0, 1 and 3 as well as the base definitions.
        if (n.oid.startsWith(QStringLiteral("1.3.6.1.4.1.4242.2")))
            acme << n.name;
    }
    // Depth first, children by arc.
    QCOMPARE(acme, (QStringList{"acmeTable", "acmeEntry", "acmeIndex", "acmeStatus", "acmeAddr",
                                "acmePeer", "acmeBig"}));
    // The base definitions' nodes come with every load.
    QVERIFY(findNode(r, QStringLiteral("enterprises")));
    QVERIFY(findNode(r, QStringLiteral("zeroDotZero")));
}

void TestMibParser::smiV1Module()
{
    const MibLoad r = load(QStringLiteral("SYSX.mib"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const MibNode *descr = findNode(r, QStringLiteral("sysDescr"));
    QVERIFY(descr);
    QCOMPARE(descr->oid, QStringLiteral("1.3.6.1.2.1.1.1"));
    // A convention refined with a size keeps its own name and gets the range appended; it is not
    // resolved to OCTET STRING.
    QCOMPARE(descr->syntax, QStringLiteral("DisplayString (SIZE (0..255))"));
    QCOMPARE(descr->access, AccessReadOnly);
    QCOMPARE(findNode(r, QStringLiteral("sysUpTime"))->syntax, QStringLiteral("TimeTicks"));
    // An SMIv1 trap still appears as a node with a name, but like a notification it has no object
    // access.
    const MibNode *trap = findNode(r, QStringLiteral("sysRestart"));
    QVERIFY(trap);
    QCOMPARE(trap->access, AccessNoObject);
}

// The expected codes follow from the MAX-ACCESS clauses in KindsMib: read-only gives 1, while
// read-write and read-create both give 3. accessible-for-notify gives 0, since such an object
// cannot be read.
void TestMibParser::otherSyntaxForms_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("syntax");
    QTest::newRow("bits") << "kindFlags" << 1 << "BITS { red(0), green(1) }";
    QTest::newRow("sized string, read-create") << "kindMac" << 3 << "OCTET STRING (SIZE (6))";
    QTest::newRow("notify only, ranges") << "kindNotify" << 0 << "Unsigned32 (0..10 | 20)";
    // TruthValue is imported from SNMPv2-TC. The syntax shows the convention's name, not the
    // enumeration behind it.
    QTest::newRow("base convention") << "kindTruth" << 3 << "TruthValue";
    QTest::newRow("PhysAddress") << "kindPhys" << 1 << "PhysAddress";
    // clang-format on
}

void TestMibParser::otherSyntaxForms()
{
    QFETCH(QString, name);
    QFETCH(int, access);
    QFETCH(QString, syntax);
    const MibLoad r = load(QStringLiteral("KINDS.mib"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const MibNode *n = findNode(r, name);
    QVERIFY(n);
    QCOMPARE(n->access, access);
    QCOMPARE(n->syntax, syntax);
    // The source indents the second line to line up with the first. The parser keeps the line
    // break but drops that indentation.
    if (name == QLatin1String("kindMac"))
        QCOMPARE(n->description, QStringLiteral("First line\nsecond line."));
}

void TestMibParser::nameLookupIsExact()
{
    const MibLoad r = load(QStringLiteral("ACMEEXT.mib"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.nameOf(QStringLiteral("1.3.6.1.4.1")), QStringLiteral("enterprises"));
    QCOMPARE(r.nameOf(QStringLiteral("1.3.6.1.4.1.4243.2.1")), QStringLiteral("acmeExtLabel"));
    // acmeTc comes from the module read for IMPORTS: it has a name, but it is not a node of
    // the file loaded.
    QCOMPARE(r.nameOf(QStringLiteral("1.3.6.1.4.1.4243")), QStringLiteral("acmeTc"));
    // nameOf() and nodes answer different questions: names cover what was read through IMPORTS as
    // well, while nodes leaves those definitions out. A search in nodes therefore says nothing
    // about whether an OID has a name.
    QVERIFY(!findNode(r, QStringLiteral("acmeTc")));
    QVERIFY(!findNode(r, QStringLiteral("acmeState")));
    // No nearest ancestor for an OID without a node of its own.
    QCOMPARE(r.nameOf(QStringLiteral("1.3.6.1.4.1.99999")), std::nullopt);
    // The parent 1.3.6.1.4.1.4243.2.1 is acmeExtLabel, yet its unknown child 7 gives no value
    // rather than the parent's name.
    QCOMPARE(r.nameOf(QStringLiteral("1.3.6.1.4.1.4243.2.1.7")), std::nullopt);
}

void TestMibParser::importsComeFromTheFolderOnly()
{
    // The imported module lies only where SMIPATH points: it is not found.
    QVERIFY(QFile::rename(m_folder + QStringLiteral("/ACME-TC-MIB.mib"),
                          m_dir->filePath(QStringLiteral("ACME-TC-MIB.mib"))));
    // SMIPATH is the variable libsmi takes extra search folders from. It has to be set before the
    // load because the child process inherits the environment at its start.
    qputenv("SMIPATH", m_dir->path().toLocal8Bit());
    const MibLoad r = load(QStringLiteral("ACMEEXT.mib"));
    // Cleared before the checks, since a failing QVERIFY returns at once and would leave the
    // variable set for later tests.
    qunsetenv("SMIPATH");
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("ACME-TC-MIB")), qPrintable(r.error));
    // The message begins with the file that was asked for, not with the import it could not find,
    // so the user sees which load failed.
    QVERIFY2(r.error.startsWith(QStringLiteral("ACMEEXT.mib:")), qPrintable(r.error));
}

// Rows with an empty text use the folder as init() left it: BAD.mib is there, NONE.mib is not. The
// other rows have their text written first. The last column is the beginning of the error, so
// "TYPE.mib:" checks just which file is blamed.
void TestMibParser::failedLoads_data()
{
    // clang-format off
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing ::=") << "BAD.mib" << QByteArray()
                                 << "BAD.mib:15: syntax error, unexpected END, expecting "
                                    "COLON_COLON_EQUAL";
    QTest::newRow("no such file") << "NONE.mib" << QByteArray() << "NONE.mib:";
    QTest::newRow("not a MIB") << "TEXT.mib" << QByteArray("just some text\r\n") << "TEXT.mib:";
    // NoSuchType is neither defined nor imported. The grammar is fine, so this load has to fail
    // when the type is resolved rather than on syntax.
    QTest::newRow("unknown type") << "TYPE.mib"
                                  << QByteArray("TYPE-MIB DEFINITIONS ::= BEGIN\n"
                                                "IMPORTS OBJECT-TYPE, enterprises FROM RFC1155-SMI;\n"
                                                "t OBJECT IDENTIFIER ::= { enterprises 4251 }\n"
                                                "tv OBJECT-TYPE SYNTAX NoSuchType\n"
                                                "  ACCESS read-only STATUS mandatory\n"
                                                "  ::= { t 1 }\nEND\n")
                                  << "TYPE.mib:";
    QTest::newRow("unknown import") << "IMP.mib"
                                    << QByteArray("IMP-MIB DEFINITIONS ::= BEGIN\n"
                                                  "IMPORTS enterprises FROM NO-SUCH-MIB;\n"
                                                  "i OBJECT IDENTIFIER ::= { enterprises 1 }\n"
                                                  "END\n")
                                    << "IMP.mib:";
    // clang-format on
}

void TestMibParser::failedLoads()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    if (!text.isEmpty())
        QVERIFY(writeText(m_folder + QLatin1Char('/') + file, text));
    const MibLoad r = load(file);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(expected), qPrintable(r.error));
    // What the parser still holds is there to look at: the base definitions at least.
    if (file == QLatin1String("BAD.mib"))
        QVERIFY(findNode(r, QStringLiteral("enterprises")));
}

void TestMibParser::crashedParserFailsTheLoad()
{
    const QString script = m_dir->filePath(QStringLiteral("crash.sh"));
    // $$ is the shell's own process id, so the script dies from the signal itself. An ordinary
    // nonzero exit would not look like a crash to the parent.
    QVERIFY(writeText(script, "#!/bin/sh\nkill -SEGV $$\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const MibLoad r = load(QStringLiteral("ACME.mib"), MibParserProcess(script));
    QVERIFY(!r.ok);
    // Two files are passed to the parser, and the message names the module under test rather than
    // the base definitions loaded ahead of it.
    QCOMPARE(r.error, QStringLiteral("ACME.mib: the MIB parser crashed while reading the file."));
    // Unlike a syntax error in BAD.mib, where the nodes read so far are kept, a crash leaves no
    // nodes at all.
    QVERIFY(r.nodes.isEmpty());
}

void TestMibParser::endlessParserIsStopped()
{
    const QString script = m_dir->filePath(QStringLiteral("hang.sh"));
    // exec replaces the shell with sleep in the same process, so stopping the child stops the
    // sleep too. Sixty seconds is far beyond the limit set below, so the script cannot end on its
    // own first.
    QVERIFY(writeText(script, "#!/bin/sh\nexec sleep 60\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    int idles = 0;
    // The limit is in milliseconds: 300 here becomes the "0.3 seconds" of the expected message.
    MibParserProcess parser(script, 300);
    // The callback runs while the parser is being waited for, which lets a caller stay responsive
    // during a long load. The count shows that it was called at least once before the time ran
    // out.
    const MibLoad r = parser.load(m_folder, {Std, QStringLiteral("ACME.mib")}, [&] { ++idles; });
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("ACME.mib: the MIB parser did not finish reading the file "
                                     "within 0.3 seconds and was stopped."));
    QVERIFY(idles > 0);
}

QTEST_GUILESS_MAIN(TestMibParser)
#include "tst_mibparser.moc"
