// What assistive technology reads of the assembled console: for every pane of the bar, the
// main window's accessibility tree (as QAccessible hands it to the desktop's bridge) is walked
// from the top, and every text shown in a visible label must be read there, by the label
// itself, and every visible input must carry a name: its label's (the buddy, which the bridge
// reports as "labelled by"), or a name of its own. A combo box reports its current entry as its
// name, so only its label names it. The status bar's panels and Service Control's info line
// show changing texts, which must stay readable. And every pane is reached with the keyboard
// alone; every stop of the window's Tab ring, on every pane, is a control with a name that shows
// the focus; Service Control goes on by the space bar from the button the focus is left on.
#include "assembledconsole.h"
#include "accessibilitywalk.h"
#include "support/keyboard.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextDocument>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        c = std::make_unique<AssembledConsole>();
        QString why;
        QVERIFY2(c->prepare(&why), qPrintable(why));
        c->answers.on("frmEnterPath", [](QDialog *d) { clickButton(d, "cmdCancel"); });
        c->answers.on("frmStartupMessage", [](QDialog *d) { clickButton(d, "cmdContinue"); });
        QCOMPARE(c->start(), ConsoleStartup::Result::Started);
        c->answers.take();
        QAccessible::setActive(true);
    }
    void cleanupTestCase() { c.reset(); }

    void everyPaneReads_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < paneTable().size(); ++i)
            QTest::addRow("%s", qPrintable(paneTable()[i].firstForm)) << i;
    }
    void everyPaneReads()
    {
        QFETCH(int, row);
        QVERIFY(c->show(paneTable()[row]));
        const QStringList faults = unreadable(c->window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The service's state in the first panel reads as the text shown, whatever it is.
    void statusPanelsReadTheirText()
    {
        for (const QString &text : {QStringLiteral("Tavrel Service is running."),
                                    QStringLiteral("Communication with Tavrel Service Failed")}) {
            c->window->setPanelText(1, text);
            c->window->setPanelText(2, QStringLiteral("12"));
            c->window->setPanelText(3, QStringLiteral("0 Days 01:02"));
            for (int p = 1; p <= 3; ++p) {
                auto *panel = c->window->statusBar()->findChild<QLabel *>(
                    QStringLiteral("statusPanel%1").arg(p));
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(panel);
                QCOMPARE(a->text(QAccessible::Name), panel->text());
                QVERIFY(!a->text(QAccessible::Description).isEmpty()); // what the panel is for
            }
            const QStringList faults = unreadable(c->window.get());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
    }

    // Service Control's info line reads what the window says about the service.
    void serviceControlInfoReadsItsText()
    {
        QString read;
        QStringList faults;
        c->answers.on(
            "frmNtService",
            [&](QDialog *d) {
                auto *info = d->findChild<QLabel *>("lblInfo");
                read = QAccessible::queryAccessibleInterface(info)->text(QAccessible::Name);
                faults = unreadable(d);
                clickButton(d, "cmdDone");
            },
            [](QDialog *d) { return d->findChild<QPushButton *>("cmdDone")->isEnabled(); });
        c->trigger("mnuFileService");
        QCOMPARE(c->answers.take(), QStringList({"frmNtService"}));
        QCOMPARE(read, QString("The service is not installed."));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Service Control by keyboard alone: opened from the File menu by its mnemonics; after each
    // refresh and action the focus is on the button of the likely next step, so the space bar
    // does that step: Install, Start, Stop, Start again, Shift+Tab to Uninstall, Tab to Done.
    void serviceControlByKeyboard()
    {
        FakeServiceManager &m = c->serviceManager;
        m.installed = false;
        m.calls.clear();
        QWidget *w = c->window.get();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const auto focused = [] {
            QWidget *f = QApplication::focusWidget();
            auto *b = qobject_cast<QPushButton *>(f);
            return b ? b->objectName() + QStringLiteral(" ") + b->text() : describe(f);
        };
        QStringList seen;
        bool closedBySpace = false;
        c->answers.on(
            "frmNtService",
            [&](QDialog *d) {
                const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mod = {}) {
                    QWidget *f = QApplication::focusWidget();
                    QTest::keyClick(f ? f : d, key, mod);
                    if (d->isVisible())
                        seen << focused();
                };
                seen << focused();
                for (int i = 0; i < 3; ++i)
                    press(Qt::Key_Space);
                press(Qt::Key_Backtab, Qt::ShiftModifier);
                press(Qt::Key_Space);
                press(Qt::Key_Tab);
                press(Qt::Key_Space);
                closedBySpace = !d->isVisible();
                if (d->isVisible())
                    clickButton(d, "cmdDone");
            },
            [](QDialog *d) {
                return d->isActiveWindow() && d->findChild<QPushButton *>("cmdDone")->isEnabled();
            });
        QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QTest::keyClick(menu, 's');
        QCOMPARE(c->answers.take(), QStringList({"frmNtService"}));
        // As one line, so that a failure shows the whole way.
        QCOMPARE(seen.join(QStringLiteral(", ")),
                 QStringLiteral("cmdInstall Install Service, cmdStart Start Service, "
                                "cmdStart Stop Service, cmdStart Start Service, "
                                "cmdInstall Uninstall Service, cmdInstall Install Service, "
                                "cmdDone &Done"));
        QVERIFY(closedBySpace);
        QCOMPARE(m.actions(), QStringList({"install", "start", "stop", "remove"}));
        QVERIFY(!m.installed);
    }

    // Round the Tab ring of the main window with each pane shown: every stop is a control,
    // named, and shows that it has the focus.
    void everyTabStopReadsAndShowsFocus_data() { everyPaneReads_data(); }
    void everyTabStopReadsAndShowsFocus()
    {
        QFETCH(int, row);
        QVERIFY(c->show(paneTable()[row]));
        QWidget *w = c->window.get();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        c->f.messageBoxes.clear();
        // Laid out: the pane at the top of the result pane, where the operator sees it.
        QTRY_COMPARE(c->bar()->shownFirstPane()->pos(), QPoint(0, 0));
        const QStringList faults = tabRingFaults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    }

    // Every pane by keyboard alone, in the bar's order: Tab to the group's header and the space
    // bar, Tab to its items and the arrow keys, Tab to the tabs and the arrow keys. Whatever
    // the arrow keys highlight is the pane shown, and the focus stays where it was.
    void everyPaneByKeyboard()
    {
        QWidget *w = c->window.get();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        c->f.messageBoxes.clear();
        NavBar *bar = c->bar();
        for (const PaneRow &row : paneTable()) {
            const int group = int(paneGroups().indexOf(row.group));
            if (bar->currentGroup() != group) {
                QVERIFY2(tabTo(w, buttonCaptioned(row.group)), qPrintable(row.group));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                QCOMPARE(bar->currentGroup(), group);
            }
            const QString listName = QStringLiteral("outLookBarItems%1").arg(group);
            auto *list = w->findChild<QListWidget *>(listName);
            if (bar->currentItemKey() != row.itemKey) {
                QVERIFY(tabTo(w, widgetNamed(listName)));
                const int target = int(bar->itemKeys(group).indexOf(row.itemKey));
                for (int i = 0; i < 10 && bar->currentItemKey() != row.itemKey; ++i) {
                    QTest::keyClick(list, target > list->currentRow() ? Qt::Key_Down : Qt::Key_Up);
                    QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(),
                             bar->currentItemKey());
                    QCOMPARE(QApplication::focusWidget(), list);
                }
            }
            const QString collection = bar->itemTabCollection(group, row.itemKey);
            if (bar->currentTabKey(collection) != row.tabKey) {
                QVERIFY(tabTo(w, widgetNamed("outLookBarTabs")));
                auto *tabs = qobject_cast<QTabBar *>(QApplication::focusWidget());
                const int target = int(bar->tabKeys(collection).indexOf(row.tabKey));
                for (int i = 0; i < 10 && bar->currentTabKey(collection) != row.tabKey; ++i) {
                    QTest::keyClick(tabs,
                                    target > tabs->currentIndex() ? Qt::Key_Right : Qt::Key_Left);
                    QCOMPARE(tabs->tabData(tabs->currentIndex()).toString(),
                             bar->currentTabKey(collection));
                }
            }
            QCOMPARE(c->f.state.gPaneForm, row.firstForm);
            QCOMPARE(bar->shownFirstPane(), c->f.panes.existing(row.firstForm)->widget());
        }
        QCOMPARE(c->f.messageBoxes.texts(), QStringList());
    }

private:
    std::unique_ptr<AssembledConsole> c;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility_gui.moc"
