#include "service/core/textfiles.h"

namespace tavrel::srv {

void copyFileReplacing(const QString &from, const QString &to)
{
    replaceFile(to, readWholeFile(from));
}

QString tabCell(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')
            || c == QChar(0))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace tavrel::srv
