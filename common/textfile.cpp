/*
 * Reads, replaces and appends to files, and throws an Error when a read or write fails. Reading
 * goes through readWholeFile, whose bytes readTextLines splits into lines; crlfLines goes the
 * other way and makes bytes fit for the two writers. The writers work on raw descriptors through
 * writeAll, so that errno tells a full disk from other failures, and they save errno before a
 * clean-up call can change it. removeLeftOverTemporaries knows replaceFile's temporary files by
 * name alone, so the naming and the pattern must change together.
 */
#include "common/textfile.h"

#include "common/error.h"
#include "common/fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

// Writes all of `data`; false, with errno set, when a write fails. Nothing is buffered here,
// so a full disk is seen at the write that meets it.
bool writeAll(int fd, const QByteArray &data)
{
    const char *at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped: of
        // 10 bytes with 4 taken, 6 are left. Empty data makes no call and succeeds.
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes 0 bytes sets no errno, and the callers build their error from
            // errno.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A failed write: a full disk says so; anything else is a device error.
Error writeError(int err, const QString &path)
{
    if (err == ENOSPC || err == EDQUOT)
        return fileError(err, path);
    return Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, reason(err)));
}

// For a file that cannot be made, opened or renamed; writeError serves the writes themselves. A
// used-up quota counts as a full disk in both.
Error accessError(int err, const QString &path)
{
    if (err == ENOSPC || err == EDQUOT)
        return fileError(err, path);
    return pathFileAccessError(path, reason(err));
}

// Qt's permission bits have other values than the system's, so they are mapped one by one:
// PrivateFilePermissions gives 0640. Bits outside the table, such as ReadUser, are dropped.
mode_t posixMode(QFileDevice::Permissions p)
{
    static constexpr struct {
        QFileDevice::Permission qt;
        mode_t posix;
    } bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    mode_t m = 0;
    for (const auto &b : bits) {
        if (p.testFlag(b.qt))
            m |= b.posix;
    }
    return m;
}

} // namespace

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (f.error() == QFileDevice::OpenError && !QFile::exists(path))
            throw Error(53, QStringLiteral("File not found: ") + path);
        throw pathFileAccessError(path);
    }
    const QByteArray data = f.readAll();
    // readAll gives whatever it got before an error, so only the error state tells a cut read from
    // a whole file.
    if (f.error() != QFileDevice::NoError)
        throw Error(57, QStringLiteral("Device I/O error: %1 (%2)").arg(path, f.errorString()));
    return data;
}

QStringList readTextLines(const QString &path)
{
    const QByteArray data = readWholeFile(path);
    QStringList lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        lines << QString::fromUtf8(data.constData() + pos, end - pos);
        pos = end;
        // CR is passed before LF, so CR LF ends one line but LF CR ends two. The bytes a, CR, LF,
        // LF, b give "a", "" and "b"; an empty file gives no lines.
        if (pos < data.size() && data[pos] == '\r')
            ++pos;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;
    }
    return lines;
}

QByteArray crlfLines(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    return data;
}

void replaceFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    const QFileInfo info(path);
    // mkostemp writes the final name into this buffer, which must end in six X. The file lies in
    // the target's own folder because rename cannot cross file systems.
    QByteArray tmp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                       + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        throw accessError(errno, path);
    // Every step is checked before the rename: a file that was not written whole never
    // replaces the old one.
    bool ok = ::fchmod(fd, posixMode(permissions)) == 0 && writeAll(fd, data)
              && ::fdatasync(fd) == 0;
    int err = errno;
    // The descriptor is closed whether or not the steps worked, but an earlier error is kept over
    // one from close.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.constData());
        throw writeError(err, path);
    }
    if (std::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        err = errno;
        ::unlink(tmp.constData());
        throw accessError(err, path);
    }
}

void appendToFile(const QString &path, const QByteArray &data)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // With O_CREAT a missing name means a missing folder.
        if (errno == ENOENT)
            throw fileError(ENOTDIR, path);
        throw accessError(errno, path);
    }
    // The size before the append, for cutting a failed one off again; it is -1 where the file
    // cannot seek, and then nothing is cut.
    const off_t before = ::lseek(fd, 0, SEEK_END);
    if (!writeAll(fd, data)) {
        const int err = errno;
        // Half a line would run into the next one.
        const bool undone = before >= 0 && ::ftruncate(fd, before) == 0;
        Q_UNUSED(undone);
        ::close(fd);
        throw writeError(err, path);
    }
    if (::close(fd) != 0)
        throw writeError(errno, path);
}

void removeLeftOverTemporaries(const QString &folder)
{
    // How replaceFile and the database copies name their temporary files, and the journal of a
    // database copy.
    static const QRegularExpression ours(
        QStringLiteral("^\\..+\\.(txt|tmp|mdb)\\.[A-Za-z0-9]{6}(-journal)?$"));
    const QDir dir(folder);
    // Hidden is needed because the names begin with a dot. ".agents.txt.a1B2c3" is removed,
    // ".agents.txt" is not.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (ours.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

} // namespace tavrel
