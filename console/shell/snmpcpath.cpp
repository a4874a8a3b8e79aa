/*
 * Resolves the folder of "win.ini" and SNMPc's folder into the shared console state. GetSnmpcPath
 * is the entry point, and the small path checks serve it. A folder from the file or from the
 * operator replaces gSnmpcDir; when neither gives one, the earlier value stays and only loses a
 * trailing separator.
 */
#include "console/shell/snmpcpath.h"

#include "console/shell/consolecontext.h"
#include "platform/mapdb/snmpcfolder.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::console {

bool isOrdinaryFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() && !fi.isHidden();
}

bool isStorableFolder(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    if (!QDir::isAbsolutePath(folder))
        return false;
    for (const QChar c : folder) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString withoutTrailingSeparator(const QString &folder)
{
    // The size test keeps "/" whole. "/opt/snmpc/" becomes "/opt/snmpc", while "/opt/snmpc//"
    // still ends in one slash.
    if (folder.size() > 1
        && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        return folder.left(folder.size() - 1);
    return folder;
}

QString GetTheWindowsDirectory()
{
    return mapdb::windowsDirectory();
}

void GetSnmpcPath(ConsoleContext &context, const SnmpcPathPrompt &prompt)
{
    ConsoleState &st = context.state;
    st.gWinDir = GetTheWindowsDirectory();
    const QString winIni = st.gWinDir + QStringLiteral("/win.ini");
    bool ask = true;
    if (isOrdinaryFile(winIni)) {
        const mapdb::WinIniScan scan = mapdb::scanWinIni(winIni);
        if (!scan.opened || scan.sectionOnLastLine) {
            context.showModuleError(QStringLiteral("modGeneral_GetSnmpcPath"));
            return;
        }
        // Only a folder that may be stored is taken from the file.
        if (scan.hasDir && isStorableFolder(scan.dir))
            st.gSnmpcDir = scan.dir;
        // This tests whatever gSnmpcDir holds by now, from the file or from before, so a folder
        // without "snmpc.ini" still leads to the prompt.
        ask = !isOrdinaryFile(st.gSnmpcDir + QStringLiteral("/snmpc.ini"));
    }
    if (ask && prompt) {
        if (const std::optional<QString> answer = prompt())
            st.gSnmpcDir = *answer;
    }
    st.gSnmpcDir = withoutTrailingSeparator(st.gSnmpcDir);
}

} // namespace tavrel::console
