// The probes of the file tests: whether a path is reached, the size of a file, the files (and
// bytes) of a folder.

#include "service/filetests/filetestscheduler.h"

#include "common/filecounter.h"
#include "common/fileerror.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tavrel::srv {

namespace {

// Texts of failures as the value of a run: one line.
QString oneLine(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return s;
}

} // namespace

// On success m_info stays pointed at this path, and runTest reads its times or length right after;
// on failure the value is the error's text.
void FileTestScheduler::ProbePath(const QString &path, bool &reached, QString &value, qint32 &ms)
{
    value.clear();
    const quint32 t0 = m_ctx.clock.tickCount();
    Error error(0, QString());
    reached = m_info.point(path, &error);
    if (!reached)
        value = oneLine(error.description());
    ms = elapsedMs(t0);
}

// A failure is handed on as a value too: the error number with a minus sign before it, with
// `reached` true in every case. runTest therefore makes no second attempt for a file size and
// compares the negative number with the limit.
void FileTestScheduler::GetFileSizeText(const QString &path, bool &reached, QString &value,
                                        qint32 &ms)
{
    value.clear();
    reached = false;
    const quint32 t0 = m_ctx.clock.tickCount();
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0) {
        // A folder is no file: it is not found as one.
        value = S_ISDIR(st.st_mode) ? QStringLiteral("-%1").arg(kFileNotFoundError)
                                    : QString::number(qint64(st.st_size));
    } else {
        const int err = path.isEmpty() ? ENOENT : errno;
        value = QStringLiteral("-%1").arg(fileError(err).number());
    }
    reached = true;
    ms = elapsedMs(t0);
}

void FileTestScheduler::CountFolderFiles(const QString &path, bool inclSubFolders,
                                         const QString &fileFilter, bool countBytes,
                                         qint64 &fileCount, qint64 &byteTotal, bool &reached,
                                         QString &errorText, qint32 &ms)
{
    errorText.clear();
    fileCount = 0;
    const quint32 t0 = m_ctx.clock.tickCount();
    Error error(0, QString());
    if (!m_info.point(path, &error)) {
        reached = false;
        errorText = oneLine(error.description());
        ms = elapsedMs(t0);
        return;
    }
    reached = true;

    // Events are let through from within the walk; a timer2 call arriving then is only noted, not
    // run.
    CFileCounter counter([this] { m_ctx.sleepWithEvents(0); });
    counter.setCountBytes(countBytes);
    // Not-found failures met by the walk are dropped; others are reported under the module that
    // the failure names.
    counter.setFailureHandler([this](const CFileCounter::Failure &f) {
        if (f.error.number() != kFileNotFoundError)
            m_ctx.errorReport(f.error, f.module);
    });
    // The clock starts anew: for a reached folder the time covers the walk alone, for an unreached
    // one the attempt to reach it.
    const quint32 t1 = m_ctx.clock.tickCount();
    QString walkPath = path;
    qint64 folders = 0;
    fileCount = counter.ContarArchivos(walkPath, inclSubFolders, fileFilter, folders, byteTotal);
    ms = elapsedMs(t1);
}

} // namespace tavrel::srv
