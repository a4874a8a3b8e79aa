#pragma once
// The two small dialogs that ask for the name of a new file or folder test ("Add File Test",
// frmAddFileTest; "Add Folder Test", frmAddFolderTest) and whether the new test copies the test
// marked in the editor. The answer goes into the console's shared state: the name typed
// (gNewFileTest / gNewFolderTest; empty when cancelled) and the template box
// (gFileUseTemplate / gFolderUseTemplate, 0 or 1), which the next opening of the same dialog
// shows again.

#include <QDialog>

#include <memory>

namespace Ui {
class FileAddTestDialog;
}

namespace tavrel::console {

struct ConsoleState;
class EditState;

class AddTestDialog : public QDialog {
    Q_OBJECT
public:
    AddTestDialog(ConsoleState &state, EditState &editState, bool folder,
                  QWidget *parent = nullptr);
    ~AddTestDialog() override;

    // The name result and template flag of this dialog's kind.
    static QVariant &nameResult(ConsoleState &state, bool folder);
    static QVariant &templateFlag(ConsoleState &state, bool folder);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::FileAddTestDialog> ui;
    ConsoleState &m_state;
    EditState &m_editState;
    bool m_folder;
};

} // namespace tavrel::console
