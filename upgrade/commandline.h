#pragma once
// The upgrade program's command line. The arguments are joined by blanks into one line, read as
// it always was:
//   "-uninstall" as its first ten characters  uninstall; from the twelfth character on, the
//                                             product code of the installation
//   empty                                     work on the program folder
//   anything else                             the line, without outer blanks, is the folder
// The product code must have the form of one ("{8-4-4-4-12 hex digits}"), and the folder must
// be an absolute path of an existing folder; anything else is refused before it is used.

#include <QString>
#include <QStringList>

namespace tavrel::upg {

struct UpgCommand {
    enum class Kind { Work, Uninstall, Refused };
    Kind kind = Kind::Refused;
    QString folder;      // Work: the folder, absolute and without symbolic links, ending in "/"
    QString productCode; // Uninstall
    QString message;     // Refused: what to tell the operator
};

// `arguments` without the program's name; `programFolder` is the folder an empty line means.
UpgCommand parseCommandLine(const QStringList &arguments, const QString &programFolder);

} // namespace tavrel::upg
