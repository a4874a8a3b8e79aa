// A test added and edited in the SNMP test editor, then polled as edited: the pane
// (offscreen) writes the test into the database of a real TavrelSrv, which polls a real snmpd
// and sends its alarm trap to a real snmptrapd.
#include "console/snmp_editors/panes.h"

#include "support/snmpdservice.h"
#include "support/snmpeditorfixture.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;

class tst_snmpeditors_interop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A missing net-snmp peer fails its start below.
        if (!QFile::exists(test::programPath("TavrelSrv")))
            QFAIL("TavrelSrv is not built");
    }

    void editedTestIsPolledAsEdited()
    {
        test::Snmptrapd trapd;
        QVERIFY(trapd.start(QStringLiteral("%q|%v\n")));
        test::SnmpdService s;
        QVERIFY(s.setUp(trapd.port()));
        QVERIFY(s.dev.setLocation("pubrw", "broken"));
        test::ServiceProgram &srv = s.srv;
        s.removeSnmpTests();
        QVERIFY(srv.writeNodeList({s.devNode("Snmpd.ICO")}));

        // The operator's edits, through the pane.
        {
            test::ConsoleFixture f;
            f.state.gDbConnect = srv.path("Tavrel.mdb");
            test::FakeObjectPicker picker;
            picker.answer = [](const console::PickRequest &r) {
                console::ObjectSlots s = r.objects;
                s[0] = console::ObjectSlot{"sysLocation", "1.3.6.1.2.1.1.6", 3};
                return std::optional<console::ObjectSlots>(s);
            };
            console::registerSnmpEditorPanes(f.panes, picker.factory());
            f.openPane("frmPollSingle");
            test::whenModal([](QDialog *d) {
                d->findChild<QLineEdit *>("txtName")->setText("Location");
                d->findChild<QPushButton *>("cmdOK")->click();
            });
            f.control<QPushButton>("frmPollSingle", "cmdAdd")->click();
            const auto line = [&f](const char *name) {
                return f.control<QLineEdit>("frmPollSingle", name);
            };
            f.control<QPushButton>("frmPollSingle", "cmdAddObj")->click();
            QVERIFY(line("txtOkVal1")->isEnabled());
            line("txtOkVal1")->setText("ok*<OR>fine");
            line("txtIcon")->setText("snmpd.ico");
            line("txtTrapInfo")->setText("Location $1//Location fine: $1");
            QComboBox *severity = f.control<QComboBox>("frmPollSingle", "cboDownSeverity");
            severity->setCurrentIndex(severity->findData(2));
            QVERIFY(f.editState.isEnabled());
            f.panes.paneAs<console::EditorPane>("frmPollSingle")->commit();
            QCOMPARE(f.messageBoxes.count(), 0);
        }
        const db::Record stored = srv.db().firstRow("Poll_Single");
        QCOMPARE(stored.text("ObjName1"), QString("sysLocation"));
        QCOMPARE(stored.toBool("Enabled"), true);

        const auto run = s.runUntilTrap(trapd, "Location broken");
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        // alarmNew (specific 1), the test's name and the severity chosen in the pane.
        QVERIFY2(run.log.contains(QRegularExpression("^\\.?1\\|.*\"Location\".*INTEGER: 2",
                                                     QRegularExpression::MultilineOption)),
                 qPrintable(run.log));
        QVERIFY(!run.log.contains("Location fine"));
    }
};

QTEST_MAIN(tst_snmpeditors_interop)
#include "tst_snmpeditors_interop.moc"
