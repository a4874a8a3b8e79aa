#pragma once
// The console's start-up, in its order: the rights warning, one console per program folder,
// the folders, the panes and the navigation bar, the database paths, the general settings (with
// SNMPc's folder and the getting-started dialog), the agent settings, the link to the service,
// the first status request and the tick. A database that cannot be read ends it with the
// start-up failure box.

#include "console/shell/rightscheck.h"
#include "console/shell/snmpcpath.h"
#include "platform/service/singleinstance.h"

#include <QString>

#include <functional>

namespace tavrel::console {

struct ConsoleContext;
class MainWindow;

// The start-up failure box's text for a database error.
QString startupFailureText(const QString &databasePath, const QString &error);

class ConsoleStartup {
public:
    ConsoleStartup(ConsoleContext &context, MainWindow &window);

    enum class Result { Started, AlreadyRunning, Failed };
    // Runs the start-up on the program folder `programFolder` (absolute, no trailing "/").
    Result run(const QString &programFolder);

    // What start-up asks the system and the operator; tests replace them.
    std::function<Rights(const QString &appPath)> rightsOf = checkRights;
    SnmpcPathPrompt promptSnmpcPath;          // default: the frmEnterPath dialog
    std::function<void()> showStartupMessage; // default: the frmStartupMessage dialog

    // The one-console lock, held while this object lives.
    const SingleInstance &instance() const { return m_instance; }

private:
    bool acquireInstance(const QString &folder);

    ConsoleContext &m_ctx;
    MainWindow &m_window;
    SingleInstance m_instance;
};

} // namespace tavrel::console
