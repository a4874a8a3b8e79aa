// A whole MIB compile run on fixture modules, through libsmi in its child process: the rows
// stored and the log shown for an SMIv2 module with a table, a notification and a group, an
// SMIv1 module with a trap, textual conventions, a module that imports another, and a broken
// file; then Done, Abort and closing the window, and the file steps failing at each point.

#include "common/error.h"
#include "common/mibdb/mibdb.h"
#include "console/mib/compilerun.h"
#include "platform/mib/mibparserprocess.h"
#include "platform/service/servicetestutil.h"
#include "support/databaselock.h"
#include "support/fakewidgets.h"
#include "support/mibfixtures.h"
#include "support/recordingcompileview.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace tavrel;
using namespace tavrel::console;
using mibdb::MibObject;

namespace {

// Runs CompileRun on real files: a temporary application folder with its "mibfiles", a
// TavrelMib.mdb and the tavrel-mibparse program, while the message boxes and the compile window
// are recording fakes. A test writes names.txt, calls run(), which has to end in the state
// Waiting, and checks the rows, the log and the folder; done(), abort() or requestClose() then
// finishes the run. Callbacks on the fake window let a test step in midway, to lock the database
// or ask for closing. Tests that kill the console start the run in a child process instead.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds an expected row below the one subtree "acme". The arcs are appended to its OID, so
// ".2.1.3" gives 1.3.6.1.4.1.4242.2.1.3.
MibObject acmeRow(const QString &arcs, const char *name, const char *syntax, int code,
                  bool accessible, const char *prev, const char *description)
{
    MibObject o;
    o.oid = QStringLiteral("1.3.6.1.4.1.4242") + arcs;
    o.subTreeOid = QStringLiteral("1.3.6.1.4.1.4242");
    o.subTreeName = QStringLiteral("acme");
    o.name = QLatin1String(name);
    o.description = QLatin1String(description);
    o.syntaxAsText = QLatin1String(syntax);
    o.syntaxInternal = code;
    o.accessible = accessible;
    o.prevSiblingName = QLatin1String(prev);
    return o;
}

// Polls every 20 ms until the name exists or the time is up. Existence is all it tells: the writer
// may not have finished the contents yet.
bool waitForFile(const QString &path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The nine rows expected from ACME.mib, in the order the database must return them, because the
// lists are compared element by element. Arcs sort as numbers: .3, .10, .100, where a text sort
// would put .10 first. The description of acmeCount and the last row's previous sibling are a
// single space, not an empty text.
QList<MibObject> acmeRows()
{
    return {acmeRow(".1.1", "acmeName", "DisplayString", 3, true, "acmeSys", "Device name."),
            acmeRow(".1.2", "acmeCount", "Counter32", 2, true, "acmeSys", " "),
            acmeRow(".2", "acmeTable", "SEQUENCE OF AcmeEntry", 5, false, "acme", "The peers."),
            acmeRow(".2.1", "acmeEntry", "AcmeEntry", 5, false, "acmeTable", "One peer."),
            acmeRow(".2.1.1", "acmeIndex", "Integer32 (1..100)", 5, false, "acmeEntry", "Index."),
            acmeRow(".2.1.2", "acmeStatus", "INTEGER { up(1), down(2) }", 1, true, "acmeEntry",
                    "Status."),
            acmeRow(".2.1.3", "acmeAddr", "IpAddress", 7, true, "acmeEntry", "Address."),
            acmeRow(".2.1.10", "acmePeer", "OBJECT IDENTIFIER", 4, true, "acmeEntry", "Peer."),
            acmeRow(".2.1.100", "acmeBig", "Counter64", 2, true, " ", "Octets.")};
}

} // namespace

class TestCompileRun : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void smiV2Module();
    void smiV1Module();
    void textualConventions();
    void importedModule();
    void brokenFileStopsTheRun();
    void sameFileTwice();
    void debugDump();
    void doneKeepsTheCompiledDatabase();
    void abortPutsTheOldDatabaseBack();
    void closingTheWindowActsAsAbort();
    void closingIsRefusedWhileRunning();
    void failedBackupEmptiesNothing_data();
    void failedBackupEmptiesNothing();
    void failedCompactKeepsTheBackup();
    void missingBackupIsNotRestored();
    void failedCommitIsReportedAsAFailure();
    void failedClearCompilesNothing();
    void killedRunKeepsTheOldObjects();
    void parserEndsWithTheConsole();
    void standardEntryIsTheBaseDefinitions();

private:
    void names(const QStringList &entries);
    QString mdb() const { return m_dir->filePath(QStringLiteral("TavrelMib.mdb")); }
    QString mibFile(const QString &name) const { return m_dir->filePath("mibfiles/" + name); }
    QStringList appFiles() const;
    // Makes a new CompileRun and carries it through to Waiting; the test itself then ends it.
    void run(bool debug = false);
    QList<MibObject> stored(const QString &subTreeOid);
    // A database from an earlier compile of SYSX.mib: its two objects.
    QList<MibObject> compileEarlier();
    // A compile run in a child process, through the parse host `parser`, that stops when the
    // compile window would show `holdAt` and then writes the file `marker`.
    void startChildRun(QProcess &child, const QString &parser, const QString &holdAt,
                       const QString &marker);

