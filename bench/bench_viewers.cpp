// The SNMP-test alarm log pane of the console over a log of 10,000 lines (the most its table
// holds), offscreen: the reader alone, the pane's loader as the navigation bar runs it (read,
// filter lists, rows, grid) followed by its first paint, header clicks that sort by test name and
// by time, and a filter choice. Each step is timed over several runs; best and median are
// printed, with the process's CPU time per run of the loader.
//
//   bench_viewers [--lines N] [--runs R]

#include "console/shell/servicelogs.h"
#include "console/shell/viewerpane.h"

#include "support/consolefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace tavrel;
using namespace tavrel::console;

namespace {

QByteArray alarmLog(int lines)
{
    QByteArray data;
    data.reserve(qsizetype(lines) * 90);
    for (int n = 1; n <= lines; ++n) {
        const int second = n % 86400;
        data += QStringLiteral("2024-03-%1 %2:%3:%4\t%5\t%6\tTest %7\tnode-%8\t")
                    .arg(1 + n / 86400, 2, 10, QLatin1Char('0'))
                    .arg(second / 3600, 2, 10, QLatin1Char('0'))
                    .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                    .arg(n)
                    .arg(n % 2 ? QStringLiteral("alarmNew") : QStringLiteral("alarmCleared"))
                    .arg(n % 50)
                    .arg(n % 200)
                    .toUtf8();
        data += "Value of ifInOctets.3 is " + QByteArray::number(n * 37) + " on the uplink\r\n";
    }
    return data;
}

struct Figures {
    double best = 0;
    double median = 0;
};

Figures measure(int runs, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s best %8.1f ms   median %8.1f ms\n", what, f.best, f.median);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = AlarmLogCapacity;
    int runs = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--lines"))
            lines = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }

    test::ConsoleFixture f;
    registerViewerPanes(f.panes);
    {
        QFile log(f.home.filePath(QStringLiteral("LogFiles-Snmp.txt")));
        if (!log.open(QIODevice::WriteOnly) || log.write(alarmLog(lines)) < 0)
            return 1;
    }
    std::printf("SNMP-test alarm log of %d lines (%lld bytes), %d runs each\n", lines,
                QFile(f.home.filePath(QStringLiteral("LogFiles-Snmp.txt"))).size(), runs);

    const DateTexts dates = DateTexts::forLocale(QStringLiteral("YYYY-MM-DD"));
    EntryTable table(AlarmLogCapacity);
    print("reader (ReadTrapLog_Snmp)",
          measure(runs, [&] { ReadTrapLog_Snmp(f.home.path(), dates, table); }));

    auto *pane = dynamic_cast<ViewerPane *>(f.openPane(QStringLiteral("frmLogFilesSnmp")));
    if (!pane || f.messageBoxes.count() != 0)
        return 1;
    pane->resize(660, 420);
    QTableWidget *grid = pane->findChild<QTableWidget *>(QStringLiteral("grdList"));

    const std::clock_t cpu0 = std::clock();
    print("pane loader (read, lists, rows, grid)", measure(runs, [&] { pane->load(); }));
    const double cpuMs = double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC / runs;
    print("pane loader and its first paint", measure(runs, [&] {
              pane->load();
              pane->grab();
          }));
    std::printf("%-44s %8.1f ms per load\n", "CPU of the process during the loader", cpuMs);
    std::printf("rows shown: %d\n", grid->rowCount());

    // Test name and time in turn, so that every click reorders the rows.
    int clicks = 0;
    print("header click, \"Test Name\" or \"Time\"",
          measure(runs, [&] { pane->headerClick(clicks++ % 2 ? 1 : 4); }));
    QComboBox *device = pane->secondWidget()->findChild<QComboBox *>(QStringLiteral("cboDevice"));
    print("device filter chosen (rows, grid)", measure(runs, [&] {
              device->setCurrentIndex(1 + device->currentIndex() % (device->count() - 1));
              pane->rebuild();
          }));
    return grid->rowCount() > 0 ? 0 : 1;
}
