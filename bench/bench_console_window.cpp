// The windows that bench_console starts, in <build>/bench/helpers where scripts/bench does not
// run them. The first argument says which:
//   bare      a bare Qt Widgets main window (a menu, a status bar, an empty central widget)
//   console   the console itself, started as the program Tavrel starts it (runConsole)
// With --log the console then goes to the SNMP-test alarm log, as choosing "Log Files" in its
// navigation bar does. Each writes on its standard output, as CLOCK_MONOTONIC nanoseconds:
//   main NS          at the entry of main()
//   painted NS       once its main window was painted for the first time
//   log ROWS NS      (--log) once the log's rows are in the pane

#include "bench/procstat.h"

#include "console/consoleapp.h"
#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace tavrel;

namespace {

void report(const char *what, qint64 value = -1)
{
    if (value >= 0)
        std::printf("%s %lld %lld\n", what, (long long)value, (long long)bench::nowNs());
    else
        std::printf("%s %lld\n", what, (long long)bench::nowNs());
    std::fflush(stdout);
}

// Reports the first paint of `window`, then runs `next` (once).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> next) : m_next(std::move(next))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            report("painted");
            if (m_next)
                QTimer::singleShot(0, this, m_next);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> m_next;
    bool m_done = false;
};

// The operator's choice of the "Log Files" group, whose first item is the SNMP-test log.
void openAlarmLog(console::MainWindow &window)
{
    console::NavBar *bar = window.outLookBar();
    for (int g = 0; g < bar->groupCount(); ++g) {
        if (bar->groupCaption(g) == QLatin1String("Log Files"))
            bar->chooseGroup(g);
    }
    int rows = -1;
    for (const QTableWidget *grid :
         window.findChildren<QTableWidget *>(QStringLiteral("grdList"))) {
        if (grid->isVisible())
            rows = grid->rowCount();
    }
    report("log", std::max(rows, 0));
}

} // namespace

int main(int argc, char **argv)
{
    report("main");
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const bool log = argc > 2 && std::strcmp(argv[2], "--log") == 0;
    if (bare) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Bare window"));
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        window.statusBar()->showMessage(QStringLiteral("Ready"));
        window.setCentralWidget(new QWidget);
        window.resize(660, 649);
        FirstPaint painted(&window, {});
        window.show();
        return app.exec();
    }
    std::unique_ptr<FirstPaint> painted;
    return console::runConsole(argc, argv, [&](console::MainWindow &window) {
        painted = std::make_unique<FirstPaint>(&window, [&window, log] {
            if (log)
                openAlarmLog(window);
        });
    });
}
