#pragma once
// The panes of the MIB database group and what they share.

#include "common/mibdb/mibdb.h"
#include "console/snmp_editors/objectpicker.h"
#include "platform/mib/mibparserprocess.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavrel::console {

class PaneRegistry;

// What the MIB panes of one console share: the one owner of the connections to
// "TavrelMib.mdb" (a compile run closes them all), and the MIB parser's host program.
struct MibShared {
    // The panes are made before start-up knows the database's path: it is read when the
    // database is first opened.
    explicit MibShared(std::function<QString()> databasePath) : db(std::move(databasePath)) {}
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

// Registers frmMibCompile and frmMibTree, and gives the factory of the MIB object pickers that
// the SNMP test editors open (frmAddObjectSingle, frmAddObjectTable), which read the database
// through the same owner.
ObjectPickerFactory registerMibPanes(PaneRegistry &registry);

} // namespace tavrel::console
