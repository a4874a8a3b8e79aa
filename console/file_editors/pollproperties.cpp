/*
 * Ties two lists and a check box to columns of the poll properties row and leaves loading, undo
 * and commit to the RecordEditor. The constructor makes the bindings, so load() finds them in
 * place.
 */
#include "console/file_editors/pollproperties.h"

#include "console/shell/consolecontext.h"

#include "common/db/schema.h"
#include "common/error.h"
#include "console/shell/paneheader.h"

#include "ui_pollproperties.h"

namespace tavrel::console {

PollPropertiesEditor::PollPropertiesEditor(ConsoleContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context), ui(std::make_unique<Ui::PollPropertiesEditor>()),
      m_editor(context, QStringLiteral("frmPollFileProp"),
               QLatin1String(db::tables::Poll_File_Prop), RecordEditor::Kind::SingleRow)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmPollFileProp"));
    setPaneHeader(ui->txtHeader, ui->txtHeader->text());
    // The lists hold their numbers, so the Integer columns get numbers.
    for (QComboBox *list : {ui->cboTimeOut, ui->cboRetries}) {
        // The item text is the source of the stored number: an entry "30" gets the integer 30 as
        // its data. Text that is not a whole number would become 0.
        for (int i = 0; i < list->count(); ++i)
            list->setItemData(i, list->itemText(i).toInt());
    }
    m_editor.bindChoice(ui->cboTimeOut, QStringLiteral("TimeOut"));
    m_editor.bindChoice(ui->cboRetries, QStringLiteral("Retries"));
    m_editor.bindCheck(ui->chkNoRespTrap, QStringLiteral("NoRespTrap"));
}

PollPropertiesEditor::~PollPropertiesEditor() = default;

void PollPropertiesEditor::load()
{
    try {
        m_editor.loadSingleRow();
    } catch (const Error &) {
        // A failed load is reported here and does not reach the caller, which has to ask
        // hasRecords() instead.
        m_ctx.showModuleError(QStringLiteral("modGeneral_FormStartUp_frmPollFileProp"));
    }
}

} // namespace tavrel::console
