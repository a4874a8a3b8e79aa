/*
 * Opens a path without waiting, checks the kind of file on the open descriptor, so that a path
 * replaced meanwhile cannot mislead it, and hands the descriptor to the caller's QFile.
 */
#include "common/linereader.h"

#include "common/fileerror.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

void openRegularFile(const QString &path, QFile &file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        if (err == ELOOP)
            throw pathError(err, path);
        const Error e = fileError(err ? err : EIO);
        throw Error(e.number(), e.description() + QStringLiteral(": ") + path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw pathFileAccessError(path, QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From a successful open on, the QFile owns the descriptor and closes it; before that, each
    // failing path has to.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw pathFileAccessError(path, file.errorString());
    }
}

} // namespace tavrel