    // Members are destroyed in reverse order, so the run goes before the view, boxes, parser and
    // database it was built from, and the folder goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<mibdb::MibDb> m_db;
    std::unique_ptr<mib::MibParserProcess> m_parser;
    test::FakeMessageBoxes m_boxes;
    test::RecordingCompileView m_view;
    std::unique_ptr<CompileRun> m_run;
    // Counts the calls of the reload callback handed to the run. Tests set it back to 0 to count
    // the reload of done() or abort() alone.
    int m_reloads = 0;
};

// Sets up a fresh folder, an empty database and a parser for each test and data row. debugDump()
// also calls it by hand to start over in the middle of a test.
void TestCompileRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(
        test::fillMibFolder(m_dir->filePath(QStringLiteral("mibfiles")),
                            {"ACME.mib", "SYSX.mib", "ACME-TC-MIB.mib", "ACMEEXT.mib", "BAD.mib"}));
    mibdb::createMibDatabase(mdb());
    m_db = std::make_unique<mibdb::MibDb>(mdb());
    m_parser = std::make_unique<mib::MibParserProcess>(
        test::programPath(QStringLiteral("tavrel-mibparse")));
    m_boxes.clear();
    // A new view also drops the onStatus and onIdle callbacks, whose captures would not outlive
    // the test that set them.
    m_view = test::RecordingCompileView();
    m_reloads = 0;
}

// The run goes first because it was built on the database object; the database then goes before
// the next init() deletes the folder under it.
void TestCompileRun::cleanup()
{
    m_run.reset();
    m_db.reset();
}

