// The MIB tree as the browser and the pickers read it, on a database compiled from fixture
// modules: the three levels in table order, the keys the items carry, objects read on first
// expansion, and the details of a node looked up by its key (two subtrees of one name, each
// holding an object of one name, stay apart), with the pick rules.

#include "common/error.h"
#include "common/mibdb/mibdb.h"
#include "mibtreetest.h"
#include "console/mib/mibnodedetails.h"
#include "console/mib/mibtreemodel.h"
#include "console/mib/pickrules.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

// The duplicates test passes ObjectSlots through a QTest data column, and QVariant can carry the
// type once it is declared here. The macro specialises a Qt template, so it has to stay at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(tavrel::console::ObjectSlots)

using namespace tavrel;
using namespace tavrel::console;

namespace {

// Lists what the model holds at this moment and never calls fetchMore, so a subtree whose objects
// have not been read gives an empty list. Without a parent it lists the top level.
QStringList captions(const QAbstractItemModel &m, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.index(r, 0, parent).data().toString();
    return out;
}

QModelIndex child(const QAbstractItemModel &m, const QModelIndex &parent, const QString &caption,
                  int nth = 0)
{
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        // The counter goes down on a caption match alone, because && skips it for other rows. With
        // "pick" and nth 1, the first "pick" compares 1 with 0 and leaves 0, and the second
        // compares 0 with 0 and is returned.
        if (i.data().toString() == caption && nth-- == 0)
            return i;
    }
    // An invalid index stands for "no such row", which levelOf() would report as -1.
    return {};
}

// Builds a filled slot with syntax code 1. The emptied slot in duplicates_data() is written out
// instead, since it needs the name "None".
ObjectSlot object(const char *name, const char *oid)
{
    return ObjectSlot{QLatin1String(name), QLatin1String(oid), 1};
}

} // namespace

// The modules are compiled once, and init() then gives each test function and data row its own
// copy of the database. That lets some tests delete rows, or the whole file, without disturbing
// the tests after them.
class TestMibTreeModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void threeLevelsInTableOrder();
    void objectsAreReadOnFirstExpansion();
    void sameNamesStayApartByKey();
    void detailsByLevel_data();
    void detailsByLevel();
    void rootOidComesFromTheName_data();
    void rootOidComesFromTheName();
    void vanishedRowGivesTheNameAlone();
    void unreadableSubtreeShowsNoObjects();

    void columnarQuestion_data();
    void columnarQuestion();
    void questionTexts();
    void duplicates_data();
    void duplicates();

private:
    // Holds the compiled master for the whole run. Tests work on copies and must not write here.
    QTemporaryDir m_compiled;
    // Declared before m_db on purpose: members are destroyed in reverse order, so the database
    // goes before the directory its file lies in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<mibdb::MibDb> m_db;
};

void TestMibTreeModel::initTestCase()
{
    // The helper returns an empty text on success and otherwise the reason, which QVERIFY2 prints.
    // A failure here makes QtTest skip all the tests of the class.
    const QString failed = test::compileMibFixture(m_compiled.path(),
                                                   {"SYSX.mib", "PICKA.mib", "PICKB.mib"});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestMibTreeModel::init()
{
    // The old database has to go first, because the assignment on the next line destroys the old
    // temporary directory together with the file in it.
    m_db.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("TavrelMib.mdb"));
    QVERIFY(QFile::copy(m_compiled.filePath(QStringLiteral("TavrelMib.mdb")), path));
    // QFile::copy hands on the permissions of the source, so owner write access is set explicitly.
    // vanishedRowGivesTheNameAlone() deletes rows in this copy.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_db = std::make_unique<mibdb::MibDb>(path);
}

void TestMibTreeModel::threeLevelsInTableOrder()
{
    MibTreeModel m(*m_db);
    // In QtTest mode the tester turns a breach of the model contract into a test failure, both now
    // and on later changes while it is in scope.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(captions(m), QStringList({"mgmt", "private"}));
    const QModelIndex mgmt = m.index(0, 0);
    const QModelIndex priv = m.index(1, 0);
    QCOMPARE(MibTreeModel::levelOf(mgmt), 0);
    QCOMPARE(MibTreeModel::keyOf(priv), QString("1.3.6.1.4"));
    QCOMPARE(captions(m, mgmt), QStringList({"system"}));
    QCOMPARE(captions(m, priv), QStringList({"pick", "pick"}));
    // Both rows are captioned "pick", so the row number picks unit B here and its key, ending in
    // 4244, confirms the choice.
    const QModelIndex b = m.index(1, 0, priv);
    QCOMPARE(MibTreeModel::levelOf(b), 1);
    QCOMPARE(MibTreeModel::keyOf(b), QString("1.3.6.1.4.1.4244"));
    // Levels count from 0 at the top, which leaves -1 for an index that is no node.
    QCOMPARE(MibTreeModel::levelOf(QModelIndex()), -1);
}

