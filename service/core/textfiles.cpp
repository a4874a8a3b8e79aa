/*
 * Builds the service's file calls on the shared text-file helpers, so each failure reaches the
 * caller as an exception.
 */
#include "service/core/textfiles.h"

#include "common/fileerror.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel::srv {

void appendLines(const QString &path, const QStringList &lines)
{
    appendToFile(path, crlfLines(lines));
}

void copyFileReplacing(const QString &from, const QString &to)
{
    // `from` is read whole before `to` is touched, so a failed read leaves the old target as it
    // was.
    replaceFile(to, readWholeFile(from));
}

void removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw cannotDeleteError(path);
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