// Replaces the whole list. The file is closed on return, so the run that follows reads it
// complete.
void TestCompileRun::names(const QStringList &entries)
{
    QFile f(mibFile(QStringLiteral("names.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QString &e : entries)
        f.write(e.toUtf8() + "\r\n");
}

// Lists files only, so a folder that a test puts in the way of a backup does not show up. Hidden
// files are included to catch leftovers.
QStringList TestCompileRun::appFiles() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The compile is finished when CompileRun::run() returns. Waiting is expected after a failure as
// well: the window stays open until the user answers with Done or Abort.
void TestCompileRun::run(bool debug)
{
    CompileRun::Setup setup;
    setup.appPath = m_dir->path();
    setup.debugMode = debug;
    // The run is stored in m_run before it starts, so that a callback of the view can reach it
    // while it is running.
    m_run = std::make_unique<CompileRun>(*m_db, *m_parser, m_boxes, m_view, setup,
                                         [this] { ++m_reloads; });
    m_run->run();
    QCOMPARE(int(m_run->state()), int(CompileRun::State::Waiting));
}

// Asking for the reader opens the database again after a run has closed it, so a check of isOpen()
// has to come before this call.
QList<MibObject> TestCompileRun::stored(const QString &subTreeOid)
{
    return mibdb::objects(m_db->reader(), subTreeOid);
}

void TestCompileRun::smiV2Module()
{
    names({"ACME.mib"});
    // A browser holds the database open: the run closes it first.
    QCOMPARE(mibdb::roots(m_db->reader()).size(), 2);
    // The spy is set up once the database is open, so it catches the closing that the run causes.
    QSignalSpy closing(m_db.get(), &mibdb::MibDb::closing);
    run();
    QVERIFY(closing.count() >= 1);
    // Must stand before the first stored(), which opens the database again.
    QVERIFY(!m_db->isOpen());

    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
    QCOMPARE(mibdb::objectCount(m_db->reader()), 9);
    // The subtree hangs directly below the root 1.3.6.1.4, although its own OID is two arcs
    // longer.
    QCOMPARE(mibdb::subTrees(m_db->reader(), QStringLiteral("1.3.6.1.4")),
             (QList<mibdb::MibSubTree>{{"1.3.6.1.4.1.4242", "4242", "1.3.6.1.4", "acme"}}));
    QVERIFY(mibdb::subTrees(m_db->reader(), QStringLiteral("1.3.6.1.2")).isEmpty());
    // The total splits by root: objects below 1.3.6.1.2 count as mgmt and those below 1.3.6.1.4 as
    // priv, here 0 + 9.
    QCOMPARE(m_view.total, 9);
    QCOMPARE(m_view.mgmt, 0);
    QCOMPARE(m_view.priv, 9);
    QCOMPARE(m_view.statuses,
             (QStringList{"Backup of MIB Database...", "Reading  ACME.mib ...", "Compile OK."}));
    QCOMPARE(m_view.log, QStringLiteral("ACME.mib load complete.\r\n"));
    QVERIFY(!m_view.lookUpErrorVisible);
    QVERIFY(m_view.doneEnabled && m_view.abortEnabled);
    QCOMPARE(m_reloads, 1);
    QCOMPARE(m_boxes.count(), 0);
    // The work files are gone; the backup waits for Done or Abort.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("mibfiles"))).entryList(QDir::Files, QDir::Name),
             (QStringList{"ACME-TC-MIB.mib", "ACME.mib", "ACMEEXT.mib", "BAD.mib", "SYSX.mib",
                          "names.txt", "standard.txt"}));
    QCOMPARE(appFiles(), (QStringList{"TavrelMib.bak", "TavrelMib.mdb"}));
}

void TestCompileRun::smiV1Module()
{
    names({"SYSX.mib"});
    run();
    const QList<MibObject> rows = stored(QStringLiteral("1.3.6.1.2.1.1"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].oid, QStringLiteral("1.3.6.1.2.1.1.1"));
    QCOMPARE(rows[0].name, QStringLiteral("sysDescr"));
    // DisplayString keeps its name and its size range in the text, and has the same code 3 as the
    // acmeName row without a range.
    QCOMPARE(rows[0].syntaxAsText, QStringLiteral("DisplayString (SIZE (0..255))"));
    QCOMPARE(rows[0].syntaxInternal, 3);
    QCOMPARE(rows[0].prevSiblingName, QStringLiteral("system"));
    QCOMPARE(rows[1].oid, QStringLiteral("1.3.6.1.2.1.1.3"));
    QCOMPARE(rows[1].syntaxAsText, QStringLiteral("TimeTicks"));
    QCOMPARE(rows[1].syntaxInternal, 2);
    QCOMPARE(mibdb::objectCount(m_db->reader()), 2); // no row for the trap
    QCOMPARE(mibdb::subTrees(m_db->reader(), QStringLiteral("1.3.6.1.2")),
             (QList<mibdb::MibSubTree>{{"1.3.6.1.2.1.1", "1", "1.3.6.1.2", "system"}}));
    // The counterpart of the ACME.mib counts: both objects lie below 1.3.6.1.2, so mgmt is 2 and
    // priv 0.
    QCOMPARE(m_view.mgmt, 2);
    QCOMPARE(m_view.priv, 0);
}

void TestCompileRun::textualConventions()
{
    names({"ACME-TC-MIB.mib"});
    run();
    const QList<MibObject> rows = stored(QStringLiteral("1.3.6.1.4.1.4243"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, QStringLiteral("acmeState"));
    // A convention is resolved to its base type, with one enumeration value per CRLF line. The
    // code 1 is the same as for the enumeration written inline in ACME.mib.
    QCOMPARE(rows[0].syntaxAsText, QStringLiteral("INTEGER {\r\non(1),\r\noff(2)\r\n}"));
    QCOMPARE(rows[0].syntaxInternal, 1);
    QCOMPARE(rows[1].name, QStringLiteral("acmeLabel"));
    // A convention of the module's own over OCTET STRING yields the base type and code 6, whereas
    // DisplayString stays under its name with code 3.
    QCOMPARE(rows[1].syntaxAsText, QStringLiteral("OCTET STRING (SIZE (0..32))"));
    QCOMPARE(rows[1].syntaxInternal, 6);
    QVERIFY(rows[1].accessible);
}

// The imported module stands first in the list, so its conventions are known when ACMEEXT.mib is
// read. Two objects from the first file and one from the second make the three expected.
void TestCompileRun::importedModule()
{
    names({"ACME-TC-MIB.mib", "ACMEEXT.mib"});
    run();
    QCOMPARE(m_view.log, QStringLiteral("ACME-TC-MIB.mib load complete.\r\n"
                                        "ACMEEXT.mib load complete.\r\n"));
    // The imported module's objects are stored once, from its own file.
    QCOMPARE(mibdb::objectCount(m_db->reader()), 3);
    const auto label = mibdb::objectByOid(m_db->reader(), QStringLiteral("1.3.6.1.4.1.4243.2.1"));
    QVERIFY(label);
    QCOMPARE(label->name, QStringLiteral("acmeExtLabel"));
    QCOMPARE(label->prevSiblingName, QStringLiteral("acmeExt"));
    // The convention of the earlier file gives the syntax.
    QCOMPARE(label->syntaxAsText, QStringLiteral("OCTET STRING (SIZE (0..32))"));
    QCOMPARE(label->syntaxInternal, 6);
    QCOMPARE(m_view.total, 3);
}

void TestCompileRun::brokenFileStopsTheRun()
{
    names({"ACME.mib", "BAD.mib", "SYSX.mib"});
    run();
    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
    // Nine rows mean that the run stopped at BAD.mib: SYSX.mib would have added two more.
    QCOMPARE(mibdb::objectCount(m_db->reader()), 9);
    QCOMPARE(m_view.log, QStringLiteral("ACME.mib load complete.\r\n\r\nBAD.mib:15: syntax "
                                        "error, unexpected END, expecting COLON_COLON_EQUAL\r\n"));
    QCOMPARE(m_view.status(), QStringLiteral("Error: See Compile Log for more info..."));
    QVERIFY(m_view.lookUpErrorVisible);
    // A run that ends in an error does not trigger the reload; in smiV2Module() it came once,
    // after success.
    QCOMPARE(m_reloads, 0);
    const QList<QByteArray> err = fileBytes(mibFile(QStringLiteral("compile.err"))).split('\n');
    QCOMPARE(err.size(), 16); // 15 lines and what follows the last line end
    QCOMPARE(err.first(), QByteArray("1:\tBAD-MIB DEFINITIONS ::= BEGIN\r"));
    QCOMPARE(err.at(14), QByteArray("15:\tEND\r"));
    // The user may still keep the objects of the files before the broken one, so Done stays
    // enabled.
    QVERIFY(m_view.doneEnabled && m_view.abortEnabled);
}

// The second pass is logged like the first but adds no rows and does not raise the total.
void TestCompileRun::sameFileTwice()
{
    names({"ACME.mib", "ACME.mib"});
    run();
    QCOMPARE(mibdb::objectCount(m_db->reader()), 9);
    QCOMPARE(m_view.total, 9);
    QCOMPARE(m_view.log, QStringLiteral("ACME.mib load complete.\r\nACME.mib load complete.\r\n"));
}

void TestCompileRun::debugDump()
{
    names({"ACME.mib", "SYSX.mib"});
    run(true);
    const QByteArray dump = fileBytes(mibFile(QStringLiteral("oidtree.tmp")));
    const QByteArray stars(30, '*');
    QVERIFY(dump.startsWith("\r\n" + stars + " ACME.mib " + stars + "\r\n"));
    QVERIFY(dump.contains("\r\n\r\n" + stars + " SYSX.mib " + stars + "\r\n"));
    // The OID is filled up with zero bytes to a column of 50: "1.3.6.1.4.1.4242.2.1.100" has 24
    // characters, and 26 zero bytes follow before the name.
    QVERIFY(dump.contains("1.3.6.1.4.1.4242.2.1.100" + QByteArray(26, '\0') + "acmeBig\r\n"));
    // Without debug mode the dump is gone after the run.
    m_run.reset();
    // A new folder makes sure that the dump of the debug run is not the one looked for below. The
    // old run was dropped first, since init() replaces the database and parser it was built from.
    init();
    names({"ACME.mib"});
    run(false);
    QVERIFY(!QFile::exists(mibFile(QStringLiteral("oidtree.tmp"))));
}

void TestCompileRun::doneKeepsTheCompiledDatabase()
{
    names({"ACME.mib"});
    run();
    // The run has already counted one reload; from here only the one from done() counts.
    m_reloads = 0;
    m_run->done();
    QVERIFY(m_view.closed);
    QCOMPARE(int(m_run->state()), int(CompileRun::State::Closed));
    QCOMPARE(m_view.status(), QStringLiteral("Compact MIB Database..."));
    QCOMPARE(m_reloads, 1);
    // Done removes the backup and leaves no intermediate file of the compacting behind.
    QCOMPARE(appFiles(), QStringList{"TavrelMib.mdb"});
    QVERIFY(!QFile::exists(mibFile(QStringLiteral("workcopy.tmp"))));
    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
    QCOMPARE(m_boxes.count(), 0);
}

void TestCompileRun::abortPutsTheOldDatabaseBack()
{
    // A database from an earlier compile.
    names({"SYSX.mib"});
    run();
    m_run->done();
    // Taken after done(), so these are the bytes of the compacted file, which the abort has to
    // bring back exactly.
    const QByteArray before = fileBytes(mdb());

    names({"ACME.mib", "BAD.mib", "SYSX.mib"});
    m_view = test::RecordingCompileView();
    run();
    // Only the nine new rows are there: the run emptied the database first, so the two earlier
    // objects survive in the backup alone.
    QCOMPARE(mibdb::objectCount(m_db->reader()), 9);
    m_reloads = 0;
    m_run->abort();
    QVERIFY(m_view.closed);
    QCOMPARE(m_reloads, 1);
    QCOMPARE(fileBytes(mdb()), before);
    // The backup is used up by the restore and must not stay behind.
    QCOMPARE(appFiles(), QStringList{"TavrelMib.mdb"});
    QCOMPARE(mibdb::objectCount(m_db->reader()), 2);
}

void TestCompileRun::closingTheWindowActsAsAbort()
{
    const QByteArray before = fileBytes(mdb());
    names({"ACME.mib", "BAD.mib"});
    run();
    // In the state Waiting the request is granted and ends the run; while it is running the same
    // call returns false, as the next test shows.
    QVERIFY(m_run->requestClose());
    QCOMPARE(int(m_run->state()), int(CompileRun::State::Closed));
    QCOMPARE(fileBytes(mdb()), before);
    QCOMPARE(appFiles(), QStringList{"TavrelMib.mdb"});
}

void TestCompileRun::closingIsRefusedWhileRunning()
{
    names({"ACME.mib", "SYSX.mib"});
    int refused = 0;
    // onIdle is called while the run is going on, which is the only time a close request can meet
    // the state Running.
    m_view.onIdle = [&] {
        if (m_run && m_run->state() == CompileRun::State::Running && !m_run->requestClose())
            ++refused;
    };
    run();
    QVERIFY(refused > 0);
    // All 9 + 2 objects are stored, so the refused requests did not disturb the run.
    QCOMPARE(mibdb::objectCount(m_db->reader()), 11);
}

void TestCompileRun::failedBackupEmptiesNothing_data()
{
    // clang-format off
    QTest::addColumn<QString>("cause");
    QTest::newRow("backup cannot be written") << "bak is a folder";
    QTest::newRow("no database") << "no database";
    // clang-format on
}

void TestCompileRun::failedBackupEmptiesNothing()
{
    QFETCH(QString, cause);
    names({"ACME.mib"});
    // A database from an earlier compile.
    run();
    // Done removes the backup file, which frees its name for the folder made below.
    m_run->done();
    m_view = test::RecordingCompileView();
    if (cause == QLatin1String("no database"))
        QVERIFY(QFile::remove(mdb()));
    else
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("TavrelMib.bak/x"))));
    // Read after the cause is in place: without a database this is "<missing>", and the later
    // comparisons then also show that no new one was created.
    const QByteArray before = fileBytes(mdb());

    names({"SYSX.mib"});
    run();
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.lastText(), QStringLiteral("Error when Backup TavrelMib.mdb"));
    QCOMPARE(m_boxes.last().title, QStringLiteral("Backup MIB Database"));
    QCOMPARE(m_boxes.last().icon, widgets::MsgIcon::Critical);
    QCOMPARE(fileBytes(mdb()), before);
    QCOMPARE(m_view.log, QString()); // nothing was compiled
    // With no backup nothing was compiled, so there is nothing to keep and only Abort is offered.
    QVERIFY(!m_view.doneEnabled);
    QVERIFY(m_view.abortEnabled);
    m_run->abort();
    // Still the one box from the backup: the abort has nothing to restore and must not report a
    // second failure.
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(fileBytes(mdb()), before);
}

