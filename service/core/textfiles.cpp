#include "service/core/textfiles.h"

#include "common/fileerror.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel::srv {

void appendLines(const QString &path, const QStringList &lines)
{
    const QByteArray data = crlfLines(lines);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw pathFileAccessError(path, f.errorString());
    if (f.write(data) != data.size())
        throw Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, f.errorString()));
}

void copyFileReplacing(const QString &from, const QString &to)
{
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
