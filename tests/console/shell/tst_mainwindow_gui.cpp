// The main window over recording panes and a real editor: the pane dispatch as the operator
// moves between groups, items and tabs (commit, loader, gPaneForm, help topic), re-selection,
// the two "Poll Errors" items, Undo routed by gEditForm, the edit state, commits refused by a
// lock, the settings-changed command, documents, the status panels' texts, the one shut-down,
// and the bar by keyboard alone.
#include "console/service/servicelink.h"
#include "console/shell/mainwindow.h"
#include "console/shell/navbar.h"

#include "support/consolefixture.h"
#include "support/keyboard.h"
#include "support/modal.h"
#include "testpanes.h"

#include <QAccessible>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using namespace tavrel::test;

namespace {

// Holds one running console and what it does to the outside. The window is declared last, so it is
// destroyed first, while the log and the fixture its panes and callbacks use still exist. The
// callbacks capture this object's address, so a Console has to stay where it was built.
struct Console {
    ConsoleFixture f;
    PaneLog log;
    // The codes handed to informServerAboutDbUpdate, in the order of the calls.
    QList<int> commands;
    // Counts calls of exitProgram. The test process itself keeps running, so a test can go on
    // using the console after a shut-down.
    int exits = 0;
    std::unique_ptr<MainWindow> w;

    // The panes are registered before the window exists, and the callbacks are set before the
    // panes are built and the dispatch starts. The first dispatch is logged, so a new Console
    // already holds "load frmPollSingle"; tests that don't look at it empty the log with take()
    // first.
    explicit Console(const QStringList &realPanes = {})
    {
        registerRecordingPanes(f.panes, log, realPanes);
        // frmSettingsSnmpAgent is the one pane that gets a real factory here. Naming another pane
        // in realPanes adds no editor for it, so a test that needs one must add its factory beside
        // this.
        if (realPanes.contains("frmSettingsSnmpAgent"))
            f.panes.add("frmSettingsSnmpAgent",
                        [](ConsoleContext &c) { return std::make_unique<AgentPane>(c); });
        w = std::make_unique<MainWindow>(f.context);
        // The link is connected, but its open() is not called here. Tests that need a status text
        // put it into the panel themselves with setPanelText.
        connectServiceLink(*w, f.context);
        w->exitProgram = [this] { ++exits; };
        w->informServerAboutDbUpdate = [this](int code) { commands << code; };
        w->buildPanes();
        // Shown before the first dispatch, because a child widget counts as visible only when its
        // window is shown, and startDispatchesTheFirstPane checks the pane with isVisible().
        w->show();
        w->startPaneDispatch();
    }
    NavBar *bar() { return w->outLookBar(); }
    // Finds a group's index by its caption, so that tests don't depend on the order of the groups.
    // Returns -1 when no caption matches exactly; the callers pass the result straight on to
    // chooseGroup.
    int group(const QString &caption)
    {
        for (int g = 0; g < bar()->groupCount(); ++g)
            if (bar()->groupCaption(g) == caption)
                return g;
        return -1;
    }
    // Names a shown pane by its widget's object name, which the tests expect to equal the pane's
    // key. An empty string means that no pane is shown there, which is how the tests state that an
    // item has no second pane.
    QString shown(bool second = false)
    {
        QWidget *p = second ? bar()->shownSecondPane() : bar()->shownFirstPane();
        return p ? p->objectName() : QString();
    }
    // The item the current group's list highlights.
    QString highlighted()
    {
        // Asks the list widget itself and not the bar, so that a test can compare the highlight
        // with currentItemKey() and notice when the two drift apart. The item's key is kept under
        // Qt::UserRole; the result is empty without a list or a current item.
        auto *list = w->findChild<QListWidget *>(
            QStringLiteral("outLookBarItems%1").arg(bar()->currentGroup()));
        return list && list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString()
                                           : QString();
    }
};

} // namespace

