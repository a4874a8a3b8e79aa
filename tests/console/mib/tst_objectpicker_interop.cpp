// A test built with the MIB object picker, then polled with the object picked: the MIB database
// is compiled from a fixture module through libsmi, the operator picks sysDescr in the picker
// the single-instance editor opens (offscreen), the editor's commit writes the test into the
// database of a real TavrelSrv, which polls that OID on a real snmpd and sends its alarm trap,
// with the value it read, to a real snmptrapd.

#include "common/db/schema.h"
#include "console/mib/mibpanes.h"
#include "console/mib/mibtreeview.h"
#include "console/mib/objectpickerdialog.h"
#include "console/snmp_editors/panes.h"
#include "mibtreetest.h"
#include "support/consolefixture.h"
#include "support/modal.h"
#include "support/snmpdservice.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace tavrel;

class TestObjectPickerInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (const char *tool : {"snmpd", "snmptrapd"}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/local/sbin"}).isEmpty())
                QFAIL("the net-snmp daemons are not installed on this machine");
        }
        for (const char *program : {"TavrelSrv", "tavrel-mibparse"}) {
            if (!QFile::exists(test::programPath(program)))
                QFAIL(qPrintable(QStringLiteral("%1 is not built").arg(program)));
        }
    }

    void pickedObjectIsPolled()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%q|%v\n")));
        test::SnmpdService s;
        QVERIFY(s.setUp(trapd.port(), {"rocommunity pub 127.0.0.1", "sysdescr Picker test unit"},
                        {{"StartupMibInfo", false}}));
        test::ServiceProgram &srv = s.srv;
        s.removeSnmpTests();
        s.addTest(db::tables::Poll_Single, "Descr", {{"Enabled", false}});
        QVERIFY(srv.writeNodeList({s.devNode("Snmpd.ICO")}));
        // The console's MIB database, compiled in the program folder.
        const QString failed = test::compileMibFixture(srv.home(), {"SYSX.mib"});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // The operator's work, through the editor and its picker.
        {
            test::ConsoleFixture f;
            f.state.gAppPath = srv.home();
            f.state.gDbConnect = srv.path("Tavrel.mdb");
            f.state.gMibDbConnect = srv.path("TavrelMib.mdb");
            console::registerSnmpEditorPanes(f.panes, console::registerMibPanes(f.panes));
            f.openPane("frmPollSingle");
            bool picked = false;
            test::whenModal([&](QDialog *dialog) {
                auto *picker = qobject_cast<console::ObjectPickerDialog *>(dialog);
                auto *tree = picker->findChild<console::MibTreeView *>("treeView");
                const QModelIndex descr = test::nodeAt(tree, {"mgmt", "system", "sysDescr"});
                const QPoint at = tree->visualRect(descr).center();
                // Right click on sysDescr, then "Compare: Object 1".
                QTimer::singleShot(0, this, [&] {
                    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                        menu->setActiveAction(menu->findChild<QAction *>("mnuObjName1"));
                        QTest::keyClick(menu, Qt::Key_Return);
                    }
                });
                QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                        tree->viewport()->mapToGlobal(at));
                QApplication::sendEvent(tree->viewport(), &event);
                picked = picker->objects()[0].holdsObject();
                picker->findChild<QPushButton *>("cmdOK")->click();
            });
            f.control<QPushButton>("frmPollSingle", "cmdAddObj")->click();
            QVERIFY(picked);
            const auto line = [&f](const char *name) {
                return f.control<QLineEdit>("frmPollSingle", name);
            };
            QCOMPARE(f.control<QComboBox>("frmPollSingle", "cboObjName1")->currentText(),
                     QString("sysDescr"));
            QVERIFY(line("txtOkVal1")->isEnabled());
            line("txtOkVal1")->setText("Other unit*");
            line("txtIcon")->setText("snmpd.ico");
            line("txtTrapInfo")->setText("Descr $1//Descr fine");
            f.control<QAbstractButton>("frmPollSingle", "chkEnabled")->click();
            f.panes.paneAs<console::EditorPane>("frmPollSingle")->commit();
            QCOMPARE(f.messageBoxes.count(), 0);
        }
        const db::Record stored = srv.db().firstRow("Poll_Single");
        QCOMPARE(stored.text("ObjName1"), QString("sysDescr"));
        QCOMPARE(stored.text("Oid1"), QString("1.3.6.1.2.1.1.1"));
        QCOMPARE(stored.toInteger("Syntax1"), 3);

        const auto run = s.runUntilTrap(trapd, "Descr Picker test unit");
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        // alarmNew for the test "Descr" with the value the service read at the picked OID.
        QVERIFY2(run.log.contains(QRegularExpression("^\\.?1\\|.*\"Descr\"",
                                                     QRegularExpression::MultilineOption)),
                 qPrintable(run.log));
    }
};

QTEST_MAIN(TestObjectPickerInterop)
#include "tst_objectpicker_interop.moc"
