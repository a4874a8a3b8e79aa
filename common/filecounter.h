#pragma once
// Counts, under one folder, the files whose name matches a wildcard filter (without regard to
// case), the bytes of those files and the folders below, with or without descending.
//
// - A filter of exactly "*" takes every file without comparing; an empty filter takes none.
// - Every directory entry that is not a folder is a file, hidden ones included. A symbolic link
//   counts as the file it points to; a link to a folder is neither walked nor counted, so a
//   link loop cannot make the walk endless.
// - A folder that cannot be opened or listed is reported once through the failure handler and
//   counts nothing; the walk goes on with the next folder. A file that vanishes while it is
//   counted is left out without a report.
// - Pending events run once for every folder opened; the console's Cancel button sets the
//   cancel flag there, and the next folder opened stops the count.

#include "common/error.h"
#include "common/sleepwithevents.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

class WildcardPattern;

class CFileCounter {
public:
    struct Failure {
        Error error;    // see common/fileerror.h for the numbers
        QString module; // "CFileCounter_ContarArchivos", or "StringCompareText" (invalid filter)
        QString path;   // the folder concerned
    };
    using FailureHandler = std::function<void(const Failure &)>;

    // `pump` runs the pending events once per folder (empty: QCoreApplication::processEvents).
    explicit CFileCounter(EventPump pump = {});

    bool Cancel() const { return m_cancel.load(std::memory_order_relaxed); }
    void setCancel(bool aCancel) { m_cancel.store(aCancel, std::memory_order_relaxed); }

    // Called once for every failure, while the count runs (the console shows its message box
    // there; the service makes its error report unless the number is 53).
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
    // Whether the bytes are wanted (on at creation). Off, a file is known by its folder entry
    // alone and nothing is added to `folderSize`: a count of names needs no look at each file,
    // which makes it several times faster.
    void setCountBytes(bool on) { m_countBytes = on; }
    bool countBytes() const { return m_countBytes; }

    // Every failure of the counts this counter made.
    const std::vector<Failure> &failures() const { return m_failures; }

    // Returns the number of matching files. Adds the folders below `folderPath` (with
    // `inclSubFolders`) to `totalFolders` and the bytes of the matching files to `folderSize`.
    // `folderPath` is the walk's working path: on return it holds the last sub-folder visited.
    // When the cancel flag is found set at a folder, both totals are set to 0 and that folder
    // counts nothing; the folders still open then add their own folders and bytes.
    qint64 ContarArchivos(QString &folderPath, bool inclSubFolders, const QString &fileFilter,
                          qint64 &totalFolders, qint64 &folderSize);

private:
    struct Frame {
        std::string path;
        std::vector<std::string> subFolders;
        size_t next = 0;
        qint64 folders = 0;
        qint64 bytes = 0;
        qint64 files = 0;
    };
    enum class Entered { Listed, Cancelled, Failed };

    Entered enterFolder(const std::string &path, bool followLink, bool inclSubFolders,
                        const WildcardPattern *filter, bool takeAll, Frame &frame,
                        qint64 &totalFolders, qint64 &folderSize);
    void fail(const Error &error, const QString &module, const QString &path);

    EventPump m_pump;
    std::atomic<bool> m_cancel{false};
    bool m_countBytes = true;
    FailureHandler m_onFailure;
    std::vector<Failure> m_failures;
};

} // namespace tavrel
