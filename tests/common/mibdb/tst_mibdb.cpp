// "TavrelMib.mdb": the rules that place an object and give its type code, the shipped file, the
// keys that refuse a second row, the reads and lookups, and the owner that closes every
// connection before a compile run replaces the file.

#include "common/db/errors.h"
#include "common/error.h"
#include "common/mibdb/mibdb.h"
#include "common/mibdb/mibrules.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace tavrel;
using namespace tavrel::mibdb;

namespace {

// Only the OID decides where the row belongs: the sub tree OID is cut from it, so
// "1.3.6.1.4.1.4242.1.1" lands under "1.3.6.1.4.1.4242". The sub tree name is taken as given and
// not checked against that OID, so callers must pass a matching one where a lookup by name depends
// on it.
MibObject object(const QString &oid, const QString &name, const QString &subTreeName)
{
    MibObject o;
    o.oid = oid;
    o.subTreeOid = subTreeOidOf(oid);
    o.subTreeName = subTreeName;
    o.name = name;
    o.description = QStringLiteral("About %1.").arg(name);
    o.syntaxAsText = QStringLiteral("Integer32");
    o.syntaxInternal = SyntaxInteger;
    o.prevSiblingName = QStringLiteral(" ");
    return o;
}

// Expects the OID of the sub tree itself, not of an object below it. "1.3.6.1.4.1.4242" gives the
// last arc "4242" and the root "1.3.6.1.4". The braces fill the fields by position, so their order
// must follow the struct.
MibSubTree subTree(const QString &oid, const QString &name)
{
    return {oid, subTreeLastOid(oid), rootTreeOidOf(oid), name};
}

QString pragma(db::Connection &c, const QString &name)
{
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("PRAGMA ") + name);
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

class TestMibDb : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name before each test function and again before each data row,
    // so no test sees the file of another.
    void init();

    void subTreeOfAnOid_data();
    void subTreeOfAnOid();
    void belowTheRoots_data();
    void belowTheRoots();
    void syntaxCode_data();
    void syntaxCode();
    void syntaxCodeNames();
    void prevSibling_data();
    void prevSibling();

    void shippedFile();
    void shippedFileIsNotReplaced();
    void newMibDbProgram();
    void secondRowOfAKeyIsRefused();
    void longOidsAreStoredWhole();
    void readsInStoredOrder();
    void lookupsByName();
    void clearEmptiesBothTables();
    void closeAllFreesTheFile();

private:
    // Owns the directory; replacing or destroying it deletes the files inside.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Just a path until a test creates the file. newMibDbProgram() depends on this, as its first
    // run must find nothing there.
    QString m_path;
};

void TestMibDb::init()
{
    // The assignment destroys the directory of the preceding test with its database. The tests
    // hold their connections as locals, so these are closed by then.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QLatin1String(DatabaseFileName));
}

void TestMibDb::subTreeOfAnOid_data()
{
    // clang-format off
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("subTree");
    QTest::addColumn<QString>("lastOid");
    QTest::addColumn<QString>("rootOid");
    // A sub tree is the first seven arcs and its root the first five. This column OID has ten arcs
    // and is cut after "1.3.6.1.2.1.2", whose last arc is "2".
    QTest::newRow("ifTable column") << "1.3.6.1.2.1.2.2.1.1" << "1.3.6.1.2.1.2" << "2"
                                    << "1.3.6.1.2";
    QTest::newRow("enterprise") << "1.3.6.1.4.1.311.1" << "1.3.6.1.4.1.311" << "311"
                                << "1.3.6.1.4";
    QTest::newRow("first object below system") << "1.3.6.1.2.1.1.1" << "1.3.6.1.2.1.1" << "1"
                                               << "1.3.6.1.2";
    // The cut counts arcs, not characters, so a four-digit enterprise number stays whole.
    QTest::newRow("long enterprise arc") << "1.3.6.1.4.1.4242.2.1.100" << "1.3.6.1.4.1.4242"
                                         << "4242" << "1.3.6.1.4";
    // Seven arcs or fewer leave no object below a sub tree, and the result is empty. The other two
    // columns are then placeholders.
    QTest::newRow("a subtree itself") << "1.3.6.1.2.1.1" << "" << "" << "";
    QTest::newRow("mib-2") << "1.3.6.1.2.1" << "" << "" << "";
    QTest::newRow("enterprise node itself") << "1.3.6.1.4.1.4242" << "" << "" << "";
    // clang-format on
}

