// A test built with the MIB object picker, then polled with the object picked: the MIB database
// is compiled from a fixture module through libsmi, the operator picks sysDescr in the picker
// the single-instance editor opens (offscreen), the editor's commit writes the test into the
// database of a real TavrelSrv, which polls that OID on a real snmpd and sends its alarm trap,
// with the value it read, to a real snmptrapd.

#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "console/mib/mibpanes.h"
#include "console/mib/mibtreeview.h"
#include "console/mib/objectpickerdialog.h"
#include "console/snmp_editors/panes.h"
#include "mibtreetest.h"
#include "support/consolefixture.h"
#include "support/modal.h"
#include "support/serviceprogram.h"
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
        test::Snmpd dev;
        QVERIFY(dev.start({"rocommunity pub 127.0.0.1", "sysdescr Picker test unit"}));
        QVERIFY(dev.waitReady("pub"));

        test::ServiceProgram srv;
        srv.setEnv("TAVREL_TEST_START_DELAY_MS", "0");
        srv.db().updateFirstRow(QLatin1String(db::tables::Settings_SNMP_Agent),
                                {{"UdpPort", test::freeUdpPort()}});
        srv.db().updateFirstRow(QLatin1String(db::tables::Settings_General),
                                {{"TrapRecvAddr", "127.0.0.1"},
                                 {"TrapRecvPort", trapd.port()},
                                 {"SnmpcMapDbSync", false},
                                 {"StartupMibInfo", false}});
        srv.db().exec("DELETE FROM Poll_Single");
        srv.db().exec("DELETE FROM Poll_Table");
        db::ColumnValues fresh = db::newRowDefaults("Poll_Single", "Descr");
        for (db::ColumnValue &c : fresh) {
            if (c.column == "Enabled")
                c.value = false;
        }
        srv.db().insertRow("Poll_Single", fresh);
        QFile nodes(srv.path("Kelvo.txt"));
        QVERIFY(nodes.open(QIODevice::WriteOnly));
        nodes.write(
            QStringLiteral("# name;address;icon;read community;trap community;time-out;retries\r\n"
                           "dev;127.0.0.1.%1;Snmpd.ICO;pub;devtraps;2;1\r\n")
                .arg(dev.port())
                .toUtf8());
        nodes.close();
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

        QVERIFY(srv.start());
        QStringList lines;
        QDeadlineTimer deadline(45000);
        while (!deadline.hasExpired() && !lines.join('\n').contains("Descr Picker test unit"))
            lines = trapd.waitForLines(lines.size() + 1, 1000);
        QCOMPARE(srv.stop(), 0);
        const QString log = lines.join('\n');
        // alarmNew for the test "Descr" with the value the service read at the picked OID.
        QVERIFY2(log.contains("Descr Picker test unit"), qPrintable(trapd.logText()));
        QVERIFY2(log.contains(QRegularExpression("^\\.?1\\|.*\"Descr\"",
                                                 QRegularExpression::MultilineOption)),
                 qPrintable(log));
    }
};

QTEST_MAIN(TestObjectPickerInterop)
#include "tst_objectpicker_interop.moc"
