/*
 * Turns an icon name from a test into a file in SNMPc's "bitmaps" folder, and gives an empty
 * string for whatever does not lead to one.
 */
#include "console/snmp_editors/iconfiles.h"

#include <QDir>

#include <algorithm>

namespace tavrel::console::snmp {

QString iconFolder(const QString &snmpcDir)
{
    if (snmpcDir.isEmpty())
        return {};
    return snmpcDir + QStringLiteral("/bitmaps/");
}

QString iconFilePath(const QString &snmpcDir, const QString &iconName)
{
    const QString folder = iconFolder(snmpcDir);
    if (folder.isEmpty() || iconName.isEmpty() || iconName == QLatin1String(".")
        || iconName == QLatin1String(".."))
        return {};
    // Without separators the name cannot lead out of the icon folder.
    const bool plain = std::none_of(iconName.cbegin(), iconName.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('*')
               || c == QLatin1Char('?') || c.category() == QChar::Other_Control;
    });
    if (!plain)
        return {};
    const QDir dir(folder);
    // An exact match wins before the scan: with Node.ico and node.ico both present, "node.ico"
    // finds the second.
    if (QFileInfo(dir.filePath(iconName)).isFile())
        return dir.filePath(iconName);
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &f : files) {
        if (f.compare(iconName, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return {};
}

} // namespace tavrel::console::snmp
