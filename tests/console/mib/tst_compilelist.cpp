// The compile list "names.txt": Add, Remove, Up and Down as the file sees them, the two
// refusals for STANDARD.MIB, names that cannot stand in the list, lists of any length, the
// enabled buttons, and a rewrite that fails leaving the old file.

#include "common/error.h"
#include "console/mib/compilelist.h"
#include "support/filesizelimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using Result = CompileList::Result;

// Drives CompileList against a real names.txt in a temporary folder that init() makes anew before
// each test function and data row. A test writes the list as raw CRLF bytes, calls one or more
// edits, and then compares the returned result, the text to select next and the bytes on disk. The
// _data functions supply the rows, where the result enum travels as an int. Reading the file back
// through names() rather than only through the list shows what an edit really left there.
Q_DECLARE_METATYPE(CompileList::Result)

namespace {

// Ends every entry with CRLF, the last one included, so an empty list gives empty bytes and a
// blank entry gives a bare line end.
QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

} // namespace

class TestCompileList : public QObject {
    Q_OBJECT

private slots:
    void init();

    void edits_data();
    void edits();
    void missingFile();
    void namesThatCannotStand_data();
    void namesThatCannotStand();
    void longListKeepsEveryLine();
    void buttons_data();
    void buttons();
    void failedRewriteKeepsTheOldFile();

private:
    QByteArray names() const;
    void writeNames(const QByteArray &text);
    // Replacing the pointer in init() deletes the previous folder with its files, so no list leaks
    // into the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCompileList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The marker text keeps a file that cannot be opened apart from an empty one, which would also
// read as no bytes.
QByteArray TestCompileList::names() const
{
    QFile f(m_dir->filePath(QStringLiteral("names.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly truncates, so the text replaces the whole list; the file is closed when
// the helper returns, before a CompileList reads it.
void TestCompileList::writeNames(const QByteArray &text)
{
    QFile f(m_dir->filePath(QStringLiteral("names.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// "file" matters to add only, and "selected" is the entry chosen in the list, empty for none.
// "select" is the entry the edit asks to have selected afterwards. Values must follow the order of
// the columns.
void TestCompileList::edits_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("select");

    const QStringList base{"STANDARD.MIB", "A.mib"};
    QTest::newRow("add after the selected entry")
        << base << "add" << "b.mib" << "STANDARD.MIB" << int(Result::Changed)
        << QStringList{"STANDARD.MIB", "b.mib", "A.mib"} << "b.mib";
    QTest::newRow("add with no entry selected")
        << base << "add" << "b.mib" << "" << int(Result::Changed)
        << QStringList{"STANDARD.MIB", "A.mib", "b.mib"} << "b.mib";
    QTest::newRow("add after every equal line")
        << QStringList{"a.mib", "x.mib", "A.MIB"} << "add" << "b.mib" << "a.mib"
        << int(Result::Changed) << QStringList{"a.mib", "b.mib", "x.mib", "A.MIB", "b.mib"}
        << "b.mib";
    QTest::newRow("add of a listed name in another case")
        << base << "add" << "standard.mib" << "A.mib" << int(Result::Unchanged) << base << "";
    QTest::newRow("remove STANDARD.MIB in small letters")
        << base << "remove" << "" << "standard.mib" << int(Result::StandardNotRemovable) << base
        << "";
    QTest::newRow("remove every equal line")
        << QStringList{"STANDARD.MIB", "A.mib", "B.mib", "a.MIB"} << "remove" << "" << "A.mib"
        << int(Result::Changed) << QStringList{"STANDARD.MIB", "B.mib"} << "";
    QTest::newRow("remove an empty line")
        << QStringList{"STANDARD.MIB", "", "A.mib"} << "remove" << "" << ""
        << int(Result::Changed) << QStringList{"STANDARD.MIB", "A.mib"} << "";
    // Moving another entry above STANDARD.MIB is allowed, although moving STANDARD.MIB itself down
    // is refused further below.
    QTest::newRow("up above STANDARD.MIB")
        << base << "up" << "" << "A.mib" << int(Result::Changed)
        << QStringList{"A.mib", "STANDARD.MIB"} << "A.mib";
    // The text to select comes back as the caller spelled it, "c.mib", while the file keeps its
    // own spelling, "C.mib".
    QTest::newRow("up in the middle")
        << QStringList{"STANDARD.MIB", "A.mib", "B.mib", "C.mib"} << "up" << "" << "c.mib"
        << int(Result::Changed) << QStringList{"STANDARD.MIB", "A.mib", "C.mib", "B.mib"}
        << "c.mib";
    // Changed does not promise a different file: a move past either end of the list reports
    // Changed and leaves the order as it was.
    QTest::newRow("up of the first line")
        << base << "up" << "" << "STANDARD.MIB" << int(Result::Changed) << base
        << "STANDARD.MIB";
    QTest::newRow("down of STANDARD.MIB")
        << base << "down" << "" << "STANDARD.MIB" << int(Result::StandardFirst) << base << "";
    QTest::newRow("down")
        << QStringList{"STANDARD.MIB", "A.mib", "B.mib"} << "down" << "" << "A.mib"
        << int(Result::Changed) << QStringList{"STANDARD.MIB", "B.mib", "A.mib"} << "A.mib";
    QTest::newRow("down of the last line")
        << QStringList{"STANDARD.MIB", "A.mib"} << "down" << "" << "A.mib"
        << int(Result::Changed) << QStringList{"STANDARD.MIB", "A.mib"} << "A.mib";
    // clang-format on
}

// An action other than add, remove or up runs down(), so a new action name in the rows needs its
// own branch here.
void TestCompileList::edits()
{
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QString, selected);
    QFETCH(int, result);
    QFETCH(QStringList, after);
    QFETCH(QString, select);

    writeNames(crlf(before));
    CompileList list(m_dir->path());
    CompileList::Edit e;
    if (action == QLatin1String("add"))
        e = list.add(file, selected);
    else if (action == QLatin1String("remove"))
        e = list.remove(selected);
    else if (action == QLatin1String("up"))
        e = list.up(selected);
    else
        e = list.down(selected);
    QCOMPARE(int(e.result), result);
    QCOMPARE(e.select, select);
    QCOMPARE(names(), crlf(after));
    QCOMPARE(list.read(), after);
}

// Remove and down report Changed even without a file, but must not create one; only the add at the
// end does.
void TestCompileList::missingFile()
{
    CompileList list(m_dir->path());
    QVERIFY(list.read().isEmpty());
    QCOMPARE(int(list.remove(QStringLiteral("A.mib")).result), int(Result::Changed));
    QCOMPARE(names(), QByteArray("<missing>"));
    QCOMPARE(int(list.down(QStringLiteral("A.mib")).result), int(Result::Changed));
    QCOMPARE(names(), QByteArray("<missing>"));
    // Add makes the file.
    const CompileList::Edit e = list.add(QStringLiteral("A.mib"), QString());
    QCOMPARE(int(e.result), int(Result::Changed));
    QCOMPARE(names(), QByteArray("A.mib\r\n"));
}

// Covers names that would leave the folder and names the compile keeps for its own files.
// "NAMES.TXT" shows that the reserved names are matched without regard to case.
void TestCompileList::namesThatCannotStand_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../Tavrel.mdb";
    QTest::newRow("absolute path") << "/etc/passwd";
    QTest::newRow("backslash") << "..\\Tavrel.mdb";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
    QTest::newRow("the list itself") << "NAMES.TXT";
    QTest::newRow("the work copy") << "workcopy.tmp";
    QTest::newRow("the base definitions") << "standard.txt";
    // clang-format on
}

void TestCompileList::namesThatCannotStand()
{
    QFETCH(QString, name);
    writeNames("STANDARD.MIB\r\n");
    CompileList list(m_dir->path());
    QVERIFY(!CompileList::isMibFileName(name));
    // Add has to apply the same rule as isMibFileName() and refuse before it touches the file.
    QCOMPARE(int(list.add(name, QString()).result), int(Result::NotAFileName));
    QCOMPARE(names(), QByteArray("STANDARD.MIB\r\n"));
}

void TestCompileList::longListKeepsEveryLine()
{
    QStringList lines{"STANDARD.MIB"};
    for (int i = 1; i < 700; ++i)
        lines << QStringLiteral("m%1.mib").arg(i);
    writeNames(crlf(lines));
    CompileList list(m_dir->path());
    QCOMPARE(int(list.up(QStringLiteral("m600.mib")).result), int(Result::Changed));
    QStringList expected = lines;
    // STANDARD.MIB has index 0 and m1.mib to m699.mib follow, so m600.mib sits at index 600 and
    // moving it up swaps it with index 599.
    expected.swapItemsAt(599, 600);
    QCOMPARE(list.read(), expected);
    QCOMPARE(list.read().size(), 700);
}

// An index of -1 means no entry is selected. In these rows add follows the file selection, compile
// needs at least one entry, and up and down need a neighbour on that side: index 2 of 3 may go up
// but not down.
void TestCompileList::buttons_data()
{
    // clang-format off
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("fileSelected");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<bool>>("expected"); // add, remove, up, down, compile
    QTest::newRow("nothing") << 0 << false << 0 << -1 << QList<bool>{0, 0, 0, 0, 0};
    QTest::newRow("file selected") << 3 << true << 0 << -1 << QList<bool>{1, 0, 0, 0, 0};
    QTest::newRow("files, none selected") << 3 << false << 2 << -1 << QList<bool>{0, 0, 0, 0, 1};
    QTest::newRow("first entry") << 3 << true << 3 << 0 << QList<bool>{1, 1, 0, 1, 1};
    QTest::newRow("middle entry") << 3 << false << 3 << 1 << QList<bool>{0, 1, 1, 1, 1};
    QTest::newRow("last entry") << 0 << false << 3 << 2 << QList<bool>{0, 1, 1, 0, 1};
    QTest::newRow("only entry") << 1 << true << 1 << 0 << QList<bool>{1, 1, 0, 0, 1};
    // clang-format on
}

void TestCompileList::buttons()
{
    QFETCH(int, files);
    QFETCH(bool, fileSelected);
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(QList<bool>, expected);
    const CompileList::Buttons b = CompileList::buttons(files, fileSelected, entries, index);
    // The order must match the "expected" column. The outer parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    QCOMPARE((QList<bool>{b.add, b.remove, b.up, b.down, b.compile}), expected);
}

void TestCompileList::failedRewriteKeepsTheOldFile()
{
    QStringList lines{"STANDARD.MIB"};
    for (int i = 1; i < 40; ++i)
        lines << QStringLiteral("module-%1.mib").arg(i);
    // The list comes to 590 bytes (14 + 9 * 14 + 30 * 15), far above the limit of 100 set below,
    // so a rewrite cannot be completed. It is written before the limit applies.
    const QByteArray old = crlf(lines);
    writeNames(old);
    CompileList list(m_dir->path());

    bool thrown = false;
    QVERIFY(test::withFileSizeLimit(100, [&] {
        // The error is caught inside the callback and carried out in a flag, so it does not unwind
        // through withFileSizeLimit().
        try {
            list.add(QStringLiteral("new.mib"), QStringLiteral("STANDARD.MIB"));
        } catch (const Error &) {
            thrown = true;
        }
    }));

    QVERIFY(thrown);
    QCOMPARE(names(), old);
    // Hidden files are listed too, so a half-written temporary copy left in the folder would fail
    // the test.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"names.txt"});
}

QTEST_GUILESS_MAIN(TestCompileList)
#include "tst_compilelist.moc"
