// The on-demand checks of the file-test editors on temporary files and folders: the texts of
// the result windows (sizes, times, the bold row, the search result, the counts), the failures
// with their response time (a link loop and what is no folder said as such), a malformed
// pattern reported once, a folder that cannot be opened,
// and Cancel during the count of a large tree and during the search of a large file, with the
// console responsive throughout; each started from its editor's button as the operator does.
#include "fileeditorstest.h"

#include "console/file_editors/filetestkinds.h"
#include "console/file_editors/infochecks.h"

#include "common/db/shipped.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::FileEditorsFixture;
using tavrel::test::onNextModal;
using widgets::MsgIcon;

namespace {

// Missing parent folders are made first, so a test can name a deep path at once. The file closes
// when the helper returns, so the bytes are on disk before a check looks. A failed QVERIFY leaves
// only this helper: the test is marked failed, but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bounds a wait on a named pipe without a writer: unless destroyed within 10 s, it opens the
// pipe's writing end once, which releases a reader waiting in open, and closes the modal window
// that reader may show next, so that a check that waits fails its test instead of hanging it.
class PipeWatchdog {
public:
    // The thread starts inside the initialiser list and uses m_done and m_fired at once. The path
    // is captured by copy, so the thread does not depend on how long the caller's argument lives.
    explicit PipeWatchdog(const QByteArray &fifo)
        : m_thread([this, fifo, done = m_done.get_future()] {
              // Returns as soon as the destructor fulfils the promise, so a check that does not
              // wait costs nothing like the full 10 s.
              if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                  return;
              // Set before the pipe is opened: that open is what releases the waiting reader, and
              // the test must then find fired() already true.
              m_fired = true;
              // With O_NONBLOCK, opening the writing end fails at once when no reader is there,
              // instead of blocking this thread and with it the join in the destructor. Closing
              // the descriptor again gives a released reader end of file.
              const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
              // Widgets may be touched only on the GUI thread, so the close is queued to the
              // application object. It runs when that thread next handles events, which includes
              // the loop of a modal window.
              QMetaObject::invokeMethod(
                  qApp,
                  [] {
                      if (QWidget *w = QApplication::activeModalWidget())
                          w->close();
                  },
                  Qt::QueuedConnection);
          })
    {
    }
    // The promise must be fulfilled before the join, or the join would sit out the rest of the 10
    // s. The join itself is required: destroying a std::thread that is still joinable ends the
    // program.
    ~PipeWatchdog()
    {
        m_done.set_value();
        m_thread.join();
    }
    // Has to be asked while the watchdog is still in scope, after the check has returned.
    bool fired() const { return m_fired; }

private:
    // The order of these three members matters. They are initialised from top to bottom, and the
    // thread uses the other two from its first instruction, so it must stay last.
    std::promise<void> m_done;
    std::atomic_bool m_fired = false;
    std::thread m_thread;
};

// What a result window showed: every label's text by name, the bold ones, the window's name.
struct Shown {
    QString window;
    // Holds hidden labels too, and the text of the txtName field. A name that is not in the hash
    // reads as an empty string.
    QHash<QString, QString> text;
    // Only labels that are also in visible get here, so a bold but hidden label does not count.
    QStringList bold;
    QStringList visible;
};

} // namespace