void TestMibDb::subTreeOfAnOid()
{
    QFETCH(QString, oid);
    QFETCH(QString, subTree);
    QFETCH(QString, lastOid);
    QFETCH(QString, rootOid);
    QCOMPARE(subTreeOidOf(oid), subTree);
    // The last arc and the root are derived from a sub tree OID, so they are compared only where
    // there is one.
    if (!subTree.isEmpty()) {
        QCOMPARE(subTreeLastOid(subTree), lastOid);
        QCOMPARE(rootTreeOidOf(subTree), rootOid);
    }
}

void TestMibDb::belowTheRoots_data()
{
    // clang-format off
    QTest::addColumn<QString>("oid");
    QTest::addColumn<bool>("mgmt");
    QTest::addColumn<bool>("priv");
    QTest::newRow("mib-2 object") << "1.3.6.1.2.1.1.1" << true << false;
    QTest::newRow("enterprise object") << "1.3.6.1.4.1.9.2.1" << false << true;
    // Arc 3 lies between the two roots and belongs to neither, so both tests can be false for a
    // valid OID.
    QTest::newRow("experimental") << "1.3.6.1.3.1.2.3" << false << false;
    // "1.3.6.1.20" starts with the characters of "1.3.6.1.2". The match has to end at a dot, or
    // this object would be filed under mgmt.
    QTest::newRow("arc 20 is not mgmt") << "1.3.6.1.20.1.1.1" << false << false;
    QTest::newRow("arc 40 is not private") << "1.3.6.1.40.1.1.1" << false << false;
    // Below means strictly below: the root's own OID does not count.
    QTest::newRow("the root itself") << "1.3.6.1.2" << false << false;
    // clang-format on
}

void TestMibDb::belowTheRoots()
{
    QFETCH(QString, oid);
    QFETCH(bool, mgmt);
    QFETCH(bool, priv);
    QCOMPARE(isBelowMgmt(oid), mgmt);
    QCOMPARE(isBelowPrivate(oid), priv);
    QCOMPARE(rootTreeOidForName(QStringLiteral("mgmt")), QStringLiteral("1.3.6.1.2"));
    QCOMPARE(rootTreeOidForName(QStringLiteral("private")), QStringLiteral("1.3.6.1.4"));
    // The name is compared with its case, and this spelling gets the private root instead of an
    // empty result. A caller cannot use the return value to detect a misspelt name.
    QCOMPARE(rootTreeOidForName(QStringLiteral("Mgmt")), QStringLiteral("1.3.6.1.4"));
}

void TestMibDb::syntaxCode_data()
{
    // clang-format off
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<int>("code");
    // The numbers are the codes that syntaxCodeNames() spells out, from 1 for "Integer" to 7 for
    // "IP Address".
    QTest::newRow("Counter64") << "Counter64" << true << 2;
    QTest::newRow("Integer32") << "Integer32" << true << 1;
    QTest::newRow("INTEGER enum") << "INTEGER { up(1), down(2) }" << true << 1;
    QTest::newRow("Gauge32") << "Gauge32" << true << 1;
    QTest::newRow("Unsigned32") << "Unsigned32" << true << 1;
    // TimeTicks shares code 2 with the counters, while Gauge32 and Unsigned32 count as plain
    // integers.
    QTest::newRow("TimeTicks") << "TimeTicks" << true << 2;
    QTest::newRow("IpAddress") << "IpAddress" << true << 7;
    QTest::newRow("OCTET STRING sized") << "OCTET STRING (SIZE (6))" << true << 6;
    QTest::newRow("PhysAddress") << "PhysAddress" << true << 6;
    QTest::newRow("Opaque") << "Opaque" << true << 6;
    QTest::newRow("OBJECT IDENTIFIER") << "OBJECT IDENTIFIER" << true << 4;
    // BITS gets the same 3 as DisplayString and as texts that match none of the other tests.
    QTest::newRow("BITS") << "BITS { a(0), b(1) }" << true << 3;
    QTest::newRow("DisplayString") << "DisplayString (SIZE (0..255))" << true << 3;
    // The text holds both "OCTET STRING" (6) and "Counter" (2). The result 2 shows that the
    // counter test comes first and also finds its word in the middle of the text; reordering the
    // tests would change stored codes.
    QTest::newRow("earlier test wins") << "OCTET STRING with a Counter" << true << 2;
    QTest::newRow("tests respect case") << "octet string" << true << 3;
    // Conventions known only from the base definitions are never resolved to their syntax.
    QTest::newRow("TruthValue stays 3") << "TruthValue" << true << 3;
    QTest::newRow("NetworkAddress stays 3") << "NetworkAddress" << true << 3;
    // Access is decided before the syntax: the same Counter32 would give 2 if it were accessible.
    QTest::newRow("not accessible") << "Counter32" << false << 5;
    QTest::newRow("not accessible table") << "SEQUENCE OF IfEntry" << false << 5;
    // clang-format on
}

