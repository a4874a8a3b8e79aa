#pragma once
// The rights the console needs on Linux: to write its database (and the folder that holds it, for
// SQLite's journal) and to control the Tavrel Service through the machine's service manager.
// Being root is not needed, and not asked for.

#include <QString>

namespace tavrel::console {

struct Rights {
    bool databaseWritable = true;
    bool serviceControllable = true;
};

// What this user may do with the program folder `appPath` and the service manager in use.
Rights checkRights(const QString &appPath);

// The warning for missing rights ("" when nothing is missing).
QString rightsWarningText(const Rights &rights, const QString &databasePath);

} // namespace tavrel::console
