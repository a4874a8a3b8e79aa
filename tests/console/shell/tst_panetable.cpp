// The navigation bar's layout: groups, items, tab collections, panes, forms, loaders and help
// topics as the console has them, and the look-ups the dispatch makes.
#include "console/shell/panetable.h"

#include <QSet>
#include <QtTest>

using namespace tavrel::console;

// Pins the pane table against literal expectations: its totals, the order in which forms are
// created, the full content of nine sample rows, and the look-ups by group, item and tab or by
// form name. The table is constant data, so the tests share no state and can run in any order. A
// pane added to or removed from the table changes several of these numbers together: rows, forms,
// tabs and the creation order.
class TestPaneTable : public QObject {
    Q_OBJECT
private slots:
    void counts()
    {
        QCOMPARE(paneGroups(), QStringList({"SNMP Test", "File System Test", "Windows Event",
                                            "Settings", "Log Files"}));
        QCOMPARE(paneTable().size(), 25);
        // Sets drop duplicates, so the sizes below count distinct items, icons and forms, not
        // rows.
        QSet<QString> items, icons, forms;
        for (const PaneRow &r : paneTable()) {
            QVERIFY2(paneGroups().contains(r.group), qPrintable(r.group));
            // The group is part of the key because Poll_Errors is an item of both SNMP Test and
            // File System Test; without it the two would count as one.
            items.insert(r.group + '/' + r.itemKey);
            // Icon numbers are counted within their group, so the same number in two groups counts
            // twice.
            icons.insert(r.group + '/' + QString::number(r.icon));
            forms.insert(r.firstForm);
            if (!r.secondForm.isEmpty())
                forms.insert(r.secondForm);
        }
        QCOMPARE(items.size(), 15);
        QCOMPARE(icons.size(), 15);
        // 25 rows give 25 first forms, and six of them add a second form: 25 + 6 = 31. A form name
        // used twice would lower the sum.
        QCOMPARE(forms.size(), 31);
        QCOMPARE(tabCollections().size(), 14);
        int tabs = 0;
        for (const TabCollection &c : tabCollections())
            tabs += int(c.tabs.size());
        // Two items share the collection Poll_Errors: 24 tabs give 25 panes.
        QCOMPARE(tabs, 24);
    }

    void creationOrder()
    {
        // A second form follows directly after its first form, as with frmPollList and
        // frmPollList2, so the list has 31 entries and not 25.
        const QStringList expected = {"frmPollSingle",         "frmPollSingleTemp",
                                      "frmPollTable",          "frmPollTableTemp",
                                      "frmPollList",           "frmPollList2",
                                      "frmPollErrors",         "frmPollErrors2",
                                      "frmMibCompile",         "frmMibTree",
                                      "frmPollFileModified",   "frmPollFileAccessed",
                                      "frmPollFileSize",       "frmPollFileContent",
                                      "frmPollFileExist",      "frmPollFolderModified",
                                      "frmPollFolderSize",     "frmPollFolderFiles",
                                      "frmPollFileProp",       "frmPollFileSysErrors",
                                      "frmPollFileSysErrors2", "frmEventSnmpTrpSrv",
                                      "frmEventFilter",        "frmSettingsSnmpAgent",
                                      "frmSettingsGeneral",    "frmLogFilesSnmp",
                                      "frmLogFilesSnmp2",      "frmLogFilesFileSys",
                                      "frmLogFilesFileSys2",   "frmLogFilesWinEvent",
                                      "frmLogFilesWinEvent2"};
        QCOMPARE(paneCreationOrder(), expected);
    }

