#pragma once
// The folder look-ups of the console: the Windows folder (where "win.ini" lives) and SNMPc's
// folder, from "win.ini" or from the operator.

#include <QString>

#include <functional>
#include <optional>

namespace tavrel::console {

struct ConsoleContext;

// An existing file that is neither a folder nor hidden.
bool isOrdinaryFile(const QString &path);
// Whether a folder may be stored as SnmpcDir: empty, or an absolute path without control
// characters.
bool isStorableFolder(const QString &folder);
// Drops one trailing "\" or "/" (never the root "/" itself).
QString withoutTrailingSeparator(const QString &folder);

// The folder that holds "win.ini": $WINDIR, or /etc.
QString GetTheWindowsDirectory();

// The prompt for SNMPc's folder: the answer of OK or Cancel, nothing when closed otherwise.
using SnmpcPathPrompt = std::function<std::optional<QString>()>;

// Sets gWinDir and gSnmpcDir: the folder under the last "[SNMPc Network Manager]" section of
// "win.ini" when it holds "snmpc.ini", else what the operator enters. A section on the last
// line of "win.ini" is an error ("An Error Occured in Module: modGeneral_GetSnmpcPath"); the
// routine then returns without a prompt.
void GetSnmpcPath(ConsoleContext &context, const SnmpcPathPrompt &prompt);

} // namespace tavrel::console
