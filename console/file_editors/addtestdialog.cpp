/*
 * Asks for a new test's name and the template choice, with one form serving both the file and the
 * folder kind. The folder flag selects which pair of shared state values is used, through two
 * static accessors that callers can use too. The buttons write the answer into that state, so a
 * caller reads the name there after the dialog closes, and an empty name means there is nothing to
 * add.
 */
#include "console/file_editors/addtestdialog.h"

#include "console/shell/consolestate.h"
#include "console/shell/editstate.h"

#include "ui_addtestdialog.h"

namespace tavrel::console {

AddTestDialog::AddTestDialog(ConsoleState &state, EditState &editState, bool folder,
                             QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::FileAddTestDialog>()), m_state(state),
      m_editState(editState), m_folder(folder)
{
    ui->setupUi(this);
    setObjectName(folder ? QStringLiteral("frmAddFolderTest") : QStringLiteral("frmAddFileTest"));
    setWindowTitle(folder ? QStringLiteral("Add Folder Test") : QStringLiteral("Add File Test"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->cmdOK, &QPushButton::clicked, this, &AddTestDialog::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &AddTestDialog::cmdCancel_Click);

    // Every opening starts with no name; closing the window any other way leaves it empty.
    nameResult(m_state, m_folder) = QString();
    // A flag that was not set yet is an invalid variant and leaves the box unticked.
    const QVariant flag = templateFlag(m_state, m_folder);
    ui->chkUseTemplate->setChecked(flag.isValid() && flag.toInt() != 0);
    ui->txtName->setFocus();
}

AddTestDialog::~AddTestDialog() = default;

// Returns a reference into the state, so assigning to the result changes the shared value itself.
QVariant &AddTestDialog::nameResult(ConsoleState &state, bool folder)
{
    return folder ? state.gNewFolderTest : state.gNewFileTest;
}

QVariant &AddTestDialog::templateFlag(ConsoleState &state, bool folder)
{
    return folder ? state.gFolderUseTemplate : state.gFileUseTemplate;
}

void AddTestDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editState.SetUndoUpdateEnabled(false);
}

void AddTestDialog::cmdOK_Click()
{
    // The name exactly as typed: blanks before or after it are part of it.
    nameResult(m_state, m_folder) = ui->txtName->text();
    templateFlag(m_state, m_folder) = ui->chkUseTemplate->isChecked() ? 1 : 0;
    accept();
}

void AddTestDialog::cmdCancel_Click()
{
    nameResult(m_state, m_folder) = QString();
    reject();
}

} // namespace tavrel::console
