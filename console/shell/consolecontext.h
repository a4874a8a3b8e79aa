#pragma once
// What the shell hands every pane: the shared state, the edit-state helper, the other panes by
// form name, and the small interfaces through which panes show message boxes, file dialogs and
// documents and wait, so that a test answers a box and steps a wait. Made by the program (or a
// test) and passed by reference; it owns nothing.

#include "common/widgets/filedialogs.h"
#include "common/widgets/messagebox.h"
#include "common/widgets/shellopener.h"
#include "console/shell/consolestate.h"
#include "console/shell/editstate.h"

#include <QString>

namespace tavrel {
class Clock;
class Error;
} // namespace tavrel

namespace tavrel::console {

class PaneRegistry;

// The title of the console's message boxes.
inline constexpr char ProductTitle[] = "Tavrel";

// The text of the commit failure box (see ConsoleContext::showCommitFailure).
QString commitFailureText(const Error &error, const QString &module);

struct ConsoleContext {
    ConsoleState &state;
    EditState &editState;
    widgets::MessageBoxes &messageBoxes;
    widgets::FileDialogs &fileDialogs;
    widgets::ShellOpener &shellOpener;
    Clock &clock;
    PaneRegistry &panes;

    // The error report of a routine that traps its own errors: "An Error Occured in Module: "
    // and the module, critical icon, OK, title "Tavrel".
    void showModuleError(const QString &module) const;
    // A commit the database refused: "Error when updating the record." and, for a lock held by
    // another program, "The record was locked by another user. Try again.", else the
    // database's own text; then "Module: " and the module. Critical icon, OK.
    void showCommitFailure(const Error &error, const QString &module) const;
    // Any other box titled "Tavrel".
    widgets::MsgAnswer message(const QString &text, widgets::MsgIcon icon,
                               widgets::MsgButtons buttons = widgets::MsgButtons::Ok) const;
    // SleepWithEvents as the console slices it (5-ms slices, events between them).
    void sleepWithEvents(int ms) const;
};

// Marks a long operation for its lifetime, so that the idle exit does not end the console
// in the middle of it.
class BusyOperation {
public:
    explicit BusyOperation(ConsoleState &state) : m_state(state) { ++m_state.busyOperations; }
    ~BusyOperation() { --m_state.busyOperations; }
    BusyOperation(const BusyOperation &) = delete;
    BusyOperation &operator=(const BusyOperation &) = delete;

private:
    ConsoleState &m_state;
};

} // namespace tavrel::console