// A click on an editor's button returns only when the windows it opened are closed. Each test
// therefore registers what to do with those windows first, then clicks, and only then compares
// what the handlers stored. The fixture and the temporary folder are made anew for each test and
// each data row.
class TestInfoChecks : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FileEditorsFixture> f;
    std::unique_ptr<QTemporaryDir> m_dir; // the files of one test

    // Reads the next result window (of that name, when given) and closes it with OK.
    std::shared_ptr<Shown> readWindow(const QString &name = QString())
    {
        // Shared between the handler and the caller, because the window comes up only after this
        // method has returned. Until the button is clicked the object is empty, and it stays so if
        // no window appears.
        auto shown = std::make_shared<Shown>();
        onNextModal(
            [shown](QDialog *d) {
                shown->window = d->objectName();
                for (QLabel *l : d->findChildren<QLabel *>()) {
                    // Stored before the visibility test, so that a test can also read the text of
                    // a hidden label.
                    shown->text.insert(l->objectName(), l->text());
                    // Asks whether the label would show when the dialog does, so the answer does
                    // not depend on the dialog being on screen yet.
                    if (!l->isVisibleTo(d))
                        continue;
                    shown->visible << l->objectName();
                    if (l->font().bold())
                        shown->bold << l->objectName();
                }
                shown->text.insert("txtName", d->findChild<QLineEdit *>("txtName")->text());
                // Ends the modal window, which lets the click in clickInfo return to the test.
                d->findChild<QPushButton *>("cmdOK")->click();
            },
            name);
        return shown;
    }
    // While the progress window is up the console's events run: a timer ticks three times,
    // then the operator presses Cancel. What the window showed is kept for the test.
    struct CancelSeen {
        QString title;
        QString label;
        int ticks = 0;
        // This flag and the next start with the values that fail the test, so a progress window
        // that never came up cannot pass for one that was cancelled properly.
        bool visibleAtCancel = false;
        bool cancelEnabledAfter = true;
    };
    static std::shared_ptr<CancelSeen> cancelAfterTicks()
    {
        auto seen = std::make_shared<CancelSeen>();
        onNextModal(
            [seen](QDialog *progress) {
                seen->title = progress->windowTitle();
                seen->label = progress->findChild<QLabel *>("Label1")->text();
                // As a child of the progress window the timer goes away with it, and no tick can
                // reach a window that is gone.
                auto *tick = new QTimer(progress);
                // An interval of 0 fires on each pass of the event loop. Were the check to block
                // the GUI thread, the ticks would not come and Cancel would not be pressed.
                tick->setInterval(0);
                QObject::connect(tick, &QTimer::timeout, progress, [seen, tick, progress] {
                    // Ticks 1 and 2 end here; the third goes on to press Cancel.
                    if (++seen->ticks < 3)
                        return;
                    // Stopped before the click, so that events handled during the cancellation
                    // cannot bring a fourth tick and a second click.
                    tick->stop();
                    // Read before the click, which may take the window down.
                    seen->visibleAtCancel = progress->isVisible();
                    auto *cancel = progress->findChild<QPushButton *>("cmdCancel");
                    cancel->click();
                    seen->cancelEnabledAfter = cancel->isEnabled();
                });
                tick->start();
            },
            "frmInProcess");
        return seen;
    }
    // The pane of `form` with one test whose inputs show the given texts (path first).
    void openWith(const QString &form, const QString &path,
                  const QHash<QString, QString> &texts = {}, bool subFolders = false)
    {
        // The form must be one that fileTestKind knows, as the result is dereferenced unchecked.
        // It supplies the table for the row and the name of the path field, which differ between
        // editors.
        const FileTestKind &k = *fileTestKind(form);
        // The row has to exist before the editor opens, so that there is a test whose fields can
        // be filled in.
        f->db().insertRow(k.table, db::newRowDefaults(k.table, "t"));
        QVERIFY(f->open(form));
        f->control<QLineEdit>(form, k.pathControl())->setText(path);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            f->control<QLineEdit>(form, it.key())->setText(it.value());
        // The box is looked up only when it is to be ticked, so forms that are opened without
        // sub-folders need not have one.
        if (subFolders)
            f->control<QCheckBox>(form, "chkSubFolders")->setChecked(true);
    }
    void clickInfo(const QString &form)
    {
        // The click is synchronous: message boxes, the progress window and the result window have
        // all come and gone when it returns.
        f->control<QPushButton>(form, fileTestKind(form)->infoControl())->click();
    }
    // root/{x.log, y.txt, a/{z.log, c/{w.log}}, b/}
    QString tree()
    {
        const QString root = m_dir->filePath("tree");
        // The figures in folderCount follow from these lengths: the .log files have 5 + 3 + 7 = 15
        // bytes, y.txt adds 1 for 16 in all, and the folders are a, a/c and b. The root itself is
        // not counted.
        writeFile(root + "/x.log", "12345");
        writeFile(root + "/y.txt", "1");
        writeFile(root + "/a/z.log", "123");
        writeFile(root + "/a/c/w.log", "1234567");
        QDir().mkpath(root + "/b");
        return root;
    }