// A folder with contents takes the name TavrelMib2.mdb, so compacting fails. Done still closes the
// window, the compiled rows stay readable and the backup is kept.
void TestCompileRun::failedCompactKeepsTheBackup()
{
    names({"ACME.mib"});
    run();
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("TavrelMib2.mdb/x"))));
    m_run->done();
    QCOMPARE(m_boxes.lastText(), QStringLiteral("Error when Compact TavrelMib.mdb"));
    QCOMPARE(m_boxes.last().title, QStringLiteral("Compact MIB Database"));
    QVERIFY(m_view.closed);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("TavrelMib.bak"))));
    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
}

// Without the backup the abort must report the failure and leave the compiled database untouched,
// rather than remove it first and end up with none.
void TestCompileRun::missingBackupIsNotRestored()
{
    names({"ACME.mib"});
    run();
    const QByteArray compiled = fileBytes(mdb());
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("TavrelMib.bak"))));
    m_run->abort();
    QCOMPARE(m_boxes.lastText(), QStringLiteral("Error when Restore TavrelMib.mdb"));
    QCOMPARE(m_boxes.last().title, QStringLiteral("Restore MIB Database"));
    QCOMPARE(fileBytes(mdb()), compiled);
}

// Finishes a whole run with Done and then clears the view, the boxes and the reload count, so the
// caller's checks see its own run only.
QList<MibObject> TestCompileRun::compileEarlier()
{
    names({"SYSX.mib"});
    run();
    m_run->done();
    m_view = test::RecordingCompileView();
    m_boxes.clear();
    m_reloads = 0;
    const QList<MibObject> rows = stored(QStringLiteral("1.3.6.1.2.1.1"));
    // stored() has opened the database again. Closing it leaves no connection of this process in
    // the way of the lock or the child run that follows.
    m_db->closeAll();
    return rows;
}

