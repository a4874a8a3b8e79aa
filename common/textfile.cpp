#include "common/textfile.h"

#include "common/error.h"
#include "common/fileerror.h"

#include <QFile>
#include <QSaveFile>

namespace tavrel {

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (f.error() == QFileDevice::OpenError && !QFile::exists(path))
            throw Error(53, QStringLiteral("File not found: ") + path);
        throw pathFileAccessError(path);
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, f.errorString()));
    return data;
}

QStringList readTextLines(const QString &path)
{
    const QByteArray data = readWholeFile(path);
    QStringList lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        qsizetype stop = end;
        if (stop > pos && data[stop - 1] == '\r')
            --stop;
        lines << QString::fromUtf8(data.constData() + pos, stop - pos);
        pos = next;
    }
    return lines;
}

QByteArray crlfLines(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    return data;
}

void replaceFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    QSaveFile out(path);
    // Unbuffered: a short write (a full disk, a size limit) shows in write()'s count, where a
    // buffered QSaveFile lets commit() succeed over a truncated file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw pathFileAccessError(path, out.errorString());
    out.setPermissions(permissions);
    if (out.write(data) != data.size())
        throw Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, out.errorString()));
    if (!out.commit())
        throw pathFileAccessError(path, out.errorString());
}

} // namespace tavrel
