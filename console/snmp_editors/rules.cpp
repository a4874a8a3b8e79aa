/*
 * Converts condition value lists, clamps poll intervals and checks test names, keeping no state.
 * The operator decides whether a list uses SeparatorOr or SeparatorAnd. splitValueList spreads a
 * list over boxes and joinValueList rebuilds it, so both need the same separator.
 */
#include "console/snmp_editors/rules.h"

#include <QList>

#include <algorithm>

namespace tavrel::console::snmp {

QString convertSeparators(const QString &op, const QString &list, bool instanceCondition)
{
    QString out = list;
    if (op == QLatin1String("="))
        return out.replace(SeparatorAnd, SeparatorOr, Qt::CaseSensitive);
    // Instance conditions take SeparatorAnd for every operator but "=", as in instanceSeparator;
    // other lists stay unchanged under, say, ">".
    if (op == QLatin1String("!=") || instanceCondition)
        return out.replace(SeparatorOr, SeparatorAnd, Qt::CaseSensitive);
    return out;
}

QString instanceSeparator(const QString &op)
{
    return op == QLatin1String("=") ? SeparatorOr : SeparatorAnd;
}

qint32 intervalSeconds(const QString &text)
{
    qint64 n = 0;
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        n = n * 10 + (text[i].unicode() - '0');
        // Stopping here keeps a long digit string from overflowing n; the clamp then gives
        // IntervalMax.
        if (n > IntervalMax)
            break;
    }
    return qint32(std::clamp<qint64>(n, IntervalMin, IntervalMax));
}

ValueBoxes splitValueList(QString list, const QString &sep)
{
    ValueBoxes boxes;
    list.replace(sep.toLower(), sep, Qt::CaseSensitive);
    if (list.endsWith(sep))
        list.chop(sep.size());
    QList<qsizetype> at;
    // Nine separators fill ten boxes; further ones stay inside the tenth box's text.
    for (qsizetype p = list.indexOf(sep); p >= 0 && at.size() < 9;
         p = list.indexOf(sep, p + sep.size()))
        at << p;
    if (at.isEmpty()) {
        boxes[0] = list;
        return boxes;
    }
    boxes[0] = list.left(at[0]);
    for (int k = 1; k <= 9; ++k) {
        const qsizetype from = at[k - 1] + sep.size();
        if (k < at.size()) {
            boxes[k] = list.mid(from, at[k] - from);
        } else {
            boxes[k] = list.mid(from);
            break;
        }
    }
    return boxes;
}

QString joinValueList(const ValueBoxes &boxes, const QString &sep)
{
    QString list;
    for (const QString &b : boxes) {
        // Skipping empty boxes closes gaps: a, empty, c becomes a two-value list.
        if (!b.isEmpty())
            list += b + sep;
    }
    if (list.endsWith(sep))
        list.chop(sep.size());
    return list;
}

bool isValidTestName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    // Tabs and newlines are control characters, so either one rejects the name.
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace tavrel::console::snmp
