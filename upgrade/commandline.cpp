/*
 * Turns the joined arguments into one UpgCommand, which starts out as Refused and changes its kind
 * only after the product code or the folder has passed its check, so early returns carry just a
 * message.
 */
#include "upgrade/commandline.h"

#include "platform/installer/installer.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::upg {

UpgCommand parseCommandLine(const QStringList &arguments, const QString &programFolder)
{
    const QString line = arguments.join(u' ');
    UpgCommand c;
    if (line.left(10) == QLatin1String("-uninstall")) {
        // Index 11 skips the ten characters of the switch and one separator.
        const QString code = line.mid(11);
        if (!isValidProductCode(code)) {
            c.message = QStringLiteral("\"%1\" is not the product code of an installation. "
                                       "Nothing was changed.")
                            .arg(code);
            return c;
        }
        c.kind = UpgCommand::Kind::Uninstall;
        c.productCode = code;
        return c;
    }

    QString folder = line.trimmed();
    if (folder.isEmpty())
        folder = programFolder.trimmed();
    const QFileInfo info(folder);
    if (!QDir::isAbsolutePath(folder) || !info.isDir()) {
        c.message = QStringLiteral("The folder \"%1\" is not the full path of an existing "
                                   "folder. Nothing was changed.")
                        .arg(folder);
        return c;
    }
    c.kind = UpgCommand::Kind::Work;
    c.folder = info.canonicalFilePath();
    // canonicalFilePath() gives no trailing slash except for the root, hence the check before one
    // is added.
    if (!c.folder.endsWith(u'/'))
        c.folder += u'/';
    return c;
}

} // namespace tavrel::upg
