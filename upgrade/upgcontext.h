#pragma once
// What the upgrade program's windows work with: its state, the service-control wrappers, the
// message boxes, the installation's uninstaller, its waits and the console check. main() makes
// it; tests make it over a local service manager, scripted message boxes and recorded waits.

#include "upgrade/upgstate.h"

#include "common/widgets/messagebox.h"

#include <functional>

namespace tavrel {
class Error;
class Installer;
class ServiceControl;
} // namespace tavrel

namespace tavrel::upg {

struct UpgContext {
    UpgState &state;
    ServiceControl &service;
    widgets::MessageBoxes &messages;
    Installer &installer;
    Wait wait;
    // Whether the console runs on this machine (TaskExist).
    std::function<bool()> consoleRunning;

    // A box titled "Tavrel" with an OK button.
    void message(const QString &text, widgets::MsgIcon icon) const;
    // The box of a failure no step handles: its number and description.
    void runTimeError(const Error &e) const;
    void sleep(int ms) const;
};

// "Run-time error '<number>':", an empty line and the description.
QString runTimeErrorText(const Error &e);

} // namespace tavrel::upg