// Each test builds its own Console, so no navigation, log entry or message box carries over to the
// next one. Most expectations are read with log.take(), which also empties the log: a list
// compared there holds just what happened since the previous take().
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void barHoldsEveryGroupItemAndTab()
    {
        Console c;
        NavBar *bar = c.bar();
        QCOMPARE(bar->groupCount(), 5);
        // The captions of all groups go into one flat list, in the bar's order. "Poll Errors" is
        // therefore expected twice, and "SNMP Test" and "File System Test" are captions of items
        // as well as of groups.
        QStringList groups, items;
        for (int g = 0; g < bar->groupCount(); ++g) {
            groups << bar->groupCaption(g);
            for (const QString &k : bar->itemKeys(g))
                items << bar->itemCaption(g, k);
        }
        QCOMPARE(groups, paneGroups());
        QCOMPARE(items, QStringList({"Single Instance", "Table Instance", "Poll List",
                                     "Poll Errors", "MIB Database", "File Test", "Folder Test",
                                     "Poll Properties", "Poll Errors", "SNMP Trap", "SNMP Agent",
                                     "General", "SNMP Test", "File System Test", "Windows Event"}));
        QCOMPARE(bar->tabKeys("File_Test"),
                 QStringList({"Modified", "Accessed", "Size", "Content", "Exist"}));
        QCOMPARE(c.w->windowTitle(), QString("Tavrel Console"));
    }

    void startDispatchesTheFirstPane()
    {
        Console c;
        // A load without a commit before it: at the start there is no earlier pane to save.
        QCOMPARE(c.log.take(), QStringList({"load frmPollSingle"}));
        QCOMPARE(c.f.state.gPaneForm, QString("frmPollSingle"));
        QCOMPARE(c.w->helpTopic(), 1100);
        QCOMPARE(c.shown(), QString("frmPollSingle"));
        QVERIFY(c.bar()->shownFirstPane()->isVisible());
    }

    // One console walks through all the steps, so each step starts from the pane, item and tab the
    // one before it left. Adding, removing or moving a step changes what the next one has to
    // expect in its log.
    void dispatchSequence()
    {
        Console c;
        c.log.take();
        // One move of the operator and the state expected after it. An empty second means that the
        // item shows a single pane.
        struct Step {
            std::function<void(Console &)> act;
            QStringList log;
            QString paneForm, first, second;
            int topic;
        };
        // A commit appears only where the pane being left is an editor: leaving
        // frmPollFileSysErrors, frmPollErrors or a log pane gives just a load. The key Poll_Errors
        // is used in two groups and resolved by the current one: in File System Test it leads to
        // frmPollFileSysErrors and topic 2400, in SNMP Test to frmPollErrors and topic 1400.
        const QList<Step> steps = {
            {[](Console &c) { c.bar()->chooseTab("Single Template"); },
             {"commit frmPollSingle", "load frmPollSingleTemp"},
             "frmPollSingleTemp",
             "frmPollSingleTemp",
             "",
             1120},
            {[](Console &c) { c.bar()->chooseGroup(c.group("File System Test")); },
             {"commit frmPollSingleTemp", "load frmPollFileModified"},
             "frmPollFileModified",
             "frmPollFileModified",
             "",
             2100},
            {[](Console &c) { c.bar()->chooseItem("Poll_Errors"); },
             {"commit frmPollFileModified", "load frmPollFileSysErrors"},
             "frmPollFileSysErrors",
             "frmPollFileSysErrors",
             "frmPollFileSysErrors2",
             2400},
            // Back to the group whose first item still shows its "Template" tab.
            {[](Console &c) { c.bar()->chooseGroup(c.group("SNMP Test")); },
             {"load frmPollSingleTemp"},
             "frmPollSingleTemp",
             "frmPollSingleTemp",
             "",
             1120},
            {[](Console &c) { c.bar()->chooseItem("Poll_Errors"); },
             {"commit frmPollSingleTemp", "load frmPollErrors"},
             "frmPollErrors",
             "frmPollErrors",
             "frmPollErrors2",
             1400},
            {[](Console &c) { c.bar()->chooseGroup(c.group("Log Files")); },
             {"load frmLogFilesSnmp"},
             "frmLogFilesSnmp",
             "frmLogFilesSnmp",
             "frmLogFilesSnmp2",
             5100},
            {[](Console &c) { c.bar()->chooseItem("LogFiles_Windows_Event"); },
             {"load frmLogFilesWinEvent"},
             "frmLogFilesWinEvent",
             "frmLogFilesWinEvent",
             "frmLogFilesWinEvent2",
             5300},
            {[](Console &c) { c.bar()->chooseGroup(c.group("Settings")); },
             {"load frmSettingsSnmpAgent"},
             "frmSettingsSnmpAgent",
             "frmSettingsSnmpAgent",
             "",
             4400},
            {[](Console &c) { c.bar()->chooseItem("Settings_General"); },
             {"commit frmSettingsSnmpAgent", "load frmSettingsGeneral"},
             "frmSettingsGeneral",
             "frmSettingsGeneral",
             "",
             4500},
        };
        // Counts the steps from 1 and serves only as the message of the last check in the loop, to
        // tell which step failed.
        int n = 0;
        for (const Step &s : steps) {
            ++n;
            s.act(c);
            QCOMPARE(c.log.take(), s.log);
            QCOMPARE(c.f.state.gPaneForm, s.paneForm);
            QCOMPARE(c.shown(), s.first);
            QCOMPARE(c.shown(true), s.second);
            QCOMPARE(c.w->helpTopic(), s.topic);
            // No step may leave Undo and Update enabled, whether or not it committed something.
            QVERIFY2(!c.f.editState.isEnabled(), qPrintable(QString::number(n)));
        }
    }

    void reselectingTheCurrentItem()
    {
        Console c;
        c.bar()->chooseItem("Poll_List");
        c.log.take();
        // A value other than zero, so that the check below can tell a restarted idle count from
        // one that was never touched. Choosing the current item again counts as navigation
        // although it neither commits nor loads.
        c.f.state.gIdleSeconds = 300;
        c.bar()->chooseItem("Poll_List");
        QCOMPARE(c.log.take(), QStringList());
        QCOMPARE(c.f.state.gPaneForm, QString("frmPollList"));
        QCOMPARE(c.w->helpTopic(), 1300);
        QCOMPARE(c.f.state.gIdleSeconds, 0);
        // The next change commits and loads again.
        c.bar()->chooseItem("Poll_Single");
        // Just a load, because frmPollList is a viewer and leaving it has nothing to commit.
        QCOMPARE(c.log.take(), QStringList({"load frmPollSingle"}));
    }

    // The rows give the name in gEditForm and the log expected from Undo. The name must match
    // exactly, upper and lower case included; a viewer, an empty name and frmMibTree lead to no
    // call at all.
    void undoGoesToTheLastEditor_data()
    {
        QTest::addColumn<QString>("editForm");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("table editor") << "frmPollTable" << QStringList{"undo frmPollTable"};
        QTest::newRow("file prop") << "frmPollFileProp" << QStringList{"undo frmPollFileProp"};
        QTest::newRow("general") << "frmSettingsGeneral" << QStringList{"undo frmSettingsGeneral"};
        QTest::newRow("mib tree has its own Undo, not called") << "frmMibTree" << QStringList{};
        QTest::newRow("viewer") << "frmPollList" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("case counts") << "frmpolltable" << QStringList{};
    }
    void undoGoesToTheLastEditor()
    {
        QFETCH(QString, editForm);
        Console c;
        c.log.take();
        // Set directly while frmPollSingle is the pane shown. An undo logged for frmPollTable
        // therefore shows that the button follows gEditForm and not the pane on the screen.
        c.f.state.gEditForm = editForm;
        c.w->toolBar1_ButtonClick("Undo");
        QTEST(c.log.take(), "log");
        c.w->toolBar1_ButtonClick("Print"); // no such key: nothing
        QCOMPARE(c.log.take(), QStringList());
    }

    void commitOnlyWhereThereIsSomethingToCommit_data()
    {
        // clang-format off
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("tab");
        // The panes that are to report an empty list. With frmPollTable in it the same Update that
        // otherwise commits the pane logs nothing.
        QTest::addColumn<QStringList>("noRecords");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("editor") << "Poll_Table" << "" << QStringList{}
                                << QStringList{"commit frmPollTable"};
        QTest::newRow("editor with empty list") << "Poll_Table" << "" << QStringList{"frmPollTable"}
                                                << QStringList{};
        QTest::newRow("mib compile") << "MIB_Database" << "" << QStringList{} << QStringList{};
        QTest::newRow("mib tree") << "MIB_Database" << "MIB Tree" << QStringList{} << QStringList{};
        QTest::newRow("viewer") << "Poll_List" << "" << QStringList{} << QStringList{};
        // clang-format on
    }
    void commitOnlyWhereThereIsSomethingToCommit()
    {
        QFETCH(QString, item);
        QFETCH(QString, tab);
        Console c;
        QFETCH(QStringList, noRecords);
        c.log.noRecords = noRecords;
        c.bar()->chooseItem(item);
        // An empty tab in the row means that the item stays on the tab it opens with.
        if (!tab.isEmpty())
            c.bar()->chooseTab(tab);
        // Drops the entries made on the way to the pane, among them the commit of frmPollSingle,
        // so that only the Update below is measured.
        c.log.take();
        // Switched on by hand, so that the last check means something: Update must switch the
        // state off even in the rows where there was nothing to commit.
        c.f.editState.SetUndoUpdateEnabled(true);
        c.w->mnuEditUpdate_Click();
        QTEST(c.log.take(), "log");
        QVERIFY(!c.f.editState.isEnabled());
    }

    void refusedCommitKeepsThePane()
    {
        Console c;
        c.bar()->chooseItem("Poll_Table");
        c.log.take();
        c.log.failCommit << "frmPollTable";
        // A recording pane has no fields to type into, so the pending edit is simulated by
        // switching the state on.
        c.f.editState.SetUndoUpdateEnabled(true);
        const QString lock =
            "Error when updating the record.\n\nThe record was locked by\r\n"
            "another user. Try again.\r\n\r\n\r\nModule: modGeneral_UpdateBeforeFormChange";
        // Another item, another tab, another group: each is refused.
        c.bar()->chooseItem("Poll_List");
        c.bar()->chooseTab("Table Template");
        c.bar()->chooseGroup(c.group("Settings"));
        // Three attempts give three commits and not one load: the commit comes first, and its
        // refusal stops the change before another pane's loader runs.
        QCOMPARE(c.log.take(), QStringList({"commit frmPollTable", "commit frmPollTable",
                                            "commit frmPollTable"}));
        QCOMPARE(c.f.messageBoxes.texts(), QStringList({lock, lock, lock}));
        QCOMPARE(c.f.messageBoxes.last().icon, widgets::MsgIcon::Critical);
        QCOMPARE(c.f.state.gPaneForm, QString("frmPollTable"));
        // The bar must not run ahead of the pane. Group, item and tab are checked one by one,
        // since each of the three attempts tried to move a different one of them.
        QCOMPARE(c.bar()->currentGroup(), c.group("SNMP Test"));
        QCOMPARE(c.bar()->currentItemKey(), QString("Poll_Table"));
        QCOMPARE(c.bar()->currentTabKey("Poll_Table"), QString("Table Test"));
        QCOMPARE(c.shown(), QString("frmPollTable"));
        QVERIFY(c.f.editState.isEnabled()); // the failed commit leaves the state alone
        // A refused Edit > Update, or the commit before Restart Polling, leaves it on too: the
        // edits are pending, and Undo and Update stay the way out of them.
        c.f.messageBoxes.clear();
        c.w->mnuEditUpdate_Click();
        QCOMPARE(c.f.messageBoxes.texts(), QStringList{lock});
        QVERIFY(c.f.editState.isEnabled());
        // Prepared before the click, because a modal dialog keeps control until it is closed and
        // the line after the click would come too late.
        whenModal([](QDialog *d) { d->reject(); }, "frmRestartPoll");
        c.w->mnuFileRestartPoll_Click();
        QCOMPARE(c.f.messageBoxes.texts(), QStringList({lock, lock}));
        QVERIFY(c.f.editState.isEnabled());
        c.log.failCommit.clear();
        c.w->mnuEditUpdate_Click();
        QVERIFY(!c.f.editState.isEnabled());
        c.bar()->chooseItem("Poll_List");
        // Four commits since the last take(): the refused Update, the refused one before Restart
        // Polling, the Update that succeeded, and the one made on leaving the pane. Only the last
        // is followed by a load.
        QCOMPARE(c.log.take(),
                 QStringList({"commit frmPollTable", "commit frmPollTable", "commit frmPollTable",
                              "commit frmPollTable", "load frmPollList"}));
    }

    void loaderErrorReachesTheDispatch()
    {
        Console c;
        c.log.failLoad << "frmPollFileContent";
        c.bar()->chooseGroup(c.group("File System Test"));
        // Opening the group loads its first pane, whose loader works, and sets topic 2100. That is
        // the value the failed loader below must leave in place.
        QCOMPARE(c.w->helpTopic(), 2100);
        c.f.messageBoxes.clear();
        c.bar()->chooseTab("Content");
        QCOMPARE(c.f.messageBoxes.texts(),
                 QStringList(
                     {"An Error Occured in Module: frmMain_outLookBar_BeforeDisplayResultPane"}));
        // gPaneForm already names the new pane although its loader failed, while the help topic is
        // still the old one. So the name is set before the loader's error and the topic would only
        // be set after it.
        QCOMPARE(c.f.state.gPaneForm, QString("frmPollFileContent"));
        QCOMPARE(c.w->helpTopic(), 2100); // not set after a failed loader
    }

    // Leaving the general settings sends code 1 unless panel 1 holds exactly the failure text. The
    // third row differs from that text by its full stop alone and still sends the code.
    void generalSettingsTellTheService_data()
    {
        // clang-format off
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QList<int>>("commands");
        QTest::newRow("running") << "Tavrel Service is running." << QList<int>{1};
        QTest::newRow("establishing contact")
            << "Establish contact with Tavrel Service..." << QList<int>{1};
        QTest::newRow("nearly the failure text")
            << "Communication with Tavrel Service Failed." << QList<int>{1};
        QTest::newRow("link failed") << "Communication with Tavrel Service Failed" << QList<int>{};
        // clang-format on
    }
    void generalSettingsTellTheService()
    {
        QFETCH(QString, panel1);
        Console c;
        c.bar()->chooseGroup(c.group("Settings"));
        c.bar()->chooseItem("Settings_General");
        c.w->setPanelText(1, panel1);
        // Anything sent on the way to the pane is dropped, so that only leaving it is measured.
        c.commands.clear();
        c.bar()->chooseItem("Settings_SNMP_Agent"); // leaving without a change still tells it
        QTEST(c.commands, "commands");
    }

    // The service's state in panel 1, however long: the window keeps its width, the panel shows
    // what fits and the whole text in its tool tip, and reads the whole text to assistive
    // technology; a text that fits has no tool tip.
    void statusPanelShowsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        // Whether the text is too long for its panel in a window 660 wide. The last row's text has
        // 251 characters: 21 for the time stamp and ten times 23 for the repeated message.
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << "Tavrel Service is running." << false;
        QTest::newRow("the system log") << "Error: See the system log (journalctl -t Tavrel) for "
                                           "info. And a little more text that does not fit."
                                        << true;
        QTest::newRow("a long status")
            << "2024-03-05 14:07:09: " + QString("Path/File access error ").repeated(10) << true;
    }
    void statusPanelShowsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        Console c;
        c.w->resize(660, c.w->height());
        c.w->setPanelText(1, text);
        c.w->setPanelText(2, "Polled SNMP Devices = 1001");
        c.w->setPanelText(3, "123 days 12:34:56");
        // Lets the event loop run once, so that pending layout work is done before widths are
        // read.
        QTest::qWait(0);
        QCOMPARE(c.w->width(), 660);
        QCOMPARE(c.w->panelText(1), text);
        auto *panel = c.w->statusBar()->findChild<QLabel *>("statusPanel1");
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(panel);
        QCOMPARE(a->text(QAccessible::Name), text);
        QCOMPARE(panel->toolTip(), cut ? text : QString());
        // The size hint has to stay that of the whole text, not of the shortened one. It is then
        // wider than the panel exactly when the text is cut, and the resize below can use it to
        // make enough room.
        QCOMPARE(panel->sizeHint().width() > panel->width(), cut);
        // The other two panels show their texts whole beside it.
        for (int p : {2, 3}) {
            auto *other = c.w->statusBar()->findChild<QLabel *>(QString("statusPanel%1").arg(p));
            QVERIFY(other->width() >= other->fontMetrics().horizontalAdvance(other->text()));
            QVERIFY(other->toolTip().isEmpty());
        }
        // Wide enough, the whole text is shown and the tool tip goes.
        c.w->resize(660 + panel->sizeHint().width(), c.w->height());
        // Tried repeatedly, since the new layout and the removal of the tool tip may need further
        // events after the resize. The window grew by the panel's full size hint, which leaves
        // room for the whole text beside the other two panels.
        QTRY_COMPARE(panel->toolTip(), QString());
    }

    void editStateAndCommitWithARealEditor()
    {
        // The agent pane is the real editor here, so typing, Undo and saving go through its fields
        // and the database. The other panes still record.
        Console c({"frmSettingsSnmpAgent"});
        c.bar()->chooseGroup(c.group("Settings"));
        auto *pane = c.f.panes.paneAs<AgentPane>("frmSettingsSnmpAgent");
        QCOMPARE(c.shown(), QString("frmSettingsSnmpAgent"));
        QCOMPARE(c.f.state.gEditForm, QString("frmSettingsSnmpAgent"));
        QVERIFY(!c.f.editState.isEnabled());

        QTest::keyClicks(pane->txtGetCommunity, "X");
        QVERIFY(c.f.editState.isEnabled());
        c.w->mnuEditUndo_Click();
        QCOMPARE(pane->txtGetCommunity->text(), QString("public"));
        QVERIFY(!c.f.editState.isEnabled());

        QTest::keyClicks(pane->txtGetCommunity, "Y");
        // The service writes its status while the pane shows the old one.
        c.f.db().updateFirstRow("Settings_SNMP_Agent", {{"Status", "Running"}});
        c.w->toolBar1_ButtonClick("Update");
        QVERIFY(!c.f.editState.isEnabled());
        db::Record r = c.f.db().firstRow("Settings_SNMP_Agent");
        QCOMPARE(r.text("GetComm"), QString("publicY"));
        QCOMPARE(r.text("Status"), QString("Running"));

        // A second connection holds the database: leaving the pane is refused, the edit kept.
        QTest::keyClicks(pane->txtGetCommunity, "Z");
        {
            // The exclusive transaction keeps the console's own connection from writing, so this
            // is a real lock and not a simulated refusal. It is rolled back and the connection
            // closed before the checks, which read the same database.
            db::Connection other(c.f.state.gDbConnect);
            other.exec("BEGIN EXCLUSIVE");
            c.bar()->chooseItem("Settings_General");
            other.exec("ROLLBACK");
        }
        QCOMPARE(c.f.messageBoxes.count(), 1);
        QVERIFY(c.f.messageBoxes.lastText().contains("The record was locked by\r\nanother user."));
        QCOMPARE(c.f.state.gPaneForm, QString("frmSettingsSnmpAgent"));
        QCOMPARE(c.shown(), QString("frmSettingsSnmpAgent"));
        QCOMPARE(pane->txtGetCommunity->text(), QString("publicYZ"));
        QVERIFY(c.f.editState.isEnabled());
        QCOMPARE(c.f.db().firstRow("Settings_SNMP_Agent").text("GetComm"), QString("publicY"));

        // The same choice again, now without the lock: the edit that was kept is saved on the way
        // out, and "publicY" in the database becomes "publicYZ".
        c.bar()->chooseItem("Settings_General");
        QCOMPARE(c.f.state.gPaneForm, QString("frmSettingsGeneral"));
        QCOMPARE(c.f.db().firstRow("Settings_SNMP_Agent").text("GetComm"), QString("publicYZ"));
        // Undo still goes to the agent editor, whose record was loaded last.
        QCOMPARE(c.f.state.gEditForm, QString("frmSettingsSnmpAgent"));
    }

    void documentsAndWebAddress()
    {
        Console c;
        c.w->toolBar1_ButtonClick("Help");
        c.w->mnuEditKelvo_Click();
        c.w->mnuHelpGettingStarted_Click();
        c.w->mnuHelpReleaseNotice_Click();
        QStringList files;
        // The opener records addresses without starting anything. They are compared in the order
        // of the four calls, as local files directly under gAppPath.
        for (const QUrl &u : c.f.shellOpener.opened) {
            QVERIFY(u.isLocalFile());
            files << u.toLocalFile();
        }
        const QString home = c.f.state.gAppPath;
        QCOMPARE(files, QStringList({home + "/Tavrel.chm", home + "/Kelvo.txt",
                                     home + "/Tavrel.pdf", home + "/readme.txt"}));
        c.f.shellOpener.opened.clear();
        // An address that is not a web address is ignored silently: nothing is opened, and the
        // message box count at the end stays 0.
        c.w->setWebAddress("ftp://example.com/");
        c.w->mnuHelpWeb_Click();
        QVERIFY(c.f.shellOpener.opened.isEmpty());
        c.w->setWebAddress("https://example.com/tavrel");
        c.w->mnuHelpWeb_Click();
        QCOMPARE(c.f.shellOpener.opened, QList<QUrl>({QUrl("https://example.com/tavrel")}));
        QCOMPARE(c.f.messageBoxes.count(), 0);
    }

    void widthComesBackOnAPaneChange()
    {
        Console c;
        // Wider than the console's own width, so that the pane change has something to put back:
        // 900 becomes 660.
        c.w->resize(900, 600);
        c.bar()->chooseItem("Poll_List");
        QCOMPARE(c.w->width(), 660);
    }

    void oneShutDown()
    {
        Console c;
        c.bar()->chooseItem("Poll_Table");
        c.log.take();
        // A QPointer turns null when its widget is deleted, so it can be asked after the
        // shut-down, when a plain pointer could no longer be used.
        QPointer<QWidget> pane = c.f.panes.existing("frmPollTable")->widget();
        c.w->shutDown(MainWindow::ExitReason::Menu);
        QCOMPARE(c.log.take(), QStringList({"commit frmPollTable"}));
        QCOMPARE(c.exits, 1);
        QVERIFY(pane.isNull());
        QVERIFY(!c.f.panes.existing("frmPollSingle"));
        // Closing the window and a second shut-down with another reason come after the end.
        // Neither may commit again or call exitProgram again, so the log stays empty and the count
        // stays 1.
        c.w->close();
        c.w->shutDown(MainWindow::ExitReason::Idle);
        QCOMPARE(c.log.take(), QStringList());
        QCOMPARE(c.exits, 1);
    }

    void shutDownWithARefusedCommit()
    {
        Console c;
        c.bar()->chooseItem("Poll_Table");
        c.log.take();
        c.log.failCommit << "frmPollTable";
        // The idle exit gives up and keeps the console.
        QVERIFY(!c.w->shutDown(MainWindow::ExitReason::Idle));
        QCOMPARE(c.exits, 0);
        QVERIFY(!c.w->isShutDown());
        QCOMPARE(c.log.take(), QStringList({"commit frmPollTable"}));
        // Closing: the operator retries once, then goes back to the console (to copy the
        // values first), which stays as it was.
        const QString choice = "The changes of the pane shown could not be saved.\r\n\r\n"
                               "Yes tries to save them again.\r\n"
                               "No ends Tavrel without them.\r\n"
                               "Cancel goes back to Tavrel, where they are still shown.";
        c.f.messageBoxes.clear();
        // The answers are used in the order of the boxes: Ok to the failure, Yes to the question,
        // which commits again, Ok to the second failure, then Cancel. That makes two commits and
        // four boxes, with the question at index 1.
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::Ok); // the failure box
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::Yes);
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::Ok);
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::Cancel);
        QVERIFY(!c.w->close());
        QCOMPARE(c.log.take(), QStringList({"commit frmPollTable", "commit frmPollTable"}));
        QCOMPARE(c.f.messageBoxes.count(), 4);
        QCOMPARE(c.f.messageBoxes.shown[1].request.text, choice);
        QCOMPARE(c.f.messageBoxes.shown[1].request.icon, widgets::MsgIcon::Exclamation);
        QCOMPARE(c.f.messageBoxes.shown[1].request.buttons, widgets::MsgButtons::YesNoCancel);
        QCOMPARE(c.exits, 0);
        QVERIFY(!c.w->isShutDown());
        QVERIFY(c.w->isVisible());
        QCOMPARE(c.shown(), QString("frmPollTable"));
        QVERIFY(c.f.panes.existing("frmPollTable"));
        // File > Exit, the box closed with Escape: back again. Then ended without the edits.
        c.f.messageBoxes.clear();
        // Every box is answered as the Escape key would answer it, whichever buttons it has. For
        // the question this must mean going back, never ending without the edits.
        c.f.messageBoxes.onShow = [](const widgets::MessageBoxRequest &r) {
            return widgets::escapeAnswer(r.buttons);
        };
        QVERIFY(!c.w->shutDown(MainWindow::ExitReason::Menu));
        QCOMPARE(c.exits, 0);
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::Ok);
        // The commit is still refused, but No gives up the edits, so close() succeeds and the
        // program ends once.
        c.f.messageBoxes.answerNext(widgets::MsgAnswer::No);
        QVERIFY(c.w->close());
        QCOMPARE(c.exits, 1);
        QVERIFY(c.w->isShutDown());
    }

    // From one group to another and through items and tabs with the keyboard alone: Tab
    // reaches the group headers, the space bar opens a group, and an arrow key chooses the item
    // or tab it moves to through the bar's events, as a click does.
    void keyboardFromGroupToGroup()
    {
        Console c;
        c.w->activateWindow();
        // Key events follow the focus, and a focus widget exists only in an active window, so the
        // test waits for the activation first.
        QVERIFY(QTest::qWaitForWindowActive(c.w.get()));
        c.log.take();

        QAbstractButton *header = nullptr;
        for (auto *b : c.w->findChildren<QAbstractButton *>()) {
            if (b->text() == "File System Test")
                header = b;
        }
        QVERIFY(header);
        // Taken before the header gets the focus. The comparison below fails if the header looks
        // the same with and without it, which would leave a keyboard user without a sign of where
        // they are.
        const QImage unfocused = header->grab().toImage();
        QVERIFY(tabTo(c.w.get(), buttonCaptioned("File System Test")));
        QCOMPARE(c.log.take(), QStringList());          // moving the focus changes nothing
        QVERIFY(header->grab().toImage() != unfocused); // the header shows that it has it
        // Sent to whatever widget has the focus and not to the header directly, so a Tab order
        // that ends somewhere else makes the test fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(c.log.take(), QStringList({"commit frmPollSingle", "load frmPollFileModified"}));
        QCOMPARE(c.bar()->currentGroup(), c.group("File System Test"));
        QCOMPARE(c.shown(), QString("frmPollFileModified"));

        QVERIFY(tabTo(c.w.get(), widgetNamed("outLookBarItems1")));
        QCOMPARE(c.highlighted(), QString("File_Test"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(c.log.take(),
                 QStringList({"commit frmPollFileModified", "load frmPollFolderModified"}));
        QCOMPARE(c.bar()->currentItemKey(), QString("Folder_Test"));
        QCOMPARE(c.highlighted(), QString("Folder_Test"));
        QCOMPARE(c.shown(), QString("frmPollFolderModified"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("outLookBarItems1"));
        // End jumps from Folder_Test over Poll_Properties to the last item. Only the item reached
        // is loaded; the one passed over does not appear in the log.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(c.log.take(),
                 QStringList({"commit frmPollFolderModified", "load frmPollFileSysErrors"}));
        QCOMPARE(c.highlighted(), QString("Poll_Errors"));
        QCOMPARE(c.f.state.gPaneForm, QString("frmPollFileSysErrors"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(c.highlighted(), QString("Poll_Properties"));
        QCOMPARE(c.shown(), QString("frmPollFileProp"));
        c.log.take();

        // Back up one item to "Folder Test", then its tabs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(c.shown(), QString("frmPollFolderModified"));
        QVERIFY(tabTo(c.w.get(), widgetNamed("outLookBarTabs")));
        c.log.take();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(c.log.take(),
                 QStringList({"commit frmPollFolderModified", "load frmPollFolderSize"}));
        // One step to the right leads from the tab for Modified to Size, as Folder Test has no
        // Accessed tab between them, unlike File Test.
        QCOMPARE(c.bar()->currentTabKey("Folder_Test"), QString("Size"));

        // And back to the first group, from its header.
        QVERIFY(tabTo(c.w.get(), buttonCaptioned("SNMP Test"), true));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(c.log.take(), QStringList({"commit frmPollFolderSize", "load frmPollSingle"}));
        // The group comes back with the item it had when it was left, and the list highlights that
        // item.
        QCOMPARE(c.highlighted(), QString("Poll_Single"));
        QCOMPARE(c.shown(), QString("frmPollSingle"));
    }

    // What the list highlights is what the bar shows, also when a change is refused or a press
    // ends without a click.
    void highlightStaysWithTheShownItem()
    {
        Console c;
        c.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.w.get()));
        auto *list = c.w->findChild<QListWidget *>("outLookBarItems0");
        // Given the focus directly and not by a click, which would itself choose an item.
        list->setFocus(Qt::TabFocusReason);
        c.log.take();

        // A refused commit keeps the item, and its highlight.
        c.log.failCommit << "frmPollSingle";
        // The arrow key moves the list's own current row, so after the refusal the highlight has
        // to be put back to the item the bar still shows.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(c.log.take(), QStringList({"commit frmPollSingle"}));
        QCOMPARE(c.bar()->currentItemKey(), QString("Poll_Single"));
        QCOMPARE(c.highlighted(), QString("Poll_Single"));
        QCOMPARE(c.shown(), QString("frmPollSingle"));
        c.log.failCommit.clear();

        // A press on another item that is released elsewhere chooses nothing.
        const QRect table = list->visualItemRect(list->item(1));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, table.center());
        // Released in the same column but near the bottom edge of the list, away from the item
        // pressed. The press alone may move neither the highlight nor the pane.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            QPoint(table.center().x(), list->viewport()->height() - 2));
        QCOMPARE(c.log.take(), QStringList());
        QCOMPARE(c.highlighted(), QString("Poll_Single"));
        QCOMPARE(c.shown(), QString("frmPollSingle"));

        // A click chooses, as before.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, table.center());
        QCOMPARE(c.log.take(), QStringList({"commit frmPollSingle", "load frmPollTable"}));
        QCOMPARE(c.highlighted(), QString("Poll_Table"));
    }
};

// Runs the private slots as tests, the ones ending in _data supplying the rows. The include after
// it is needed because a class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow_gui.moc"
