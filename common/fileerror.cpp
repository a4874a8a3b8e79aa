#include "common/fileerror.h"

#include <cerrno>

namespace tavrel {

Error fileError(int err)
{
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

} // namespace tavrel
