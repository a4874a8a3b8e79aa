// The pane registry: every pane of the bar exists by its form name, as the registered pane or
// as a placeholder with its caption, made once and destroyedPanes in start-up order.
#include "console/shell/paneregistry.h"
#include "console/shell/placeholderpane.h"

#include "support/consolefixture.h"

#include <QLineEdit>
#include <QtTest>

using namespace tavrel::console;
using tavrel::test::ConsoleFixture;

namespace {

// Checks the registry with a pane that appends its form name here when it is destroyed, so the
// order of destruction can be read back. Each test builds its own ConsoleFixture: add registers a
// factory, pane or createAll makes the panes, and destroyAll takes them down. The list is shared
// by the whole file and outlives each fixture, so a test that reads it has to clear it first.
QStringList destroyedPanes;

class CountingPane final : public QWidget, public Pane {
public:
    // The object name comes from m_name, because name has already been moved from here.
    explicit CountingPane(QString name) : m_name(std::move(name)) { setObjectName(m_name); }
    ~CountingPane() override { destroyedPanes << m_name; }
    QString formName() const override { return m_name; }
    QWidget *widget() override { return this; }
    void load() override {}
    int helpTopic() const override { return 7; }

private:
    QString m_name;
};

} // namespace

class TestPaneRegistry : public QObject {
    Q_OBJECT
private slots:
    void placeholdersForEveryPane()
    {
        ConsoleFixture f;
        f.panes.createAll();
        for (const PaneRow &row : paneTable()) {
            Pane *p = f.panes.existing(row.firstForm);
            QVERIFY2(p, qPrintable(row.firstForm));
            QVERIFY(dynamic_cast<PlaceholderPane *>(p));
            QCOMPARE(p->formName(), row.firstForm);
            QCOMPARE(p->widget()->objectName(), row.firstForm);
            QVERIFY(!p->widget()->isVisible());
            QCOMPARE(p->helpTopic(), row.helpTopic);
            if (row.secondForm.isEmpty())
                QVERIFY(!p->secondWidget());
            else
                QCOMPARE(p->secondWidget()->objectName(), row.secondForm);
            auto *header = p->widget()->findChild<QLineEdit *>("txtHeader");
            QVERIFY(header);
            QCOMPARE(header->text(), PlaceholderPane::caption(row));
        }
        // Captions begin with two blanks and vary in length: frmPollSingleTemp has three parts,
        // frmPollList only two.
        QCOMPARE(PlaceholderPane::caption(*findPaneByForm("frmPollSingleTemp")),
                 QString("  SNMP Test - Single Instance - Template"));
        QCOMPARE(PlaceholderPane::caption(*findPaneByForm("frmPollList")),
                 QString("  SNMP Test - Poll List"));
    }

    void registeredPaneIsMadeOnceOnFirstUse()
    {
        ConsoleFixture f;
        int made = 0;
        f.panes.add("frmPollTable", [&made](ConsoleContext &) {
            ++made;
            return std::make_unique<CountingPane>("frmPollTable");
        });
        QVERIFY(f.panes.isRegistered("frmPollTable"));
        // Registration alone makes nothing: existing only looks, while pane below runs the
        // factory.
        QVERIFY(!f.panes.existing("frmPollTable"));
        Pane *p = f.panes.pane("frmPollTable");
        QVERIFY(dynamic_cast<CountingPane *>(p));
        QCOMPARE(f.panes.pane("frmPollTable"), p);
        f.panes.createAll();
        QCOMPARE(made, 1);
        QCOMPARE(p->helpTopic(), 7);
        QVERIFY(f.panes.paneAs<CountingPane>("frmPollTable"));
        // No factory was added for frmPollSingle, so createAll made a placeholder and the typed
        // look-up gives null.
        QVERIFY(!f.panes.paneAs<CountingPane>("frmPollSingle"));
        QVERIFY(!f.panes.pane("frmPollList2"));
        QVERIFY(!f.panes.pane("frmNoSuchPane"));
    }

    void destroyedInStartUpOrder()
    {
        // The previous test's fixture destroys its CountingPane too, which leaves frmPollTable in
        // the list.
        destroyedPanes.clear();
        ConsoleFixture f;
        for (const char *name : {"frmSettingsGeneral", "frmPollSingle", "frmMibTree"})
            f.panes.add(name,
                        [name](ConsoleContext &) { return std::make_unique<CountingPane>(name); });
        // Start-up order has frmPollSingle 1st, frmMibTree 10th and frmSettingsGeneral 25th, so
        // destroying the panes in order of first use would fail the comparison.
        f.panes.pane("frmSettingsGeneral");
        f.panes.pane("frmMibTree");
        f.panes.pane("frmPollSingle");
        f.panes.destroyAll();
        QCOMPARE(destroyedPanes,
                 QStringList({"frmPollSingle", "frmMibTree", "frmSettingsGeneral"}));
        QVERIFY(!f.panes.existing("frmPollSingle"));
    }
};

QTEST_MAIN(TestPaneRegistry)
#include "tst_paneregistry_gui.moc"
