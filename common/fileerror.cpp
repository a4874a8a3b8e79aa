/*
 * Turns errno values into the numbered errors. fileError(int) holds the one mapping; its variant
 * with a path extends the text, and pathError handles two cases of its own before it falls back to
 * the mapping.
 */
#include "common/fileerror.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tavrel {

Error fileError(int err)
{
    // Any value not listed, 0 included, becomes error 75.
    switch (err) {
    case ENOENT:
        return Error(kFileNotFoundError, QStringLiteral("File not found"));
    case ENOTDIR:
    case ELOOP:
        return Error(76, QStringLiteral("Path not found"));
    case EACCES:
    case EPERM:
    case EROFS:
        return Error(70, QStringLiteral("Permission denied"));
    case ENAMETOOLONG:
        return Error(52, QStringLiteral("Bad file name or number"));
    case EIO:
        return Error(57, QStringLiteral("Device I/O error"));
    case EMFILE:
    case ENFILE:
        return Error(67, QStringLiteral("Too many files"));
    case ENOSPC:
    case EDQUOT:
        return Error(61, QStringLiteral("Disk full"));
    default:
        return pathFileAccessError();
    }
}

Error pathFileAccessError()
{
    return Error(kPathFileAccessError, QStringLiteral("Path/File access error"));
}

Error pathFileAccessError(const QString &path)
{
    return Error(kPathFileAccessError, QStringLiteral("Path/File access error: ") + path);
}

Error pathFileAccessError(const QString &path, const QString &reason)
{
    return Error(kPathFileAccessError,
                 QStringLiteral("Path/File access error: %1 (%2)").arg(path, reason));
}

Error cannotDeleteError(const QString &path)
{
    return Error(kPathFileAccessError,
                 QStringLiteral("Path/File access error: cannot delete ") + path);
}

Error fileError(int err, const QString &path)
{
    const Error e = fileError(err);
    return Error(e.number(), e.description() + QStringLiteral(": ") + path);
}

Error pathError(int err, const QString &path)
{
    // Taken out first because fileError would make it 76, and here a loop is to be 75 with its
    // reason.
    if (err == ELOOP)
        return pathFileAccessError(path, QStringLiteral("a symbolic-link loop"));
    // ENOTDIR has two causes, and stat tells them apart. If "/a/f" is a file and was opened as a
    // folder, stat succeeds and the error is 75 with the kind. For "/a/f/x" stat fails as well,
    // and the mapping gives 76.
    struct stat st;
    // Not a folder where one was asked for; a part of the path that is no folder is not found.
    if (err == ENOTDIR && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && !S_ISDIR(st.st_mode)) {
        const QString kind = S_ISFIFO(st.st_mode)   ? QStringLiteral("a named pipe")
                             : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket")
                             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                                 ? QStringLiteral("a device")
                                 : QStringLiteral("a file");
        return pathFileAccessError(path, kind + QStringLiteral(", not a folder"));
    }
    // This description carries no path, so a caller has to keep the path beside it, as
    // CFileCounter does in its Failure.
    return fileError(err);
}

} // namespace tavrel
