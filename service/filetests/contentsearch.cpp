// The content search of the File Content tests: the file read line by line and each line
// compared with the test's pattern.

#include "service/filetests/filetestscheduler.h"

#include "common/linereader.h"
#include "common/wildcard.h"

#include <QFile>

namespace tavrel::srv {

// Searches one File Content test's file up to the first matching line and stores in the test how
// many lines were read and the file's length, from which a continued search resumes. If the file
// cannot be opened, `found` stays false and the stored position is unchanged.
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
            // Earlier lines are skipped only if the file has not shrunk. With 20 lines and length
            // 500 stored, a length of 800 skips 20 lines, while 300 starts again from the top.
            if (continued && t.SearchLength != 0 && m_info.length() >= t.SearchLength)
                skip = t.SearchLine;

            LineReader reader(file);
            QByteArray line;
            bool comparing = true;
            while (lines < skip && reader.next(nullptr))
                ++lines;
            while (comparing && reader.next(&line)) {
                ++lines;
                // Without a valid pattern the lines are still counted, so the position moves on.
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
