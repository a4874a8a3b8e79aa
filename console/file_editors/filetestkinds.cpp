/*
 * Builds the table that describes the file and folder tests, and the fixed lists the editors
 * share. Small helpers fill a KindInput for one sort of input and derive its control name from its
 * column, so an entry in makeKinds() states little more than texts, rows and limits. The table is
 * made on the first call of fileTestKinds() and kept from then on; fileTestKind() finds an entry
 * in it by form name. The members of FileTestKind derive the path and info button names from the
 * folder flag alone, which keeps them in step with each other.
 */
#include "console/file_editors/filetestkinds.h"

#include "common/db/schema.h"
#include "common/filetestschedule.h"

namespace tavrel::console {

namespace {

// Reads the literal as Latin-1, so a text added here must stay within that set; UTF-8 bytes would
// come out as separate wrong characters.
QString S(const char *s)
{
    return QString::fromLatin1(s);
}

// The common base of the helpers below, which set their own extra fields on the result. What
// neither sets keeps the default of KindInput, such as a maxLength of 0.
KindInput input(KindInput::Type type, const char *column, const QString &control, int row,
                const char *label = "", const char *labelName = "")
{
    KindInput in;
    in.type = type;
    in.column = S(column);
    in.control = control;
    in.row = row;
    in.label = S(label);
    in.labelName = S(labelName);
    return in;
}

// The column "ShouldBe" gives the control "cboShouldBe". The column stores the text picked, so
// rewording an entry leaves rows already saved with a text the list no longer has.
KindInput choice(const char *column, int row, const char *label, const char *labelName,
                 QStringList entries, const char *accessibleName = "")
{
    KindInput in = input(KindInput::Choice, column, S("cbo") + S(column), row, label, labelName);
    in.entries = std::move(entries);
    in.accessibleName = S(accessibleName);
    return in;
}

// There is no label before the box, so accessibleName or the trailing label has to say what the
// number is. maxLength counts digits and is no range check: 9 digits stay below 2147483647, but 12
// digits can exceed a 32-bit integer.
KindInput number(const char *column, int row, int maxLength, const char *accessibleName,
                 const char *trailing = "", const char *trailingName = "")
{
    KindInput in = input(KindInput::Number, column, S("txt") + S(column), row);
    in.maxLength = maxLength;
    in.accessibleName = S(accessibleName);
    in.trailing = S(trailing);
    in.trailingName = S(trailingName);
    return in;
}

KindInput pattern(const char *column, int row, int maxLength, const char *label,
                  const char *labelName)
{
    KindInput in = input(KindInput::Pattern, column, S("txt") + S(column), row, label, labelName);
    in.maxLength = maxLength;
    return in;
}

// The caption travels in the label field, which for a check box is its own text.
KindInput check(const char *column, int row, const char *caption)
{
    return input(KindInput::Check, column, S("chk") + S(column), row, caption);
}

// These lists are filled during static initialisation and copied into the kinds on the first call
// of fileTestKinds(). That call must not come from a static initialiser in another source file,
// where they could still be empty.
const QStringList ShouldBeModified{S("Modified"), S("Not Modified")};
const QStringList SizeUnits{S("Gb"), S("Mb"), S("Kb"), S("bytes")};
const QStringList LessGreater{S("<"), S(">")};

// The entries are filled by position: form, table, header, folder flag, info check, info word,
// inputs. A member added to FileTestKind anywhere but at its end shifts the values after it.
// Inputs with the same row number share a line of the frame, as the comparison, number and unit of
// the size tests do.
QList<FileTestKind> makeKinds()
{
    using namespace db::tables;
    // The filter and the sub-folders' box share a row of their own.
    const KindInput subFolders = check("SubFolders", 2, "Incl Sub Folders");
    const KindInput fileFilter = pattern("FileFilter", 2, 25, "Filter:", "lblFileFilter");
    // One kind to an entry, laid out by hand.
    // clang-format off
    return {
        {S("frmPollFileModified"), S(Poll_File_Modified), S("  File Test - Modified"), false,
         InfoCheck::FileOrFolder, S("Modified"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", ShouldBeModified),
          choice("CompareMethod", 2, "Compare Method:", "lblCompareMethod",
                 {S("Time Stamp"), S("File Length")})}},
        {S("frmPollFileAccessed"), S(Poll_File_Accessed), S("  File Test - Accessed"), false,
         InfoCheck::FileOrFolder, S("Accessed"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", {S("Accessed"), S("Not Accessed")})}},
        {S("frmPollFileSize"), S(Poll_File_Size), S("  File Test - Size"), false,
         InfoCheck::FileOrFolder, S("Size"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", {S("="), S("!="), S("<"), S(">")}),
          number("FileSize", 1, 9, "File Size"),
          choice("SizeUnit", 1, "", "", SizeUnits, "Size Unit")}},
        {S("frmPollFileContent"), S(Poll_File_Content), S("  File Test - Content"), false,
         InfoCheck::FileContent, QString(),
         {pattern("SearchString", 1, 150, "Search String:", "lblSearchString"),
          check("CaseSensitive", 1, "Case Sensitive"),
          choice("Should", 2, "Should:", "lblShould", {S("Match"), S("Not Match")}),
          choice("SearchMethod", 3, "Search Method:", "lblSearchMethod",
                 {S("Search From Beginning"), S("Continue From Last Search")})}},
        {S("frmPollFileExist"), S(Poll_File_Exist), S("  File Test - Exist"), false,
         InfoCheck::FileOrFolder, S("Exist"),
         {choice("Should", 1, "Should:", "lblShould", {S("Exist"), S("Not Exist")})}},
        {S("frmPollFolderModified"), S(Poll_Folder_Modified), S("  Folder Test - Modified"), true,
         InfoCheck::FileOrFolder, S("FolderModified"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", ShouldBeModified)}},
        {S("frmPollFolderSize"), S(Poll_Folder_Size), S("  Folder Test - Size"), true,
         InfoCheck::FolderCounter, S("FolderSize"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", LessGreater),
          number("FolderSize", 1, 9, "Folder Size"),
          choice("SizeUnit", 1, "", "", SizeUnits, "Size Unit"), fileFilter, subFolders}},
        {S("frmPollFolderFiles"), S(Poll_Folder_Files), S("  Folder Test - Files"), true,
         InfoCheck::FolderCounter, S("NumFiles"),
         {choice("ShouldBe", 1, "Should Be:", "lblShouldBe", LessGreater),
          number("NumFiles", 1, 12, "", "Files", "lblFiles"), fileFilter, subFolders}},
    };
    // clang-format on
}

} // namespace

QString FileTestKind::pathColumn() const
{
    return folder ? S("FolderPath") : S("FilePath");
}

QString FileTestKind::pathControl() const
{
    return S("txt") + pathColumn();
}

QString FileTestKind::pathLabel() const
{
    return folder ? S("Folder Path:") : S("File Path:");
}

QString FileTestKind::frameCaption() const
{
    return folder ? S("Test Folder") : S("Test File");
}

QString FileTestKind::infoControl() const
{
    return folder ? S("cmdFolderInfo") : S("cmdFileInfo");
}

QString FileTestKind::infoCaption() const
{
    return folder ? S("Folder Info") : S("File Info");
}

// The list is const and lives until the program ends, so references and pointers to its entries
// may be kept, as FileTestEditor does with its kind.
const QList<FileTestKind> &fileTestKinds()
{
    static const QList<FileTestKind> kinds = makeKinds();
    return kinds;
}

// The name must match exactly, case included. The result points into the shared list, so the
// caller must not delete it.
const FileTestKind *fileTestKind(const QString &form)
{
    for (const FileTestKind &k : fileTestKinds()) {
        if (k.form == form)
            return &k;
    }
    return nullptr;
}

// The position of an entry follows from the order here. With six texts in PollIntervalTexts the
// separator is entry 6 and hour h is entry 7 + h, so 08:00 is entry 15. The separator is an
// ordinary string in this list; nothing here marks it as not to be picked.
QStringList pollIntervalEntries()
{
    QStringList out;
    for (const char *t : PollIntervalTexts)
        out << S(t);
    out << S(PollIntervalSeparator);
    for (int h = 0; h < 24; ++h)
        out << everyDayAt(h);
    return out;
}

QStringList trapMethodEntries()
{
    return {S("alarmNew/alarmCleared"), S("alarmSingle"), S("infoSingle")};
}

} // namespace tavrel::console
