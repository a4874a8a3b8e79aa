// Wildcard compare: every pattern form, both case rules, invalid patterns, and a guard that a
// pattern with many stars stays fast on a long line.

#include "common/wildcard.h"

#include <QTest>

using namespace tavrel;

// Checks the wildcard compare through its two free functions, one by character code and one
// without regard to case, and through the WildcardPattern class beneath file name matching. The
// main table carries one expected answer for each case rule, so a row shows at once where the two
// differ. Invalid patterns must raise an error with a fixed number and text, even against an empty
// text. Names given as raw UTF-8 bytes must get the same answer as the QString made of them. The
// last table pairs patterns of many stars with a line of 10000 characters, where trying each split
// in turn would not finish in useful time.
class TestWildcard : public QObject {
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void invalidPattern_data();
    void invalidPattern();
    void utf8Names_data();
    void utf8Names();
    void matchesEverything();
    void manyStarsOnLongLine_data();
    void manyStarsOnLongLine();
};

void TestWildcard::compare_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // The answer when case counts, from StringCompareBin.
    QTest::addColumn<bool>("bin");
    // The answer without regard to case, from StringCompareText. The underscore keeps the name
    // apart from the "text" column, which holds the string to compare.
    QTest::addColumn<bool>("text_");

    // Plain characters: the whole text, nothing more or less.
    QTest::newRow("equal") << "abc" << "abc" << true << true;
    QTest::newRow("prefix only") << "abcd" << "abc" << false << false;
    QTest::newRow("longer pattern") << "ab" << "abc" << false << false;
    QTest::newRow("empty both") << "" << "" << true << true;
    QTest::newRow("empty pattern") << "a" << "" << false << false;
    QTest::newRow("case differs") << "ABC" << "abc" << false << true;

    // "*" and "?".
    QTest::newRow("star empty text") << "" << "*" << true << true;
    QTest::newRow("star any") << "anything at all" << "*" << true << true;
    QTest::newRow("question empty text") << "" << "?" << false << false;
    QTest::newRow("question one") << "x" << "?" << true << true;
    QTest::newRow("question two") << "xy" << "?" << false << false;
    QTest::newRow("star inside") << "a123b" << "a*b" << true << true;
    QTest::newRow("star inside empty run") << "ab" << "a*b" << true << true;
    QTest::newRow("star must reach end") << "a123bc" << "a*b" << false << false;
    // The first "b" is the wrong one: "?" would then take "c" and leave "bd" over. The star has to
    // grow to "bcb" less its last letter, so that the second "b" matches and "?" takes "d".
    QTest::newRow("star backtrack") << "abcbd" << "a*b?" << true << true;
    QTest::newRow("stars in a row") << "abc" << "a***c" << true << true;
    QTest::newRow("star then question") << "ab" << "*?" << true << true;
    // The star may take nothing, but "?" still needs one character.
    QTest::newRow("star then question empty") << "" << "*?" << false << false;
    QTest::newRow("Cisco text") << "cisco 2500" << "Cisco*" << false << true;
    QTest::newRow("Cisco bin") << "Cisco 2500" << "Cisco*" << true << true;
    QTest::newRow("middle word") << "the quick fox" << "*quick*" << true << true;
    QTest::newRow("suffix") << "report.TXT" << "*.txt" << false << true;

    // "#".
    QTest::newRow("digit 7") << "7" << "#" << true << true;
    QTest::newRow("digit x") << "x" << "#" << false << false;
    // The ends of the digit class and the signs either side of them by code ("/" and ":").
    QTest::newRow("digit 0") << "0" << "#" << true << true;
    QTest::newRow("digit 9") << "9" << "#" << true << true;
    QTest::newRow("digit slash") << "/" << "#" << false << false;
    QTest::newRow("digit colon") << ":" << "#" << false << false;
    QTest::newRow("digits") << "port 161" << "port ###" << true << true;
    // U+0663 is a digit in Unicode, but "#" stands for the ASCII digits only.
    QTest::newRow("digit not other numeral") << QString(QChar(0x0663)) << "#" << false << false;

    // Lists.
    QTest::newRow("list hit") << "b" << "[abc]" << true << true;
    QTest::newRow("list miss") << "d" << "[abc]" << false << false;
    QTest::newRow("list case") << "B" << "[abc]" << false << true;
    QTest::newRow("negated list hit") << "d" << "[!abc]" << true << true;
    QTest::newRow("negated list miss") << "a" << "[!abc]" << false << false;
    // By code "A" is not in the list, so the negation lets it through. Without regard to case it
    // equals "a" and is shut out.
    QTest::newRow("negated list case") << "A" << "[!abc]" << true << false;
    QTest::newRow("not digit abc") << "abc" << "[!0-9]*" << true << true;
    QTest::newRow("not digit 1abc") << "1abc" << "[!0-9]*" << false << false;
    QTest::newRow("range") << "m" << "[a-z]" << true << true;
    QTest::newRow("range upper bin") << "M" << "[a-z]" << false << true;
    // The ends of a range are folded as well as the text, otherwise a small "m" would lie outside
    // "A" to "Z".
    QTest::newRow("range upper pattern") << "m" << "[A-Z]" << false << true;
    QTest::newRow("range ends included lo") << "a" << "[a-c]" << true << true;
    QTest::newRow("range ends included hi") << "c" << "[a-c]" << true << true;
    QTest::newRow("range outside") << "d" << "[a-c]" << false << false;
    QTest::newRow("several ranges") << "_" << "[a-zA-Z0-9_]" << true << true;
    QTest::newRow("several ranges miss") << "-" << "[a-zA-Z0-9_]" << false << false;
    // Without regard to case "A-z" folds to "a-z", which leaves out the signs between "Z" and "a".
    QTest::newRow("bin range by code") << "_" << "[A-z]" << true << false;
    // A dash makes a range only between two characters. At the start or end of a list, or right
    // after the leading "!", it stands for itself.
    QTest::newRow("dash first") << "-" << "[-a]" << true << true;
    QTest::newRow("dash last") << "-" << "[a-]" << true << true;
    QTest::newRow("dash after bang") << "-" << "[!-a]" << false << false;
    QTest::newRow("dash after bang other") << "b" << "[!-a]" << true << true;
    // Only a "!" in first place negates.
    QTest::newRow("bang later is itself") << "!" << "[a!]" << true << true;
    // The list after the "!" is empty, so nothing is excluded and "q" passes. It still takes a
    // character, unlike "[]" further down.
    QTest::newRow("bang alone negates nothing") << "q" << "[!]" << true << true;
    // Inside a list the signs "[", "?", "#" and "*" lose their special meaning, which is how a
    // pattern asks for them literally.
    QTest::newRow("bracket in list") << "[" << "[[]" << true << true;
    QTest::newRow("question in list") << "?" << "[?]" << true << true;
    QTest::newRow("question in list not any") << "x" << "[?]" << false << false;
    QTest::newRow("hash in list") << "#" << "[#]" << true << true;
    QTest::newRow("hash in list not digit") << "5" << "[#]" << false << false;
    QTest::newRow("a[*]b literal") << "a*b" << "a[*]b" << true << true;
    QTest::newRow("a[*]b no run") << "axb" << "a[*]b" << false << false;
    QTest::newRow("a[*]b no empty") << "ab" << "a[*]b" << false << false;
    QTest::newRow("close bracket outside") << "a]" << "a]" << true << true;
    // Other lists take exactly one character, but an empty one takes none, so "a[]b" behaves like
    // "ab".
    QTest::newRow("empty list is nothing") << "ab" << "a[]b" << true << true;
    QTest::newRow("empty list takes no char") << "axb" << "a[]b" << false << false;
    QTest::newRow("only empty list") << "" << "[]" << true << true;

    // Characters beyond ASCII and beyond the 16-bit range.
    QTest::newRow("umlaut case") << QString::fromUtf8("ÄRGER") << QString::fromUtf8("ärger")
                                 << false << true;
    // The range runs by code from U+00E0 to U+00FF, and "ö" is U+00F6.
    QTest::newRow("umlaut range") << QString::fromUtf8("ö") << QString::fromUtf8("[à-ÿ]") << true
                                  << true;
    // "Ö" is U+00D6, below the start of the range at U+00E0. Only its folded form U+00F6 falls
    // inside.
    QTest::newRow("umlaut range upper") << QString::fromUtf8("Ö") << QString::fromUtf8("[à-þ]")
                                        << false << true;
    // QString stores this character as two 16-bit units, so a "?" that took one unit would leave
    // half of it over and fail.
    QTest::newRow("astral is one char") << QString::fromUtf8("a😀b") << "a?b" << true << true;
    QTest::newRow("astral literal") << QString::fromUtf8("😀") << QString::fromUtf8("[😀]")
                                    << true << true;
    // clang-format on
}

