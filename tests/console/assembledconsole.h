#pragma once
// The console put together as the program puts it together (assembleConsole: every console
// library's panes registered, the main window, Service Control), started by its own start-up
// over a temporary program folder, with the scripted message boxes and file dialogs, a manual
// clock and a service manager held in memory. Its modal dialogs are answered by name
// (ModalAnswers); the operator's way through the navigation bar is real mouse clicks on the
// group headers, the items and the tabs; its menus and its toolbar are clicked too.
// Header-only.

#include "common/db/connection.h"
#include "common/servicecontrol.h"
#include "console/consoleapp.h"
#include "console/mib/mibtreetest.h"
#include "console/shell/consolestartup.h"
#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"
#include "console/shell/panetable.h"
#include "support/consolefixture.h"
#include "support/fakeservicemanager.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QtTest>

#include <memory>

namespace tavrel::test {

struct AssembledConsole {
    ConsoleFixture f;
    FakeServiceManager serviceManager;
    ServiceControl serviceControl{serviceManager};
    ModalAnswers answers;
    std::unique_ptr<console::MainWindow> window;
    std::unique_ptr<console::ConsoleStartup> startup;

    // SNMPc's folder as the operator enters it at start-up, with one node icon.
    QString snmpcDir() const { return f.home.filePath(QStringLiteral("snmpc")); }
    QString iconPath() const { return snmpcDir() + QStringLiteral("/bitmaps/router.ico"); }

    // Prepares the program folder so that start-up asks for SNMPc's folder and shows the
    // getting-started dialog, with a MIB database compiled from fixture modules; false (with
    // `why`) when the preparation failed.
    bool prepare(QString *why)
    {
        // No "win.ini": SNMPc's folder comes from the operator.
        qputenv("WINDIR", QFile::encodeName(f.home.filePath(QStringLiteral("windows"))));
        QDir().mkpath(snmpcDir() + QStringLiteral("/bitmaps"));
        QFile icon(iconPath());
        if (!icon.open(QIODevice::WriteOnly) || icon.write("icon") != 4) {
            *why = QStringLiteral("no icon file");
            return false;
        }
        icon.close();
        f.db().updateFirstRow(QStringLiteral("Settings_General"),
                              {{QStringLiteral("StartupMessage"), true},
                               {QStringLiteral("SnmpcMapDbSync"), true},
                               {QStringLiteral("SnmpcDir"), QString()},
                               {QStringLiteral("StartupMibInfo"), true}});
        *why = compileMibFixture(f.home.path(), {"SYSX.mib", "PICKA.mib", "PICKB.mib"});
        return why->isEmpty();
    }

    // The program's own composition and start-up; the prompts of start-up are answered by
    // `answers`. The tick stays off: the service link is not what these tests are about.
    console::ConsoleStartup::Result start()
    {
        window = console::assembleConsole(f.context, serviceControl);
        window->exitProgram = [] {};
        startup = std::make_unique<console::ConsoleStartup>(f.context, *window);
        const console::ConsoleStartup::Result r = startup->run(f.home.path());
        window->timer1()->stop();
        if (r == console::ConsoleStartup::Result::Started) {
            window->show();
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window.get());
        }
        return r;
    }

    ~AssembledConsole()
    {
        window.reset();
        startup.reset();
    }

    console::NavBar *bar() const { return window->outLookBar(); }

    // --- The operator's clicks on the navigation bar -------------------------------------
    bool clickGroup(const QString &caption)
    {
        auto *groups = window->findChild<QToolBox *>(QStringLiteral("outLookBarGroups"));
        for (QAbstractButton *b :
             groups->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (b->text() == caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }
    bool clickItem(const QString &caption)
    {
        auto *list = window->findChild<QListWidget *>(
            QStringLiteral("outLookBarItems%1").arg(bar()->currentGroup()));
        if (!list)
            return false;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == caption) {
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
                return true;
            }
        }
        return false;
    }
    bool clickTab(const QString &tabKey)
    {
        auto *tabs = window->findChild<QTabBar *>(QStringLiteral("outLookBarTabs"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabData(i).toString() == tabKey) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                return true;
            }
        }
        return false;
    }
    // Group header, item and tab of the pane, clicked in turn; true when the pane is shown.
    bool show(const console::PaneRow &row)
    {
        if (!clickGroup(row.group) || !clickItem(row.itemCaption) || !clickTab(row.tabKey))
            return false;
        console::Pane *pane = f.panes.existing(row.firstForm);
        // Shown means on the screen: laid out in the result pane.
        return pane && f.state.gPaneForm == row.firstForm
               && bar()->shownFirstPane() == pane->widget()
               && QTest::qWaitFor([pane] { return !pane->widget()->visibleRegion().isEmpty(); });
    }

    // --- Menus ---------------------------------------------------------------------------
    void trigger(const char *action)
    {
        window->findChild<QAction *>(QLatin1String(action))->trigger();
    }
    // The main window active again, as a desktop makes it when a popup (a menu, a list's
    // entries) closes; the offscreen platform leaves the closed popup the active window.
    bool reactivate()
    {
        if (QApplication::activeWindow() == window.get())
            return true;
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    // Clicks the menu `menu` in the menu bar, then its item `action`; true when the menu opened
    // and closed again (a click on a disabled item leaves it open: it is closed with Escape).
    bool chooseFromMenu(const char *menu, const char *action)
    {
        QMenuBar *bar = window->menuBar();
        auto *m = window->findChild<QMenu *>(QLatin1String(menu));
        auto *a = window->findChild<QAction *>(QLatin1String(action));
        if (!m || !a || !reactivate())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
        if (!QTest::qWaitFor([m] { return m->isVisible(); }))
            return false;
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        const bool chosen = QTest::qWaitFor([m] { return !m->isVisible(); });
        if (!chosen)
            QTest::keyClick(m, Qt::Key_Escape);
        return reactivate() && chosen;
    }
    // Clicks the toolbar button of `action`; false when it is disabled.
    bool clickToolButton(const char *action)
    {
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("toolBar1"));
        QWidget *button = bar->widgetForAction(window->findChild<QAction *>(QLatin1String(action)));
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // A control of a pane by its object name.
    template<class T = QWidget>
    T *control(const QString &form, const QString &name)
    {
        return f.control<T>(form, name);
    }
};

// The operator moves into the box, replaces its text by typing and moves on with Tab.
inline void retype(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The dialog's button of that object name, clicked with the mouse.
inline void clickButton(QWidget *dialog, const char *name)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

} // namespace tavrel::test
