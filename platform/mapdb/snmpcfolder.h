#pragma once
// Where the network manager (SNMPc) lives on this machine. Its folder is named in "win.ini":
// the line after a line holding "[SNMPc Network Manager]" gives it from its fifth character on
// (the first four, such as "Dir=", are skipped); the last such section wins. "win.ini" is read
// from the folder in $WINDIR, or from /etc when WINDIR is unset or empty.

#include <QString>

namespace tavrel::mapdb {

// $WINDIR when set and not empty, else "/etc".
QString windowsDirectory();

// What a "win.ini" says of SNMPc's folder, read line by line as the service and the console both
// read it; each program then applies its own rules to the result.
struct WinIniScan {
    bool opened = false; // the file could be read
    bool hasDir = false; // a section line was followed by a line longer than 5 characters
    QString dir;         // that line from its fifth character on, trimmed (last section wins)
    bool sectionOnLastLine = false; // the file's last line holds the section header
};
WinIniScan scanWinIni(const QString &winIniPath);

// SNMPc's folder named in the given "win.ini", without a trailing "/" or "\"; empty when the
// file or the section is missing.
QString snmpcDirFromWinIni(const QString &winIniPath);

// SNMPc's folder from "win.ini" in windowsDirectory(); empty when none is named.
QString findSnmpcDir();

} // namespace tavrel::mapdb