    void rows_data()
    {
        // clang-format off
        QTest::addColumn<QString>("group");
        // Group, item and tab form the look-up key; the four columns after them hold what the
        // found row must contain.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<int>("topic");
        QTest::newRow("single template") << "SNMP Test" << "Poll_Single" << "Single Template"
                                         << "frmPollSingleTemp" << ""
                                         << "FormStartUp_frmPollSingleTemp" << 1120;
        // The loader cannot be derived from the form name: frmPollErrors is loaded by
        // FormStartUp_frmPollListErr. The next row has the same item and tab in another group and
        // must lead to other forms.
        QTest::newRow("snmp poll errors") << "SNMP Test" << "Poll_Errors" << "Poll Errors"
                                          << "frmPollErrors" << "frmPollErrors2"
                                          << "FormStartUp_frmPollListErr" << 1400;
        QTest::newRow("file poll errors") << "File System Test" << "Poll_Errors" << "Poll Errors"
                                          << "frmPollFileSysErrors" << "frmPollFileSysErrors2"
                                          << "FormStartUp_frmPollFileSysErrors" << 2400;
        // Size is a tab of both Folder_Test and File_Test, so this row and the next show that the
        // item decides between them.
        QTest::newRow("folder size") << "File System Test" << "Folder_Test" << "Size"
                                     << "frmPollFolderSize" << "" << "FormStartUp_frmPollFolderSize"
                                     << 2210;
        QTest::newRow("file size") << "File System Test" << "File_Test" << "Size"
                                   << "frmPollFileSize" << "" << "FormStartUp_frmPollFileSize"
                                   << 2120;
        QTest::newRow("mib tree") << "SNMP Test" << "MIB_Database" << "MIB Tree" << "frmMibTree"
                                  << "" << "FormStartUp_frmMibTree" << 1520;
        QTest::newRow("agent") << "Settings" << "Settings_SNMP_Agent" << "Settings"
                               << "frmSettingsSnmpAgent" << "" << "FormStartUp_frmSettingsSnmpAgent"
                               << 4400;
        QTest::newRow("general") << "Settings" << "Settings_General" << "Settings"
                                 << "frmSettingsGeneral" << "" << "FormStartUp_frmSettingsGeneral"
                                 << 4500;
        QTest::newRow("win event log") << "Log Files" << "LogFiles_Windows_Event" << "Alarm Log"
                                       << "frmLogFilesWinEvent" << "frmLogFilesWinEvent2"
                                       << "FormStartUp_frmLogFilesWinEvent" << 5300;
        // clang-format on
    }
    void rows()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QString, tab);
        const PaneRow *r = findPaneRow(group, item, tab);
        // Stops a failed look-up here, before the lines below dereference the pointer.
        QVERIFY(r);
        QTEST(r->firstForm, "first");
        QTEST(r->secondForm, "second");
        QTEST(r->loader, "loader");
        QTEST(r->helpTopic, "topic");
        // Compares addresses, not contents: both look-ups have to return the same row object.
        QCOMPARE(findPaneByForm(r->firstForm), r);
    }

    void lookUpsAreExact()
    {
        QVERIFY(!findPaneRow("snmp test", "Poll_Single", "Single Test"));
        QVERIFY(!findPaneRow("SNMP Test", "Poll_Single", "Test")); // the caption is no key
        // Item and tab exist together in two other groups, but the group has to match as well.
        QVERIFY(!findPaneRow("Settings", "Poll_Errors", "Poll Errors"));
        QVERIFY(!findPaneByForm("frmPollList2")); // a second form names no pane
        QVERIFY(!findPaneByForm("frmpollsingle"));
    }

    void editorsInDispatchOrder()
    {
        QCOMPARE(editorForms().size(), 17);
        QCOMPARE(editorForms().first(), QString("frmPollSingle"));
        // The editor order is its own: frmPollFileModified is fifth here but eleventh in the
        // creation order.
        QCOMPARE(editorForms().at(4), QString("frmPollFileModified"));
        QCOMPARE(editorForms().last(), QString(GeneralSettingsForm));
        // Each editor form has to be the first form of a row, since findPaneByForm does not find
        // second forms.
        for (const QString &f : editorForms())
            QVERIFY2(findPaneByForm(f), qPrintable(f));
    }
};

// No application object is created, as these tests touch neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestPaneTable)
#include "tst_panetable.moc"
