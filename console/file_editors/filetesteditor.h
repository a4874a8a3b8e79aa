#pragma once
// The file and folder test editor: one pane class for the eight forms frmPollFileModified ..
// frmPollFolderFiles, built from their FileTestKind. The list of the table's tests (sorted
// without regard to case), the marked test's fields in the shell's RecordEditor (row by rowid,
// commit of the changed columns), the kind's own inputs, the trap fields and the weekly hour
// grid; Add through the add dialog (new row from the defaults or copied from the marked test as
// shown), Remove, the path browse and the on-demand check of the info button.
//
// Input rules: the node address takes digits, ".", "#" and "$" (at most 15) and is checked with
// ValidateIpAddress when left, an empty box becoming "0.0.0.0"; number boxes take digits only and
// are range-checked before the pane commits; pattern boxes are checked when left. Each refused
// value is reported and left in its box for the operator to mend.

#include "console/file_editors/filetestkinds.h"
#include "console/shell/boxrules.h"
#include "console/shell/pane.h"
#include "console/shell/recordeditor.h"

#include "common/db/connection.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace Ui {
class FileTestEditor;
}

namespace tavrel::console {

struct ConsoleContext;

class FileTestEditor final : public QWidget, public EditorPane {
    Q_OBJECT
public:
    FileTestEditor(ConsoleContext &context, const FileTestKind &kind, QWidget *parent = nullptr);
    ~FileTestEditor() override;

    const FileTestKind &kind() const { return m_kind; }
    RecordEditor &recordEditor() { return m_editor; }

    // The pane contract.
    QString formName() const override { return m_kind.form; }
    QWidget *widget() override { return this; }
    // FormStartUp_<form>: the severity list, then the tests; the first one loaded.
    void load() override;
    void Undo() override;
    bool hasRecords() const override { return m_editor.hasRecords(); }
    // Runs the leave rule of the box the operator is in, checks the number boxes, then writes
    // the changed columns. Throws tavrel::Error when a number is refused or the database fails.
    void commit() override;

    // The on-screen values the info button checks with, saved or not.
    QString pathText() const;
    QString inputText(const QString &column) const;
    bool inputChecked(const QString &column) const;

    // The masks column of a weekday, 0 Monday .. 6 Sunday.
    static QString maskColumn(int day);

private:
    void buildKindInputs();
    void bindInputs();
    void connectRules();
    void fillSeverities();

    void recordShown();
    void setInputsEnabled(bool enabled);
    void showNoRow();
    void masksEdited();

    void leaveNodeIpAddress();
    void leavePattern(const KindInput &input);
    void checkNumbers() const;
    db::ColumnValues newRowValues(const QString &name, bool fromMarked) const;
    QVariant shownValue(const QString &column) const;

    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdBrowse_Click();
    void cmdInfo_Click();

    ConsoleContext &m_ctx;
    const FileTestKind &m_kind;
    std::unique_ptr<Ui::FileTestEditor> ui;
    RecordEditor m_editor;
    BoxRules m_rules;

    QLineEdit *m_path = nullptr;          // txtFilePath / txtFolderPath
    QAbstractButton *m_info = nullptr;    // cmdFileInfo / cmdFolderInfo
    QHash<QString, QWidget *> m_byColumn; // bound input of each column
    QList<QWidget *> m_inputs;            // what an empty table disables
    QString m_lastBrowseFolder;           // the open-file dialog's folder, kept between uses
};

} // namespace tavrel::console
