// The map-database stand-in: finding SNMPc's folder, the map file with its log-on, open, walk
// and values, and the fake the export tests use.

#include "platform/mapdb/filemapdb.h"
#include "platform/mapdb/snmpcfolder.h"
#include "support/fakemapdb.h"
#include "support/mapfilewriter.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tavrel::mapdb;

namespace {

constexpr quint32 TypeAttr = 7348225;
constexpr quint32 NameAttr = 7364610;
constexpr quint32 StatusAttr = 7348484;
constexpr quint32 IdentAttr = 7380999;

// Objects are listed as id, integer attributes, text attributes. TypeAttr is 1 for 30 and 12, 2
// for 5 and absent from 40, so filters on it can match two objects, one or none. The content is
// returned by value, so a test can add objects to its own copy.
MapContent sampleMap()
{
    MapContent c;
    c.password = QStringLiteral("s3cret pass");
    // Stored out of order: the walk must still go by ascending id.
    c.objects = {
        {30, {{TypeAttr, 1}, {StatusAttr, -7}}, {{NameAttr, QStringLiteral("switch-30")}}},
        {5, {{TypeAttr, 2}}, {{NameAttr, QStringLiteral("subnet-5")}}},
        {12,
         {{TypeAttr, 1}, {IdentAttr, 2}},
         {{NameAttr, QStringLiteral("O'Brien\"; DROP TABLE MapObject; --")}}},
        {40, {}, {{NameAttr, QStringLiteral("Zürich-40")}}},
    };
    // The values are stored as 3, 1, 2 because label enumeration must keep the stored order,
    // unlike the object walk. The StatusAttr label shares the value 2 with an IdentAttr label, so
    // a lookup that ignored the attribute would show up.
    c.labels = {
        {IdentAttr, 3, QStringLiteral("three")},
        {IdentAttr, 1, QStringLiteral("one")},
        {IdentAttr, 2, QStringLiteral("two")},
        {StatusAttr, 2, QStringLiteral("other attribute")},
    };
    return c;
}

// Runs one complete walk and returns the ids in the order met. A handle of 0 ends it, so an empty
// list means that firstObject() found no match.
QList<Handle> walk(MapDatabase &db, Handle database, quint32 filterAttr, qint32 filterValue)
{
    QList<Handle> ids;
    db.beginWalk(database);
    // The limit of 100 ends a walk that never returns 0, so such a walk fails the comparison
    // instead of hanging the test. nextObject() gets the filter attribute but not the value, so
    // the database has to remember the value from firstObject().
    for (Handle o = db.firstObject(database, filterAttr, filterValue); o != 0 && ids.size() < 100;
         o = db.nextObject(o, filterAttr))
        ids << o;
    db.endWalk(database);
    return ids;
}

// Changes the map file with a writable connection of the test's own.
void alterMapFile(const QString &path, const QString &sql)
{
    // The connection name is needed again for removeDatabase(), which must run after the inner
    // block has destroyed both the query and the QSqlDatabase. Otherwise Qt warns that the
    // connection is still in use.
    const QString name = QStringLiteral("tst-alter");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky: a
// regular file with st_mode 0100600 gives 0600. A failed stat gives -1, which equals no real mode.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Puts an environment variable back at the end of the scope, also when a failing QVERIFY returns
// early from the test, so later tests see the environment they started with.
class EnvGuard {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv() returns an
    // empty array both for an unset variable and for an empty one.
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
    }
    ~EnvGuard() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    // The pointer is kept, not a copy of the name, so the string has to outlive the guard; a
    // literal does.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// One map file, written once, serves the tests that read sampleMap() unchanged. Tests that need
// other content or a damaged file write their own into a separate temporary folder, so the order
// of the tests does not matter. Where the file database and the fake must agree, the same checks
// run on both through the MapDatabase interface.
class TestMapDb : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_snmpcDir;

private slots:
    // Qt Test calls this once before the other slots and skips them if it fails, so they can rely
    // on the map file being there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_snmpcDir = m_dir.filePath(QStringLiteral("snmpc"));
        QVERIFY(QDir().mkpath(m_snmpcDir));
        QString error;
        QVERIFY2(writeMapFile(m_snmpcDir + QStringLiteral("/SnmpcMap.db"), sampleMap(), &error),
                 qPrintable(error));
    }

