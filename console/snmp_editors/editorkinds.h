#pragma once
// The four SNMP test editors are one editor driven by this table: which table a pane edits,
// whether its rows are tests or templates, single-instance or table-instance, and the names
// and texts that differ between them.

#include <QString>
#include <QStringList>

namespace tavrel::console::snmp {

struct EditorKind {
    QString form;       // "frmPollSingle", ...
    QString table;      // "Poll_Single", ...
    QString header;     // text of txtHeader
    bool tableInstance; // slots 1-3 instance conditions, hit counts on 4 and 5
    bool templateRows;  // no Enabled, Icon, DownSeverity
    QString addCaption; // "&Add..." or "&Add"
    // The lookup tables the pane lists, in the order its loader reads them.
    QStringList lookups;

    // The template table a test of this kind is made from (tests only).
    QString templateTable() const;
    // "frmAddObjectSingle" or "frmAddObjectTable".
    QString pickerForm() const;
};

// frmPollSingle, frmPollSingleTemp, frmPollTable, frmPollTableTemp, in the order the console
// makes them at start-up.
const QList<EditorKind> &editorKinds();
// The kind of a form name; nullptr for any other name.
const EditorKind *findEditorKind(const QString &form);

} // namespace tavrel::console::snmp