void TestMibTreeModel::objectsAreReadOnFirstExpansion()
{
    MibTreeModel m(*m_db);
    const QModelIndex a = m.index(0, 0, m.index(1, 0));
    // The subtree claims children while its row count is still 0. A view needs this to offer the
    // expander that triggers the read.
    QVERIFY(m.hasChildren(a));
    QCOMPARE(m.rowCount(a), 0);
    QVERIFY(m.canFetchMore(a));
    // The fetch is made by hand before a tester exists, because the tester fetches by itself and
    // would spoil the checks of the unread state above.
    m.fetchMore(a);
    QVERIFY(!m.canFetchMore(a));
    // From here the tester checks the model, fetching the other subtrees.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(captions(m, a), QStringList({"pickState", "pickLabel", "pickTable", "pickEntry",
                                          "pickIndex", "pickCount", "pickPeer", "pickUptime"}));
    const QModelIndex count = child(m, a, "pickCount");
    QCOMPARE(MibTreeModel::levelOf(count), 2);
    // The key is the full OID: pickCount is column 2 of the entry 4243.3.1. Table, entry and
    // columns are nevertheless siblings on level 2, so the parent checked below is the subtree and
    // not pickEntry.
    QCOMPARE(MibTreeModel::keyOf(count), QString("1.3.6.1.4.1.4243.3.1.2"));
    QVERIFY(!m.hasChildren(count));
    QCOMPARE(m.parent(count), a);
}

void TestMibTreeModel::sameNamesStayApartByKey()
{
    MibTreeModel m(*m_db);
    const QModelIndex priv = m.index(1, 0);
    const QModelIndex b = child(m, priv, "pick", 1);
    // Without this fetch child() would find no "pickState", since the objects of a subtree are
    // absent until they are read.
    m.fetchMore(b);
    const QModelIndex state = child(m, b, "pickState");
    QCOMPARE(MibTreeModel::keyOf(state), QString("1.3.6.1.4.1.4244.1"));
    // Name and level fit both units, so the key alone can lead to unit B. The syntax text tells
    // them apart too: DisplayString here, an enumerated INTEGER in unit A.
    const MibNodeDetails d = mibNodeDetails(m_db->reader(), 2, MibTreeModel::keyOf(state),
                                            "pickState");
    QVERIFY(d.isObject());
    QCOMPARE(d.oid, QString("1.3.6.1.4.1.4244.1"));
    QCOMPARE(d.syntaxText, QString("DisplayString"));
    QCOMPARE(d.description, QString("State of unit B."));
    // Looked up by name, unit A's row would have been shown.
    QCOMPARE(mibdb::firstObjectNamed(m_db->reader(), "pickState", "pick")->oid,
             QString("1.3.6.1.4.1.4243.1"));
}