void TestWildcard::compare()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, bin);
    QFETCH(bool, text_);
    QCOMPARE(StringCompareBin(text, pattern), bin);
    QCOMPARE(StringCompareText(text, pattern), text_);
}

void TestWildcard::invalidPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("textOnly"); // invalid only without regard to case

    QTest::newRow("open list") << "[abc" << false;
    // The bracket is the last character, so the scan for its end must stop at the end of the
    // pattern.
    QTest::newRow("open list at end") << "abc[" << false;
    QTest::newRow("open negated list") << "x[!" << false;
    QTest::newRow("descending range") << "[z-a]" << false;
    // The first range in the list is valid and a star comes before it, so the check must go on to
    // the second range, "z-x".
    QTest::newRow("descending range later") << "*[a-cz-x]" << false;
    QTest::newRow("descending digits") << "[9-0]" << false;
    // "Z" comes before "a" by code, after it alphabetically.
    QTest::newRow("Z-a") << "[Z-a]" << true;
}

void TestWildcard::invalidPattern()
{
    QFETCH(QString, pattern);
    QFETCH(bool, textOnly);

    // Even a text that could not match anyway raises the error: the pattern is checked whole.
    for (const QString &text : {QStringLiteral("abc"), QString()}) {
        try {
            StringCompareText(text, pattern);
            QFAIL("no error for an invalid pattern");
        } catch (const Error &e) {
            QCOMPARE(e.number(), 93);
            QCOMPARE(e.description(), QStringLiteral("Invalid pattern string"));
        }
        // "[Z-a]" is valid by code, from 90 to 97, and "_" is 95, so it matches. Folded it becomes
        // "z-a", which descends. The other patterns must fail under both rules.
        if (textOnly) {
            QCOMPARE(StringCompareBin(QStringLiteral("_"), pattern), true);
            continue;
        }
        QVERIFY_THROWS_EXCEPTION(Error, StringCompareBin(text, pattern));
    }
}

