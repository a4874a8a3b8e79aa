/*
 * Finds SNMPc's folder by scanning "win.ini" once from top to bottom. The scan reports raw
 * findings, and the callers below it build the path and tidy the result.
 */
#include "platform/mapdb/snmpcfolder.h"

#include <QFile>

namespace tavrel::mapdb {

QString windowsDirectory()
{
    const QString dir = qEnvironmentVariable("WINDIR");
    return dir.isEmpty() ? QStringLiteral("/etc") : dir;
}

WinIniScan scanWinIni(const QString &winIniPath)
{
    WinIniScan scan;
    QFile file(winIniPath);
    if (!file.open(QIODevice::ReadOnly))
        return scan;
    scan.opened = true;
    bool sectionLine = false;
    while (!file.atEnd()) {
        const QString line =
            QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (sectionLine) {
            // The line after the section header names the folder; it is not itself a header.
            if (line.size() > 5) {
                // "Dir=/opt/snmpc/" gives "/opt/snmpc/"; a later section overwrites it, but one
                // whose line is too short leaves it standing.
                scan.dir = line.mid(4).trimmed();
                scan.hasDir = true;
            }
            sectionLine = false;
            continue;
        }
        sectionLine = line.contains(QLatin1String("[SNMPc Network Manager]"));
    }
    // Still set here only when no line followed the header.
    scan.sectionOnLastLine = sectionLine;
    return scan;
}

QString snmpcDirFromWinIni(const QString &winIniPath)
{
    QString dir = scanWinIni(winIniPath).dir;
    // Stops at one character, so "//" becomes "/" and not an empty path, which would mean "not
    // found".
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}

QString findSnmpcDir()
{
    return snmpcDirFromWinIni(windowsDirectory() + QStringLiteral("/win.ini"));
}

} // namespace tavrel::mapdb
