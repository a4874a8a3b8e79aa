#pragma once
// A MIB compile run, as the compile window carries it out: the window's activation frees the
// database of every connection, backs it up, empties it and compiles the list into it, in one
// transaction, so that a run cut short or refused by the database keeps the old objects; then the
// operator keeps the result (Done: the file is compacted) or takes it back (Abort: the backup
// returns). A failed backup empties nothing; closing the window once the run waits acts as
// Abort, and is refused while the run goes on; the backup is given up only once the compacted
// database is in place.

#include "common/mibdb/mibdb.h"
#include "console/mib/mibcompiler.h"
#include "console/mib/mibfilesteps.h"

#include <functional>

namespace tavrel::widgets {
class MessageBoxes;
}

namespace tavrel::console {

// The compile window as the run drives it.
class CompileRunView : public CompileView {
public:
    // The enabled state of "&Done" and "&Abort"; the focus goes to the first one enabled.
    virtual void setButtons(bool done, bool abort) = 0;
    // Unloads the window.
    virtual void closeWindow() = 0;
};

class CompileRun {
public:
    struct Setup {
        QString appPath;        // the program folder: the database, its backup, "mibfiles"
        bool debugMode = false; // keeps "oidtree.tmp"
        PrepareOptions prepare;
    };

    enum class State { NotStarted, Running, Waiting, Closed };

    // `markTreeForReload` tells the MIB tree browser to rebind its tree when next shown.
    CompileRun(mibdb::MibDb &mibDb, mib::MibParser &parser, widgets::MessageBoxes &boxes,
               CompileRunView &view, Setup setup, std::function<void()> markTreeForReload);

    State state() const { return m_state; }
    // The run, up to the state that waits for the operator.
    void run();
    void done();
    void abort();
    // The window is to be closed other than by its buttons: refused while the run goes on,
    // Abort while it waits. True when the window may close.
    bool requestClose();

private:
    void message(const QString &text, const QString &title);
    void moduleError(const QString &routine);
    void removeRunFile(const char *name);
    void close();

    mibdb::MibDb &m_db;
    mib::MibParser &m_parser;
    widgets::MessageBoxes &m_boxes;
    CompileRunView &m_view;
    Setup m_setup;
    std::function<void()> m_markTreeForReload;
    MibFileSteps m_steps;
    State m_state = State::NotStarted;
    bool m_changed = false; // the database was emptied or written since the backup
};

} // namespace tavrel::console