void TestMibTreeModel::detailsByLevel_data()
{
    // clang-format off
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown"); // oid, syntax text, internal type, description
    QTest::addColumn<int>("code");
    // For scalars and columns this is the name of the node above in the OID tree, for instance
    // "pickEntry" for a column. The pick rules read it to tell columns from scalars.
    QTest::addColumn<QString>("prevSibling");

    QTest::newRow("subtree") << 1 << "1.3.6.1.2.1.1" << "system"
                             << QStringList{"1.3.6.1.2.1.1", "Object ID", "Object ID", ""} << 4
                             << "";
    QTest::newRow("scalar") << 2 << "1.3.6.1.2.1.1.1" << "sysDescr"
                            << QStringList{"1.3.6.1.2.1.1.1", "DisplayString (SIZE (0..255))",
                                           "Display String", "A description of the entity."}
                            << 3 << "system";
    QTest::newRow("enumeration") << 2 << "1.3.6.1.4.1.4243.1" << "pickState"
                                 << QStringList{"1.3.6.1.4.1.4243.1", "INTEGER { on(1), off(2) }",
                                                "Integer", "State of unit A."}
                                 << 1 << "pick";
    QTest::newRow("column") << 2 << "1.3.6.1.4.1.4243.3.1.3" << "pickPeer"
                            << QStringList{"1.3.6.1.4.1.4243.3.1.3", "IpAddress", "IP Address",
                                           "Address of the port's peer."}
                            << 7 << "pickEntry";
    // The syntax text still shows the declared type, but the missing access takes over the
    // internal type and gives code 5, by which the picker refuses the object.
    QTest::newRow("not accessible") << 2 << "1.3.6.1.4.1.4243.3.1.1" << "pickIndex"
                                    << QStringList{"1.3.6.1.4.1.4243.3.1.1", "Integer32 (1..64)",
                                                   "Not Accessible", "Port number."}
                                    << 5 << "pickEntry";
    // pickUptime lies directly under "pick" just as pickState does, yet its arc 100 has three
    // digits and the expected name is a single blank. A blank is not the empty text that the
    // subtree row expects.
    QTest::newRow("long arc") << 2 << "1.3.6.1.4.1.4243.100" << "pickUptime"
                              << QStringList{"1.3.6.1.4.1.4243.100", "Counter32", "Counter",
                                             "Seconds up."}
                              << 2 << " ";
    // clang-format on
}

void TestMibTreeModel::detailsByLevel()
{
    QFETCH(int, level);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);
    QFETCH(int, code);
    QFETCH(QString, prevSibling);
    const MibNodeDetails d = mibNodeDetails(m_db->reader(), level, key, caption);
    QVERIFY(d.found);
    QCOMPARE(d.level, level);
    QCOMPARE(d.name, caption);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{d.oid, d.syntaxText, d.internalType, d.description}), shown);
    QCOMPARE(d.syntaxCode, code);
    QCOMPARE(d.prevSibling, prevSibling);
}

void TestMibTreeModel::rootOidComesFromTheName_data()
{
    // clang-format off
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("oid");
    QTest::newRow("mgmt") << "mgmt" << "1.3.6.1.2";
    QTest::newRow("private") << "private" << "1.3.6.1.4";
    // The comparison respects case: "mgmt" in small letters gives 1.3.6.1.2, and the other
    // captions tried here give 1.3.6.1.4.
    QTest::newRow("capitals") << "MGMT" << "1.3.6.1.4";
    QTest::newRow("other") << "experimental" << "1.3.6.1.4";
    // clang-format on
}

void TestMibTreeModel::rootOidComesFromTheName()
{
    QFETCH(QString, caption);
    QFETCH(QString, oid);
    // The key "9.9" belongs to no node, so a correct OID can come from nothing but the caption. A
    // root also counts as found without a matching row.
    const MibNodeDetails d = mibNodeDetails(m_db->reader(), 0, QStringLiteral("9.9"), caption);
    QVERIFY(d.found);
    QVERIFY(!d.isObject());
    QCOMPARE(d.oid, oid);
    QCOMPARE(d.syntaxText, QString("Object ID"));
    QCOMPARE(d.internalType, QString("Object ID"));
    QCOMPARE(d.syntaxCode, 4);
    QCOMPARE(d.description, QString());
}

void TestMibTreeModel::vanishedRowGivesTheNameAlone()
{
    MibTreeModel m(*m_db);
    m_db->writer().exec(QStringLiteral("DELETE FROM MIB_Object WHERE ObjectOid = ?"),
                        {QStringLiteral("1.3.6.1.2.1.1.3")});
    m_db->writer().exec(QStringLiteral("DELETE FROM MIB_SubTree WHERE SubTreeOid = ?"),
                        {QStringLiteral("1.3.6.1.4.1.4244")});
    // One object and one subtree, since the two levels are stored in different tables. Both must
    // end in the same empty details.
    for (const auto &[level, key, caption] : {std::tuple{2, "1.3.6.1.2.1.1.3", "sysUpTime"},
                                              std::tuple{1, "1.3.6.1.4.1.4244", "pick"}}) {
        const MibNodeDetails d = mibNodeDetails(m_db->reader(), level, key, caption);
        QVERIFY(!d.found);
        QVERIFY(!d.isObject());
        // With the row gone, the name can come only from the caption handed in by the caller.
        QCOMPARE(d.name, QString(caption));
        QCOMPARE((QStringList{d.oid, d.syntaxText, d.internalType, d.description, d.prevSibling}),
                 QStringList({"", "", "", "", ""}));
        QCOMPARE(d.syntaxCode, 0);
    }
}

