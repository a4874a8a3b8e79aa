/*
 * Turns dates and times into text and reads log timestamps back. The date formatter walks a
 * pattern letter by letter and the time formatter writes fixed two-digit fields; the combined
 * date-time, log and error-status texts are built from these. The separators come from scanning a
 * locale's short format, and the log parser accepts only the fixed-width shape, so it can read
 * fields by position. Nothing here keeps state between calls.
 */
#include "common/dateformat.h"

namespace tavrel {

namespace {

void appendNumber(QString &out, int value, int width)
{
    out += QString::number(value).rightJustified(width, u'0');
}

// The first sign between two numeric fields of a Qt date or time format ("dd.MM.yy" gives "."):
// fields are runs of one letter of `fields`, numeric when at most two long (a year of any
// length). Quoted text and blanks are no separator.
QChar separatorBetweenNumbers(const QString &format, QStringView fields, QChar fallback)
{
    // True while the last field seen was numeric; `pending` holds the first sign since that field.
    // With "d. M. yyyy" the dot is kept, the blank is skipped, and M returns the dot.
    bool afterNumber = false;
    QChar pending;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (fields.contains(c)) {
            const bool numeric = c == u'y' || run <= 2;
            if (numeric && afterNumber && !pending.isNull())
                return pending;
            afterNumber = numeric;
            pending = QChar();
        } else if (c.isLetter() || c == u'\'') {
            // A month name, an AM/PM marker or a quote breaks the pair, so a sign beside it is not
            // taken: "d MMM yyyy" ends at the fallback.
            afterNumber = false;
            pending = QChar();
        } else if (!c.isSpace() && pending.isNull()) {
            pending = c;
        }
        i += run;
    }
    return fallback;
}

} // namespace

QString formatDate(const QDate &date, QStringView dateFormat, QChar dateSeparator)
{
    if (dateFormat.isEmpty())
        dateFormat = u"YYYY-MM-DD";
    QString out;
    out.reserve(dateFormat.size() + 4);
    for (qsizetype i = 0; i < dateFormat.size();) {
        const QChar c = dateFormat[i];
        const QChar lower = c.toLower();
        if (lower != u'y' && lower != u'm' && lower != u'd') {
            // Only a slash is replaced by the separator; other signs, such as the hyphens of
            // "YYYY-MM-DD", are copied as they stand.
            out += (c == u'/') ? dateSeparator : c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < dateFormat.size() && dateFormat[i + run].toLower() == lower)
            ++run;
        i += run;
        if (lower == u'y') {
            // For 2024, "YYY" or longer gives "2024", while "Y" and "YY" give "24".
            if (run >= 3)
                appendNumber(out, date.year(), 4);
            else
                appendNumber(out, date.year() % 100, 2);
        } else {
            const int v = lower == u'm' ? date.month() : date.day();
            appendNumber(out, v, run >= 2 ? 2 : 1);
        }
    }
    return out;
}

QString formatTimeOfDay(const QTime &time, QChar timeSeparator)
{
    QString out;
    out.reserve(8);
    appendNumber(out, time.hour(), 2);
    out += timeSeparator;
    appendNumber(out, time.minute(), 2);
    out += timeSeparator;
    appendNumber(out, time.second(), 2);
    return out;
}

QChar dateSeparator(const QLocale &locale)
{
    return separatorBetweenNumbers(locale.dateFormat(QLocale::ShortFormat), u"dMy", u'/');
}

QChar timeSeparator(const QLocale &locale)
{
    return separatorBetweenNumbers(locale.timeFormat(QLocale::ShortFormat), u"Hhms", u':');
}

QString formatDateTime(const QDateTime &dateTime, QStringView dateFormat, QChar dateSeparator)
{
    return formatDate(dateTime.date(), dateFormat, dateSeparator) + u' '
           + formatTimeOfDay(dateTime.time());
}

QString logTimestamp(const QDateTime &dateTime)
{
    return formatDateTime(dateTime, u"YYYY-MM-DD");
}

bool parseLogTimestamp(QStringView cell, QDate &date, QTime &time)
{
    // Exactly "YYYY-MM-DD HH:MM:SS", digits where digits belong.
    static constexpr char16_t shape[] = u"dddd-dd-dd dd:dd:dd";
    // The array's size counts its closing null, so 19 characters are required. This check also
    // keeps the indexing below within both texts.
    if (cell.size() != qsizetype(std::size(shape) - 1))
        return false;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i].unicode();
        if (shape[i] == u'd' ? (c < u'0' || c > u'9') : c != shape[i])
            return false;
    }
    auto num = [cell](qsizetype from, qsizetype len) {
        int v = 0;
        for (qsizetype i = from; i < from + len; ++i)
            v = v * 10 + (cell[i].unicode() - u'0');
        return v;
    };
    // Digits alone are not enough: "2024-02-30 10:00:00" fits the shape but is no valid date.
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!d.isValid() || !t.isValid())
        return false;
    // The outputs are written only after both parts proved valid, so a failed call leaves the
    // caller's values unchanged.
    date = d;
    time = t;
    return true;
}

QDateTime parseLogTimestamp(QStringView cell)
{
    QDate d;
    QTime t;
    if (!parseLogTimestamp(cell, d, t))
        return {};
    return QDateTime(d, t);
}

QString errorStatusText(const QDate &date, QStringView dateFormat, const QString &description)
{
    // 240 characters; a pair of surrogates is one character and is never cut in two.
    qsizetype n = 0;
    // `n` counts UTF-16 units and `chars` counts characters, so 240 surrogate pairs keep 480
    // units. A lone surrogate counts as one character.
    for (int chars = 0; n < description.size() && chars < 240; ++chars) {
        n += (description[n].isHighSurrogate() && n + 1 < description.size()
              && description[n + 1].isLowSurrogate())
                 ? 2
                 : 1;
    }
    return formatDate(date, dateFormat) + QStringLiteral(": ") + description.left(n);
}

} // namespace tavrel
