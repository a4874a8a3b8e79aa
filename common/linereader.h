#pragma once
// The line reader of the File Content tests, shared with the console's content check so that
// both read a file the same way. A read that fails throws tavrel::Error 57 "Device I/O error".

#include "common/error.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace tavrel {

// What one line may take: a longer line is compared by its first 64 KiB, so that a file without
// line breaks does not grow the service's memory.
inline constexpr qsizetype MaxLineBytes = 64 * 1024;

// Opens `path` for reading when it is a regular file. Opened without waiting, so that a named
// pipe never blocks the reader; any other kind of file is an error. Throws the numbered error of
// the failed open with ": PATH", or 75 "Path/File access error: PATH (REASON)".
void openRegularFile(const QString &path, QFile &file);

// Reads a file line by line in large blocks; lines end with LF or CR LF, and a last line
// without an end still counts. Lines that are only counted are never copied, and of a line
// that is compared only its first MaxLineBytes are kept.
class LineReader {
public:
    explicit LineReader(QFile &file) : m_file(file), m_buf(64 * 1024, Qt::Uninitialized) {}

    // Next line into `line` (without its end) when `line` is given; false at the end.
    bool next(QByteArray *line)
    {
        if (line)
            line->clear();
        bool any = false;
        bool cut = false;
        for (;;) {
            if (m_pos == m_end && !fill())
                return any;
            any = true;
            const char *p = m_buf.constData() + m_pos;
            const qsizetype avail = m_end - m_pos;
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(avail)));
            const qsizetype n = nl ? qsizetype(nl - p) : avail;
            if (line)
                cut = keep(*line, p, n) || cut;
            if (nl) {
                if (line && !cut && line->endsWith('\r'))
                    line->chop(1);
                m_pos += n + 1;
                return true;
            }
            m_pos = m_end;
        }
    }

private:
    // Appends what still fits of `n` bytes; true when some did not fit.
    static bool keep(QByteArray &line, const char *p, qsizetype n)
    {
        const qsizetype room = MaxLineBytes - line.size();
        line.append(p, qMin(n, room));
        return n > room;
    }

    bool fill()
    {
        const qint64 n = m_file.read(m_buf.data(), m_buf.size());
        if (n < 0)
            throw Error(57, QStringLiteral("Device I/O error: %1").arg(m_file.errorString()));
        m_pos = 0;
        m_end = qsizetype(n);
        return n > 0;
    }

    QFile &m_file;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
};

} // namespace tavrel
