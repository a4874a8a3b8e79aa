#pragma once
// SNMPc's icon folder, where the icon chooser starts and the icon preview looks up a test's
// icon by name.

#include <QString>

namespace tavrel::console::snmp {

// "<SNMPc folder>/bitmaps/"; empty when no SNMPc folder is known.
QString iconFolder(const QString &snmpcDir);

// The file of the icon folder named `iconName`, the letter case aside (SNMPc's icons come
// from a file system that ignores it), or empty: no folder, no such file, or a name that is
// no plain file name (a path, "..", a wildcard pattern, control characters).
QString iconFilePath(const QString &snmpcDir, const QString &iconName);

} // namespace tavrel::console::snmp
