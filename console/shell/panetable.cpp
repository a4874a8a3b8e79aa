/*
 * Describes the console's panes in one table, a row for each pane, and answers lookups by group,
 * item and tab or by first form. The creation order is derived from that table, while the groups,
 * tab collections and editor forms are separate lists whose strings have to match it. Each list is
 * a function-local static, built on the first call and constant afterwards, so references and row
 * pointers handed out stay valid until static destruction. A new pane needs its row first, then an
 * entry in whichever of the other lists applies.
 */
#include "console/shell/panetable.h"

namespace tavrel::console {

namespace {

// Builds one table row from literals and derives the loader name, so frmPollTable gets
// FormStartUp_frmPollTable. An empty `second` marks a pane with a single form.
PaneRow row(const char *group, const char *itemKey, const char *itemCaption, int icon,
            const char *tabKey, const char *tabCaption, const char *first, const char *second,
            int topic)
{
    const QString firstForm = QLatin1String(first);
    // Every loader is FormStartUp_ and its first form's name, but for the SNMP poll errors.
    const QString loader = firstForm == QLatin1String("frmPollErrors")
                               ? QStringLiteral("FormStartUp_frmPollListErr")
                               : QStringLiteral("FormStartUp_") + firstForm;
    // The values are positional and have to keep the order of PaneRow's members. QLatin1String
    // reads one byte as one character, so the literals passed in must stay within Latin-1.
    return PaneRow{QLatin1String(group),
                   QLatin1String(itemKey),
                   QLatin1String(itemCaption),
                   icon,
                   QLatin1String(tabKey),
                   QLatin1String(tabCaption),
                   firstForm,
                   QLatin1String(second),
                   loader,
                   topic};
}

} // namespace

// The row order matters: the registry creates and destroys panes in it, and paneCreationOrder()
// lists the forms in it. First form names have to be unique, because findPaneByForm() stops at the
// first match and the registry keys its panes by them.
const QList<PaneRow> &paneTable()
{
    // An item with several tabs has one row per tab, and those rows repeat the same item key,
    // caption and icon number. Icon numbers belong to items and do not follow the row order: the
    // second Poll_Errors item has 12, between 7 and 13.
    static const QList<PaneRow> table = {
        row("SNMP Test", "Poll_Single", "Single Instance", 0, "Single Test", "Test",
            "frmPollSingle", "", 1100),
        row("SNMP Test", "Poll_Single", "Single Instance", 0, "Single Template", "Template",
            "frmPollSingleTemp", "", 1120),
        row("SNMP Test", "Poll_Table", "Table Instance", 1, "Table Test", "Test", "frmPollTable",
            "", 1200),
        row("SNMP Test", "Poll_Table", "Table Instance", 1, "Table Template", "Template",
            "frmPollTableTemp", "", 1220),
        row("SNMP Test", "Poll_List", "Poll List", 2, "Poll List", "Poll List", "frmPollList",
            "frmPollList2", 1300),
        row("SNMP Test", "Poll_Errors", "Poll Errors", 3, "Poll Errors", "Poll Errors",
            "frmPollErrors", "frmPollErrors2", 1400),
        row("SNMP Test", "MIB_Database", "MIB Database", 4, "MIB Compile", "Compile",
            "frmMibCompile", "", 1500),
        row("SNMP Test", "MIB_Database", "MIB Database", 4, "MIB Tree", "Tree", "frmMibTree", "",
            1520),
        row("File System Test", "File_Test", "File Test", 5, "Modified", "Modified",
            "frmPollFileModified", "", 2100),
        row("File System Test", "File_Test", "File Test", 5, "Accessed", "Accessed",
            "frmPollFileAccessed", "", 2110),
        row("File System Test", "File_Test", "File Test", 5, "Size", "Size", "frmPollFileSize", "",
            2120),
        row("File System Test", "File_Test", "File Test", 5, "Content", "Content",
            "frmPollFileContent", "", 2130),
        row("File System Test", "File_Test", "File Test", 5, "Exist", "Exist", "frmPollFileExist",
            "", 2140),
        row("File System Test", "Folder_Test", "Folder Test", 6, "Modified", "Modified",
            "frmPollFolderModified", "", 2200),
        row("File System Test", "Folder_Test", "Folder Test", 6, "Size", "Size",
            "frmPollFolderSize", "", 2210),
        row("File System Test", "Folder_Test", "Folder Test", 6, "Files", "Files",
            "frmPollFolderFiles", "", 2220),
        row("File System Test", "Poll_Properties", "Poll Properties", 7, "Poll Properties",
            "Poll Properties", "frmPollFileProp", "", 2300),
        row("File System Test", "Poll_Errors", "Poll Errors", 12, "Poll Errors", "Poll Errors",
            "frmPollFileSysErrors", "frmPollFileSysErrors2", 2400),
        row("Windows Event", "SNMP_Trap", "SNMP Trap", 13, "Trap Server", "Trap Server",
            "frmEventSnmpTrpSrv", "", 3100),
        row("Windows Event", "SNMP_Trap", "SNMP Trap", 13, "Event Filter", "Event Filter",
            "frmEventFilter", "", 3120),
        row("Settings", "Settings_SNMP_Agent", "SNMP Agent", 8, "Settings", "Settings",
            "frmSettingsSnmpAgent", "", 4400),
        row("Settings", "Settings_General", "General", 9, "Settings", "Settings",
            "frmSettingsGeneral", "", 4500),
        row("Log Files", "LogFiles_SNMP_Test", "SNMP Test", 10, "Alarm Log", "Alarm Log",
            "frmLogFilesSnmp", "frmLogFilesSnmp2", 5100),
        row("Log Files", "LogFiles_File_System_Test", "File System Test", 11, "Alarm Log",
            "Alarm Log", "frmLogFilesFileSys", "frmLogFilesFileSys2", 5200),
        row("Log Files", "LogFiles_Windows_Event", "Windows Event", 14, "Alarm Log", "Alarm Log",
            "frmLogFilesWinEvent", "frmLogFilesWinEvent2", 5300),
    };
    return table;
}

// The group names in the order in which they first occur in the table. They must equal the rows'
// group strings exactly, since findPaneRow() compares them case-sensitively.
const QStringList &paneGroups()
{
    static const QStringList groups = {QStringLiteral("SNMP Test"),
                                       QStringLiteral("File System Test"),
                                       QStringLiteral("Windows Event"), QStringLiteral("Settings"),
                                       QStringLiteral("Log Files")};
    return groups;
}

// The tabs of each collection, left to right. Collection keys are item keys of the table, and each
// tab key repeats the tabKey of a row, which is what lets a chosen tab be traced back to its pane.
const QList<TabCollection> &tabCollections()
{
    // A tab given no caption shows its key: tab("Size") is captioned Size, while tab("Single
    // Test", "Test") keeps the longer key and shows Test.
    auto tab = [](const char *key, const char *caption = nullptr) {
        return TabDef{QLatin1String(key), QLatin1String(caption ? caption : key)};
    };
    // There are 14 collections for 15 items, because the Poll_Errors items of SNMP Test and File
    // System Test share one key and so one entry.
    static const QList<TabCollection> collections = {
        {QStringLiteral("Poll_Single"),
         {tab("Single Test", "Test"), tab("Single Template", "Template")},
         false},
        {QStringLiteral("Poll_Table"),
         {tab("Table Test", "Test"), tab("Table Template", "Template")},
         false},
        {QStringLiteral("Poll_List"), {tab("Poll List")}, false},
        {QStringLiteral("Poll_Errors"), {tab("Poll Errors")}, false},
        {QStringLiteral("MIB_Database"),
         {tab("MIB Compile", "Compile"), tab("MIB Tree", "Tree")},
         false},
        {QStringLiteral("File_Test"),
         {tab("Modified"), tab("Accessed"), tab("Size"), tab("Content"), tab("Exist")},
         false},
        {QStringLiteral("Folder_Test"), {tab("Modified"), tab("Size"), tab("Files")}, false},
        {QStringLiteral("Poll_Properties"), {tab("Poll Properties")}, false},
        {QStringLiteral("SNMP_Trap"), {tab("Trap Server"), tab("Event Filter")}, true},
        {QStringLiteral("Settings_SNMP_Agent"), {tab("Settings")}, true},
        {QStringLiteral("Settings_General"), {tab("Settings")}, true},
        {QStringLiteral("LogFiles_SNMP_Test"), {tab("Alarm Log")}, false},
        {QStringLiteral("LogFiles_File_System_Test"), {tab("Alarm Log")}, false},
        {QStringLiteral("LogFiles_Windows_Event"), {tab("Alarm Log")}, false},
    };
    return collections;
}

// Returns nullptr when no row matches all three keys.
const PaneRow *findPaneRow(const QString &group, const QString &itemKey, const QString &tabKey)
{
    for (const PaneRow &r : paneTable()) {
        // All three parts are needed. Poll_Errors with tab Poll Errors occurs in two groups, and
        // without the group the File System Test one would find frmPollErrors instead of
        // frmPollFileSysErrors. Likewise, the tab Modified belongs to both File_Test and
        // Folder_Test.
        if (r.group == group && r.itemKey == itemKey && r.tabKey == tabKey)
            return &r;
    }
    return nullptr;
}

// Compares with first forms only, case included: frmPollList finds its row, but frmPollList2 gives
// nullptr.
const PaneRow *findPaneByForm(const QString &form)
{
    for (const PaneRow &r : paneTable()) {
        if (r.firstForm == form)
            return &r;
    }
    return nullptr;
}

// All form names, second forms included, unlike the registry's keys. The 25 rows, six of them with
// a second form, give 31 names.
const QStringList &paneCreationOrder()
{
    static const QStringList order = [] {
        QStringList forms;
        // The bar's order, each first form followed by its second.
        for (const PaneRow &r : paneTable()) {
            forms << r.firstForm;
            // Keeps blank names out of the list. The Poll List row adds frmPollList and then
            // frmPollList2, whereas the MIB Tree row adds one name.
            if (!r.secondForm.isEmpty())
                forms << r.secondForm;
        }
        return forms;
    }();
    return order;
}

// The 17 panes that edit data: the 25 rows less the six two-form panes and the two MIB panes.
// Nothing derives this list from the table, so a new editor has to be added here by hand as well.
const QStringList &editorForms()
{
    static const QStringList forms = {
        QStringLiteral("frmPollSingle"),       QStringLiteral("frmPollSingleTemp"),
        QStringLiteral("frmPollTable"),        QStringLiteral("frmPollTableTemp"),
        QStringLiteral("frmPollFileModified"), QStringLiteral("frmPollFileAccessed"),
        QStringLiteral("frmPollFileSize"),     QStringLiteral("frmPollFileContent"),
        QStringLiteral("frmPollFileExist"),    QStringLiteral("frmPollFolderModified"),
        QStringLiteral("frmPollFolderSize"),   QStringLiteral("frmPollFolderFiles"),
        QStringLiteral("frmPollFileProp"),     QStringLiteral("frmEventSnmpTrpSrv"),
        QStringLiteral("frmEventFilter"),      QStringLiteral("frmSettingsSnmpAgent"),
        QStringLiteral("frmSettingsGeneral"),
    };
    return forms;
}

} // namespace tavrel::console
