/*
 * Takes one stat of a path and keeps its kind, length and whole-second times for the tests to read
 * until the next call.
 */
#include "service/filetests/fileinfo.h"

#include "common/dateformat.h"
#include "common/fileerror.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tavrel::srv {

bool FileInfoObject::point(const QString &path, Error *error)
{
    // Reset first, so a failed call leaves nothing of an earlier path.
    m_valid = false;
    m_folder = false;
    m_length = 0;
    m_lastWrite = QDateTime();
    m_lastAccess = QDateTime();
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // An empty path skips stat, so errno says nothing about it; it counts as ENOENT.
        const int err = path.isEmpty() ? ENOENT : errno;
        if (error)
            *error = path.isEmpty() ? fileError(err) : pathError(err, path);
        return false;
    }
    m_valid = true;
    m_folder = S_ISDIR(st.st_mode);
    m_length = qint64(st.st_size);
    m_lastWrite = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
    m_lastAccess = QDateTime::fromSecsSinceEpoch(qint64(st.st_atim.tv_sec));
    return true;
}

QString fileTimeText(const QDateTime &time)
{
    return logTimestamp(time);
}

} // namespace tavrel::srv
