#pragma once
// The compile list "names.txt" in the folder "mibfiles": one MIB file name per CR LF line, in
// the order a compile run reads them, "STANDARD.MIB" first by convention. Every line is an
// entry, an empty one too; names are compared without regard to case. The file is the only
// state: every edit reads it afresh and replaces it whole (a temporary file renamed into place),
// so a failed write leaves it as it was, and a list of any length keeps every line.

#include <QString>
#include <QStringList>

namespace tavrel::console {

class CompileList {
public:
    static constexpr char FileName[] = "names.txt";
    static constexpr char StandardEntry[] = "STANDARD.MIB";

    explicit CompileList(QString mibFolder);

    QString folder() const { return m_folder; }
    QString path() const; // the folder's names.txt
    bool exists() const;
    // The entries; a missing file is an empty list. Throws tavrel::Error when it cannot be read.
    QStringList read() const;

    // Whether `name` can stand in the list: a bare file name of the folder (no "/" or "\", not
    // empty, not "." or ".."), and none of the files the compile run keeps there itself.
    static bool isMibFileName(const QString &name);
    static bool isStandard(const QString &name);

    enum class Result {
        Changed,              // the file was rewritten (or there was none to change): reload
        Unchanged,            // nothing to do, no message, no reload
        StandardNotRemovable, // "The standard.mib could not be removed."
        StandardFirst,        // "The standard.mib must be compiled first."
        NotAFileName,         // the name cannot stand in the list
    };
    struct Edit {
        Result result = Result::Unchanged;
        QString select; // the entry to select after the reload; empty: none
    };

    // Each edit throws tavrel::Error when names.txt cannot be read or written; it is then left
    // as it was.
    // Adds `file` after every line equal to `selectedEntry`, else at the end; nothing when it is
    // listed already.
    Edit add(const QString &file, const QString &selectedEntry);
    // Drops every line equal to `selectedEntry`.
    Edit remove(const QString &selectedEntry);
    // Swaps `selectedEntry` with the line before it.
    Edit up(const QString &selectedEntry);
    // Swaps `selectedEntry` with the line after it.
    Edit down(const QString &selectedEntry);

    struct Buttons {
        bool add = false;
        bool remove = false;
        bool up = false;
        bool down = false;
        bool compile = false;
        bool operator==(const Buttons &) const = default;
    };
    // The enabled state of the toolbar buttons and of "&Compile". `entryIndex` is the selected
    // entry's index, -1 for none.
    static Buttons buttons(int fileCount, bool fileSelected, int entryCount, int entryIndex);

private:
    void write(const QStringList &lines) const;
    QString m_folder;
};

} // namespace tavrel::console
