#pragma once
// The eight file and folder test kinds as the editors see them: one entry each, which the one
// editor frame (FileTestEditor) is built from. An entry names the form, the table, the header,
// whether the test watches a file or a folder, the kind's own inputs with their lists and
// limits, and how its "File Info" / "Folder Info" button checks the path. The values of a new
// row come from the database layer's defaults (db::newRowDefaults), the one place that holds
// them.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrel::console {

// One input of a kind.
struct KindInput {
    enum Type {
        Choice,  // a drop-down list of fixed texts; the column stores the text picked
        Number,  // a whole number of digits (a Long column)
        Text,    // a text box
        Pattern, // a text box holding a wildcard pattern, checked when it is left
        Check,   // a check box (a Yes/No column)
    };
    Type type = Text;
    QString column;
    QString control;   // cboShouldBe, txtFileSize, chkSubFolders, ...
    int row = 0;       // 0: the poll-interval row of the frame; 1 to 3: the kind's own rows
    QString label;     // the label before it ("Should Be:"), or its caption for a check box
    QString labelName; // the label's control name, when the form names it
    QString trailing;  // a label after it ("Files"), with trailingName
    QString trailingName;
    QString accessibleName; // for an input without a label of its own
    QStringList entries;    // Choice
    int maxLength = 0;      // Number, Text, Pattern
};

// How the info button checks the path (the routines of the on-demand checks).
enum class InfoCheck {
    FileOrFolder,  // ShowFileOrFolderInfo(kind word, info word, path)
    FileContent,   // ShowFileContentInfo(path, SearchString, CaseSensitive)
    FolderCounter, // ShowFolderCounterInfo(info word, path, SubFolders, FileFilter)
};

struct FileTestKind {
    QString form;   // frmPollFileModified
    QString table;  // Poll_File_Modified
    QString header; // "  File Test - Modified"
    bool folder;    // a folder test: FolderPath, "Test Folder", folder browse and dialog
    InfoCheck infoCheck;
    QString infoWord; // "Modified", "Accessed", "Size", "Exist", "FolderModified", ...
    QList<KindInput> inputs;

    QString pathColumn() const;   // FilePath or FolderPath
    QString pathControl() const;  // txtFilePath or txtFolderPath
    QString pathLabel() const;    // "File Path:" or "Folder Path:"
    QString frameCaption() const; // "Test File" or "Test Folder"
    QString infoControl() const;  // cmdFileInfo or cmdFolderInfo
    QString infoCaption() const;  // "File Info" or "Folder Info"
};

// The eight kinds, in the order of the navigation bar's tabs.
const QList<FileTestKind> &fileTestKinds();
// The kind of a form; nullptr for any other form.
const FileTestKind *fileTestKind(const QString &form);

// Fixed lists every kind shares.
// The 31 poll intervals: the six intervals, a line of dashes, then every day at 00:00 .. 23:00.
QStringList pollIntervalEntries();
inline constexpr char PollIntervalSeparator[] = "-------------------------------";
QStringList trapMethodEntries();

// Most tests a table may hold through the editor.
inline constexpr int MaxFileTests = 300;

} // namespace tavrel::console