void TestCompileRun::startChildRun(QProcess &child, const QString &parser, const QString &holdAt,
                                   const QString &marker)
{
    child.setProgram(test::programPath(QStringLiteral("tavrel_test_compilechild")));
    // The child expects exactly these four arguments in this order and exits with 2 otherwise.
    child.setArguments({m_dir->path(), parser, holdAt, marker});
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    // The process id used for the kill is valid only once the child has started.
    QVERIFY(child.waitForStarted(10000));
}

// Another program reads the database while the run commits: the commit fails, everything is
// taken back, and neither the window nor the log says that anything was stored.
void TestCompileRun::failedCommitIsReportedAsAFailure()
{
    const QList<MibObject> old = compileEarlier();
    QCOMPARE(old.size(), 2);
    names({"ACME.mib"});
    std::unique_ptr<test::DatabaseLock> reader;
    m_view.onStatus = [&](const QString &status) {
        // "Reading" is shown after the backup and the emptying, so the lock meets the commit and
        // not an earlier step. The test for an existing reader takes it only once.
        if (status.startsWith(QLatin1String("Reading")) && !reader) {
            reader = std::make_unique<test::DatabaseLock>(mdb(), test::DatabaseLock::Kind::Read);
            QVERIFY(reader->isLocked());
        }
    };
    run();
    QVERIFY(reader);
    // Let go before done() below works on the database.
    reader.reset();

    QCOMPARE(m_boxes.texts(), QStringList{"An Error Occured in Module: "
                                          "frmMibCompileInfo_CompileMibFiles"});
    QVERIFY2(!m_view.statuses.contains(QStringLiteral("Compile OK.")),
             qPrintable(m_view.statuses.join(u'|')));
    QCOMPARE(m_view.status(), QStringLiteral("Error: See Compile Log for more info..."));
    // ACME.mib was read without an error, yet its line may appear only when its objects are really
    // stored.
    QVERIFY2(!m_view.log.contains(QLatin1String("load complete.")), qPrintable(m_view.log));
    QVERIFY2(m_view.log.startsWith(QLatin1String("\r\nThe objects could not be stored: ")),
             qPrintable(m_view.log));
    QVERIFY(m_view.log.endsWith(
        QLatin1String("\r\n   TavrelMib.mdb keeps the objects it had before this compile.\r\n")));
    QCOMPARE(m_reloads, 0);
    QCOMPARE(mibdb::objectCount(m_db->reader()), 2);
    // The emptying is undone together with the new rows, so the two old objects are back without a
    // restore from the backup.
    QCOMPARE(stored(QStringLiteral("1.3.6.1.2.1.1")), old);

    // Nothing to keep or take back: Done leaves the database as it is, without a backup.
    const QByteArray before = fileBytes(mdb());
    m_run->done();
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(fileBytes(mdb()), before);
    QCOMPARE(appFiles(), QStringList{"TavrelMib.mdb"});
}

