// The value rules of answer evaluation: numbers held as text, the hex form of octet strings,
// counter deltas, the comparison operators with their guards, the calculation and the alarm
// text of a trap.

#include "service/core/pollvalues.h"

#include "common/error.h"

#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

// Checks the value rules as pure functions: text goes in, and a flag, a number or a text comes
// out. Qt Test runs a slot once for each row of the slot with the same name plus _data, and QFETCH
// reads the columns by name and type. The slots share no fields and there is no init(), so they
// can run in any order. Rejected input is tested as closely as good input, including what happens
// to output arguments and which calls throw.
class tst_srv_pollvalues : public QObject {
    Q_OBJECT

private slots:
    // In the rows with numeric false the value column is a filler, since numbers() does not
    // compare it.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "42" << true << 42.0;
        QTest::newRow("blanks around") << "  -7  " << true << -7.0;
        QTest::newRow("plus sign") << "+3" << true << 3.0;
        QTest::newRow("15 digits") << "-999999999999999" << true << -999999999999999.0;
        // 1234567890123457 is below 2^53 (9007199254740992), so a double still holds it exactly.
        QTest::newRow("16 digits") << "1234567890123457" << true << 1234567890123457.0;
        // The largest unsigned 64-bit number has no exact double. Both the text and the literal
        // here become 2^64, so the row asks for acceptance of 20 digits, not for exact ones.
        QTest::newRow("64-bit counter") << "18446744073709551615" << true << 18446744073709551615.0;
        QTest::newRow("leading zeros") << "007" << true << 7.0;
        QTest::newRow("decimal point") << "2.5" << true << 2.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1.5E+3" << true << 1500.0;
        QTest::newRow("negative exponent") << "25e-1" << true << 2.5;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("comma") << "2,5" << false << 0.0;
        QTest::newRow("thousands") << "1,000" << false << 0.0;
        QTest::newRow("word") << "noSuchObject" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        // Blanks around a number are dropped, but a tab is not, so trimming with
        // QString::trimmed() would wrongly let this text through.
        QTest::newRow("tab around") << "\t5" << false << 0.0;
        // The largest double is about 1.8e308. A number beyond it is rejected as not numeric and
        // does not become infinity.
        QTest::newRow("beyond double") << "1e400" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        double v = -1;
        // QCOMPARE of two doubles allows a relative difference of about one part in 10^12, so the
        // rows fix sign and magnitude, not the last bit.
        QCOMPARE(parseNumber(text, v), numeric);
        if (numeric)
            QCOMPARE(v, value);
        // Both functions must agree on each row, or a text could pass the check and then fail to
        // parse.
        QCOMPARE(isNumeric(text), numeric);
    }

    // A number is written with at most 15 significant digits, without trailing zeros.
    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("half") << 2.5 << "2.5";
        // A double keeps the sign of zero, and plain formatting would give "-0".
        QTest::newRow("negative zero") << -0.0 << "0";
        // The sum is 0.30000000000000004 as a double. Rounding to 15 digits hides the error and
        // leaves "0.3".
        QTest::newRow("fifteen digits") << 0.1 + 0.2 << "0.3";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        // Fifteen digits before the point still fit, so no exponent form appears.
        QTest::newRow("large") << 123456789012345.0 << "123456789012345";
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(value), text);
    }

    // Infinity has no text form and must raise an Error. The try block is written out because the
    // error number is checked too, which QVERIFY_THROWS_EXCEPTION does not do.
    void numberTextOverflow()
    {
        try {
            numberText(std::numeric_limits<double>::infinity());
            // Reached only when nothing was thrown. QFAIL records the failure and returns.
            QFAIL("no overflow error");
        } catch (const Error &e) {
            QCOMPARE(e.number(), 6);
        }
    }

    void hexForms_data()
    {
        // clang-format off
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hex");
        // The length 3 is given because the first octet is zero, and a plain C string would end
        // there. Latin-1 maps each octet to the character of the same code, so 0xFF comes back as
        // FF.
        QTest::newRow("octets") << QString::fromLatin1("\x00\x1a\xff", 3) << "00 1A FF";
        QTest::newRow("text") << "AB" << "41 42";
        QTest::newRow("empty") << "" << "";
        // Blanks at both ends leave no 20 in the result, while the next row shows that a blank
        // between characters does.
        QTest::newRow("leading blank lost") << " A " << "41";
        QTest::newRow("inner blank kept") << "A B" << "41 20 42";
        // clang-format on
    }
    void hexForms()
    {
        QFETCH(QString, value);
        QFETCH(QString, hex);
        QCOMPARE(hexForm(value), hex);
    }

    // In the rows with ok false the delta column is not used.
    void counterDeltas_data()
    {
        // clang-format off
        QTest::addColumn<QString>("prev");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("delta");
        QTest::newRow("no baseline") << "" << "10" << false << "";
        QTest::newRow("growth") << "100" << "160" << true << "60";
        QTest::newRow("unchanged") << "5" << "5" << true << "0";
        // A smaller value gives no delta at all. The wrap of a 32-bit counter is not worked out,
        // which would have given 6 + 3 = 9 here.
        QTest::newRow("wrapped") << "4294967290" << "3" << false << "";
        QTest::newRow("not numeric") << "abc" << "5" << false << "";
        QTest::newRow("value not numeric") << "5" << "noSuchObject" << false << "";
        // Doubles just below 2^64 lie 2048 apart, so both numbers would round to 2^64 and give 0.
        // The expected 615 needs whole-number arithmetic.
        QTest::newRow("64-bit exact")
            << "18446744073709551000" << "18446744073709551615" << true << "615";
        // Texts with a decimal point are subtracted as well: 4 - 1.5 = 2.5.
        QTest::newRow("decimals") << "1.5" << "4" << true << "2.5";
        // clang-format on
    }
    void counterDeltas()
    {
        QFETCH(QString, prev);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(QString, delta);
        // The marker shows that a refused delta leaves the caller's variable as it was.
        QString d = QStringLiteral("untouched");
        QCOMPARE(counterDelta(prev, value, d), ok);
        QCOMPARE(d, ok ? delta : QStringLiteral("untouched"));
    }

    // The ok column is the limit for the plain operators, the half width for the n operators and a
    // percentage for the % operators. The last two measure from prev, which the plain ones do not
    // need.
    void operators_data()
    {
        // clang-format off
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("prev");
        QTest::addColumn<bool>("holds");
        QTest::newRow("< holds") << "<" << "5" << "10" << "" << true;
        QTest::newRow("< fails") << "<" << "10" << "10" << "" << false;
        QTest::newRow("> holds") << ">" << "11" << "10" << "" << true;
        QTest::newRow("> fails") << ">" << "10" << "10" << "" << false;
        QTest::newRow("<= equal") << "<=" << "10" << "10" << "" << true;
        QTest::newRow("<= fails") << "<=" << "10.5" << "10" << "" << false;
        QTest::newRow(">= equal") << ">=" << "10" << "10" << "" << true;
        QTest::newRow(">= fails") << ">=" << "-1" << "0" << "" << false;
        // An operand that is not a number makes the comparison hold, whichever side it is on.
        // Without this guard, reading the text as 0 would make the "> ok value not numeric" row
        // pass by chance but not explain an "x" on the other side.
        QTest::newRow("< value not numeric") << "<" << "noSuchObject" << "10" << "" << true;
        QTest::newRow("< empty value") << "<" << "" << "10" << "" << true;
        QTest::newRow("> ok value not numeric") << ">" << "5" << "x" << "" << true;
        // The band is prev - ok to prev + ok, here 5 to 15, with both ends inside.
        QTest::newRow("<n> inside") << "<n>" << "12" << "5" << "10" << true;
        QTest::newRow("<n> on the bound") << "<n>" << "15" << "5" << "10" << true;
        QTest::newRow("<n> outside") << "<n>" << "16" << "5" << "10" << false;
        // With no earlier value there is no band, so the comparison holds even for 1000.
        QTest::newRow("<n> empty prev") << "<n>" << "1000" << "5" << "" << true;
        QTest::newRow("<n> zero band equal") << "<n>" << "10" << "0" << "10" << true;
        QTest::newRow("<n> zero band other") << "<n>" << "11" << "0" << "10" << false;
        // The bounds belong to the outside as well: 15 satisfies both <n> and >n<. The two
        // operators are therefore not exact opposites.
        QTest::newRow(">n< on the bound") << ">n<" << "15" << "5" << "10" << true;
        QTest::newRow(">n< lower bound") << ">n<" << "5" << "5" << "10" << true;
        QTest::newRow(">n< inside") << ">n<" << "12" << "5" << "10" << false;
        // With a width of 0 both bounds are 10, and the value lies on them, so it counts as
        // outside although it has not changed.
        QTest::newRow(">n< zero band") << ">n<" << "10" << "0" << "10" << true;
        QTest::newRow(">n< prev not numeric") << ">n<" << "12" << "5" << "x" << true;
        // Ten percent of 100 gives the band 90 to 110, again with its ends inside.
        QTest::newRow("<%> inside") << "<%>" << "105" << "10" << "100" << true;
        QTest::newRow("<%> bound") << "<%>" << "90" << "10" << "100" << true;
        QTest::newRow("<%> outside") << "<%>" << "111" << "10" << "100" << false;
        // Ten percent of -100 is -10, so the bounds change places: -90 as the lower and -110 as
        // the upper. Nothing lies between them, and even a value equal to prev is not inside. The
        // >%< row with the same numbers holds for the same reason.
        QTest::newRow("<%> negative prev") << "<%>" << "-100" << "10" << "-100" << false;
        QTest::newRow(">%< outside") << ">%<" << "111" << "10" << "100" << true;
        QTest::newRow(">%< inside") << ">%<" << "100" << "10" << "100" << false;
        QTest::newRow(">%< negative prev") << ">%<" << "-100" << "10" << "-100" << true;
        QTest::newRow(">%< empty prev") << ">%<" << "100" << "10" << "" << true;
        QTest::newRow("unknown operator") << "~" << "1" << "2" << "3" << true;
        // Operators are case-sensitive. As <n> this would be false, since 100 is outside 0 to 2,
        // so true shows that <N> is handled as an unknown operator.
        QTest::newRow("operator case") << "<N>" << "100" << "1" << "1" << true;
        // clang-format on
    }
    void operators()
    {
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, ok);
        QFETCH(QString, prev);
        QFETCH(bool, holds);
        QCOMPARE(compareHolds(op, value, ok, prev), holds);
    }

    // The upper bound would be 1.7e308 + 1e308 = 2.7e308, beyond the largest double. That raises
    // an Error instead of comparing against infinity.
    void bandOverflow()
    {
        QVERIFY_THROWS_EXCEPTION(Error, compareHolds("<n>", "1", "1e308", "1.7e308"));
    }

    void calculations_data()
    {
        // clang-format off
        QTest::addColumn<QString>("exp");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("result");
        QTest::newRow("+") << "+" << "10" << "3" << "13";
        QTest::newRow("-") << "-" << "10" << "3" << "7";
        QTest::newRow("*") << "*" << "2.5" << "4" << "10";
        QTest::newRow("/") << "/" << "5" << "2" << "2.5";
        // Division by zero gives "0", the same result as an operand that is not a number, and does
        // not throw.
        QTest::newRow("/ by 0") << "/" << "5" << "0" << "0";
        QTest::newRow("not numeric") << "+" << "x" << "3" << "0";
        QTest::newRow("empty operand") << "*" << "4" << "" << "0";
        // An unknown operator gives an empty text, so it can be told from a result of 0.
        QTest::newRow("other operator") << "%" << "4" << "2" << "";
        // clang-format on
    }
    void calculations()
    {
        QFETCH(QString, exp);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, result);
        QCOMPARE(calculate(exp, a, b), result);
    }

    // The text before the first // is for alarmNew and the text after it for any other kind. $1 to
    // $5 stand for the values in last, $6 for value6, and $%6 for value6 as a percentage.
    void alarmTexts_data()
    {
        // clang-format off
        QTest::addColumn<QString>("trapInfo");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value6");
        QTest::addColumn<QString>("text");
        QTest::newRow("fail part")
            << "  Load $1 high // Load normal ($1) " << "alarmNew" << "" << "Load 97 high";
        QTest::newRow("pass part")
            << "  Load $1 high // Load normal ($1) " << "alarmCleared" << "" << "Load normal (97)";
        QTest::newRow("other kind is the pass part") << "a//b" << "whatever" << "" << "b";
        // Trimming belongs to the split. Without // the whole text is used and its outer blanks
        // stay.
        QTest::newRow("no split, untrimmed") << "  Up $2  " << "alarmNew" << "" << "  Up sys  ";
        QTest::newRow("all five") << "$1,$2,$3,$4,$5" << "alarmNew" << "" << "97,sys,,x,5";
        // 0.1234 becomes 12.34. Once $%6 occurs in the text, a plain $6 is left standing, although
        // it is replaced when it occurs without $%6.
        QTest::newRow("percent") << "$%6 and $6" << "alarmNew" << "0.1234" << "12.34 and $6";
        // 0.12345678 times 100 is 12.345678, rounded to two decimals. The second % is ordinary
        // text.
        QTest::newRow("percent rounds") << "$%6%" << "alarmNew" << "0.12345678" << "12.35%";
        QTest::newRow("percent of text stands") << "rate $%6" << "alarmNew" << "" << "rate ";
        QTest::newRow("percent of a word") << "rate $%6" << "alarmNew" << "n/a" << "rate n/a";
        QTest::newRow("plain 6") << "result $6" << "alarmNew" << "0.5" << "result 0.5";
        // CR LF together become one blank, not two. The next row shows that a CR or LF by itself
        // is kept.
        QTest::newRow("CR LF and TAB") << "a\r\nb\tc" << "alarmNew" << "" << "a b c";
        QTest::newRow("lone LF stays") << "a\nb\rc" << "alarmNew" << "" << "a\nb\rc";
        QTest::newRow("NUL removed")
            << QStringLiteral("a") + QChar(0) + "b" << "alarmNew" << "" << "ab";
        QTest::newRow("first // splits") << "a//b//c" << "alarmCleared" << "" << "b//c";
        // clang-format on
    }
    void alarmTexts()
    {
        QFETCH(QString, trapInfo);
        QFETCH(QString, kind);
        QFETCH(QString, value6);
        QFETCH(QString, text);
        // The third value is empty on purpose, so that $3 in the "all five" row leaves nothing
        // between its commas.
        const std::array<QString, 5> last{QStringLiteral("97"), QStringLiteral("sys"), QString(),
                                          QStringLiteral("x"), QStringLiteral("5")};
        QCOMPARE(alarmText(trapInfo, kind, last, value6), text);
    }

    void valueInTextKeepsLineBreaks()
    {
        // A value carrying CR LF or TAB reaches the text with blanks in their place.
        const std::array<QString, 5> last{QStringLiteral("x\r\ny\tz"), {}, {}, {}, {}};
        // Replacing line breaks in the template alone would not be enough, as here they arrive
        // with the value of $1.
        QCOMPARE(alarmText("v=$1", "alarmNew", last, QString()), QStringLiteral("v=x y z"));
    }

    void columns_data()
    {
        QTest::addColumn<QString>("oid");
        QTest::addColumn<bool>("under");
        QTest::newRow("instance") << "1.3.6.1.2.1.2.2.1.2.5" << true;
        QTest::newRow("column itself") << "1.3.6.1.2.1.2.2.1.2" << false;
        // This OID begins with the same characters as the column, but its last number is 20, not
        // 2. A test for a plain text prefix would take it for an instance; the dot after the
        // column must match too.
        QTest::newRow("next column") << "1.3.6.1.2.1.2.2.1.20.1" << false;
        QTest::newRow("elsewhere") << "1.3.6.1.2.1.3.1" << false;
    }
    void columns()
    {
        QFETCH(QString, oid);
        QFETCH(bool, under);
        QCOMPARE(underColumn(oid, QStringLiteral("1.3.6.1.2.1.2.2.1.2")), under);
    }

    // The sum must fit a signed 16-bit field. 32766 + 1 just fits; one more throws and leaves the
    // field at 32767, with no wrap to -32768.
    void sixteenBitFields()
    {
        qint16 v = 32766;
        addChecked16(v, 1);
        QCOMPARE(v, qint16(32767));
        QVERIFY_THROWS_EXCEPTION(Error, addChecked16(v, 1));
        QCOMPARE(v, qint16(32767));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included at the end, after the
// full class definition.
TAVREL_SERVICE_TEST_MAIN(tst_srv_pollvalues)
#include "tst_srv_pollvalues.moc"
