#pragma once
// The panes of the MIB database group and what they share.

#include "common/mibdb/mibdb.h"
#include "platform/mib/mibparserprocess.h"

#include <QString>

#include <memory>

namespace tavrel::console {

class PaneRegistry;

// What the MIB panes of one console share: the one owner of the connections to
// "TavrelMib.mdb" (a compile run closes them all), and the MIB parser's host program.
struct MibShared {
    explicit MibShared(const QString &databasePath) : db(databasePath) {}
    mibdb::MibDb db;
    QString parserProgram = mib::MibParserProcess::defaultProgram();
    int parseTimeLimitMs = mib::MibParserProcess::DefaultTimeLimitMs; // one file's load at most
};

// The MIB tree browser as the compile run sees it: told to rebind its tree when it is next
// shown (after Done, Abort, or a compile that ended well).
class MibTreeReload {
public:
    virtual ~MibTreeReload() = default;
    virtual void markForReload() = 0;
};

// frmMibCompile and the MIB tree browser frmMibTree.
void registerMibPanes(PaneRegistry &registry);

} // namespace tavrel::console
