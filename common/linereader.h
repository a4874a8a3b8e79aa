#pragma once
// The line reader of the File Content tests, shared with the console's content check so that
// both read a file the same way, and of the service's node files. A read that fails throws
// tavrel::Error 57 "Device I/O error".

#include "common/error.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstring>

namespace tavrel {

// What one line may take by default: a longer line is compared by its first 64 KiB, so that a
// file without line breaks does not grow the service's memory.
inline constexpr qsizetype MaxLineBytes = 64 * 1024;

// Opens `path` for reading when it is a regular file. Opened without waiting, so that a named
// pipe never blocks the reader; any other kind of file is an error. Throws the numbered error of
// the failed open with ": PATH", or 75 "Path/File access error: PATH (REASON)".
void openRegularFile(const QString &path, QFile &file);

// Reads a file line by line in large blocks; lines end with LF or CR LF (with Ends::AnyOfCrLf, a
// lone CR ends a line too), and a last line without an end still counts. Lines that are only
// counted are never copied, and of a longer line only its first `maxLineBytes` bytes are kept,
// so the reader holds its block and at most that much of a line, whatever the file holds.
class LineReader {
public:
    enum class Ends { LfOrCrLf, AnyOfCrLf };

    explicit LineReader(QFile &file, qsizetype maxLineBytes = MaxLineBytes,
                        Ends ends = Ends::LfOrCrLf)
        : m_file(file), m_buf(64 * 1024, Qt::Uninitialized), m_max(maxLineBytes), m_ends(ends)
    {
    }

    // Next line into `line` (without its end) when `line` is given; false at the end.
    bool next(QByteArray *line)
    {
        if (line)
            line->resize(0);
        m_lineBytes = 0;
        m_last = 0;
        m_cut = false;
        bool any = false;
        for (;;) {
            if (m_pos == m_end && !fill()) {
                if (m_stopped)
                    return false;
                return endLine(line, any, false);
            }
            if (m_skipLf) {
                // The LF of a CR LF whose CR ended the last line.
                m_skipLf = false;
                if (m_buf[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            any = true;
            const char *p = m_buf.constData() + m_pos;
            const qsizetype avail = m_end - m_pos;
            const char *e = findEnd(p, avail);
            const qsizetype n = e ? qsizetype(e - p) : avail;
            if (n > 0)
                m_last = p[n - 1];
            m_lineBytes += n;
            if (line)
                keep(*line, p, n);
            if (e) {
                m_skipLf = *e == '\r';
                m_pos += n + 1;
                return endLine(line, true, *e == '\n');
            }
            m_pos = m_end;
        }
    }

    // Whether the line that next() gave last was longer than the bound: it holds the first
    // `maxLineBytes` bytes of it.
    bool lastLineCut() const { return m_cut; }

    // A flag another thread may set to stop the reading: looked at before every block read, it
    // ends the file there (next() gives false, the line begun is dropped) and stopped() says so.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    bool stopped() const { return m_stopped; }

private:
    // Appends what still fits of `n` bytes; the line never takes more room than the bound.
    void keep(QByteArray &line, const char *p, qsizetype n) const
    {
        const qsizetype take = qMin(n, m_max - line.size());
        if (take <= 0)
            return;
        const qsizetype need = line.size() + take;
        if (need > line.capacity())
            line.reserve(qMin(m_max, qMax(need, 2 * line.capacity())));
        line.append(p, take);
    }

    const char *findEnd(const char *p, qsizetype n) const
    {
        if (m_ends == Ends::LfOrCrLf)
            return static_cast<const char *>(std::memchr(p, '\n', size_t(n)));
        for (const char *e = p; e != p + n; ++e) {
            if (*e == '\n' || *e == '\r')
                return e;
        }
        return nullptr;
    }

    // The end of a line; `lf`: it ended with an LF, whose CR before it is part of the end.
    bool endLine(QByteArray *line, bool any, bool lf)
    {
        qsizetype length = m_lineBytes;
        if (lf && length > 0 && m_last == '\r') {
            --length;
            if (line && line->size() > length)
                line->chop(1);
        }
        m_cut = length > m_max;
        return any;
    }

    bool fill()
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_stopped = true;
            return false;
        }
        const qint64 n = m_file.read(m_buf.data(), m_buf.size());
        if (n < 0)
            throw Error(57, QStringLiteral("Device I/O error: %1").arg(m_file.errorString()));
        m_pos = 0;
        m_end = qsizetype(n);
        return n > 0;
    }

    QFile &m_file;
    QByteArray m_buf;
    qsizetype m_max;
    Ends m_ends;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    qsizetype m_lineBytes = 0; // bytes of the current line, its end not counted
    char m_last = 0;           // the last byte of the line so far
    bool m_skipLf = false;
    bool m_cut = false;
    const std::atomic<bool> *m_stop = nullptr;
    bool m_stopped = false;
};

} // namespace tavrel
