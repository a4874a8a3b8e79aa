#pragma once
// The value rules of answer evaluation, free of any state: numbers held as text, the conversion of
// a polled value by its syntax code, the comparison operators of the SNMP tests, the calculation
// on objects 6 and 7, and the alarm text of a trap.
//
// Numbers: a text is numeric when it reads as a double in the C locale: an optional sign, digits
// with an optional decimal point, an optional exponent, blanks around allowed. Results go back
// to text with at most 15 significant digits ("7", "2.5"). A result outside the double range is
// an overflow (Error 6).

#include <QString>
#include <QStringView>

#include <array>

namespace tavrel::srv {

// Syntax codes of the test objects, as the tests and the MIB database store them.
namespace syntax {
inline constexpr qint16 Integer = 1;
inline constexpr qint16 Counter = 2;
inline constexpr qint16 DisplayString = 3;
inline constexpr qint16 ObjectId = 4;
inline constexpr qint16 NotAccessible = 5;
inline constexpr qint16 OctetString = 6;
inline constexpr qint16 IpAddress = 7;
} // namespace syntax

inline constexpr char NoObject[] = "None";
inline constexpr char NoCount[] = "n/a";

// Whether an object slot is unused ("None").
inline bool isNoneObject(const QString &objName)
{
    // Asked for every slot at every answer: compared in place. The length is given, not counted:
    // GCC's -fsanitize=null cannot fold the constructor's null test of an inline variable.
    constexpr QLatin1StringView none(NoObject, std::size(NoObject) - 1);
    if (objName.size() != none.size())
        return false;
    for (qsizetype i = 0; i < none.size(); ++i) {
        if (objName[i] != QLatin1Char(none[i]))
            return false;
    }
    return true;
}

// Adds `delta` to a 16-bit field; beyond its range is an overflow (Error 6).
void addChecked16(qint16 &field, int delta);

// Whether `oid` lies under the table column `column`: it begins with the column and ".".
bool underColumn(const QString &oid, const QString &column);

// The text as a number; false when it is not numeric.
bool parseNumber(QStringView text, double &out);
bool isNumeric(QStringView text);
// A number as text: shortest form, at most 15 significant digits, C locale. Throws Error 6 for
// a value outside the double range (infinite or NaN).
QString numberText(double value);

// The text without blanks (spaces only) at either end.
QString trimBlanks(const QString &text);

// The hex form of an octet string: blanks trimmed from both ends, then each octet as two
// upper-case hex digits, separated by one blank ("00 1A FF"); empty for an empty value.
QString hexForm(const QString &value);

// The delta of a counter against its baseline `prevRaw`: true with the delta in `delta` when the
// baseline is not empty, both are numeric and `value` is not below it. Plain whole numbers are
// subtracted exactly (64-bit counters lose nothing); others in double precision.
bool counterDelta(const QString &prevRaw, const QString &value, QString &delta);

// The operators compared as numbers: "<", ">", "<=", ">=" against the OK value, and the bands
// "<n>", ">n<", "<%>", ">%<" around the previous value `prev`. The guards: a value or OK value
// that is not numeric makes "<" ... ">=" hold; an empty prev, or any of the three not numeric,
// makes a band hold. Any other operator holds. Bounds belong to both sides of a band. Throws
// Error 6 when a band bound overflows.
bool compareHolds(const QString &op, const QString &value, const QString &okValue,
                  const QString &prev);

// The calculation of objects 6 and 7 by `computeExp` ("+", "-", "*", "/"): "0" when an operand
// is not numeric or for "/" by 0; empty for any other operator. Throws Error 6 on overflow.
QString calculate(const QString &computeExp, const QString &operand6, const QString &operand7);

// The alarm text of an SNMP-test trap from the test's TrapInfo ("fail text//pass text"):
// without "//" the whole text; with it the trimmed part before ("alarmNew") or after (any other
// kind). Then "$1".."$5" become the objects' last values, "$%6" the calculation result times 100
// with two decimals (a result that is not numeric stands as it is, and "$6" is then kept), else
// "$6" the result. NUL is removed, CR LF and TAB become one blank each.
QString alarmText(const QString &trapInfo, const QString &kind,
                  const std::array<QString, 5> &lastValues, const QString &lastValue6);

} // namespace tavrel::srv
