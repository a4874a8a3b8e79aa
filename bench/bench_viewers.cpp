// The SNMP-test alarm log pane of the console over a log of 10,000 lines (the most its table
// holds), as the operator meets it: the console's main window with its navigation bar, in a
// real window of the X server (Qt's xcb platform; a private Xvfb is started when no display is
// given), and a mouse click on the item "SNMP Test" of the group "Log Files". Timed from the
// click to the grid painted with its rows and "Records:" showing 10000, which is what the
// operator waits for; the process's CPU time over the same span beside it. Then, in the same
// window, the reader alone, header clicks that sort by test name and by time, and a filter
// choice. Each step runs several times; best and median are printed, with the machine's load
// average before and after (the figures of a busy machine are slower).
//
//   bench_viewers [--lines N] [--runs R] [--offscreen]
//
// --offscreen runs on Qt's offscreen platform instead of a window.

#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"
#include "console/viewers/servicelogs.h"
#include "console/viewers/viewerpane.h"

#include "support/consolefixture.h"

#include "bench/alarmlog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QToolBox>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::console;

namespace {

struct Figures {
    double best = 0;
    double median = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

Figures measure(int runs, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return figures(ms);
}

void print(const char *what, const Figures &f)
{
    std::printf("%-48s best %8.1f ms   median %8.1f ms\n", what, f.best, f.median);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// A private X server for the window: Xvfb on a display number it chooses itself.
class PrivateXServer {
public:
    bool start()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        const int writeEnd = fds[1];
        m_server.setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
        m_server.start();
        ::close(fds[1]);
        QByteArray number;
        if (m_server.waitForStarted(5000)) {
            char c;
            // Xvfb writes its display number once it listens; bounded by the pipe's end.
            while (::read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        qputenv("DISPLAY", ":" + number);
        return true;
    }
    ~PrivateXServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
};

// Runs the events until `done`, at most `ms` milliseconds.
bool runEventsUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Notes when the grid's rows have been painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Noted on its way in; the view paints it before the event loop looks at the flag.
        // (Handing the event to the viewport itself would skip the view's own painting.)
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A click on an item of the group shown, in the middle of its entry.
void clickItem(NavBar *bar, const QString &caption)
{
    for (QListWidget *list : bar->findChildren<QListWidget *>()) {
        if (!list->isVisible())
            continue;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == caption) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool offscreen = false;
    int lines = AlarmLogCapacity;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--offscreen")
            offscreen = true;
        else if (a == "--lines" && i + 1 < argc)
            lines = QByteArray(argv[++i]).toInt();
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
    }
    PrivateXServer xserver;
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && !xserver.start()) {
            std::fprintf(stderr, "No display and no Xvfb to start (apt-get install xvfb)\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);

    test::ConsoleFixture f;
    registerViewerPanes(f.panes);
    {
        QFile log(f.home.filePath(QStringLiteral("LogFiles-Snmp.txt")));
        if (!log.open(QIODevice::WriteOnly) || log.write(bench::alarmLog(lines)) < 0)
            return 1;
    }
    std::printf("SNMP-test alarm log of %d lines (%lld bytes), %d runs each, platform %s\n", lines,
                QFile(f.home.filePath(QStringLiteral("LogFiles-Snmp.txt"))).size(), runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    MainWindow window(f.context);
    window.exitProgram = [] {};
    window.buildPanes();
    window.startPaneDispatch();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    NavBar *bar = window.outLookBar();
    auto *groups = window.findChild<QToolBox *>(QStringLiteral("outLookBarGroups"));
    auto *pane = dynamic_cast<ViewerPane *>(f.panes.pane(QStringLiteral("frmLogFilesSnmp")));
    if (!pane)
        return 1;
    auto *grid = pane->findChild<QTableWidget *>(QStringLiteral("grdList"));
    auto *records = pane->secondWidget()->findChild<QLineEdit *>(QStringLiteral("txtRecords"));
    PaintWatch watch;
    grid->viewport()->installEventFilter(&watch);

    // The first display: the group's click shows its first item, this log, for the first time.
    {
        QElapsedTimer t;
        t.start();
        for (QAbstractButton *b :
             groups->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (b->text() == QLatin1String("Log Files"))
                QTest::mouseClick(b, Qt::LeftButton);
        }
        if (!runEventsUntil([&] { return watch.painted && grid->isVisible(); })
            || f.messageBoxes.count() != 0)
            return 1;
        print("first display (the group's click), painted",
              figures({double(t.nsecsElapsed()) / 1e6}));
    }

    // The click, from another log (an empty one) to the SNMP-test alarm log, to its paint.
    std::vector<double> clickMs;
    std::vector<double> clickCpuMs;
    for (int r = 0; r < runs; ++r) {
        clickItem(bar, QStringLiteral("Windows Event"));
        runEventsUntil([] { return false; }, 200);
        watch.painted = false;
        const std::clock_t cpu0 = std::clock();
        QElapsedTimer t;
        t.start();
        clickItem(bar, QStringLiteral("SNMP Test"));
        const bool shown = runEventsUntil([&] { return watch.painted && grid->isVisible(); });
        clickMs.push_back(double(t.nsecsElapsed()) / 1e6);
        clickCpuMs.push_back(double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC);
        if (!shown || records->text() != QString::number(lines)) {
            std::fprintf(stderr, "the pane did not show %d records (it shows \"%s\")\n", lines,
                         qPrintable(records->text()));
            return 1;
        }
    }
    print("click to the painted pane (Records: N)", figures(clickMs));
    print("  CPU of the process over it", figures(clickCpuMs));
    std::printf("grid %d x %d px in a window of %d px, %d rows shown\n", grid->width(),
                grid->height(), window.width(), grid->rowCount());

    const DateTexts dates = DateTexts::forLocale(QStringLiteral("YYYY-MM-DD"));
    EntryTable table(AlarmLogCapacity);
    print("reader (ReadTrapLog_Snmp)",
          measure(runs, [&] { ReadTrapLog_Snmp(f.home.path(), dates, table); }));

    // Test name and time in turn, so that every click reorders the rows; each to its paint.
    int clicks = 0;
    print("header click, \"Test Name\" or \"Time\", painted", measure(runs, [&] {
              watch.painted = false;
              pane->headerClick(clicks++ % 2 ? 1 : 4);
              runEventsUntil([&] { return watch.painted; });
          }));
    QComboBox *device = pane->secondWidget()->findChild<QComboBox *>(QStringLiteral("cboDevice"));
    print("device filter chosen, painted", measure(runs, [&] {
              watch.painted = false;
              device->setCurrentIndex(1 + device->currentIndex() % (device->count() - 1));
              pane->rebuild();
              runEventsUntil([&] { return watch.painted; });
          }));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    window.hide();
    return grid->rowCount() > 0 ? 0 : 1;
}