void TestMibDb::syntaxCode()
{
    QFETCH(QString, syntax);
    QFETCH(bool, accessible);
    QFETCH(int, code);
    QCOMPARE(syntaxInternal(syntax, accessible), code);
}

void TestMibDb::syntaxCodeNames()
{
    // The list is in code order, so code n is found at index n - 1.
    const QStringList names = {"Integer",        "Counter",      "Display String", "Object ID",
                               "Not Accessible", "Octet String", "IP Address"};
    for (int code = 1; code <= 7; ++code)
        QCOMPARE(syntaxInternalName(code), names.at(code - 1));
    // The codes just outside 1 to 7 give an empty name. QCOMPARE treats a null and an empty
    // QString as equal, so either passes.
    QCOMPARE(syntaxInternalName(0), QString());
    QCOMPARE(syntaxInternalName(8), QString());
}

void TestMibDb::prevSibling_data()
{
    // clang-format off
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("parent");
    // For a last arc of one or two digits the result is the OID without that arc:
    // "1.3.6.1.2.1.2.2.1.10" gives "1.3.6.1.2.1.2.2.1".
    QTest::newRow("one digit") << "1.3.6.1.2.1.2.2.1.1" << "1.3.6.1.2.1.2.2.1";
    QTest::newRow("two digits") << "1.3.6.1.2.1.2.2.1.10" << "1.3.6.1.2.1.2.2.1";
    // From three digits on the result is empty, so callers must be ready for an OID without an
    // answer.
    QTest::newRow("three digits") << "1.3.6.1.4.1.9.2.100" << "";
    QTest::newRow("four digits") << "1.3.6.1.4.1.4242" << "";
    // clang-format on
}

void TestMibDb::prevSibling()
{
    QFETCH(QString, oid);
    QFETCH(QString, parent);
    QCOMPARE(prevSiblingOid(oid), parent);
}

void TestMibDb::shippedFile()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadOnly, db::Connection::Journal::AsStored);
    const QList<MibRoot> r = roots(c);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).name, QStringLiteral("mgmt"));
    QCOMPARE(r.at(0).oid, QStringLiteral("1.3.6.1.2"));
    QCOMPARE(r.at(1).name, QStringLiteral("private"));
    QCOMPARE(r.at(1).oid, QStringLiteral("1.3.6.1.4"));
    QCOMPARE(objectCount(c), 0);
    QCOMPARE(subTreeCount(c), 0);
    // Backed up and restored as whole files: a rollback journal, never a WAL beside it.
    QCOMPARE(pragma(c, QStringLiteral("journal_mode")), QStringLiteral("delete"));
    // Checked while the connection is still open, because SQLite normally removes the WAL file
    // when the last connection closes.
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
}

void TestMibDb::shippedFileIsNotReplaced()
{
    createMibDatabase(m_path);
    try {
        createMibDatabase(m_path);
        // QFAIL records the failure and leaves the test, so the overwrite below is not reached if
        // the second call succeeds.
        QFAIL("an existing file was replaced");
    } catch (const Error &e) {
        // The number matters, not just the exception: another failure to create the file must not
        // pass for a refusal.
        QCOMPARE(e.number(), db::err::FileExists);
    }
    createMibDatabase(m_path, db::Overwrite::Yes);
    db::Connection c(m_path, db::Connection::Mode::ReadOnly, db::Connection::Journal::AsStored);
    // Two roots and not four: overwriting starts from a fresh file and does not add rows to the
    // old one.
    QCOMPARE(roots(c).size(), 2);
}

void TestMibDb::newMibDbProgram()
{
    const QString program = test::programPath(QStringLiteral("tavrel-newmibdb"));
    QProcess p;
    p.start(program, {m_path});
    // Also false when the program cannot be started, so a missing binary fails here and not at the
    // exit code.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    {
        // The inner block closes this connection before the program runs a second time on the same
        // path.
        db::Connection c(m_path, db::Connection::Mode::ReadOnly, db::Connection::Journal::AsStored);
        QCOMPARE(roots(c).size(), 2);
    }
    p.start(program, {m_path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().contains("already exists"));
}

