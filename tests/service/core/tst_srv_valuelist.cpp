// The service's splitters and value lists: OK-value lists split at "<OR>"/"<AND>", node-file
// rows at ";", node addresses at their fourth dot, the node-file number rule, and StringMatch
// with its invalid-pattern report.
#include "service/core/splitters.h"
#include "service/core/valuelist.h"

#include "support/servicefixture.h"
#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

namespace {

// Copies all ten cells, empty ones included, so a compare with a QStringList covers the whole
// array.
QStringList cellList(const ValueCells &cells)
{
    return QStringList(cells.begin(), cells.end());
}

// Ten cells: the given ones, then empty ones.
QStringList ten(QStringList cells)
{
    while (cells.size() < 10)
        cells << QString();
    return cells;
}

// Fills the cells without SplitUpString, so patterns reach StringMatch exactly as written. Entries
// past the tenth are ignored, which keeps the index inside the array, and cells without an entry
// stay empty.
ValueCells toCells(const QStringList &list)
{
    ValueCells c;
    for (int i = 0; i < 10 && i < list.size(); ++i)
        c[std::size_t(i)] = list[i];
    return c;
}

} // namespace

// Feeds tables of input texts to the splitters, the number rule and the pattern compare, and
// checks the outputs after a refusal as well as after a success. Several outputs are preset to a
// marker, such as "old", "stale" or port 999, which shows whether the function wrote them. The
// splitters work on their arguments alone, while matching takes the context of a ServiceFixture,
// where the error count, the events and the status text are then read. Expected lists for a
// ValueCells are padded by ten(), as it has ten cells however short the list is.
class tst_srv_valuelist : public QObject {
    Q_OBJECT

private slots:
    // An empty cell in the middle keeps its place, so "a<OR><OR>b" puts b in the third cell. One
    // at the end looks just like the unused cells after it: "a<AND>" gives the same ten cells as
    // "a" would.
    void splitUpString_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("separator in any case") << "a<or>b<OR>c" << "<OR>" << ten({"a", "b", "c"});
        QTest::newRow("blanks trimmed") << "  up <OR>\tdown  " << "<OR>" << ten({"up", "down"});
        QTest::newRow("empty list") << "" << "<OR>" << ten({});
        QTest::newRow("empty middle cell") << "a<OR><OR>b" << "<OR>" << ten({"a", "", "b"});
        QTest::newRow("separator at the end") << "a<AND>" << "<AND>" << ten({"a", ""});
        QTest::newRow("separator alone") << "<OR>" << "<OR>" << ten({"", ""});
        QTest::newRow("no separator") << "just one" << "<AND>" << ten({"just one"});
        QTest::newRow("eleven values: the eleventh left out")
            << "1<OR>2<OR>3<OR>4<OR>5<OR>6<OR>7<OR>8<OR>9<OR>10<OR>11" << "<OR>"
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        // The trailing separator opens an eleventh, empty cell, which is dropped just as the 11 is
        // in the row above.
        QTest::newRow("ten values and a trailing separator")
            << "1<OR>2<OR>3<OR>4<OR>5<OR>6<OR>7<OR>8<OR>9<OR>10<OR>" << "<OR>"
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        QTest::newRow("other separator is text") << "a<OR>b" << "<AND>" << ten({"a<OR>b"});
        // With nothing to split at, the whole text becomes the first cell, still trimmed.
        QTest::newRow("empty separator") << " a<OR>b " << "" << ten({"a<OR>b"});
        // clang-format on
    }
    void splitUpString()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, cells);
        ValueCells out;
        // A short list has to clear the cells it does not fill; an "old" left in one of them fails
        // the compare.
        out.fill(QStringLiteral("old"));
        SplitUpString(text, separator, out);
        QCOMPARE(cellList(out), cells);
    }

    // In every row the result has exactly n cells, and ok tells whether the count was right. Six
    // cells come back as seven with an empty last one, eight lose the h, and both are refused.
    // With Rejected, a separator at the end fails the row although it would open the seventh cell;
    // EmptyLastCell accepts such a row.
    void splitUpRowKelvo_data()
    {
        // clang-format off
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("emptyLastCell");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("seven cells")
            << "core1;10.0.0.1;router.bmp;pub;trp;2;1" << 7 << false << true
                                     << QStringList{"core1", "10.0.0.1", "router.bmp", "pub", "trp", "2", "1"};
        QTest::newRow("blanks around cells") << " a ; b ;c;d; e;f ; g " << 7 << false << true
                                             << QStringList{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("six cells") << "a;b;c;d;e;f" << 7 << false << false
                                   << QStringList{"a", "b", "c", "d", "e", "f", ""};
        QTest::newRow("eight cells") << "a;b;c;d;e;f;g;h" << 7 << false << false
                                     << QStringList{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("trailing separator") << "a;b;c;d;e;f;" << 7 << false << false
                                            << QStringList{"a", "b", "c", "d", "e", "f", ""};
        QTest::newRow("trailing separator and blank") << "a;b;c;d;e;f; " << 7 << false << false
                                                      << QStringList{"a", "b", "c", "d", "e", "f", ""};
        QTest::newRow("seven cells and a trailing separator")
            << "a;b;c;d;e;f;g;" << 7 << false << false
                                                              << QStringList{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("export row with an empty last field")
            << "printer;10.0.0.20;0;;5;;;;0;" << 10 << true << true
            << QStringList{"printer", "10.0.0.20", "0", "", "5", "", "", "", "0", ""};
        QTest::newRow("export row with eleven cells")
            << "a;b;c;d;e;f;g;h;i;j;k" << 10 << true << false
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        // EmptyLastCell only lets the tenth cell be empty. Here the tenth is j and the separator
        // opens an eleventh, so the row is refused.
        QTest::newRow("export row with a trailing separator after ten")
            << "a;b;c;d;e;f;g;h;i;j;" << 10 << true << false
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        // The extra ; moves every later cell by one place: the address lands in the third cell and
        // the final 3 is cut off. Only the count of eleven gives the row away.
        QTest::newRow("a name holding ;")
            << "lab;switch;10.0.0.9;0;sw.ico;7;pub;;Lab;5;3" << 10 << true
                                          << false
                                          << QStringList{"lab", "switch", "10.0.0.9", "0", "sw.ico", "7", "pub", "", "Lab", "5"};
        // clang-format on
    }
    void splitUpRowKelvo()
    {
        QFETCH(QString, row);
        QFETCH(int, n);
        QFETCH(bool, emptyLastCell);
        QFETCH(bool, ok);
        QFETCH(QStringList, cells);
        QStringList out{QStringLiteral("stale")};
        // Preset to the wrong answer, so the test fails unless the function sets it.
        bool gotOk = !ok;
        SplitUpRow_Kelvo(row, n, out, gotOk,
                         emptyLastCell ? TrailingSeparator::EmptyLastCell
                                       : TrailingSeparator::Rejected);
        QCOMPARE(gotOk, ok);
        QCOMPARE(out, cells);
    }

    // What follows the fourth dot is the port, from 1 to 65535; without one it is 161, the
    // standard SNMP port. A bad port still yields the address but leaves the port variable as it
    // was, which is why the failing rows expect 999.
    void splitUpIpString_data()
    {
        // clang-format off
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("address alone") << "10.0.0.5" << true << "10.0.0.5" << 161;
        QTest::newRow("with port") << "10.0.0.5.1161" << true << "10.0.0.5" << 1161;
        QTest::newRow("name") << "router" << true << "router" << 161;
        QTest::newRow("any address with port") << "0.0.0.0.161" << true << "0.0.0.0" << 161;
        QTest::newRow("highest port") << "10.0.0.5.65535" << true << "10.0.0.5" << 65535;
        // 40000 does not fit a signed 16-bit number, so this row fails if the port is ever held in
        // one.
        QTest::newRow("above 32767 is a port too")
            << "10.0.0.5.40000" << true << "10.0.0.5" << 40000;
        QTest::newRow("port 0") << "10.0.0.5.0" << false << "10.0.0.5" << 999;
        QTest::newRow("port too high") << "10.0.0.5.65536" << false << "10.0.0.5" << 999;
        QTest::newRow("port not a number") << "10.0.0.5.snmp" << false << "10.0.0.5" << 999;
        QTest::newRow("empty port") << "10.0.0.5." << false << "10.0.0.5" << 999;
        QTest::newRow("negative port") << "10.0.0.5.-161" << false << "10.0.0.5" << 999;
        // clang-format on
    }
    void splitUpIpString()
    {
        QFETCH(QString, cell);
        QFETCH(bool, ok);
        QFETCH(QString, address);
        QFETCH(int, port);
        QString gotAddress = QStringLiteral("old");
        quint16 gotPort = 999;
        QCOMPARE(SplitUpIpString(cell, gotAddress, gotPort), ok);
        QCOMPARE(gotAddress, address);
        QCOMPARE(int(gotPort), port);
    }

    // With the right number of cells, a filled community cell is shown as ***. With a wrong number
    // the place of the communities is uncertain, so the text stops before the first community
    // column: in the eleven-cell row public has moved one place on, and only the five cells before
    // column 5 are shown.
    void rowForLog_data()
    {
        // clang-format off
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("shown");
        QTest::newRow("node file row") << "n;10.0.0.1;3;x.ico;7;public;private;Lab;2;1" << 10
                                       << "n;10.0.0.1;3;x.ico;7;***;***;Lab;2;1";
        // A cell of blanks is left as it is, so the log still shows that no community was entered.
        QTest::newRow("empty community shown empty")
            << "n;10.0.0.1;3;x.ico;7; ;private;Lab;2;1" << 10
                                                     << "n;10.0.0.1;3;x.ico;7; ;***;Lab;2;1";
        QTest::newRow("too many cells") << "a;b;10.0.0.1;3;x.ico;7;public;private;Lab;2;1" << 10
                                        << "a;b;10.0.0.1;3;x.ico;...";
        QTest::newRow("too few cells")
            << "n;10.0.0.1;3;x.ico;7;public" << 10 << "n;10.0.0.1;3;x.ico;7;...";
        QTest::newRow("hand-made row")
            << "n;10.0.0.1;x.bmp;public;traps;2;x" << 7 << "n;10.0.0.1;x.bmp;***;***;2;x";
        // clang-format on
    }
    void rowForLog()
    {
        QFETCH(QString, row);
        QFETCH(int, cells);
        QFETCH(QString, shown);
        // The columns count from 0: 5 and 6 in a ten-cell row, 3 and 4 in a seven-cell one. The
        // srv:: is needed because inside the class the slot of the same name hides the function.
        QCOMPARE(srv::rowForLog(row, cells, cells == 10 ? 5 : 3, cells == 10 ? 6 : 4), shown);
    }

    // Outer blanks, a sign, a fraction and an exponent are accepted, and a half goes to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. The check is held as an int so that it can be a
    // plain column type.
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("check");
        QTest::addColumn<qlonglong>("value");
        const int Ok = int(NumberCheck::Ok), Nan = int(NumberCheck::NotANumber),
                  Range = int(NumberCheck::OutOfRange);
        QTest::newRow("digits") << "42" << Ok << 42LL;
        QTest::newRow("blanks and sign") << " -7 " << Ok << -7LL;
        QTest::newRow("plus sign") << "+7" << Ok << 7LL;
        QTest::newRow("half to even down") << "2.5" << Ok << 2LL;
        QTest::newRow("half to even up") << "3.5" << Ok << 4LL;
        QTest::newRow("fraction") << "7.6" << Ok << 8LL;
        QTest::newRow("leading point") << ".9" << Ok << 1LL;
        QTest::newRow("exponent") << "1e3" << Ok << 1000LL;
        QTest::newRow("top of range") << "32767" << Ok << 32767LL;
        QTest::newRow("above range") << "32768" << Range << 0LL;
        // The range is checked after rounding: 32767.5 goes to the even 32768, one above the top.
        QTest::newRow("rounds above range") << "32767.5" << Range << 0LL;
        QTest::newRow("below range") << "-32769" << Range << 0LL;
        // Too large even for a double but well formed, so it is out of range and not "not a
        // number".
        QTest::newRow("huge") << "1e400" << Range << 0LL;
        QTest::newRow("empty") << "" << Nan << 0LL;
        QTest::newRow("letters") << "Core ID" << Nan << 0LL;
        QTest::newRow("comma decimal") << "2,5" << Nan << 0LL;
        QTest::newRow("inner blank") << "1 2" << Nan << 0LL;
        QTest::newRow("sign alone") << "-" << Nan << 0LL;
        QTest::newRow("exponent without digits") << "1e" << Nan << 0LL;
        QTest::newRow("inf") << "inf" << Nan << 0LL;
        QTest::newRow("hex") << "0x10" << Nan << 0LL;
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, check);
        QFETCH(qlonglong, value);
        qint64 out = 0;
        QCOMPARE(int(wholeNumber(text, -32768, 32767, out)), check);
        QCOMPARE(qlonglong(out), value);
    }

    // With = one matching pattern is enough. With != there must be at least one non-empty pattern
    // and none may match. Empty cells are skipped, so a list without a pattern gives false under
    // both operators.
    void stringMatch_data()
    {
        // clang-format off
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("result");
        QTest::newRow("= any case") << "=" << "UP" << "up<OR>Up" << "<OR>" << true;
        QTest::newRow("= none matches") << "=" << "testing" << "up<OR>down" << "<OR>" << false;
        QTest::newRow("= star matches all") << "=" << "" << "*" << "<OR>" << true;
        QTest::newRow("= only empty cells") << "=" << "x" << "<OR>" << "<OR>" << false;
        // An empty value does not match an empty cell; it takes a pattern such as the * above to
        // accept it.
        QTest::newRow("= empty list") << "=" << "" << "" << "<OR>" << false;
        QTest::newRow("= wildcard") << "=" << "cisco 2500" << "Cisco*" << "<OR>" << true;
        QTest::newRow("= after empty cell") << "=" << "b" << "a<OR><OR>b" << "<OR>" << true;
        QTest::newRow("!= none matches") << "!=" << "up" << "down<AND>testing" << "<AND>" << true;
        QTest::newRow("!= one matches") << "!=" << "Down" << "down<AND>testing" << "<AND>" << false;
        QTest::newRow("!= empty list") << "!=" << "up" << "" << "<AND>" << false;
        QTest::newRow("!= only empty cells") << "!=" << "up" << "<AND> <AND>" << "<AND>" << false;
        QTest::newRow("other operator acts as =") << "<" << "up" << "UP" << "<AND>" << true;
        // Case is ignored under != as well: up matches UP, so the result is false.
        QTest::newRow("operator case matters") << "!=" << "up" << "UP" << "<AND>" << false;
        // SplitUpString keeps ten cells, so the k never becomes a pattern.
        QTest::newRow("eleventh pattern never tested")
            << "=" << "k" << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k" << "<OR>"
            << false;
        QTest::newRow("digit and list") << "=" << "abc" << "[!0-9]*" << "<OR>" << true;
        // Inside brackets the star is an ordinary character, so this pattern takes a*b and, in the
        // next row, refuses axb.
        QTest::newRow("star in brackets") << "=" << "a*b" << "a[*]b" << "<OR>" << true;
        QTest::newRow("star in brackets is no wildcard")
            << "=" << "axb" << "a[*]b" << "<OR>" << false;
        // clang-format on
    }
    void stringMatch()
    {
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, list);
        QFETCH(QString, separator);
        QFETCH(bool, result);
        test::ServiceFixture f;
        ValueCells cells;
        SplitUpString(list, separator, cells);
        // StringMatchList, called below, is given no separator. A row with several patterns
        // therefore has to use the one that belongs to its operator, <OR> for = and <AND> for !=,
        // or the two calls would see different cells.
        QCOMPARE(StringMatch(f.ctx, op, value, cells), result);
        // The same from the list as a condition holds it, split and made once and then kept.
        for (int pass = 0; pass < 2; ++pass)
            QCOMPARE(StringMatchList(f.ctx, op, value, list), result);
        // All the patterns in the table are valid, the bracketed ones included, so none of the
        // three answers may leave a report.
        QCOMPARE(f.state.ErrorCount, 0);
    }

    // An invalid pattern is reported once under the compare's name, counts as no match, and
    // the next cell is still tested.
    void invalidPattern_data()
    {
        // "[abc" lacks its closing bracket and "[z-a]" runs backwards. The value is abc in every
        // row, so under != the pair "[abc" and "zzz" gives true: one invalid, one valid without a
        // match.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("reports");
        QTest::newRow("= next cell matches") << "=" << QStringList{"[abc", "a*"} << true << 1;
        QTest::newRow("= nothing else") << "=" << QStringList{"[abc"} << false << 1;
        QTest::newRow("!= invalid is no match") << "!=" << QStringList{"[abc", "zzz"} << true << 1;
        QTest::newRow("!= later match") << "!=" << QStringList{"[z-a]", "abc"} << false << 1;
    }
    void invalidPattern()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, cells);
        QFETCH(bool, result);
        QFETCH(int, reports);
        test::ServiceFixture f;
        QCOMPARE(StringMatch(f.ctx, op, QStringLiteral("abc"), toCells(cells)), result);
        QCOMPARE(f.state.ErrorCount, reports);
        // Read before the list passes further down, which add reports of their own.
        const QStringList events = f.eventTexts(106);
        QCOMPARE(events.size(), reports);
        // first() needs a non-empty list. The size check before it ends the test otherwise, but
        // only as long as each row expects at least one report.
        QCOMPARE(events.first(),
                 QStringLiteral("[93] Invalid pattern string (Module: StringCompareText)"));
        QVERIFY(f.state.StatusText.endsWith(QStringLiteral(": Invalid pattern string")));
        // A condition's list with an invalid pattern is reported at every answer, as before.
        const QString list = cells.join(op == QLatin1String("=") ? QStringLiteral("<OR>")
                                                                 : QStringLiteral("<AND>"));
        for (int pass = 1; pass <= 2; ++pass) {
            QCOMPARE(StringMatchList(f.ctx, op, QStringLiteral("abc"), list), result);
            // The direct call made the first report and each pass adds one, so the count goes 1,
            // 2, 3. Keeping the split list between passes must not silence the report.
            QCOMPARE(f.state.ErrorCount, reports * (1 + pass));
        }
    }

    // The same value and pattern tell the two compares apart: StringCompareText ignores case and
    // StringCompareBin does not. An unclosed bracket is no match and is reported under the name of
    // the compare that met it. As one event is expected in all, the first two calls must report
    // nothing.
    void compareWrappers()
    {
        test::ServiceFixture f;
        QVERIFY(
            srv::StringCompareText(f.ctx, QStringLiteral("ROUTER.BMP"), QStringLiteral("router*")));
        QVERIFY(
            !srv::StringCompareBin(f.ctx, QStringLiteral("ROUTER.BMP"), QStringLiteral("router*")));
        QVERIFY(!srv::StringCompareBin(f.ctx, QStringLiteral("a"), QStringLiteral("[a")));
        QCOMPARE(f.eventTexts(106),
                 QStringList{"[93] Invalid pattern string (Module: StringCompareBin)"});
    }

    // Many stars before a letter the text lacks (its time is measured by bench_wildcard).
    void manyStarsOnALongLine()
    {
        // The four a's of the pattern can be placed among 5000 in about 2.6e13 ways, so a matcher
        // that tried them all before finding no b would not finish in any useful time. The second
        // call appends the b and has to match, so giving up early is no way to pass.
        test::ServiceFixture f;
        const QString line = QString(5000, QLatin1Char('a'));
        ValueCells cells;
        SplitUpString(QStringLiteral("*a*a*a*a*b"), QStringLiteral("<OR>"), cells);
        QVERIFY(!StringMatch(f.ctx, QStringLiteral("="), line, cells));
        QVERIFY(StringMatch(f.ctx, QStringLiteral("="), line + QLatin1Char('b'), cells));
    }
};

// The class is defined in a .cpp file, so moc's output for its Q_OBJECT has to be included after
// it, as the next line does.
TAVREL_SERVICE_TEST_MAIN(tst_srv_valuelist)
#include "tst_srv_valuelist.moc"