void TestWildcard::utf8Names_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    QTest::newRow("ascii") << QByteArray("Report.TXT") << "*.txt" << true;
    QTest::newRow("two byte") << QByteArray("\xc3\x84pfel.log") << QString::fromUtf8("äpfel.*")
                              << true;
    // The literal is split before "b" because "b" is also a hex digit and would be read as part of
    // the \x80 escape.
    QTest::newRow("four byte one char") << QByteArray("a\xf0\x9f\x98\x80" "b") << "a?b" << true;
    // A stray byte counts as one replacement character, as QString reads it.
    QTest::newRow("bad byte") << QByteArray("a\xff" "b") << "a?b" << true;
    QTest::newRow("bad byte literal") << QByteArray("a\xff" "b")
                                      << QString::fromUtf16(u"a\uFFFDb") << true;
    // The sequence breaks off after two of its three bytes. Each of them counts as a character of
    // its own, so two question marks are needed.
    QTest::newRow("truncated sequence") << QByteArray("a\xe2\x82") << "a??" << true;
    // These two bytes are an overlong form of "/" (code 2F hex), which valid UTF-8 does not allow,
    // so they must not match a real slash.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "/" << false;
    // clang-format on
}

void TestWildcard::utf8Names()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    const WildcardPattern p(pattern, Qt::CaseInsensitive);
    // The view points into the bytes of name without copying them, and the length is given so that
    // no search for a closing null is needed.
    QCOMPARE(p.matchesUtf8(std::string_view(name.constData(), size_t(name.size()))), expected);
    // The same answer as for the text QString makes of those bytes.
    QCOMPARE(p.matches(QString::fromUtf8(name)), expected);
}

void TestWildcard::matchesEverything()
{
    QVERIFY(WildcardPattern(u"*", Qt::CaseInsensitive).matchesEverything());
    QVERIFY(WildcardPattern(u"***", Qt::CaseSensitive).matchesEverything());
    // "*.*" asks for a dot somewhere, so a name without one does not match it.
    QVERIFY(!WildcardPattern(u"*.*", Qt::CaseInsensitive).matchesEverything());
    // An empty pattern matches only the empty text.
    QVERIFY(!WildcardPattern(u"", Qt::CaseInsensitive).matchesEverything());
}

void TestWildcard::manyStarsOnLongLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    // With 10000 letters and four "a" parts, trying each placement would mean about 4 × 10^14
    // attempts before "no b" could be refused.
    const QString as(10000, QLatin1Char('a'));
    QTest::newRow("no b") << as << "*a*a*a*a*b" << false;
    QTest::newRow("b at end") << as + QLatin1Char('b') << "*a*a*a*a*b" << true;
    QTest::newRow("question runs") << as << "*?a*?a*?a*?a*?b*" << false;
    // Only the last list can fail, as the line has nothing but "a", so the mismatch shows after
    // the earlier parts have all found a place.
    QTest::newRow("lists") << as << "*[a]*[a]*[a]*[a]*[!a]" << false;
}

void TestWildcard::manyStarsOnLongLine()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    // The time these take is measured by bench_wildcard.
    QCOMPARE(StringCompareBin(text, pattern), expected);
    // The texts and patterns hold small letters only, so both case rules must agree.
    QCOMPARE(StringCompareText(text, pattern), expected);
}

QTEST_APPLESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
