#pragma once
// Where the network manager (SNMPc) lives on this machine. Its folder is named in "win.ini":
// the line after a line holding "[SNMPc Network Manager]" gives it from its fifth character on
// (the first four, such as "Dir=", are skipped); the last such section wins. "win.ini" is read
// from the folder in $WINDIR, or from /etc when WINDIR is unset or empty.

#include <QString>

namespace tavrel::mapdb {

// $WINDIR when set and not empty, else "/etc".
QString windowsDirectory();

// SNMPc's folder named in the given "win.ini", without a trailing "/" or "\"; empty when the
// file or the section is missing.
QString snmpcDirFromWinIni(const QString &winIniPath);

// SNMPc's folder from "win.ini" in windowsDirectory(); empty when none is named.
QString findSnmpcDir();

} // namespace tavrel::mapdb
