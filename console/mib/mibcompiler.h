#pragma once
// The MIB compiler: for every entry of the compile list, in order, it prepares the file, loads
// it with the base definitions into a fresh parser, and stores every node that is an object
// below a subtree of the management or private root as a row of MIB_Object, with its subtree
// as a row of MIB_SubTree. It stops at the first file the parser cannot load, leaving
// "compile.err", a numbered copy of what the parser read. The entry "STANDARD.MIB" stands for
// the base definitions alone.

#include "common/mibdb/mibdb.h"
#include "console/mib/mibprepare.h"
#include "platform/mib/mibparser.h"

#include <QString>

namespace tavrel::console {

// What a compile run shows: the compile window (status line, counters, progress bar) and the
// compile-list pane (the compile log and the "&Open MIB with Row Counters" button).
class CompileView {
public:
    virtual ~CompileView() = default;
    virtual void setStatus(const QString &text) = 0;
    virtual void showCounters(qint32 mgmt, qint32 priv, qint32 total) = 0;
    virtual void setProgressRange(int maximum) = 0; // the bar runs from 0 to maximum
    virtual void advanceProgress() = 0;
    virtual void clearLog() = 0;
    virtual void appendLog(const QString &text) = 0;
    virtual void setLookUpErrorVisible(bool visible) = 0;
    virtual void beep() = 0;
    // "Error in Module: Compile_Prepare." (critical icon, OK, "Tavrel").
    virtual void showPrepareError() = 0;
    // Lets window events run for a moment (the compiler's 5-ms waits).
    virtual void idle() = 0;
};

struct CompileOptions {
    QString mibFolder;
    bool debugMode = false; // "oidtree.tmp": every node of every file
    PrepareOptions prepare;
    qint32 objectLimit = 100000;
    // Empty the database first, in the compile's own transaction: the old objects go only
    // together with the new ones coming.
    bool clearFirst = false;
};

struct CompileCounters {
    qint32 total = 0;
    qint32 mgmt = 0;
    qint32 priv = 0;
    qint32 batch = 0; // stored since the counters were last shown
};

struct CompileOutcome {
    enum class End {
        Ok,
        NamesMissing,
        LoadFailed,
        ClearFailed,    // the database could not be emptied: nothing was compiled
        DatabaseFailed, // the database refused a file's rows, or the compile's commit
    };
    End end = End::Ok;
    CompileCounters counters;
    QString failedFile;     // the entry that did not load, or whose rows were refused
    QString error;          // ClearFailed, DatabaseFailed: what the database said
    bool committed = false; // the database holds what this run stored (and lost what it cleared)
};

inline constexpr char StandardFileName[] = "standard.txt"; // the base definitions
inline constexpr char CompileErrName[] = "compile.err";
inline constexpr char OidTreeName[] = "oidtree.tmp";

// CompileMibFiles. Writes through `writer` in one transaction for the run, committed at its
// end: a run cut short stores nothing and leaves what the database held. A file whose rows the
// database refuses stores none of them, ends the run and keeps what the files before it stored.
// When the commit fails, everything is taken back and the log keeps no "load complete." line.
CompileOutcome compileMibFiles(mibdb::MibWriter &writer, mib::MibParser &parser,
                               const CompileOptions &options, CompileView &view);

// The log text of a file that did not load: the parser's message with each line break
// followed by three blanks, and the prepared file's name replaced by the entry's.
QString loadFailureText(const QString &parserMessage, const QString &entry);

// The rows of one node as the compiler stores them, or nothing when the node does not
// qualify or one of the names it needs is unknown to the parser.
struct ObjectRows {
    mibdb::MibObject object;
    mibdb::MibSubTree subTree;
};
std::optional<ObjectRows> objectRows(const mib::MibNode &node, const mib::MibLoad &load,
                                     const ConventionTable &conventions);

} // namespace tavrel::console
