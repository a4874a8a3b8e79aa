#pragma once
// The fixed layout of the navigation bar: groups, items, tab collections and tabs, and behind
// every tab the pane it shows (its pane forms, loader and help topic). Pure data; the bar, the
// dispatch, the Undo dispatch and the commit all read it from here.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrel::console {

// One pane: one tab of one item of one group.
struct PaneRow {
    QString group;       // "SNMP Test", ...
    QString itemKey;     // "Poll_Single"; also the key of the item's tab collection
    QString itemCaption; // "Single Instance"
    int icon = 0;        // index into the large item icons (0..14)
    QString tabKey;      // "Single Test"
    QString tabCaption;  // "Test"
    QString firstForm;   // "frmPollSingle"
    QString secondForm;  // "frmPollList2"; empty when the pane has one form
    QString loader;      // "FormStartUp_frmPollSingle"
    int helpTopic = 0;   // 1100
};

struct TabDef {
    QString key;
    QString caption;
};

// A tab collection: keyed by the item key; collections 9 to 11 show the small icons.
struct TabCollection {
    QString key;
    QList<TabDef> tabs;
    bool smallIcons = false;
};

// The 25 panes, in the order of the bar.
const QList<PaneRow> &paneTable();
// The five group captions, in order.
const QStringList &paneGroups();
// The 14 tab collections, in the order they are built.
const QList<TabCollection> &tabCollections();

// The row of (group caption, item key, tab key), compared exactly; nullptr when none.
const PaneRow *findPaneRow(const QString &group, const QString &itemKey, const QString &tabKey);
// The row whose first pane form is `form`, compared exactly; nullptr when none.
const PaneRow *findPaneByForm(const QString &form);

// The 31 pane forms, in the order start-up creates them.
const QStringList &paneCreationOrder();

// The 17 editors in the order the Undo dispatch and the commit test them.
const QStringList &editorForms();
// The form that stands in the commit's order without taking part (after the four SNMP editors).
inline constexpr char CommitSkipForm[] = "frmMibCompile";
// The editor whose commit also tells the service that its settings changed.
inline constexpr char GeneralSettingsForm[] = "frmSettingsGeneral";

} // namespace tavrel::console