// Another program holds a write on the database while the run empties it: nothing is compiled,
// so no new row is mixed into the old ones once that program lets go.
void TestCompileRun::failedClearCompilesNothing()
{
    const QList<MibObject> old = compileEarlier();
    names({"ACME.mib"});
    std::unique_ptr<test::DatabaseLock> writer;
    m_view.onStatus = [&](const QString &status) {
        // This status comes before the emptying starts, so the lock is already in place. The
        // UPDATE sets the names to themselves: it holds a write without changing data.
        if (status == QLatin1String("Backup of MIB Database...")) {
            writer = std::make_unique<test::DatabaseLock>(
                mdb(), test::DatabaseLock::Kind::Write,
                QStringLiteral("UPDATE MIB_SubTree SET SubTreeName = SubTreeName"));
            QVERIFY(writer->isLocked());
        } else if (writer) {
            // With the lock gone, a run that went on to compile would be able to write, and the
            // object counts below would show it.
            writer->release(); // the other program is done by the time the files are read
        }
    };
    run();
    writer.reset();

    QCOMPARE(m_boxes.texts(), QStringList{"An Error Occured in Module: "
                                          "frmMibCompileInfo_ClearMibDatabase"});
    QCOMPARE(m_view.status(), QStringLiteral("Error: See Compile Log for more info..."));
    QVERIFY2(m_view.log.startsWith(QLatin1String("TavrelMib.mdb could not be emptied: ")),
             qPrintable(m_view.log));
    QVERIFY(m_view.log.endsWith(
        QLatin1String("\r\n   Nothing was compiled; the database keeps its objects.\r\n")));
    QCOMPARE(mibdb::objectCount(m_db->reader()), 2);
    QCOMPARE(stored(QStringLiteral("1.3.6.1.2.1.1")), old);
    // Subtrees are counted as well, so a half-done emptying or a stray "acme" entry would be
    // noticed.
    QCOMPARE(mibdb::subTreeCount(m_db->reader()), 1);
    m_run->abort();
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(mibdb::objectCount(m_db->reader()), 2);
}

