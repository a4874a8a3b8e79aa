/*
 * Cuts separated text into trimmed cells, checks and rounds numeric text, and words what the event
 * log shows of bad rows. The splitters scan from left to right with a moving start position, so a
 * cell's number follows from the separators before it. SplitUpIpString leaves its port check to
 * wholeNumber, which first tests the spelling, then converts, then applies the range. Nothing is
 * shared between calls except the count inside a BadRowEvents object.
 */
#include "service/core/splitters.h"

#include <cfenv>
#include <cmath>

namespace tavrel::srv {

void SplitUpString(const QString &text, const QString &separator, ValueCells &cells)
{
    for (QString &c : cells)
        c.clear();
    if (separator.isEmpty()) {
        cells[0] = text.trimmed();
        return;
    }
    qsizetype pos = 0;
    for (QString &cell : cells) {
        const qsizetype at = text.indexOf(separator, pos, Qt::CaseInsensitive);
        // No separator is left, so the rest of the text is the last cell; later cells stay empty
        // from the clearing above.
        if (at < 0) {
            cell = text.mid(pos).trimmed();
            return;
        }
        cell = text.mid(pos, at - pos).trimmed();
        pos = at + separator.size();
    }
}

void SplitUpRow_Kelvo(const QString &row, int n, QStringList &cells, bool &ok,
                      TrailingSeparator trailing)
{
    cells.clear();
    cells.resize(qMax(n, 0));
    ok = false;
    qsizetype pos = 0;
    for (int k = 0; k < n; ++k) {
        const qsizetype at = row.indexOf(QLatin1Char(';'), pos);
        if (at < 0) {
            cells[k] = row.mid(pos).trimmed();
            // The rest of the row must land in the last cell: with n = 3, "a;b;c" ends at k = 2
            // and is ok, while "a;b" ends at k = 1 and is not.
            ok = k == n - 1;
            break;
        }
        cells[k] = row.mid(pos, at - pos).trimmed();
        pos = at + 1;
        if (k == n - 1)
            return; // more cells than n
    }
    if (ok && trailing == TrailingSeparator::Rejected) {
        // "a;b;c;d;e;f;" holds six values and an empty seventh: a hand-made row left short.
        QStringView rest(row);
        while (!rest.isEmpty() && rest.back().isSpace())
            rest.chop(1);
        if (rest.endsWith(QLatin1Char(';')))
            ok = false;
    }
}

bool SplitUpIpString(const QString &cell, QString &address, quint16 &port)
{
    qsizetype at = -1;
    for (int dots = 0; dots < 4; ++dots) {
        at = cell.indexOf(QLatin1Char('.'), at + 1);
        if (at < 0)
            break;
    }
    if (at < 0) {
        address = cell;
        port = 161;
        return true;
    }
    address = cell.left(at);
    qint64 value = 0;
    if (wholeNumber(QStringView(cell).mid(at + 1), 1, 65535, value) != NumberCheck::Ok)
        return false;
    port = quint16(value);
    return true;
}

QString rowForLog(const QString &row, int cells, int firstSecret, int lastSecret)
{
    QStringList parts = row.split(QLatin1Char(';'));
    if (parts.size() != cells) {
        parts = parts.mid(0, firstSecret);
        parts << QStringLiteral("...");
    } else {
        for (int i = firstSecret; i <= lastSecret && i < parts.size(); ++i) {
            if (!parts[i].trimmed().isEmpty())
                parts[i] = QStringLiteral("***");
        }
    }
    QString shown = parts.join(QLatin1Char(';'));
    if (shown.size() > ShownRowLength) {
        shown.truncate(ShownRowLength);
        shown += QStringLiteral("...");
    }
    return shown;
}

QString BadRowEvents::restText() const
{
    if (m_count <= BadRowsShown)
        return QString();
    return QStringLiteral("Problem reading %1 more rows; only the first %2 bad rows of a build are "
                          "shown.")
        .arg(m_count - BadRowsShown)
        .arg(BadRowsShown);
}

namespace {

bool isDigit(QChar c)
{
    // Only the ASCII digits count; QChar::isDigit would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

NumberCheck wholeNumber(QStringView text, qint64 min, qint64 max, qint64 &out)
{
    text = text.trimmed();
    // sign, digits [. digits] or . digits, [e sign digits]
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return NumberCheck::NotANumber;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(text[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return NumberCheck::NotANumber;
    }
    if (i != n)
        return NumberCheck::NotANumber;

    bool converted = false;
    const double d = text.toString().toDouble(&converted); // QString::toDouble is the C locale's
    // A number too large for a double, such as "1e999", fails to convert but yields infinity; it
    // goes on to be reported as OutOfRange.
    if (!converted && !std::isinf(d))
        return NumberCheck::NotANumber;
    // The half lets through values that may still round into the range, and the test after
    // rounding decides: with min 1, 0.6 becomes 1 and passes, 0.5 becomes 0 and fails.
    if (!std::isfinite(d) || d < double(min) - 0.5 || d > double(max) + 0.5)
        return NumberCheck::OutOfRange;
    // nearbyint follows the thread's rounding mode, so nearest-even is set for this one call and
    // the caller's mode put back.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(d);
    std::fesetround(oldMode);
    if (r < double(min) || r > double(max))
        return NumberCheck::OutOfRange;
    out = qint64(r);
    return NumberCheck::Ok;
}

} // namespace tavrel::srv
