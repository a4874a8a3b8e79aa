/*
 * Walks a folder tree depth first and counts as it goes. enterFolder lists one folder completely
 * into a Frame and closes it again, so the loop in ContarArchivos descends by the stored names and
 * holds no folder open between steps. File counts pass from a finished frame to its parent and end
 * as the return value, while folders and bytes are added straight to the caller's totals. A folder
 * that cannot be listed goes through fail and gets no frame.
 */
#include "common/filecounter.h"

#include "common/fileerror.h"
#include "common/wildcard.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

const QString kModule = QStringLiteral("CFileCounter_ContarArchivos");

// Adds a slash only where one is missing: "/" and "etc" give "/etc", "/srv" and "a" give "/srv/a".
std::string joinPath(const std::string &parent, std::string_view name)
{
    std::string p;
    p.reserve(parent.size() + 1 + name.size());
    p = parent;
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return p;
}

} // namespace

CFileCounter::CFileCounter(EventPump pump) : m_pump(std::move(pump)) {}

void CFileCounter::fail(const Error &error, const QString &module, const QString &path)
{
    // The handler gets a reference into m_failures, which the next failure added may invalidate; a
    // handler that needs the data later must copy it.
    m_failures.push_back({error, module, path});
    if (m_onFailure)
        m_onFailure(m_failures.back());
}

// Lists one folder into `frame`. The frame is complete only when the result is Listed: a listing
// that breaks off leaves partial counts in it, which the caller must drop.
CFileCounter::Entered CFileCounter::enterFolder(const std::string &path, bool followLink,
                                                bool inclSubFolders, const WildcardPattern *filter,
                                                bool takeAll, Frame &frame, qint64 &totalFolders,
                                                qint64 &folderSize)
{
    // O_DIRECTORY refuses anything that is not a folder. Below the root, O_NOFOLLOW also refuses a
    // folder that was replaced by a link after its parent was listed.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const QString name = QFile::decodeName(path.c_str());
        fail(pathError(errno, name), kModule, name);
        return Entered::Failed;
    }
    // Events run before the flag is tested, so a cancel raised by one of them takes effect at this
    // very folder.
    runPendingEvents(m_pump);
    if (Cancel()) {
        ::close(fd);
        // This does not end the walk: while the flag stays set, each remaining sub-folder is
        // opened, zeroes the totals again and is left here.
        totalFolders = 0;
        folderSize = 0;
        return Entered::Cancelled;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        // The close may overwrite errno. It is needed on this path alone, since after a successful
        // fdopendir the descriptor belongs to `dir` and closedir closes it.
        const int err = errno;
        ::close(fd);
        fail(fileError(err), kModule, QFile::decodeName(path.c_str()));
        return Entered::Failed;
    }

    frame.path = path;
    int error = 0;
    for (;;) {
        // readdir gives null both at the end and on an error, and only an errno cleared before the
        // call tells them apart.
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            error = errno;
            break;
        }
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        bool haveStat = false;
        // Some file systems give no entry type. What is neither folder nor link then passes as
        // DT_REG, since pipes and devices count as files too. A link keeps haveStat false because
        // it needs a second look that follows it.
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone since it was listed
                error = errno;
                break;
            }
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            haveStat = type == DT_REG;
        }
        if (type == DT_DIR) {
            if (inclSubFolders) {
                // Counted on listing, so a sub-folder that later fails to open is still in its
                // parent's number.
                ++frame.folders;
                frame.subFolders.emplace_back(name);
            }
            continue;
        }
        if (!takeAll && !(filter && filter->matchesUtf8(name)))
            continue;
        // A link is looked up even when no bytes are wanted, because its target may be a folder.
        if (type != DT_LNK && !m_countBytes) {
            ++frame.files;
            continue;
        }
        if (!haveStat) {
            const int flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
            if (::fstatat(fd, e->d_name, &st, flags) != 0) {
                // Gone since it was listed, or a link that leads nowhere (or round in a loop).
                if (errno == ENOENT || (type == DT_LNK && errno == ELOOP))
                    continue;
                error = errno;
                break;
            }
        }
        if (S_ISDIR(st.st_mode))
            continue; // a link to a folder, or a file replaced by a folder meanwhile
        ++frame.files;
        frame.bytes += qint64(st.st_size);
    }
    ::closedir(dir);
    if (error != 0) {
        fail(fileError(error), kModule, QFile::decodeName(path.c_str()));
        return Entered::Failed;
    }
    return Entered::Listed;
}

qint64 CFileCounter::ContarArchivos(QString &folderPath, bool inclSubFolders,
                                    const QString &fileFilter, qint64 &totalFolders,
                                    qint64 &folderSize)
{
    // The filter is parsed once for the whole walk; an invalid one is reported once and then
    // takes no file, while the folders are still walked and counted.
    std::optional<WildcardPattern> filter;
    bool takeAll = fileFilter == QLatin1String("*");
    if (!takeAll) {
        try {
            filter.emplace(fileFilter, Qt::CaseInsensitive);
            // A pattern other than "*" may also match everything, and then the names need no
            // comparing.
            takeAll = filter->matchesEverything();
        } catch (const Error &e) {
            fail(e, QStringLiteral("StringCompareText"), folderPath);
        }
    }
    const WildcardPattern *f = filter ? &*filter : nullptr;

    // The walk keeps its own stack instead of recursing, so a deep tree cannot exhaust the
    // program's stack, and holds one folder open at a time.
    std::vector<Frame> stack;
    Frame root;
    // Only the root may be reached through a link. If it fails, the totals and `folderPath` stay
    // as they were; if it is cancelled, the totals are zeroed.
    if (enterFolder(QFile::encodeName(folderPath).toStdString(), true, inclSubFolders, f, takeAll,
                    root, totalFolders, folderSize)
        != Entered::Listed)
        return 0;
    stack.push_back(std::move(root));

    qint64 result = 0;
    std::string lastVisited;
    while (!stack.empty()) {
        // `top` must not be used after the push_back below, which may move the frames; hence the
        // `continue`.
        Frame &top = stack.back();
        if (top.next < top.subFolders.size()) {
            lastVisited = joinPath(top.path, top.subFolders[top.next++]);
            Frame child;
            if (enterFolder(lastVisited, false, inclSubFolders, f, takeAll, child, totalFolders,
                            folderSize)
                == Entered::Listed)
                stack.push_back(std::move(child));
            continue;
        }
        totalFolders += top.folders;
        folderSize += top.bytes;
        // Read before the pop destroys the frame. With 2 files in the root, 3 in its sub-folder
        // and 1 below that, the sums run 1, then 3 + 1 = 4, then 2 + 4 = 6.
        const qint64 files = top.files;
        stack.pop_back();
        if (stack.empty())
            result = files;
        else
            stack.back().files += files;
    }
    // Set before the folder is entered, so it may name one that failed or was cancelled. Without
    // sub-folders visited, the caller's path stays unchanged.
    if (!lastVisited.empty())
        folderPath = QFile::decodeName(lastVisited.c_str());
    return result;
}

} // namespace tavrel
