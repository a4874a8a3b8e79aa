// The content search of the File Content tests: the file read line by line and each line
// compared with the test's pattern.

#include "service/filetests/filetestscheduler.h"

#include "common/fileerror.h"
#include "common/wildcard.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::srv {

namespace {

// What one line may take: a longer line is compared by its first 64 KiB, so that a file without
// line breaks does not grow the service's memory.
constexpr qsizetype MaxLineBytes = 64 * 1024;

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

// Opens `path` for reading when it is a regular file. Opened without waiting, so that a named
// pipe never blocks the service; any other kind of file is an error.
void openRegularFile(const QString &path, QFile &file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        const Error e = fileError(err ? err : EIO);
        throw Error(e.number(), e.description() + QStringLiteral(": ") + path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw pathFileAccessError(path, QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw pathFileAccessError(path, file.errorString());
    }
}

} // namespace

void FileTestScheduler::TestForPatternMatch(int slot, bool &found)
{
    found = false;
    FileTestDef &t = m_list.test(FileKind::FileContent, slot);
    trapErrors(m_ctx, QStringLiteral("TestForPatternMatch"), [&] {
        const bool fromStart = t.SearchMethod == QLatin1String("Search From Beginning");
        const bool continued = t.SearchMethod == QLatin1String("Continue From Last Search");
        qint64 lines = 0;
        if (fromStart || continued) {
            // An invalid pattern is reported once and matches no line.
            std::optional<WildcardPattern> pattern;
            try {
                pattern.emplace(t.SearchString,
                                t.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
            } catch (const Error &e) {
                m_ctx.errorReport(e, t.CaseSensitive ? QStringLiteral("StringCompareBin")
                                                     : QStringLiteral("StringCompareText"));
            }

            QFile file;
            openRegularFile(t.FilePath, file);
            qint64 skip = 0;
            if (continued && t.SearchLength != 0 && m_info.length() >= t.SearchLength)
                skip = t.SearchLine;

            LineReader reader(file);
            QByteArray line;
            bool comparing = true;
            while (lines < skip && reader.next(nullptr))
                ++lines;
            while (comparing && reader.next(&line)) {
                ++lines;
                if (pattern
                    && pattern->matchesUtf8(
                        std::string_view(line.constData(), size_t(line.size())))) {
                    found = true;
                    comparing = false;
                }
            }
            if (continued) {
                while (reader.next(nullptr))
                    ++lines;
            }
        }
        t.SearchLine = lines;
        t.SearchLength = m_info.length();
    });
}

} // namespace tavrel::srv