void TestMibTreeModel::unreadableSubtreeShowsNoObjects()
{
    MibTreeModel m(*m_db);
    // The index is taken while the database can still be read, and the spy must be in place before
    // the failing fetch.
    const QModelIndex system = m.index(0, 0, m.index(0, 0));
    QSignalSpy failed(&m, &MibTreeModel::readFailed);
    // The reader is gone and the file with it.
    m_db->closeAll();
    QVERIFY(QFile::remove(m_db->path()));
    m.fetchMore(system);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(m.rowCount(system), 0);
    // After a failed read the subtree counts as read and empty. The expander disappears and
    // canFetchMore() says no, so a view does not repeat the failing read again and again.
    QVERIFY(!m.hasChildren(system));
    QVERIFY(!m.canFetchMore(system));
}

void TestMibTreeModel::columnarQuestion_data()
{
    // clang-format off
    QTest::addColumn<QString>("prevSibling");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("table");
    QTest::newRow("entry") << "pickEntry" << true << false;
    // "Entry" may stand anywhere in the name, not just at its end. The two rows with other
    // capitals show that the match respects case.
    QTest::newRow("entry inside") << "ifEntryX" << true << false;
    QTest::newRow("scalar's parent") << "pick" << false << true;
    // This is what pickUptime delivers: a single-instance pick goes through without a question,
    // while a table pick asks.
    QTest::newRow("blank") << " " << false << true;
    QTest::newRow("other case") << "pickentry" << false << true;
    QTest::newRow("capitals") << "PICKENTRY" << false << true;
    // clang-format on
}

void TestMibTreeModel::columnarQuestion()
{
    QFETCH(QString, prevSibling);
    QFETCH(bool, single);
    QFETCH(bool, table);
    // The flag says whether the pick is for a table test. The same name therefore gives opposite
    // answers in the two calls for all rows above.
    QCOMPARE(asksColumnarQuestion(false, prevSibling), single);
    QCOMPARE(asksColumnarQuestion(true, prevSibling), table);
}

void TestMibTreeModel::questionTexts()
{
    // The qualification is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(console::columnarQuestion(false),
             QString("This object is probably a columnar-object.\r\n\r\nObjects with more than one "
                     "instance could\r\nnot be used in the 'Single Instance' test.\r\n\r\nAdd "
                     "this Object?"));
    QCOMPARE(console::columnarQuestion(true),
             QString("This object is probably not a columnar-object.\r\n\r\nObjects with only one "
                     "instance could\r\nnot be used in the 'Table Instance' test.\r\n\r\nAdd "
                     "this Object?"));
}

void TestMibTreeModel::duplicates_data()
{
    // clang-format off
    QTest::addColumn<ObjectSlots>("objects");
    // Slots count from 1 while the array counts from 0, so s[1] below is slot 2.
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("duplicate");

    ObjectSlots s;
    s[1] = object("a", "1.3.6.1.2.1.1.1");
    QTest::newRow("in another slot") << s << 4 << true;
    QTest::newRow("in the slot itself") << s << 2 << false;
    ObjectSlots emptied;
    emptied[1] = ObjectSlot{"None", "1.3.6.1.2.1.1.1", 6}; // an emptied slot keeps its OID
    QTest::newRow("in an emptied slot") << emptied << 4 << false;
    ObjectSlots other;
    // The sought OID 1.3.6.1.2.1.1.1 is a textual prefix of this one, so comparing beginnings
    // would report a false duplicate.
    other[6] = object("b", "1.3.6.1.2.1.1.10");
    QTest::newRow("a longer OID") << other << 1 << false;
    ObjectSlots last;
    // Index 6 is the last slot. The case fails if the scan stops before the calculation operands.
    last[6] = object("c", "1.3.6.1.2.1.1.1");
    QTest::newRow("in slot 7") << last << 1 << true;
    // clang-format on
}

void TestMibTreeModel::duplicates()
{
    QFETCH(ObjectSlots, objects);
    QFETCH(int, slot);
    QFETCH(bool, duplicate);
    QCOMPARE(IsDuplicateObject(objects, slot, QStringLiteral("1.3.6.1.2.1.1.1")), duplicate);
}

// A guiless main creates no QGuiApplication, which is enough for a model and plain functions. The
// moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMibTreeModel)
#include "tst_mibtreemodel.moc"
