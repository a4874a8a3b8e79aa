// The content search of the File Content tests: the file read line by line and each line
// compared with the test's pattern.

#include "service/filetests/filetestscheduler.h"

#include "common/fileerror.h"
#include "common/linereader.h"
#include "common/wildcard.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::srv {

namespace {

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
