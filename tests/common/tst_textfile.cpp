// Text files read whole and replaced whole: lines with CR LF, LF or CR ends, and a replacement that
// fails part-way (the disk full, a size limit) leaving the old file as it was; an append that
// fails part-way takes back what it wrote.

#include "common/error.h"
#include "common/textfile.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void replaceWritesWhole();
    void shortWriteKeepsTheOldFile();
    void appendCutShortTakesItBack();
    void missingFile();
};

void TestTextFile::lines_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lf and no last end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("empty line") << QByteArray("\r\nx\r\n") << QStringList{"", "x"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("cr alone") << QByteArray("a\rb\r\r\nc") << QStringList{"a", "b", "", "c"};
    // clang-format on
}

void TestTextFile::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(readTextLines(path), lines);
    QCOMPARE(crlfLines(lines),
             lines.isEmpty() ? QByteArray() : QByteArray(lines.join("\r\n").toUtf8() + "\r\n"));
}

void TestTextFile::replaceWritesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    replaceFile(path, "old\r\n");
    replaceFile(path, "new\r\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readWholeFile(path), QByteArray("new\r\n"));
    const QFileDevice::Permissions p = QFile::permissions(path);
    QVERIFY(p.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(int(p & 0x0077), 0); // nothing for group and others
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void TestTextFile::shortWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    replaceFile(path, "old\r\n");

    bool thrown = false;
    QVERIFY(test::withFileSizeLimit(100, [&] {
        try {
            replaceFile(path, QByteArray(640, 'x'));
        } catch (const Error &e) {
            thrown = e.number() == 57;
        }
    }));

    QVERIFY(thrown);
    QCOMPARE(readWholeFile(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void TestTextFile::appendCutShortTakesItBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    appendToFile(path, "first\r\n");

    // The limit cuts the write after "second li": the file may grow by 9 bytes only.
    int number = 0;
    QVERIFY(test::withFileSizeLimit(16, [&] {
        try {
            appendToFile(path, "second line\r\nthird line\r\n");
        } catch (const Error &e) {
            number = e.number();
        }
    }));

    QCOMPARE(number, 57);
    QCOMPARE(readWholeFile(path), QByteArray("first\r\n"));
    // The next line starts a line of its own.
    appendToFile(path, "fourth\r\n");
    QCOMPARE(readTextLines(path), (QStringList{"first", "fourth"}));
}

void TestTextFile::missingFile()
{
    QTemporaryDir dir;
    try {
        readWholeFile(dir.filePath(QStringLiteral("none.txt")));
        QFAIL("a missing file was read");
    } catch (const Error &e) {
        QCOMPARE(e.number(), 53);
    }
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