// The console is killed while the second file is read, the first one's objects so many that
// the database file was written to already: the objects from before the run are all there, none
// of the run's, a reader sees them at once, and the next run goes on from them.
void TestCompileRun::killedRunKeepsTheOldObjects()
{
    const QList<MibObject> old = compileEarlier();
    {
        // The block closes the file before the child starts, so the parser reads it complete.
        QFile big(mibFile(QStringLiteral("BIG-MIB.mib")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("BIG-MIB DEFINITIONS ::= BEGIN\r\nIMPORTS OBJECT-TYPE, Integer32, enterprises "
                  "FROM SNMPv2-SMI;\r\nbig OBJECT IDENTIFIER ::= { enterprises 4299 }\r\n");
        // 12000 objects with 240 characters of description each make about 2.9 million characters,
        // enough to reach the database file before the commit.
        for (int i = 1; i <= 12000; ++i) {
            big.write(QStringLiteral("bigObject%1 OBJECT-TYPE\r\n    SYNTAX Integer32\r\n"
                                     "    MAX-ACCESS read-only\r\n    STATUS current\r\n"
                                     "    DESCRIPTION \"%2\"\r\n    ::= { big %1 }\r\n")
                          .arg(i)
                          .arg(QString(240, QLatin1Char('d')))
                          .toLatin1());
        }
        big.write("END\r\n");
    }
    names({"BIG-MIB.mib", "SYSX.mib"});
    const QString marker = m_dir->filePath(QStringLiteral("holding"));
    QProcess child;
    startChildRun(child, test::programPath(QStringLiteral("tavrel-mibparse")),
                  QStringLiteral("Reading  SYSX.mib ..."), marker);
    // The marker appears when the status for SYSX.mib is shown, at which point BIG-MIB.mib has
    // been worked through and nothing is committed.
    QVERIFY2(waitForFile(marker, 60000), "the run did not reach the second file");
    ::kill(pid_t(child.processId()), SIGKILL);
    // Waits until the killed process is really gone, so it no longer holds the database.
    QVERIFY(child.waitForFinished(10000));
    // Removed so that the exact list of files at the end of the test holds.
    QFile::remove(marker);
    QVERIFY(QFile::exists(mdb() + QStringLiteral("-journal"))); // what the run wrote is undone

    // Opening the database here is what takes the unfinished writes back. An Error is caught so
    // that its description shows up in the test result.
    try {
        QCOMPARE(mibdb::objectCount(m_db->reader()), 2);
    } catch (const Error &e) {
        QFAIL(qPrintable(e.description()));
    }
    QCOMPARE(stored(QStringLiteral("1.3.6.1.2.1.1")), old);
    QCOMPARE(mibdb::subTreeCount(m_db->reader()), 1);
    m_db->closeAll();

    names({"ACME.mib"});
    run();
    m_run->done();
    QCOMPARE(m_boxes.count(), 0);
    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
    QCOMPARE(appFiles(), QStringList{"TavrelMib.mdb"});
}

// A parser that hangs on a file, and the console is killed meanwhile: the parser goes with it.
void TestCompileRun::parserEndsWithTheConsole()
{
    names({"ACME.mib"});
    const QString pidFile = m_dir->filePath(QStringLiteral("parser.pid"));
    const QString hanging = m_dir->filePath(QStringLiteral("hanging-parser"));
    {
        // The script must be closed before it is started, as a file still open for writing cannot
        // be executed.
        QFile f(hanging);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The shell writes its own process id, and exec keeps that id for the sleep, so the
        // recorded number stays that of the hanging parser.
        f.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 300\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QProcess child;
    startChildRun(child, hanging, QString(), m_dir->filePath(QStringLiteral("unused")));
    QVERIFY2(waitForFile(pidFile, 30000), "the parser was not started");
    QTest::qWait(50); // the pid is written whole
    // Trimming removes the line end from echo. If the file could not be read, "<missing>" converts
    // to 0 and the next check fails.
    const qint64 parserPid = QString::fromLatin1(fileBytes(pidFile)).trimmed().toLongLong();
    // Also guards the kill further down, because a process id of 0 or less would address a whole
    // group of processes.
    QVERIFY(parserPid > 0);
    // The parser has to be alive before the kill, otherwise finding it gone afterwards would prove
    // nothing.
    QVERIFY(!test::processGone(parserPid));

    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    // The result is kept first, so that a parser that survived is killed before the failing check
    // leaves the test.
    const bool gone = test::waitGone(parserPid);
    if (!gone)
        ::kill(pid_t(parserPid), SIGKILL);
    QVERIFY2(gone, "the parser outlived the console");
}

// Older compile lists start with "STANDARD.MIB": it stands for the base definitions, shipped as
// "standard.txt", and compiles without a word.
void TestCompileRun::standardEntryIsTheBaseDefinitions()
{
    names({"STANDARD.MIB", "ACME.mib"});
    run();
    QCOMPARE(m_boxes.count(), 0);
    QCOMPARE(m_view.prepareErrors, 0);
    // The log names the entry as it stands in the list, not the file that was read for it.
    QCOMPARE(m_view.log,
             QStringLiteral("STANDARD.MIB load complete.\r\nACME.mib load complete.\r\n"));
    QCOMPARE(m_view.status(), QStringLiteral("Compile OK."));
    QCOMPARE(stored(QStringLiteral("1.3.6.1.4.1.4242")), acmeRows());
    // The entry works without a file of that name, and the run does not leave one behind.
    QVERIFY(!QFile::exists(mibFile(QStringLiteral("STANDARD.MIB"))));
}

// The tests need an event loop for the child processes and waits but no display, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCompileRun)
#include "tst_compilerun.moc"
