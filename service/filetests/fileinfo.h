#pragma once
// What the file tests read of a path: pointed at a file or folder (a link counts as what it
// points to), it holds that path's length, last-write and last-access times until it is pointed
// elsewhere, or tells why the path cannot be reached.

#include "common/error.h"

#include <QDateTime>
#include <QString>

namespace tavrel::srv {

class FileInfoObject {
public:
    // True when the path was reached; otherwise false, `error` says why and the values are
    // those of no path.
    bool point(const QString &path, Error *error = nullptr);

    bool isValid() const { return m_valid; }
    bool isFolder() const { return m_folder; }
    qint64 length() const { return m_length; }
    QDateTime lastWrite() const { return m_lastWrite; }
    QDateTime lastAccess() const { return m_lastAccess; }

private:
    bool m_valid = false;
    bool m_folder = false;
    qint64 m_length = 0;
    QDateTime m_lastWrite;
    QDateTime m_lastAccess;
};

// A file time as the tests compare and trace it: local time "YYYY-MM-DD HH:MM:SS", to the second.
QString fileTimeText(const QDateTime &time);

} // namespace tavrel::srv
