// The line reader: its line ends (LF, CR LF, a lone CR where asked), ends met at the border of
// two blocks, the bound on a line: a longer line comes as its first bytes, flagged, and the
// reader never takes more room for it than the bound; and the flag that stops a reading.

#include "common/linereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;

namespace {

using Ends = LineReader::Ends;

// The reader's block; a line end on its border is read across two blocks.
constexpr qsizetype Block = 64 * 1024;

struct Read {
    QList<QByteArray> lines;
    QList<bool> cut;
    qsizetype largestRoom = 0; // the most room a line took
};

Read readAll(const QString &path, qsizetype bound, Ends ends)
{
    Read r;
    QFile file;
    openRegularFile(path, file);
    LineReader reader(file, bound, ends);
    QByteArray line;
    while (reader.next(&line)) {
        r.largestRoom = qMax(r.largestRoom, line.capacity());
        r.lines << line;
        r.cut << reader.lastLineCut();
    }
    return r;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class tst_linereader : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("ends");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<bool>>("cut");
        const int any = int(Ends::AnyOfCrLf);
        const int lf = int(Ends::LfOrCrLf);
        const QByteArray filled(Block - 1, 'a');
        // clang-format off
        QTest::newRow("lf and cr lf") << QByteArray("a\r\nb\nc") << 100 << lf
            << QList<QByteArray>{"a", "b", "c"} << QList<bool>{false, false, false};
        QTest::newRow("a lone cr stays in the line") << QByteArray("a\rb\n") << 100 << lf
            << QList<QByteArray>{"a\rb"} << QList<bool>{false};
        QTest::newRow("a lone cr ends a line") << QByteArray("a\rb\r\r\nc\r") << 100 << any
            << QList<QByteArray>{"a", "b", "", "c"} << QList<bool>{false, false, false, false};
        QTest::newRow("empty file") << QByteArray() << 100 << any << QList<QByteArray>{}
            << QList<bool>{};
        QTest::newRow("cr lf across two blocks") << filled + "\r\nb" << int(Block) << any
            << QList<QByteArray>{filled, "b"} << QList<bool>{false, false};
        QTest::newRow("cr lf across two blocks, lf ends") << filled + "\r\nb" << int(Block) << lf
            << QList<QByteArray>{filled, "b"} << QList<bool>{false, false};
        QTest::newRow("exactly the bound") << QByteArray("abcd\r\nx") << 4 << lf
            << QList<QByteArray>{"abcd", "x"} << QList<bool>{false, false};
        QTest::newRow("one byte more") << QByteArray("abcde\nx") << 4 << lf
            << QList<QByteArray>{"abcd", "x"} << QList<bool>{true, false};
        QTest::newRow("one byte more, cr ends") << QByteArray("abcde\rx") << 4 << any
            << QList<QByteArray>{"abcd", "x"} << QList<bool>{true, false};
        QTest::newRow("long last line") << QByteArray("ab\nabcdefgh") << 4 << any
            << QList<QByteArray>{"ab", "abcd"} << QList<bool>{false, true};
        // clang-format on
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bound);
        QFETCH(int, ends);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<bool>, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        QVERIFY(writeFile(path, bytes));
        const Read r = readAll(path, bound, Ends(ends));
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.cut, cut);
        // Lines only counted are read the same way.
        QFile file;
        openRegularFile(path, file);
        LineReader counter(file, bound, Ends(ends));
        int n = 0;
        while (counter.next(nullptr))
            ++n;
        QCOMPARE(n, lines.size());
    }

    // A row of 40 MB between two short ones: it comes as its first 16 KiB, and no line ever
    // takes more room than that.
    void longLineStaysWithinTheBound()
    {
        const qsizetype bound = 16 * 1024;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("first\r\n");
            const QByteArray chunk(1 << 20, 'x');
            for (int i = 0; i < 40; ++i)
                QCOMPARE(f.write(chunk), chunk.size());
            f.write("\r\nlast\r\n");
        }
        const Read r = readAll(path, bound, Ends::AnyOfCrLf);
        QCOMPARE(r.lines.size(), 3);
        QCOMPARE(r.lines[0], QByteArray("first"));
        QCOMPARE(r.lines[1], QByteArray(bound, 'x'));
        QCOMPARE(r.lines[2], QByteArray("last"));
        QCOMPARE(r.cut, (QList<bool>{false, true, false}));
        QVERIFY2(r.largestRoom <= bound, qPrintable(QString::number(r.largestRoom)));
    }

    // The stop flag, raised in the middle of a long line: the reading ends before the next
    // block, that line is not given, and stopped() says why the reading ended.
    void stopFlagEndsTheReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("first\n");
            QCOMPARE(f.write(QByteArray(4 * Block, 'x')), 4 * Block);
            f.write("\nlast\n");
        }
        QFile file;
        openRegularFile(path, file);
        std::atomic<bool> stop{false};
        LineReader reader(file);
        reader.setStopFlag(&stop);
        QByteArray line;
        QVERIFY(reader.next(&line));
        QCOMPARE(line, QByteArray("first"));
        stop = true;
        QVERIFY(!reader.next(&line));
        QVERIFY(reader.stopped());
        QVERIFY(file.pos() < 2 * Block);
        // Without the flag the same file reads to its end.
        const Read r = readAll(path, MaxLineBytes, Ends::LfOrCrLf);
        QCOMPARE(r.lines.size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_linereader)
#include "tst_linereader.moc"