void TestMibDb::secondRowOfAKeyIsRefused()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    MibWriter w(c);
    const MibObject first = object(QStringLiteral("1.3.6.1.4.1.4242.1.1"), QStringLiteral("a"),
                                   QStringLiteral("acme"));
    // Same OID, different name and description: the OID alone is the key.
    MibObject second = first;
    second.name = QStringLiteral("b");
    second.description = QStringLiteral("Another.");
    QVERIFY(w.insertObject(first));
    // A duplicate is reported by the return value, not by an exception, and the row stored first
    // stays as it was. The comparison and the count below check both halves of that rule.
    QVERIFY(!w.insertObject(second));
    QCOMPARE(objectByOid(c, first.oid), first);
    QCOMPARE(objectCount(c), 1);

    const MibSubTree s = subTree(QStringLiteral("1.3.6.1.4.1.4242"), QStringLiteral("acme"));
    MibSubTree other = s;
    other.name = QStringLiteral("other");
    QVERIFY(w.insertSubTree(s));
    QVERIFY(!w.insertSubTree(other));
    QCOMPARE(subTreeByOid(c, s.oid), s);
    QCOMPARE(subTreeCount(c), 1);
}

void TestMibDb::longOidsAreStoredWhole()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    MibWriter w(c);
    // Two OIDs that share their first 50 characters are two objects.
    const QString stem = QStringLiteral("1.3.6.1.4.1.4242.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15");
    // The stem is 52 characters long, so the two OIDs differ only at character 54. Without this
    // guard a shortened stem would let the test pass even if keys were cut at 50.
    QVERIFY(stem.size() > 50);
    QVERIFY(w.insertObject(
        object(stem + QStringLiteral(".1"), QStringLiteral("x1"), QStringLiteral("acme"))));
    QVERIFY(w.insertObject(
        object(stem + QStringLiteral(".2"), QStringLiteral("x2"), QStringLiteral("acme"))));
    QCOMPARE(objectByOid(c, stem + QStringLiteral(".2"))->name, QStringLiteral("x2"));
    QCOMPARE(objectCount(c), 2);
}

void TestMibDb::readsInStoredOrder()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    MibWriter w(c);
    // Groups the inserts into one transaction. It has to be committed before the VACUUM further
    // down, which SQLite refuses inside an open transaction.
    w.begin();
    QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.4.1.9"), QStringLiteral("cisco"))));
    QVERIFY(
        w.insertSubTree(subTree(QStringLiteral("1.3.6.1.2.1.2"), QStringLiteral("interfaces"))));
    QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.2.1.1"), QStringLiteral("system"))));
    // The OIDs are deliberately out of numeric order, so a sorted read would show. The sub tree
    // name is left empty because objects() is asked by sub tree OID; the third OID belongs to
    // "1.3.6.1.2.1.2" and must not appear under system.
    for (const char *oid : {"1.3.6.1.2.1.1.3", "1.3.6.1.2.1.1.1", "1.3.6.1.2.1.2.1"})
        QVERIFY(w.insertObject(object(QLatin1String(oid), QLatin1String(oid), QString())));
    w.commit();

    QList<QString> mgmt;
    for (const MibSubTree &s : subTrees(c, QStringLiteral("1.3.6.1.2")))
        mgmt << s.name;
    // Insertion order: interfaces (arc 2) went in before system (arc 1).
    QCOMPARE(mgmt, (QList<QString>{"interfaces", "system"}));
    QCOMPARE(subTrees(c, QStringLiteral("1.3.6.1.4")).size(), 1);

    QList<QString> system;
    for (const MibObject &o : objects(c, QStringLiteral("1.3.6.1.2.1.1")))
        system << o.oid;
    QCOMPARE(system, (QList<QString>{"1.3.6.1.2.1.1.3", "1.3.6.1.2.1.1.1"}));

    // Compacting keeps that order.
    const QString copy = m_dir->filePath(QStringLiteral("copy.mdb"));
    // Removes a row outside the system sub tree, so the expected list stays the same while the
    // copy has something to drop.
    c.exec(QStringLiteral("DELETE FROM MIB_Object WHERE ObjectOid = '1.3.6.1.2.1.2.1'"));
    // VACUUM INTO writes a new file and leaves the open one alone. The target must not exist yet
    // or must be empty.
    c.exec(QStringLiteral("VACUUM INTO ?"), {copy});
    db::Connection v(copy, db::Connection::Mode::ReadOnly, db::Connection::Journal::AsStored);
    system.clear();
    for (const MibObject &o : objects(v, QStringLiteral("1.3.6.1.2.1.1")))
        system << o.oid;
    QCOMPARE(system, (QList<QString>{"1.3.6.1.2.1.1.3", "1.3.6.1.2.1.1.1"}));
}

