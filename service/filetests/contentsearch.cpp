// The content search of the File Content tests: the file read line by line and each line
// compared with the test's pattern.

#include "service/filetests/filetestscheduler.h"

#include "common/fileerror.h"
#include "common/wildcard.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace tavrel::srv {

namespace {

// Reads a file line by line in large blocks; lines end with LF or CR LF, and a last line
// without an end still counts. Lines that are only counted are never copied.
class LineReader {
public:
    explicit LineReader(QFile &file) : m_file(file), m_buf(64 * 1024, Qt::Uninitialized) {}

    // Next line into `line` (without its end) when `line` is given; false at the end.
    bool next(QByteArray *line)
    {
        if (line)
            line->clear();
        bool any = false;
        for (;;) {
            if (m_pos == m_end && !fill())
                return any;
            any = true;
            const char *p = m_buf.constData() + m_pos;
            const qsizetype avail = m_end - m_pos;
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(avail)));
            if (nl) {
                if (line) {
                    line->append(p, nl - p);
                    if (line->endsWith('\r'))
                        line->chop(1);
                }
                m_pos += (nl - p) + 1;
                return true;
            }
            if (line)
                line->append(p, avail);
            m_pos = m_end;
        }
    }

private:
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

            QFile file(t.FilePath);
            if (!file.open(QIODevice::ReadOnly)) {
                const int err = errno;
                const Error e = fileError(err ? err : EIO);
                throw Error(e.number(), e.description() + QStringLiteral(": ") + t.FilePath);
            }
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
