/*
 * Checks a path on demand and shows what was found in a modal window. The three checks follow one
 * course: read the path's facts with readPathFacts(), time that, do their own work, then fill an
 * InfoWindow. The content search and the folder count do their long work through runBehind(), on a
 * worker thread behind a progress window whose Cancel just sets a flag; what was found up to then
 * is still shown. A path whose facts cannot be read ends in a message with the time spent, and no
 * window opens.
 */
#include "console/file_editors/infochecks.h"

#include "console/file_editors/infowindow.h"
#include "console/shell/consolecontext.h"

#include "common/dateformat.h"
#include "common/error.h"
#include "common/filecounter.h"
#include "common/fileerror.h"
#include "common/linereader.h"
#include "common/wildcard.h"
#include "platform/clock/clock.h"

#include "ui_infowindow.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace tavrel::console {

namespace {

QLocale groupingLocale()
{
    // "#,##0": the thousands always grouped, with the system's separator.
    QLocale l = QLocale::system();
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l;
}

// A date the file system does not supply, as can happen with the creation time, arrives invalid
// and is shown as an empty text.
QString dateText(const ConsoleContext &ctx, const QDateTime &t)
{
    return t.isValid() ? formatDateTime(t, ctx.state.gDateFormat) : QString();
}

// A failed check: its description and the time spent since `start`.
void reportFailure(ConsoleContext &ctx, const Error &e, quint32 start)
{
    ctx.message(e.description() + QStringLiteral("\r\nResponse Time:   ")
                    + elapsedText(start, ctx.clock.tickCount()),
                widgets::MsgIcon::Exclamation);
}

// Leaves the size to the caller, as it differs by check: the file's length, the counted total of a
// folder, or nothing.
void fillFacts(ConsoleContext &ctx, Ui::InfoWindow &w, const PathFacts &f, const QString &respTime)
{
    w.imgIcon->setPixmap(f.icon.pixmap(32, 32));
    w.txtName->setText(f.displayName);
    // Puts the cursor at the front so that a name longer than the box shows its beginning.
    w.txtName->setCursorPosition(0);
    w.lblType->setText(f.typeName);
    w.lblLocation->setText(f.location);
    w.lblCreated->setText(dateText(ctx, f.created));
    w.lblLastModified->setText(dateText(ctx, f.lastWrite));
    w.lblLastAccessed->setText(dateText(ctx, f.lastAccess));
    w.lblRespTime->setText(respTime);
}

// A pattern parsed once for a whole scan; a malformed one is reported here, once.
std::optional<WildcardPattern> parsePattern(ConsoleContext &ctx, const QString &pattern,
                                            bool caseSensitive)
{
    try {
        return WildcardPattern(pattern, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    } catch (const Error &) {
        ctx.showModuleError(caseSensitive ? QStringLiteral("modCompareBin_StringCompareBin")
                                          : QStringLiteral("modCompareText_StringCompareText"));
        // The message has been shown by now, so a caller that gets nullopt just returns.
        return std::nullopt;
    }
}

// Runs work on a thread of its own behind the modal progress window, which closes when it ends.
void runBehind(InProcessDialog &progress, const std::function<void()> &work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued: the window closes once its own event loop runs, however fast the work.
    QObject::connect(worker.get(), &QThread::finished, &progress, &QDialog::accept,
                     Qt::QueuedConnection);
    worker->start();
    // The event loop of this call keeps the console painting and delivers Cancel, as well as calls
    // the worker queues to the window.
    progress.exec();
    // However the window came to close, the thread must have ended before this returns: the work
    // writes to the caller's local variables by reference, and a QThread must not be destroyed
    // while it runs.
    worker->wait();
}

void tellCancelled(ConsoleContext &ctx)
{
    ctx.messageBoxes.show(QStringLiteral("Cancel Action"),
                          QStringLiteral("Action Canceled by User"), widgets::MsgIcon::None);
}

} // namespace

// Unsigned subtraction gives the right span even when the tick counter wraps between the two
// readings: from 4294967290 to 5 is 11 ms. A span of 2^32 ms or more, about 49.7 days, cannot be
// told from a shorter one.
QString elapsedText(quint32 startTick, quint32 endTick)
{
    const quint32 ms = endTick - startTick;
    if (ms == 0)
        return QStringLiteral("0 ms");
    return groupingLocale().toString(qulonglong(ms)) + QStringLiteral(" msec");
}

QString sizeText(qint64 bytes)
{
    return groupingLocale().toString(bytes) + QStringLiteral(" bytes");
}

// One number carries both outcomes: zero or more is the length in bytes, and a failure comes back
// as the error number negated. A caller has to look at the sign before using it as a size.
qint64 FileSizeOrError(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -qint64(fileError(errno).number());
    // A directory has a size for stat() too, so it is refused explicitly and counts as a file not
    // found.
    if (S_ISDIR(st.st_mode))
        return -qint64(kFileNotFoundError);
    return qint64(st.st_size);
}

// Throws for an empty path and for one that stat() cannot reach. The stat() call comes first
// because it leaves the reason in errno, which QFileInfo does not report.
PathFacts readPathFacts(const QString &path)
{
    struct stat st;
    if (path.isEmpty())
        throw fileError(ENOENT);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw pathError(errno, path);
    const QFileInfo info(path);
    PathFacts f;
    f.icon = QFileIconProvider().icon(info);
    // A path such as "/" has no last part to use as a name, so the whole path is shown instead.
    f.displayName = info.fileName().isEmpty() ? QDir::toNativeSeparators(info.absoluteFilePath())
                                              : info.fileName();
    f.typeName = QMimeDatabase().mimeTypeForFile(info).comment();
    f.location = QDir::toNativeSeparators(info.absolutePath());
    f.size = qint64(st.st_size);
    f.created = info.birthTime();
    f.lastWrite = info.lastModified();
    f.lastAccess = info.lastRead();
    return f;
}

// Runs entirely on the calling thread, as it reads facts and no contents. objectKind must be
// "FileName" or "FolderName"; any other word returns without a message.
void ShowFileOrFolderInfo(ConsoleContext &ctx, const QString &objectKind, const QString &testWord,
                          const QString &path, QWidget *parent)
{
    const bool file = objectKind == QLatin1String("FileName");
    if (!file && objectKind != QLatin1String("FolderName"))
        return;
    const quint32 start = ctx.clock.tickCount();
    PathFacts facts;
    QString size;
    try {
        facts = readPathFacts(path);
        if (file)
            size = sizeText(FileSizeOrError(path));
    } catch (const Error &e) {
        reportFailure(ctx, e, start);
        return;
    }
    // Taken before the window is built, so the time shown covers the reading of the path alone.
    const QString respTime = elapsedText(start, ctx.clock.tickCount());

    InfoWindow window(file ? InfoWindow::Layout::File : InfoWindow::Layout::Folder, parent);
    Ui::InfoWindow &w = window.form();
    fillFacts(ctx, w, facts, respTime);
    w.lblSize->setText(size);
    // The row the test is about is set in bold. "Exist" has no row of its own, and for a folder
    // none is marked.
    if (file) {
        if (testWord == QLatin1String("Modified"))
            InfoWindow::setBold(w.lblLastModified0, w.lblLastModified);
        else if (testWord == QLatin1String("Accessed"))
            InfoWindow::setBold(w.lblLastAccessed0, w.lblLastAccessed);
        else if (testWord == QLatin1String("Size"))
            InfoWindow::setBold(w.lblSize0, w.lblSize);
    }
    window.exec();
}

// Searches the file line by line and reports the first line that matches. The pattern is parsed
// before the file is touched, so a malformed one costs no reading and is reported once, not for
// each line.
void ShowFileContentInfo(ConsoleContext &ctx, const QString &path, const QString &searchString,
                         bool caseSensitive, QWidget *parent)
{
    const std::optional<WildcardPattern> pattern = parsePattern(ctx, searchString, caseSensitive);
    if (!pattern)
        return;
    quint32 start = ctx.clock.tickCount();
    PathFacts facts;
    QFile file;
    QString respTime;
    try {
        facts = readPathFacts(path);
        respTime = elapsedText(start, ctx.clock.tickCount());
        // The clock restarts here, so the search time leaves out the reading of the facts. A
        // failure to open the file is therefore timed from this point too.
        start = ctx.clock.tickCount();
        openRegularFile(path, file);
    } catch (const Error &e) {
        reportFailure(ctx, e, start);
        return;
    }

    // The file is read on a thread of its own behind the modal progress window, however large it
    // is; Cancel stops the reading before its next block.
    std::atomic<bool> stop{false};
    InProcessDialog progress(parent);
    // The flag is atomic because the window's thread sets it while the worker reads it. Relaxed
    // order is enough, as no other data is handed over through it.
    progress.onCancel = [&stop] { stop.store(true, std::memory_order_relaxed); };
    // These are plain variables: the worker alone changes them during the search, and they are
    // read here after runBehind() has waited for it.
    qint64 row = 0;
    bool found = false;
    bool stopped = false;
    std::optional<Error> failure;
    runBehind(progress, [&] {
        try {
            LineReader reader(file);
            reader.setStopFlag(&stop);
            QByteArray line;
            // The loop ends at the first match, so row is then the number of the matching line,
            // counted from 1.
            while (!found && reader.next(&line)) {
                ++row;
                found = pattern->matchesUtf8(
                    std::string_view(line.constData(), size_t(line.size())));
            }
            stopped = reader.stopped();
        } catch (const Error &e) {
            // An exception cannot cross from the worker to this thread, so the error is stored and
            // reported after the worker has ended.
            failure = e;
        }
    });
    file.close();
    if (failure) {
        reportFailure(ctx, *failure, start);
        return;
    }
    if (stopped)
        tellCancelled(ctx);
    const QString searchTime = elapsedText(start, ctx.clock.tickCount());

    InfoWindow window(InfoWindow::Layout::File, parent);
    Ui::InfoWindow &w = window.form();
    fillFacts(ctx, w, facts, respTime);
    w.lblSize->setText(sizeText(facts.size));
    window.showSearchRows();
    w.lblSearchTime->setText(searchTime);
    // After a cancel only the lines read before it were searched.
    w.lblSearchResult->setText(found     ? QStringLiteral("Search String found on row  %1").arg(row)
                               : stopped ? QStringLiteral("Search String was not found (partial)")
                                         : QStringLiteral("Search String was not found"));
    window.exec();
}

// Counts files, folders and bytes below the path and shows all three whatever countKind says; that
// word merely picks the row set in bold.
void ShowFolderCounterInfo(ConsoleContext &ctx, const QString &countKind, const QString &path,
                           bool subFolders, const QString &fileFilter, QWidget *parent)
{
    // The pattern is parsed here just to report a malformed filter before the walk starts; the
    // result is dropped, and the counter gets the filter as text. "*" needs no such check.
    if (fileFilter != QLatin1String("*") && !parsePattern(ctx, fileFilter, false))
        return;
    quint32 start = ctx.clock.tickCount();
    PathFacts facts;
    try {
        facts = readPathFacts(path);
    } catch (const Error &e) {
        reportFailure(ctx, e, start);
        return;
    }
    const QString respTime = elapsedText(start, ctx.clock.tickCount());

    // The count runs on a thread of its own behind a modal progress window, so the console
    // stays responsive and nothing else can start meanwhile; Cancel sets the counter's flag,
    // which the count looks at in every folder it opens.
    CFileCounter counter([] {});
    InProcessDialog progress(parent);
    progress.onCancel = [&counter] { counter.setCancel(true); };
    // The count runs on the worker, while message boxes belong to the window's thread, so the
    // report is passed over to it. The blocking call holds the worker until the box is closed,
    // which keeps the reference to f valid. Made from the window's own thread, such a call would
    // deadlock.
    counter.setFailureHandler([&ctx, &progress](const CFileCounter::Failure &f) {
        // Each folder that cannot be read is reported while the count waits.
        QMetaObject::invokeMethod(
            &progress,
            [&ctx, &f] {
                ctx.showModuleError(QStringLiteral("CFileCounter_ContarArchivos [")
                                    + f.error.description() + QLatin1Char(']'));
            },
            Qt::BlockingQueuedConnection);
    });

    start = ctx.clock.tickCount();
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0;
    QString walkPath = path;
    runBehind(progress, [&] {
        files = counter.ContarArchivos(walkPath, subFolders, fileFilter, folders, bytes);
    });

    // Cancel is read into a variable before the flag is reset below, because the partial marks
    // further down still depend on it.
    const bool cancelled = counter.Cancel();
    if (cancelled) {
        counter.setCancel(false);
        tellCancelled(ctx);
    }
    const QString searchTime = elapsedText(start, ctx.clock.tickCount());

    InfoWindow window(InfoWindow::Layout::Counter, parent);
    Ui::InfoWindow &w = window.form();
    fillFacts(ctx, w, facts, respTime);
    // After a cancel the figures cover only the folders counted before it.
    const QString partial = cancelled ? QStringLiteral(" (partial)") : QString();
    // The counted total is shown here. The size in facts is what stat() gives for the directory
    // itself, not for the files in it.
    w.lblSize->setText(sizeText(bytes) + partial);
    w.lblSearchTime->setText(searchTime);
    w.lblSearchResultFiles->setText(QString::number(files) + partial);
    w.lblSearchResultFolders->setText(QString::number(folders) + partial);
    if (countKind == QLatin1String("FolderSize"))
        InfoWindow::setBold(w.lblSize0, w.lblSize);
    else if (countKind == QLatin1String("NumFiles"))
        InfoWindow::setBold(w.lblSearchResultFiles0, w.lblSearchResultFiles);
    window.exec();
}

} // namespace tavrel::console