void TestMibDb::lookupsByName()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    MibWriter w(c);
    QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.4.1.4242"), QStringLiteral("acme"))));
    // Two sub trees may share a name, since only the OID is a key. The expected one was inserted
    // first and also has the lower OID, so this test does not tell which of the two decides.
    QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.4.1.4243"), QStringLiteral("acme"))));
    QVERIFY(w.insertObject(object(QStringLiteral("1.3.6.1.4.1.4242.1.1"), QStringLiteral("name"),
                                  QStringLiteral("acme"))));
    QVERIFY(w.insertObject(object(QStringLiteral("1.3.6.1.4.1.4243.1.1"), QStringLiteral("name"),
                                  QStringLiteral("acme"))));
    // No sub tree row exists for this object, and the insert still succeeds: objects do not
    // require their sub tree to be stored first.
    QVERIFY(w.insertObject(object(QStringLiteral("1.3.6.1.4.1.9.1.1"), QStringLiteral("name"),
                                  QStringLiteral("cisco"))));

    QCOMPARE(firstSubTreeNamed(c, QStringLiteral("acme"))->oid, QStringLiteral("1.3.6.1.4.1.4242"));
    QVERIFY(!firstSubTreeNamed(c, QStringLiteral("Acme")));
    QCOMPARE(firstObjectNamed(c, QStringLiteral("name"), QStringLiteral("acme"))->oid,
             QStringLiteral("1.3.6.1.4.1.4242.1.1"));
    // The object name alone would match three rows; the sub tree name picks the right one.
    QCOMPARE(firstObjectNamed(c, QStringLiteral("name"), QStringLiteral("cisco"))->oid,
             QStringLiteral("1.3.6.1.4.1.9.1.1"));
    QVERIFY(!firstObjectNamed(c, QStringLiteral("Name"), QStringLiteral("acme")));
    // Names that come from MIB files travel as values, never as SQL.
    QVERIFY(!firstObjectNamed(c, QStringLiteral("x' OR '1'='1"), QStringLiteral("acme")));
}

void TestMibDb::clearEmptiesBothTables()
{
    createMibDatabase(m_path);
    db::Connection c(m_path, db::Connection::Mode::ReadWrite, db::Connection::Journal::AsStored);
    MibWriter w(c);
    QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.4.1.4242"), QStringLiteral("acme"))));
    QVERIFY(w.insertObject(object(QStringLiteral("1.3.6.1.4.1.4242.1.1"), QStringLiteral("a"),
                                  QStringLiteral("acme"))));
    w.clear();
    QCOMPARE(objectCount(c), 0);
    QCOMPARE(subTreeCount(c), 0);
    // The roots must survive a clear, because they are written when the file is created and not by
    // the writer calls used here.
    QCOMPARE(roots(c).size(), 2);
}

void TestMibDb::closeAllFreesTheFile()
{
    createMibDatabase(m_path);
    MibDb mib(m_path);
    // Must be attached before closeAll(), as a spy records only signals emitted after its
    // construction.
    QSignalSpy closing(&mib, &MibDb::closing);
    QCOMPARE(roots(mib.reader()).size(), 2);
    {
        // The writer works on the connection owned by mib, so the block ends its life before
        // closeAll() takes that connection away.
        MibWriter w(mib.writer());
        QVERIFY(w.insertSubTree(subTree(QStringLiteral("1.3.6.1.4.1.4242"), QStringLiteral("a"))));
    }
    QVERIFY(mib.isOpen());
    mib.closeAll();
    // One signal for the whole call, although both the reader and the writer were in use.
    QCOMPARE(closing.count(), 1);
    QVERIFY(!mib.isOpen());

    // With every connection closed the file can be replaced; the next use opens the new one.
    const QString other = m_dir->filePath(QStringLiteral("other.mdb"));
    createMibDatabase(other);
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to.
    // It takes bytes, hence encodeName for both paths.
    QCOMPARE(std::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(m_path).constData()),
             0);
    // The old file held one sub tree, so 0 proves that reader() opened the new file by itself and
    // no earlier connection was kept.
    QCOMPARE(subTreeCount(mib.reader()), 0);
}

// Gives the tests a QCoreApplication without needing a display.
QTEST_GUILESS_MAIN(TestMibDb)
#include "tst_mibdb.moc"