    void winIni_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("dir");
        QTest::newRow("plain")
            << QByteArray("[SNMPc Network Manager]\nDir=/opt/snmpc\n") << "/opt/snmpc";
        QTest::newRow("crlf, blanks, trailing backslash")
            << QByteArray("[fonts]\r\n[SNMPc Network Manager]\r\nDir=  D:\\Snmpc\\ \r\n")
            << "D:\\Snmpc";
        QTest::newRow("trailing slash")
            << QByteArray("[SNMPc Network Manager]\nDir=/opt/snmpc/\n") << "/opt/snmpc";
        // "Path" is dropped just as "Dir=" would be; neither the key nor an equals sign is looked
        // for.
        QTest::newRow("first four characters skipped whatever they are")
            << QByteArray("[SNMPc Network Manager]\nPath/srv/nms\n") << "/srv/nms";
        QTest::newRow("header inside a longer line")
            << QByteArray("; x [SNMPc Network Manager] y\nDir=/a/b\n") << "/a/b";
        QTest::newRow("last section wins")
            << QByteArray("[SNMPc Network Manager]\nDir=/first\n[SNMPc Network Manager]\nDir=/second\n")
            << "/second";
        // An empty result means that no folder was found. "Dir=/" has five characters and counts
        // as no entry, although one character would remain after the first four.
        QTest::newRow("line of five characters is too short")
            << QByteArray("[SNMPc Network Manager]\nDir=/\n") << "";
        QTest::newRow("header case must match")
            << QByteArray("[snmpc network manager]\nDir=/opt/snmpc\n") << "";
        // The header has neither a line break nor a line after it, so the reader must stop at the
        // end of the file without a result.
        QTest::newRow("header on the last line") << QByteArray("[SNMPc Network Manager]") << "";
        QTest::newRow("no section") << QByteArray("[windows]\nload=\n") << "";
        // clang-format on
    }
    void winIni()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, dir);
        QTemporaryDir windows;
        QFile f(windows.filePath(QStringLiteral("win.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing flushes the text to disk; snmpcDirFromWinIni() opens the file again by name.
        f.close();
        QCOMPARE(snmpcDirFromWinIni(f.fileName()), dir);
    }

    void windowsFolderFromEnvironment()
    {
        EnvGuard guard("WINDIR");
        qunsetenv("WINDIR");
        QCOMPARE(windowsDirectory(), QStringLiteral("/etc"));
        // A variable that is set but empty counts like an unset one and leads to the same fallback
        // folder.
        qputenv("WINDIR", "");
        QCOMPARE(windowsDirectory(), QStringLiteral("/etc"));

        QTemporaryDir windows;
        qputenv("WINDIR", windows.path().toUtf8());
        QCOMPARE(windowsDirectory(), windows.path());
        // The folder exists but has no win.ini yet, so the search ends empty. Writing the file is
        // what makes the next search succeed.
        QCOMPARE(findSnmpcDir(), QString());
        QVERIFY(writeWinIni(windows.path(), m_snmpcDir));
        QCOMPARE(findSnmpcDir(), m_snmpcDir);

        // Constructed without a folder, the database finds it through WINDIR and win.ini, so
        // WINDIR must be set before this line.
        FileMapDatabase found;
        QCOMPARE(found.snmpcDir(), m_snmpcDir);
        // The leading backslash of the name must not survive or double the separator in the joined
        // path.
        QCOMPARE(found.settingsFileName(QStringLiteral("\\snmpc.ini")), m_snmpcDir + "/snmpc.ini");
        QCOMPARE(found.mapFilePath(), m_snmpcDir + "/SnmpcMap.db");
        QVERIFY(found.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                            sampleMap().password)
                != 0);

        // An explicit folder wins over win.ini.
        FileMapDatabase given(windows.path());
        // WINDIR still leads to m_snmpcDir here, so the result shows that the constructor argument
        // took precedence. The path is built from the name without asking whether the file exists.
        QCOMPARE(given.settingsFileName(QStringLiteral("snmpc.ini")),
                 windows.path() + "/snmpc.ini");

        // With no folder to be found, paths come back empty rather than relative to the working
        // directory, and even the right password gets no handle.
        qputenv("WINDIR", m_dir.filePath(QStringLiteral("missing")).toUtf8());
        FileMapDatabase unknown;
        QCOMPARE(unknown.settingsFileName(QStringLiteral("snmpc.ini")), QString());
        QCOMPARE(unknown.mapFilePath(), QString());
        QCOMPARE(unknown.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                               sampleMap().password),
                 0u);
    }

    void helperFilesKeepSecretsPrivate()
    {
        QTemporaryDir dir;
        QVERIFY(writeSnmpcIni(dir.path(), QStringLiteral("pw")));
        QFile ini(dir.filePath(QStringLiteral("snmpc.ini")));
        // This file holds the password in plain text, so group and others get no access to it.
        QCOMPARE(fileMode(ini.fileName()), 0600);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[Polling Agent]\r\nPassword=pw\r\n"));

        // The map file keeps a salted hash, never the password itself.
        QFile map(m_snmpcDir + QStringLiteral("/SnmpcMap.db"));
        QVERIFY(map.open(QIODevice::ReadOnly));
        // The search covers the raw bytes of the whole database file, so it would also find the
        // password outside the row meant for it.
        QVERIFY(!map.readAll().contains(sampleMap().password.toUtf8()));
        QCOMPARE(fileMode(map.fileName()), 0640);
    }

    void logOn_data()
    {
        // clang-format off
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "127.0.0.1" << "s3cret pass" << true;
        QTest::newRow("localhost") << "localhost" << "s3cret pass" << true;
        QTest::newRow("wrong password") << "127.0.0.1" << "s3cret pasS" << false;
        QTest::newRow("prefix of the password") << "127.0.0.1" << "s3cret" << false;
        QTest::newRow("empty password") << "127.0.0.1" << "" << false;
        QTest::newRow("another server") << "10.1.1.1" << "s3cret pass" << false;
        // clang-format on
    }
    // A refused log-on returns 0, and passing that 0 on to openDatabase() must fail as well. That
    // is why both comparisons use the same expected value.
    void logOn()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        FileMapDatabase db(m_snmpcDir);
        const Handle h = db.logOn(host, QStringLiteral("Remote Poller"), password);
        QCOMPARE(h != 0, accepted);
        QCOMPARE(db.openDatabase(h, 1) != 0, accepted);
    }

    void logOnSessions()
    {
        FileMapDatabase db(m_snmpcDir);
        const QString pw = sampleMap().password;
        const Handle h = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"), pw);
        QVERIFY(h != 0);
        // One object holds one session at a time: a second log-on with the right password is
        // refused until logOff().
        QCOMPARE(db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"), pw), 0u);
        db.logOff(h + 1); // not ours: ignored
        QVERIFY(db.openDatabase(h, 1) != 0);
        db.logOff(h);
        // Object 30 has TypeAttr 1 in the map, so the 0 shows that values are no longer served
        // after the log-off.
        QCOMPARE(db.intValue(30, TypeAttr), 0);
        QCOMPARE(db.openDatabase(h, 1), 0u);
        const Handle again = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                                      pw);
        // The new handle has to differ from the old one, so that a caller still holding the old
        // handle cannot reach the new session with it.
        QVERIFY(again != 0 && again != h);
        QVERIFY(db.openDatabase(again, 1) != 0);
    }

    // The content leaves its password unset. That must mean exactly the empty password, not that
    // whatever is given will do: "x" is refused and an empty string accepted. The refused attempt
    // must not occupy the session, since the second one uses the same object.
    void emptyPasswordMap()
    {
        QTemporaryDir dir;
        MapContent c;
        c.objects = {{1, {{TypeAttr, 1}}, {}}};
        QVERIFY(writeMapFile(dir.filePath(QStringLiteral("SnmpcMap.db")), c));
        FileMapDatabase db(dir.path());
        QCOMPARE(db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                          QStringLiteral("x")),
                 0u);
        QVERIFY(db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"), QString())
                != 0);
    }

    // The logOnOk column records at which stage a file is turned down. Log-on needs a readable
    // database with the password rows; the version and the object and label tables are judged
    // later, by openDatabase(). Opening must fail in every row.
    void openFailures_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("garbage");  // written as the whole file when not empty
        QTest::addColumn<QString>("alteration"); // SQL run on a good map file
        QTest::addColumn<bool>("logOnOk");
        QTest::newRow("not a database")
            << QByteArray("this is not SQLite at all, just text\n") << "" << false;
        QTest::newRow("no password rows")
            << QByteArray() << "DELETE FROM MapInfo WHERE Key = 'PasswordHash'" << false;
        QTest::newRow("other version")
            << QByteArray() << "UPDATE MapInfo SET Value = '2' WHERE Key = 'Version'" << true;
        QTest::newRow("no object table") << QByteArray() << "DROP TABLE MapObject" << true;
        QTest::newRow("no label table") << QByteArray() << "DROP TABLE MapLabel" << true;
        // clang-format on
    }
    void openFailures()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(QString, alteration);
        QFETCH(bool, logOnOk);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SnmpcMap.db"));
        if (garbage.isEmpty()) {
            QVERIFY(writeMapFile(path, sampleMap()));
            alterMapFile(path, alteration);
        } else {
            // The block ends the life of f, which flushes and closes the file before the database
            // below reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        FileMapDatabase db(dir.path());
        const Handle h = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                                  sampleMap().password);
        QCOMPARE(h != 0, logOnOk);
        // After a refused log-on h is 0, so this call fails for want of a session; in the other
        // rows the session is good and the file itself is the reason.
        QCOMPARE(db.openDatabase(h, 1), 0u);
    }

    void openArguments()
    {
        FileMapDatabase db(m_snmpcDir);
        const Handle h = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                                  sampleMap().password);
        QVERIFY(h != 0);
        // These three refused calls must not use up the one open map per log-on: the correct call
        // after them still has to succeed.
        QCOMPARE(db.openDatabase(0, 1), 0u);
        QCOMPARE(db.openDatabase(h + 7, 1), 0u);
        QCOMPARE(db.openDatabase(h, 2), 0u);
        const Handle d = db.openDatabase(h, 1);
        QVERIFY(d != 0);
        QCOMPARE(db.openDatabase(h, 1), 0u); // one open map per log-on
        QCOMPARE(db.firstObject(d + 1, NoFilter, 0), 0u);
    }

    // The same walk runs on the map file and on the fake, so tests built on the fake can rely on
    // the order and filtering of the file database.
    void walkOrderAndFilter_data()
    {
        QTest::addColumn<bool>("fake");
        QTest::newRow("map file") << false;
        QTest::newRow("fake") << true;
    }
    void walkOrderAndFilter()
    {
        QFETCH(bool, fake);
        FakeMapDatabase fakeDb;
        fakeDb.content = sampleMap();
        // The fake is handed its objects already in ascending order, while the map file was
        // written as 30, 5, 12, 40 and FileMapDatabase has to put them in order itself.
        std::sort(fakeDb.content.objects.begin(), fakeDb.content.objects.end(),
                  [](const MapObject &a, const MapObject &b) { return a.id < b.id; });
        FileMapDatabase fileDb(m_snmpcDir);
        // The cast gives both branches the common base type, without which the conditional
        // expression would not compile. The result is a reference to one of the two objects, not a
        // copy.
        MapDatabase &db = fake ? static_cast<MapDatabase &>(fakeDb) : fileDb;

        QCOMPARE(db.firstObject(1, NoFilter, 0), 0u); // nothing before the open
        const Handle h = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                                  sampleMap().password);
        const Handle d = db.openDatabase(h, 1);
        QVERIFY(d != 0);
        QCOMPARE(walk(db, d, NoFilter, 0), (QList<Handle>{5, 12, 30, 40}));
        // Objects 12 and 30 have TypeAttr 1. Object 5 has 2 and is passed over, and so is 40,
        // which lacks the attribute. Repeated walks on one handle each start from the beginning.
        QCOMPARE(walk(db, d, TypeAttr, 1), (QList<Handle>{12, 30}));
        QCOMPARE(walk(db, d, TypeAttr, 2), (QList<Handle>{5}));
        QCOMPARE(walk(db, d, TypeAttr, 9), QList<Handle>{});
        QCOMPARE(walk(db, d, StatusAttr, -7), (QList<Handle>{30}));
        QCOMPARE(db.nextObject(0, NoFilter), 0u);
        db.logOff(h);
    }

    void values_data()
    {
        QTest::addColumn<bool>("fake");
        QTest::newRow("map file") << false;
        QTest::newRow("fake") << true;
    }
    void values()
    {
        QFETCH(bool, fake);
        MapContent c = sampleMap();
        const QString longText = QString(1500, QLatin1Char('x'));
        // 1022 one-byte letters and the two bytes of the last character make 1024 bytes, one more
        // than a 1024-byte buffer holds beside its terminating NUL.
        const QString boundary = QString(1022, QLatin1Char('a'))
                                 + QStringLiteral("é"); // é is 2 bytes
        c.objects.append({50, {{TypeAttr, 1}}, {{NameAttr, longText}, {StatusAttr, boundary}}});
        QTemporaryDir dir;
        QVERIFY(writeMapFile(dir.filePath(QStringLiteral("SnmpcMap.db")), c));
        FakeMapDatabase fakeDb;
        fakeDb.content = c;
        FileMapDatabase fileDb(dir.path());
        MapDatabase &db = fake ? static_cast<MapDatabase &>(fakeDb) : fileDb;
        QVERIFY(db.openDatabase(db.logOn(QStringLiteral("127.0.0.1"),
                                         QStringLiteral("Remote Poller"), c.password),
                                1)
                != 0);

        QCOMPARE(db.intValue(30, StatusAttr), -7);
        QCOMPARE(db.intValue(30, TypeAttr), 1);
        // An absent attribute, a text-only attribute and an unknown object all read as 0, so a
        // caller cannot tell them from a stored 0.
        QCOMPARE(db.intValue(30, IdentAttr), 0); // no such attribute
        QCOMPARE(db.intValue(40, NameAttr), 0);  // a text only
        QCOMPARE(db.intValue(999, TypeAttr), 0); // no such object
        QCOMPARE(db.textValue(12, NameAttr, TextBufferSize),
                 QByteArray("O'Brien\"; DROP TABLE MapObject; --"));
        QCOMPARE(db.textValue(40, NameAttr, TextBufferSize), QStringLiteral("Zürich-40").toUtf8());
        QCOMPARE(db.textValue(30, StatusAttr, TextBufferSize), QByteArray());
        QCOMPARE(db.textValue(999, NameAttr, TextBufferSize), QByteArray());
        QCOMPARE(db.textValue(50, NameAttr, TextBufferSize), QByteArray(1023, 'x'));
        // The size counts the terminating NUL, so 10 leaves room for nine characters.
        QCOMPARE(db.textValue(50, NameAttr, 10), QByteArray(9, 'x'));
        // 1023 bytes would fit, but the last of them would be half of the two-byte character, so
        // the text ends before it at 1022. With a size of 1025 on the next line all 1024 bytes
        // fit.
        QCOMPARE(db.textValue(50, StatusAttr, TextBufferSize), QByteArray(1022, 'a'));
        QCOMPARE(db.textValue(50, StatusAttr, 1025), boundary.toUtf8());

        QList<QPair<qint32, QByteArray>> seen;
        // The callback steers the enumeration: a nonzero return asks for the next label, 0 ends
        // it. The object id is passed along, but the labels belong to the attribute.
        db.enumLabels(12, IdentAttr, [&](qint32 v, const QByteArray &t) {
            seen.append({v, t});
            return 1;
        });
        QCOMPARE(seen, (QList<QPair<qint32, QByteArray>>{{3, "three"}, {1, "one"}, {2, "two"}}));
        seen.clear();
        // The labels arrive as 3, 1, 2. The callback returns 0 at value 1, so the first two are
        // seen and the third is not.
        db.enumLabels(12, IdentAttr, [&](qint32 v, const QByteArray &t) {
            seen.append({v, t});
            return v == 1 ? 0 : 1;
        });
        QCOMPARE(seen.size(), 2); // stopped at the label the callback matched
        seen.clear();
        db.enumLabels(12, TypeAttr, [&](qint32 v, const QByteArray &t) {
            seen.append({v, t});
            return 1;
        });
        QVERIFY(seen.isEmpty());
    }

    void fitToBufferCuts_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("fitted");
        QTest::newRow("fits") << QByteArray("abc") << 4 << QByteArray("abc");
        QTest::newRow("cut") << QByteArray("abcd") << 4 << QByteArray("abc");
        // The length 5 is given explicitly because the constructor taking just a pointer would
        // itself stop at the NUL, and the row would then test nothing.
        QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << 10 << QByteArray("ab");
        // The last character takes three bytes. Size 5 leaves four for text, which is "ab" and two
        // of the three, so the cut moves back to "ab". Size 6 in the next row leaves five, and the
        // character fits whole.
        QTest::newRow("not inside a character")
            << QByteArray("ab\xE2\x82\xAC") << 5 << QByteArray("ab");
        QTest::newRow("whole character")
            << QByteArray("ab\xE2\x82\xAC") << 6 << QByteArray("ab\xE2\x82\xAC");
        // Size 0 has no room even for the NUL; the result is empty, and the limit must not become
        // negative.
        QTest::newRow("no room") << QByteArray("abc") << 0 << QByteArray();
        // clang-format on
    }
    void fitToBufferCuts()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(QByteArray, fitted);
        QCOMPARE(fitToBuffer(text, size), fitted);
    }

    // The two switches fail separate stages: refuseLogOn turns down even the right password, while
    // refuseOpen leaves the log-on working and the session active until logOff().
    void fakeRefusesAndRecords()
    {
        FakeMapDatabase db;
        db.content.password = QStringLiteral("pw");
        db.refuseLogOn = true;
        QCOMPARE(db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                          QStringLiteral("pw")),
                 0u);
        db.refuseLogOn = false;
        db.refuseOpen = true;
        const Handle h = db.logOn(QStringLiteral("127.0.0.1"), QStringLiteral("Remote Poller"),
                                  QStringLiteral("pw"));
        QVERIFY(h != 0);
        QVERIFY(db.loggedOn());
        QCOMPARE(db.openDatabase(h, 1), 0u);
        db.logOff(h);
        QVERIFY(!db.loggedOn());
        QCOMPARE(db.passwordGiven, QStringLiteral("pw"));
        // The password is available in passwordGiven for tests that check it, but the recorded
        // call list must not contain it.
        QVERIFY(!db.calls.join(QLatin1Char('\n')).contains(QStringLiteral("pw")));
    }
};

QTEST_GUILESS_MAIN(TestMapDb)
#include "tst_mapdb.moc"