private slots:
    void init()
    {
        f = std::make_unique<FileEditorsFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The fixture goes first, so the editors are closed before the files they point to are
        // removed.
        f.reset();
        m_dir.reset();
    }

    void texts_data()
    {
        // clang-format off
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("equal") << 500u << 500u << "0 ms";
        QTest::newRow("1234 ms") << 1000u << 2234u << "1,234 msec";
        QTest::newRow("one") << 7u << 8u << "1 msec";
        // The clock is an unsigned 32-bit count that wraps. From 0xFFFFFF00 to the wrap is 256,
        // and from there to 0x100 another 256, so the difference is 512 and not a negative number.
        QTest::newRow("over the wrap") << 0xFFFFFF00u << 0x100u << "512 msec";
        // clang-format on
    }
    void texts()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, end);
        QFETCH(QString, text);
        QCOMPARE(elapsedText(start, end), text);
        QCOMPARE(sizeText(12345), QString("12,345 bytes"));
        QCOMPARE(sizeText(5000000000LL), QString("5,000,000,000 bytes"));
        // The negative codes of FileSizeOrError go through the same formatting as real sizes.
        QCOMPARE(sizeText(-53), QString("-53 bytes"));
    }

    void fileSizeOrError()
    {
        writeFile(m_dir->filePath("f"), QByteArray(300, 'x'));
        QCOMPARE(FileSizeOrError(m_dir->filePath("f")), 300);
        QCOMPARE(FileSizeOrError(m_dir->filePath("missing")), -53);
        // A folder gets the same code as a missing file, while a path that runs through a regular
        // file, as on the next line, gets a code of its own.
        QCOMPARE(FileSizeOrError(m_dir->path()), -53);
        QCOMPARE(FileSizeOrError(m_dir->filePath("f/below")), -76);
        // A sparse file beyond 4 GiB keeps its size.
        const QString big = m_dir->filePath("big");
        const int fd = ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        // Sets the length without writing data, so the file takes hardly any disk space.
        // 5,000,000,000 is above 2^32; cut to 32 bits it would read 705,032,704.
        QCOMPARE(::ftruncate(fd, 5000000000LL), 0);
        ::close(fd);
        QCOMPARE(FileSizeOrError(big), 5000000000LL);
    }

    void fileWindow_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("bold");
        QTest::newRow("modified") << "frmPollFileModified" << QStringList{"lblLastModified0", "lblLastModified"};
        QTest::newRow("accessed") << "frmPollFileAccessed" << QStringList{"lblLastAccessed0", "lblLastAccessed"};
        QTest::newRow("size") << "frmPollFileSize" << QStringList{"lblSize0", "lblSize"};
        QTest::newRow("exist") << "frmPollFileExist" << QStringList{};
        // clang-format on
    }
    void fileWindow()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, bold);
        const QString path = m_dir->filePath("data.log");
        writeFile(path, QByteArray(12345, 'x'));
        {
            // setFileTime needs an open file. The time is set after the content was written, since
            // writing would move it again, and the block closes the file before the editor looks
            // at it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)),
                                     QFileDevice::FileModificationTime));
        }
        openWith(form, path);
        auto shown = readWindow();
        clickInfo(form);
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(shown->window, QString("frmFileInfo"));
        QCOMPARE(shown->text["txtName"], QString("data.log"));
        QCOMPARE(shown->text["lblLocation"], m_dir->path());
        QCOMPARE(shown->text["lblSize"], QString("12,345 bytes"));
        QCOMPARE(shown->text["lblLastModified"], QString("2025-03-04 05:06:07"));
        QCOMPARE(shown->text["lblRespTime"], QString("0 ms")); // the manual clock stood still
        QVERIFY(!shown->text["lblType"].isEmpty());
        // The search labels belong to the content check; for the four forms here they must stay
        // hidden.
        QVERIFY(!shown->visible.contains("lblSearchResult"));
        QVERIFY(!shown->visible.contains("lblSearchTime"));
        // Both lists are sorted because the labels are collected in the order of the window's
        // children, which the test does not depend on.
        std::sort(bold.begin(), bold.end());
        shown->bold.sort();
        QCOMPARE(shown->bold, bold);
    }

    void folderWindow()
    {
        const QString form = "frmPollFolderModified";
        openWith(form, m_dir->path());
        auto shown = readWindow();
        clickInfo(form);
        QCOMPARE(shown->window, QString("frmFolderInfo"));
        // For a folder the window leaves the size empty instead of showing a number.
        QCOMPARE(shown->text["lblSize"], QString());
        shown->bold.sort();
        QCOMPARE(shown->bold, (QStringList{"lblLastModified", "lblLastModified0"}));
    }

    void unreachablePath_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description");
        QTest::newRow("file") << "frmPollFileExist" << "missing" << "File not found";
        QTest::newRow("empty path") << "frmPollFileModified" << "" << "File not found";
        // "file" is a regular file, so the path fails at a parent that is no folder. That gives
        // another message than a last name that is merely missing.
        QTest::newRow("below a file") << "frmPollFileSize" << "file/x" << "Path not found";
        QTest::newRow("folder") << "frmPollFolderModified" << "missing" << "File not found";
        QTest::newRow("content") << "frmPollFileContent" << "missing" << "File not found";
        QTest::newRow("counter") << "frmPollFolderFiles" << "missing" << "File not found";
        // PATH stands for the full path, which is known only when the test runs and is put in
        // before the comparison.
        QTest::newRow("content, named pipe") << "frmPollFileContent" << "pipe" << "Path/File access error: PATH (not a regular file)";
        QTest::newRow("link loop") << "frmPollFileModified" << "loop" << "Path/File access error: PATH (a symbolic-link loop)";
        QTest::newRow("folder, link loop") << "frmPollFolderModified" << "loop" << "Path/File access error: PATH (a symbolic-link loop)";
        QTest::newRow("content, link loop") << "frmPollFileContent" << "loop" << "Path/File access error: PATH (a symbolic-link loop)";
        // clang-format on
    }
    void unreachablePath()
    {
        QFETCH(QString, form);
        QFETCH(QString, path);
        QFETCH(QString, description);
        writeFile(m_dir->filePath("file"), "x");
        const QByteArray pipe = QFile::encodeName(m_dir->filePath("pipe"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // The link's target is its own name, so following it leads back to the link until the
        // system gives up.
        QVERIFY(QFile::link("loop", m_dir->filePath("loop")));
        // An empty path must stay empty: joined to the temporary folder it would name that folder,
        // which exists.
        const QString full = path.isEmpty() ? path : m_dir->filePath(path);
        openWith(form, full);
        {
            // No window handler is registered, since a message box alone is expected. The inner
            // scope keeps the watchdog alive until fired() has been read, then ends its thread.
            const PipeWatchdog watchdog(pipe); // a pipe waited on fails here instead of hanging
            clickInfo(form);                   // a window would block here
            QVERIFY2(!watchdog.fired(), "the check waited for a writer of the pipe");
        }
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.lastText(),
                 QString(description).replace("PATH", full) + "\r\nResponse Time:   0 ms");
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
        QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
    }

    void contentSearch_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("result");
        const QByteArray three = "alpha\r\nbeta\r\ngamma ray\r\n";
        QTest::newRow("third line, case ignored") << three << "*GAMMA*" << false << "Search String found on row  3";
        QTest::newRow("case kept") << three << "*GAMMA*" << true << "Search String was not found";
        // The pattern has to cover the whole row: "gamma" does not match "gamma ray", while
        // "*gamma*" in the next case does. Rows are counted from 1.
        QTest::newRow("no wildcards: whole line") << three << "gamma" << false << "Search String was not found";
        QTest::newRow("with wildcards") << three << "*gamma*" << true << "Search String found on row  3";
        QTest::newRow("first match only") << QByteArray("x\nbeta 1\nbeta 2\n") << "beta*" << true << "Search String found on row  2";
        QTest::newRow("last line without end") << QByteArray("a\nb") << "b" << true << "Search String found on row  2";
        // An empty file has no rows, so even "*", which matches any row, finds nothing.
        QTest::newRow("empty file") << QByteArray() << "*" << false << "Search String was not found";
        // clang-format on
    }
    void contentSearch()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, result);
        const QString form = "frmPollFileContent";
        const QString path = m_dir->filePath("c.txt");
        writeFile(path, content);
        openWith(form, path, {{"txtSearchString", pattern}});
        f->control<QCheckBox>(form, "chkCaseSensitive")->setChecked(caseSensitive);
        // The name is given because the content check can bring up its progress window before the
        // result.
        auto shown = readWindow("frmFileInfo");
        clickInfo(form);
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(shown->window, QString("frmFileInfo"));
        QCOMPARE(shown->text["lblSearchResult"], result);
        QCOMPARE(shown->text["lblSearchTime"], QString("0 ms"));
        QCOMPARE(shown->text["lblSize"], sizeText(content.size()));
        QVERIFY(shown->visible.contains("lblSearchResult"));
        QVERIFY(shown->visible.contains("lblSearchTime0"));
        QCOMPARE(shown->bold, QStringList{"lblSearchResult"});
    }

    void malformedPatternReportedOnce_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("module");
        // The module named in the message tells which comparison met the pattern: the case-keeping
        // one, or the case-ignoring one that the folder filters also use.
        QTest::newRow("content, case kept") << "frmPollFileContent" << true << "modCompareBin_StringCompareBin";
        QTest::newRow("content, case ignored") << "frmPollFileContent" << false << "modCompareText_StringCompareText";
        QTest::newRow("folder files") << "frmPollFolderFiles" << false << "modCompareText_StringCompareText";
        QTest::newRow("folder size") << "frmPollFolderSize" << false << "modCompareText_StringCompareText";
        // clang-format on
    }
    void malformedPatternReportedOnce()
    {
        QFETCH(QString, form);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, module);
        QByteArray many;
        // With 50 rows, a check that compared row by row would report the bad pattern up to 50
        // times; the test expects a single report.
        for (int i = 0; i < 50; ++i)
            many += "line\n";
        writeFile(m_dir->filePath("tree/c.txt"), many);
        const bool content = form == "frmPollFileContent";
        // "[a-" opens a character set that is never closed. The same text goes into the search
        // field or the file filter, and sub-folders are ticked only for the folder forms.
        openWith(form, content ? m_dir->filePath("tree/c.txt") : m_dir->filePath("tree"),
                 {{content ? "txtSearchString" : "txtFileFilter", "[a-"}}, !content);
        if (content)
            f->control<QCheckBox>(form, "chkCaseSensitive")->setChecked(caseSensitive);
        // From here on only messages raised by the check itself are counted.
        f->messageBoxes.clear();
        clickInfo(form); // no window and no progress window: nothing is read
        QCOMPARE(f->messageBoxes.texts(), QStringList{"An Error Occured in Module: " + module});
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
    }

    void folderCount_data()
    {
        // clang-format off
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("files, sub-folders") << "frmPollFolderFiles" << true << "*.LOG" << "3" << "3" << "15 bytes";
        // Without sub-folders only x.log with its 5 bytes is left, and the folders directly below
        // the root are not counted either.
        QTest::newRow("files, this folder") << "frmPollFolderFiles" << false << "*.LOG" << "1" << "0" << "5 bytes";
        QTest::newRow("every file") << "frmPollFolderFiles" << true << "*" << "4" << "3" << "16 bytes";
        // An empty filter matches no file, unlike "*", yet the folders are still walked and
        // counted.
        QTest::newRow("empty filter") << "frmPollFolderFiles" << true << "" << "0" << "3" << "0 bytes";
        QTest::newRow("size") << "frmPollFolderSize" << true << "*" << "4" << "3" << "16 bytes";
        // clang-format on
    }
    void folderCount()
    {
        QFETCH(QString, form);
        QFETCH(bool, subFolders);
        QFETCH(QString, filter);
        QFETCH(QString, files);
        QFETCH(QString, folders);
        QFETCH(QString, bytes);
        openWith(form, tree(), {{"txtFileFilter", filter}}, subFolders);
        auto shown = readWindow("frmFolderInfo_Counter");
        clickInfo(form);
        QCOMPARE(f->messageBoxes.count(), 0);
        QCOMPARE(shown->window, QString("frmFolderInfo_Counter"));
        QCOMPARE(shown->text["lblSearchResultFiles"], files);
        QCOMPARE(shown->text["lblSearchResultFolders"], folders);
        QCOMPARE(shown->text["lblSize"], bytes);
        QCOMPARE(shown->text["lblSearchTime"], QString("0 ms"));
        shown->bold.sort();
        // The emphasis follows what the form tests: the number of files for one, the size for the
        // other.
        const QStringList bold = form == "frmPollFolderFiles"
                                     ? QStringList{"lblSearchResultFiles", "lblSearchResultFiles0"}
                                     : QStringList{"lblSize", "lblSize0"};
        QCOMPARE(shown->bold, bold);
    }

    void folderThatCannotBeOpened()
    {
        // A folder whose path is longer than the system takes: made step by step below the
        // tree, it cannot be opened by its full path, whoever runs the test.
        const QString root = tree();
        int fd = ::open(QFile::encodeName(root + "/b").constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        // Each name of 250 characters is within the usual limit of 255 for one name, but 20 of
        // them with their slashes make 5,020 characters, more than the 4,096 Linux takes for a
        // path.
        const QByteArray name(250, 'n');
        for (int i = 0; i < 20; ++i) {
            // Made relative to the open parent, so the system never sees the long path that the
            // count will later try to open.
            QCOMPARE(::mkdirat(fd, name.constData(), 0700), 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            QVERIFY(next >= 0);
            fd = next;
        }
        ::close(fd);
        const QString form = "frmPollFolderFiles";
        openWith(form, root, {{"txtFileFilter", "*"}}, true);
        auto shown = readWindow("frmFolderInfo_Counter");
        clickInfo(form);
        // One message for the whole chain: the count does not go below the folder it failed to
        // open.
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(
            f->messageBoxes.lastText(),
            QString(
                "An Error Occured in Module: CFileCounter_ContarArchivos [Bad file name or number]"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
        // The count went on: every file of the tree.
        QCOMPARE(shown->text["lblSearchResultFiles"], QString("4"));

        // The chain is removed the way it was made, one step at a time.
        QList<int> fds{::open(QFile::encodeName(root + "/b").constData(), O_RDONLY | O_DIRECTORY)};
        // Together with b this makes 20 open folders, the last being level 19, which holds level
        // 20.
        for (int i = 0; i < 19; ++i)
            fds << ::openat(fds.last(), name.constData(), O_RDONLY | O_DIRECTORY);
        while (!fds.isEmpty()) {
            // Works from the deepest level up, because only an empty folder can be removed: level
            // 19 drops level 20, and at the end b drops level 1. After that ordinary paths reach
            // everything in the temporary folder again.
            QCOMPARE(::unlinkat(fds.last(), name.constData(), AT_REMOVEDIR), 0);
            ::close(fds.takeLast());
        }
    }

    // A named pipe, or a file, given as the folder to count: the count says what it is, then
    // shows its window with nothing counted.
    void countOfWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe"
                                    << "a named pipe";
        QTest::newRow("file") << "file"
                              << "a file";
    }
    void countOfWhatIsNoFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString path = m_dir->filePath(name);
        if (name == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            writeFile(path, "x");
        const QString form = "frmPollFolderSize";
        openWith(form, path, {{"txtFileFilter", "*"}});
        auto shown = readWindow("frmFolderInfo_Counter");
        clickInfo(form);
        // The whole list is compared, so the message must come exactly once.
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList{QString("An Error Occured in Module: CFileCounter_ContarArchivos "
                                     "[Path/File access error: %1 (%2, not a folder)]")
                                 .arg(path, kind)});
        QCOMPARE(shown->text["lblSearchResultFiles"], QString("0"));
    }

    void cancelDuringALargeCount()
    {
        // 80 x 80 folders with a file each.
        const QString root = m_dir->filePath("large");
        QVERIFY(QDir().mkpath(root));
        // 80 outer and 6,400 inner folders make 6,480, with 6,400 files. A whole count must show
        // these figures, and a cancelled one must stay below 6,400 files.
        for (int i = 0; i < 80; ++i) {
            const QByteArray d = QFile::encodeName(QString("%1/d%2").arg(root).arg(i));
            QCOMPARE(::mkdir(d.constData(), 0700), 0);
            for (int j = 0; j < 80; ++j) {
                const QByteArray e = d + "/e" + QByteArray::number(j);
                QCOMPARE(::mkdir(e.constData(), 0700), 0);
                const int fd = ::open((e + "/f.log").constData(), O_CREAT | O_WRONLY, 0600);
                QVERIFY(fd >= 0 && ::write(fd, "x", 1) == 1);
                ::close(fd);
            }
        }
        const QString form = "frmPollFolderFiles";
        openWith(form, root, {{"txtFileFilter", "*.log"}}, true);

        auto shown = std::make_shared<Shown>();
        // Registered before the handler of the result window, in the order in which the two
        // windows appear.
        const auto seen = cancelAfterTicks();
        // After "Action Canceled by User" the window with the partial figures follows.
        onNextModal(
            [shown](QDialog *d) {
                for (QLabel *l : d->findChildren<QLabel *>())
                    shown->text.insert(l->objectName(), l->text());
                d->accept();
            },
            "frmFolderInfo_Counter");
        clickInfo(form);
        QCOMPARE(seen->title, QString("Processing...."));
        QCOMPARE(seen->label, QString("Processing ...  please wait"));
        QVERIFY(seen->ticks >= 3);
        QVERIFY(seen->visibleAtCancel);
        // Cancel disables itself as soon as it is pressed, so the operator cannot press it twice.
        QVERIFY(!seen->cancelEnabledAfter);
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.last().title, QString("Cancel Action"));
        QCOMPARE(f->messageBoxes.lastText(), QString("Action Canceled by User"));
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::None);
        const QString files = shown->text["lblSearchResultFiles"];
        QVERIFY2(files.endsWith(" (partial)"), qPrintable(files));
        // Takes the part before the first space, so "123 (partial)" gives 123, and checks that the
        // count really stopped early.
        QVERIFY2(files.section(' ', 0, 0).toInt() < 6400, qPrintable(files));
        QVERIFY(shown->text["lblSearchResultFolders"].endsWith(" (partial)"));
        QVERIFY(shown->text["lblSize"].endsWith(" bytes (partial)"));

        // The next count is a whole one again.
        auto again = readWindow("frmFolderInfo_Counter");
        clickInfo(form);
        QCOMPARE(again->text["lblSearchResultFiles"], QString("6400"));
        QCOMPARE(again->text["lblSearchResultFolders"], QString("6480"));
    }

    // A file of 64 GiB (sparse, one endless line of zeros): the content check reads it on a
    // thread of its own while the console's events run; Cancel stops it, "Action Canceled by
    // User" follows, then the result of what was read, marked partial.
    void cancelDuringALargeContentSearch()
    {
        const QString path = m_dir->filePath("huge.log");
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        // 64 << 30 is 68,719,476,736, the size the window shows later. It is the size of the file,
        // not of the part that was read, so it carries no partial mark.
        QCOMPARE(::ftruncate(fd, 64LL << 30), 0);
        ::close(fd);
        const QString form = "frmPollFileContent";
        openWith(form, path, {{"txtSearchString", "*never*"}});

        const auto seen = cancelAfterTicks();
        auto shown = readWindow("frmFileInfo");
        clickInfo(form);
        QCOMPARE(seen->title, QString("Processing...."));
        QVERIFY(seen->ticks >= 3);
        QVERIFY(seen->visibleAtCancel);
        QCOMPARE(f->messageBoxes.count(), 1);
        QCOMPARE(f->messageBoxes.last().title, QString("Cancel Action"));
        QCOMPARE(f->messageBoxes.lastText(), QString("Action Canceled by User"));
        QCOMPARE(shown->window, QString("frmFileInfo"));
        // The mark tells the operator that the text was not found in the part read, which says
        // nothing about the rest.
        QCOMPARE(shown->text["lblSearchResult"], QString("Search String was not found (partial)"));
        QCOMPARE(shown->text["lblSize"], QString("68,719,476,736 bytes"));

        // A search that ends by itself is whole again.
        writeFile(path, "alpha\nnever mind\n");
        auto again = readWindow("frmFileInfo");
        clickInfo(form);
        QCOMPARE(again->text["lblSearchResult"], QString("Search String found on row  2"));
        // Still the one message from the cancelled search: the second search added none.
        QCOMPARE(f->messageBoxes.count(), 1);
    }
};

// Creates a QApplication, which the editors, their modal windows and the watchdog's queued call
// all need.
QTEST_MAIN(TestInfoChecks)
#include "tst_infochecks_gui.moc"
