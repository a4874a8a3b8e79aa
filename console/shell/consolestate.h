#pragma once
// The console's shared state: what the shell and the panes of every console library exchange
// (folders, the database paths, the pane shown, the Undo target, dialog results). One object,
// made in main() and handed to everyone by reference; the members keep their established names
// so that each can be found in the console's description. Everything starts empty, zero or
// false and lives as long as the program.

#include <QString>
#include <QVariant>

namespace tavrel::console {

struct ConsoleState {
    QString gAppPath;   // program folder (TAVREL_HOME or the executable's folder), no trailing "/"
    QString gWinDir;    // the folder that holds "win.ini" (the Windows folder stand-in)
    QString gSnmpcDir;  // SNMPc's folder without a trailing separator; empty when not used
    QString gDbConnect; // path of "Tavrel.mdb" (an SQLite file)
    QString gMibDbConnect; // path of "TavrelMib.mdb"

    QString gPaneForm; // form name of the pane shown (the upper form of a two-form pane)
    QString gEditForm; // form name of the editor whose record was loaded last: Undo's target
    bool gSkipPaneUpdate = false; // the item shown was chosen again: no commit, no reload
    int gIdleSeconds = 0;         // seconds since the last navigation, in steps of 5

    bool gDebugMode = false;
    QString gDateFormat; // "YYYY-MM-DD", "MM/DD/YYYY" or "DD/MM/YYYY"
    QString gVersion;    // schema version of the database, "3.10"
    int gGridMouseY = 0; // last mouse Y over a viewer grid

    // Results of the new-test dialogs of the SNMP test editors.
    QString gNewTestName;   // empty: cancelled
    QVariant gNewTestKind;  // "single" or "table"
    QVariant gTemplateName; // the chosen template's name; invalid: none
    // Results of the new file-test and folder-test dialogs.
    QVariant gNewFileTest;
    QVariant gFileUseTemplate;
    QVariant gNewFolderTest;
    QVariant gFolderUseTemplate;

    // The service link.
    QString gGetComm;       // community of the status requests
    QString gSetComm;       // community of the commands
    qint32 gRequestId = 0;  // request id of the last message sent
    qint32 gUnanswered = 0; // status requests sent since the last status answer

    // Long operations running now (a MIB compile, ...): the idle exit waits for them.
    int busyOperations = 0;
};

} // namespace tavrel::console
