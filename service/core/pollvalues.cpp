/*
 * Reads polled values held as text, compares and calculates with them, and writes results and
 * alarm texts. parseNumber decides what counts as numeric for the comparisons and the calculation,
 * and numberText turns double results back into text. Whole numbers take an exact 64-bit path
 * through parseWhole where they can. Functions with an output parameter write it only when they
 * return true, and a result that leaves its range ends in Error 6 through overflow(). Nothing is
 * kept between calls.
 */
#include "service/core/pollvalues.h"

#include "common/error.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrel::srv {

namespace {

[[noreturn]] void overflow()
{
    throw Error(6, QStringLiteral("Overflow"));
}

double checked(double v)
{
    if (!std::isfinite(v))
        overflow();
    return v;
}

// Strips only the space character; a TAB or line break stays and makes the text non-numeric.
QStringView trimmedBlanks(QStringView t)
{
    while (!t.isEmpty() && t.front() == u' ')
        t = t.mid(1);
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    return t;
}

// ASCII digits only. QChar::isDigit would also accept digits of other scripts, which neither the
// arithmetic on u'0' nor from_chars can read.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A plain whole number of digits alone, within 64 bits.
bool parseWhole(QStringView t, quint64 &out)
{
    t = trimmedBlanks(t);
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so anything longer is turned
    // away, even when it is only padded with zeros.
    if (t.isEmpty() || t.size() > 20)
        return false;
    quint64 v = 0;
    for (QChar c : t) {
        if (!isDigit(c))
            return false;
        const quint64 d = quint64(c.unicode() - u'0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently: v * 10 + d
        // fits exactly when v is at most (max - d) / 10.
        if (v > (std::numeric_limits<quint64>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

} // namespace

void addChecked16(qint16 &field, int delta)
{
    // The sum is formed in int, so 32767 + 1 is seen as 32768 and throws; the field then keeps its
    // old value.
    const int r = int(field) + delta;
    if (r < -32768 || r > 32767)
        overflow();
    field = qint16(r);
}

bool underColumn(const QString &oid, const QString &column)
{
    return oid.size() > column.size() && oid.at(column.size()) == u'.' && oid.startsWith(column);
}

bool parseNumber(QStringView text, double &out)
{
    const QStringView t = trimmedBlanks(text);
    if (t.isEmpty() || t.size() > 400)
        return false;
    // Check the form first: from_chars alone would take "inf", "nan" and hex forms.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (t[i] == u'+' || t[i] == u'-')
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." or "-" does
    // not.
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;

    // A whole number of up to 15 digits is exact in a double: most polled values are.
    const qsizetype sign = t[0] == u'+' || t[0] == u'-' ? 1 : 0;
    quint64 whole = 0;
    // digits == n - sign holds only when the text has neither a point nor an exponent, so
    // parseWhole sees nothing but digits.
    if (digits <= 15 && digits == n - sign && parseWhole(t.mid(sign), whole)) {
        out = t[0] == u'-' ? -double(whole) : double(whole);
        return true;
    }

    // Large enough for the 400 characters admitted above. The form check has left only ASCII, so
    // narrowing each character to char loses nothing.
    char buf[402];
    qsizetype len = 0;
    qsizetype start = 0;
    if (t[0] == u'+')
        start = 1; // from_chars takes no plus sign
    for (qsizetype k = start; k < n; ++k)
        buf[len++] = char(t[k].unicode());
    double v = 0;
    const auto r = std::from_chars(buf, buf + len, v, std::chars_format::general);
    // A text of valid form can still be too large for a double: "1e999" is reported as not numeric
    // instead of throwing.
    if (r.ec != std::errc() || r.ptr != buf + len || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool isNumeric(QStringView text)
{
    double v;
    return parseNumber(text, v);
}

QString numberText(double value)
{
    checked(value);
    // Minus zero compares equal to 0, so this assignment drops its sign.
    if (value == 0)
        value = 0; // no "-0"
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as "0.3".
    return QString::number(value, 'g', 15);
}

QString trimBlanks(const QString &text)
{
    const QStringView t = trimmedBlanks(text);
    if (t.size() == text.size())
        return text;
    return t.toString();
}

QString hexForm(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QStringView t = trimmedBlanks(value);
    if (t.isEmpty())
        return QString();
    // Two digits per octet and one blank between octets: 3 octets need 3 * 3 - 1 = 8 characters.
    // The buffer starts uninitialized, so the loop must write exactly that many; the empty value
    // has returned before the size could become -1.
    QString out(t.size() * 3 - 1, Qt::Uninitialized);
    QChar *p = out.data();
    for (qsizetype k = 0; k < t.size(); ++k) {
        const unsigned code = t[k].unicode() & 0xffu; // octets travel as Latin-1 characters
        if (k > 0)
            *p++ = u' ';
        *p++ = QLatin1Char(hex[code >> 4]);
        *p++ = QLatin1Char(hex[code & 0xf]);
    }
    return out;
}

bool counterDelta(const QString &prevRaw, const QString &value, QString &delta)
{
    if (prevRaw.isEmpty())
        return false;
    quint64 p = 0;
    quint64 v = 0;
    // Beyond 2^53 doubles skip whole numbers: from 9007199254740992 to 9007199254740993 this path
    // gives 1, where double precision would give 0.
    if (parseWhole(prevRaw, p) && parseWhole(value, v)) {
        // A counter that restarted or wrapped reads lower than its baseline; no delta is made up
        // for it.
        if (v < p)
            return false;
        delta = QString::number(v - p);
        return true;
    }
    double pd = 0;
    double vd = 0;
    if (!parseNumber(prevRaw, pd) || !parseNumber(value, vd) || vd < pd)
        return false;
    delta = numberText(vd - pd);
    return true;
}

bool compareHolds(const QString &op, const QString &value, const QString &okValue,
                  const QString &prev)
{
    double v = 0;
    double ok = 0;
    double pv = 0;
    if (op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
        || op == QLatin1String(">=")) {
        if (!parseNumber(value, v) || !parseNumber(okValue, ok))
            return true;
        if (op == QLatin1String("<"))
            return v < ok;
        if (op == QLatin1String(">"))
            return v > ok;
        if (op == QLatin1String("<="))
            return v <= ok;
        return v >= ok;
    }
    const bool band = op == QLatin1String("<n>") || op == QLatin1String(">n<");
    const bool percent = op == QLatin1String("<%>") || op == QLatin1String(">%<");
    if (!band && !percent)
        return true;
    if (prev.isEmpty())
        return true;
    if (!parseNumber(okValue, ok) || !parseNumber(prev, pv) || !parseNumber(value, v))
        return true;
    double low = 0;
    double high = 0;
    if (band) {
        // With a previous value of 100 and an OK value of 10 the band is 90 to 110; in the percent
        // form below, 200 and 10 give 180 to 220.
        low = checked(pv - ok);
        high = checked(pv + ok);
    } else {
        low = checked(pv * checked(1 - ok / 100));
        high = checked(pv * checked(1 + ok / 100));
    }
    // The first character tells the directions apart: "<n>" and "<%>" hold inside the band, ">n<"
    // and ">%<" outside. A value of exactly 110 in a band of 90 to 110 satisfies both.
    if (op.at(0) == u'<')
        return low <= v && v <= high;
    return v >= high || v <= low;
}

QString calculate(const QString &computeExp, const QString &operand6, const QString &operand7)
{
    double a = 0;
    double b = 0;
    // The operands are tested before the operator, so a non-numeric operand gives "0" even where
    // an unknown operator would otherwise give an empty text.
    if (!parseNumber(operand6, a) || !parseNumber(operand7, b))
        return QStringLiteral("0");
    if (computeExp == QLatin1String("+"))
        return numberText(a + b);
    if (computeExp == QLatin1String("-"))
        return numberText(a - b);
    if (computeExp == QLatin1String("*"))
        return numberText(a * b);
    if (computeExp == QLatin1String("/"))
        return b == 0 ? QStringLiteral("0") : numberText(a / b);
    return QString();
}

QString alarmText(const QString &trapInfo, const QString &kind,
                  const std::array<QString, 5> &lastValues, const QString &lastValue6)
{
    QString text;
    // The first "//" splits the text; a later one stays part of the pass text.
    const qsizetype split = trapInfo.indexOf(QLatin1String("//"));
    if (split < 0)
        text = trapInfo;
    else if (kind == QLatin1String("alarmNew"))
        text = trimBlanks(trapInfo.left(split));
    else
        text = trimBlanks(trapInfo.mid(split + 2));

    for (int k = 1; k <= 5; ++k)
        text.replace(QLatin1Char('$') + QString::number(k), lastValues[std::size_t(k - 1)]);
    if (text.contains(QLatin1String("$%6"))) {
        // A result that is not a number (a test without a calculation) stands as it is, so the
        // alarm still goes out.
        QString shown = lastValue6;
        double v = 0;
        // A result of 0.1234 is shown as 12.34. One that is finite but overflows when multiplied
        // by 100 keeps its text form.
        if (parseNumber(lastValue6, v) && std::isfinite(v * 100)) {
            shown = QString::number(v * 100, 'f', 2);
            // A tiny negative result such as -0.00001 rounds to "-0.00"; the sign is dropped.
            if (shown == QLatin1String("-0.00"))
                shown = QStringLiteral("0.00");
        }
        text.replace(QLatin1String("$%6"), shown);
    } else {
        text.replace(QLatin1String("$6"), lastValue6);
    }
    // The clean-up follows the replacements because inserted values may carry these characters
    // too. NUL goes first, so a CR and LF parted by one are still found as a pair.
    text.remove(QChar(0));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace tavrel::srv
