// The tick and the idle exit: an hour of ticks without navigation ends the console after
// committing the pane shown; navigation starts the count again; typing does not; a modal window
// or a long operation holds the exit back, and so does a commit the database refuses.
#include "console/service/servicelink.h"
#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"

#include "support/consolefixture.h"
#include "testpanes.h"

#include <QDialog>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

struct Console {
    ConsoleFixture f;
    PaneLog log;
    QUdpSocket agent; // takes the status requests, answers none
    int exits = 0;
    std::unique_ptr<MainWindow> w;
    ServiceLink *link = nullptr;

    Console()
    {
        registerRecordingPanes(f.panes, log);
        agent.bind(QHostAddress::LocalHost, 0);
        w = std::make_unique<MainWindow>(f.context);
        link = &connectServiceLink(*w, f.context);
        w->exitProgram = [this] { ++exits; };
        w->buildPanes();
        w->startPaneDispatch();
        link->open("127.0.0.1", agent.localPort());
        log.take();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            w->timer1_Timer();
    }
};

} // namespace

class TestIdleExit : public QObject {
    Q_OBJECT
private slots:
    void anHourWithoutNavigation()
    {
        Console c;
        c.ticks(720);
        QCOMPARE(c.f.state.gIdleSeconds, 3600);
        QCOMPARE(c.exits, 0);
        QCOMPARE(c.log.take(), QStringList());
        c.ticks(1);
        QCOMPARE(c.exits, 1);
        QCOMPARE(c.log.take(), QStringList({"commit frmPollSingle"}));
        QVERIFY(c.w->isShutDown());
        QVERIFY(!c.w->timer1()->isActive());
        c.ticks(1); // no tick after the end
        QCOMPARE(c.exits, 1);
        QCOMPARE(c.f.messageBoxes.count(), 0);
    }

    void navigationStartsTheCountAgain()
    {
        Console c;
        c.ticks(700);
        c.w->outLookBar()->chooseItem("Poll_List");
        QCOMPARE(c.f.state.gIdleSeconds, 0);
        c.ticks(21);
        QCOMPARE(c.exits, 0);
        c.ticks(700);
        QCOMPARE(c.exits, 1);
    }

    void editingDoesNotCount()
    {
        Console c;
        c.ticks(720);
        c.f.editState.SetUndoUpdateEnabled(true); // an edit inside the pane
        c.ticks(1);
        QCOMPARE(c.exits, 1);
    }

    void neverInsideAModalWindow()
    {
        Console c;
        c.ticks(720);
        QDialog dialog(c.w.get());
        int exitsInside = -1;
        QTimer::singleShot(0, &dialog, [&] {
            c.ticks(3);
            exitsInside = c.exits;
            dialog.reject();
        });
        dialog.exec();
        QCOMPARE(exitsInside, 0);
        QVERIFY(c.f.state.gIdleSeconds > 3600);
        c.ticks(1);
        QCOMPARE(c.exits, 1);
    }

    void neverDuringALongOperation()
    {
        Console c;
        c.ticks(720);
        {
            BusyOperation compiling(c.f.state);
            c.ticks(5);
            QCOMPARE(c.exits, 0);
        }
        c.ticks(1);
        QCOMPARE(c.exits, 1);
    }

    void refusedCommitKeepsTheConsole()
    {
        Console c;
        c.log.failCommit << "frmPollSingle";
        c.ticks(721);
        QCOMPARE(c.exits, 0);
        QVERIFY(!c.w->isShutDown());
        QCOMPARE(c.log.take(), QStringList({"commit frmPollSingle"}));
        QCOMPARE(c.f.messageBoxes.count(), 1); // the commit's own failure box
        c.log.failCommit.clear();
        c.ticks(1);
        QCOMPARE(c.exits, 1);
    }

    void eachTickAsksTheService()
    {
        Console c;
        const qint32 before = c.f.state.gRequestId;
        c.ticks(2);
        QCOMPARE(c.f.state.gRequestId, before + 2);
        QVERIFY(c.agent.waitForReadyRead(2000));
    }
};

QTEST_MAIN(TestIdleExit)
#include "tst_idleexit_gui.moc"
