/*
 * Holds the fixed table that makes one editor serve four forms, and the look-ups on it. The list
 * is built on the first call and handed out as const, so references and pointers to its entries
 * stay valid while the program runs. The pane factories depend on that, since they keep a
 * reference to their entry.
 */
#include "console/snmp_editors/editorkinds.h"

#include "common/db/schema.h"

namespace tavrel::console::snmp {

namespace {

QString S(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace

QString EditorKind::templateTable() const
{
    // A template is not made from another template, so template kinds return an empty name.
    if (templateRows)
        return {};
    return tableInstance ? S(db::tables::Poll_Table_Temp) : S(db::tables::Poll_Single_Temp);
}

QString EditorKind::pickerForm() const
{
    return tableInstance ? S("frmAddObjectTable") : S("frmAddObjectSingle");
}

const QList<EditorKind> &editorKinds()
{
    using namespace db::tables;
    // The entries are filled by position. The two neighbouring bools are tableInstance and then
    // templateRows, and swapping them would still compile. Only the test kinds list Down_Severity,
    // because templates have no severity.
    static const QList<EditorKind> kinds{
        {S("frmPollSingle"),
         S(Poll_Single),
         S("  SNMP Test - Single Instance"),
         false,
         false,
         S("&Add..."),
         {S(Down_Severity), S(Ok_Exp_Comp), S(Exp_Calc)}},
        {S("frmPollSingleTemp"),
         S(Poll_Single_Temp),
         S("  SNMP Template - Single Instance"),
         false,
         true,
         S("&Add..."),
         {S(Ok_Exp_Comp), S(Exp_Calc)}},
        {S("frmPollTable"),
         S(Poll_Table),
         S("  SNMP Test - Table Instance"),
         true,
         false,
         S("&Add"),
         {S(Down_Severity), S(Ok_Exp_Inst), S(Ok_Exp_Comp), S(Exp_Calc), S(Ok_Count)}},
        {S("frmPollTableTemp"),
         S(Poll_Table_Temp),
         S("  SNMP Template - Table Instance"),
         true,
         true,
         S("&Add..."),
         {S(Ok_Exp_Inst), S(Ok_Exp_Comp), S(Exp_Calc), S(Ok_Count)}},
    };
    return kinds;
}

const EditorKind *findEditorKind(const QString &form)
{
    for (const EditorKind &k : editorKinds()) {
        if (k.form == form)
            return &k;
    }
    return nullptr;
}

} // namespace tavrel::console::snmp
