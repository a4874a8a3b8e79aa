// The four settings panes over a fresh database: what a load shows, the key filters (typed and
// pasted), the rules run on leaving a box, Undo, the console state they change at once, the
// commit of changed columns only, the loader's error report and the labels of every input.
#include "console/settings/settingseditors.h"

#include "support/consolefixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::ConsoleFixture;
using widgets::MsgIcon;

namespace {

// These names do more than pick a pane: the tests also compare them with the form kept in the
// console state, with the object name of the pane's widget and with the tail of the loader's error
// text, so they must match the registered names exactly.
const QString Agent = QStringLiteral("frmSettingsSnmpAgent");
const QString General = QStringLiteral("frmSettingsGeneral");
const QString TrapSrv = QStringLiteral("frmEventSnmpTrpSrv");
const QString Filter = QStringLiteral("frmEventFilter");

// A name that matches none of the first three falls through to Event_Filter. A fifth form would
// need its own branch here, or its tests would read and write the filter's row.
QString tableOf(const QString &form)
{
    if (form == Agent)
        return QStringLiteral("Settings_SNMP_Agent");
    if (form == General)
        return QStringLiteral("Settings_General");
    if (form == TrapSrv)
        return QStringLiteral("Event_SNMP_TrapServer");
    return QStringLiteral("Event_Filter");
}

} // namespace

// The tests drive the panes through focus changes, keys and clicks, then compare up to four
// places: the widget, the Undo/Update state in editState, the console state and the first row of
// the form's table. Message boxes are collected by the fixture, so a test can check how many came
// up and what they said. The usual order is to prepare the row, open the pane, edit, leave or
// undo, commit, and read the row again.
class TestSettingsEditors : public QObject {
    Q_OBJECT
private:
    // Built by init() and dropped by cleanup() around each test function and each of its data
    // rows, so no edit, stored value or recorded message carries over from one row to the next.
    std::unique_ptr<ConsoleFixture> f;

    // Returns null when the pane is of another type or its window does not become active in time,
    // so callers check the result with QVERIFY before they touch an input.
    SettingsEditor *open(const QString &form)
    {
        auto *pane = dynamic_cast<SettingsEditor *>(f->openPane(form));
        if (pane) {
            // The focus tests depend on an active window: Qt gives a widget the keyboard focus
            // only while its window is active, and without that hasFocus() stays false and the
            // leave rules have nothing to react to.
            pane->activateWindow();
            if (!QTest::qWaitForWindowActive(pane))
                return nullptr;
        }
        return pane;
    }
    // Text boxes are the common case and need no type argument; check boxes, lists and the status
    // box name their type, as in input<QCheckBox>(form, name).
    template<class T = QLineEdit>
    T *input(const QString &form, const QString &name)
    {
        return f->control<T>(form, name);
    }
    // Asks the database on each call. Tests that commit twice call it again after the second
    // commit instead of relying on the record they already hold.
    db::Record row(const QString &form) { return f->db().firstRow(tableOf(form)); }
    static QString columnOf(const QString &box)
    {
        // The two forms that have an address and a port box use the same column names for them, so
        // the box name alone is enough as the key. A box missing from this table yields an empty
        // column name.
        static const QHash<QString, QString> columns{{"txtHostAddress", "IpAddress"},
                                                     {"txtListeningPort", "UdpPort"},
                                                     {"txtCommunityName", "Community"},
                                                     {"txtGetCommunity", "GetComm"},
                                                     {"txtSetCommunity", "SetComm"},
                                                     {"txtTrapRecvAddr", "TrapRecvAddr"},
                                                     {"txtTrapRecvPort", "TrapRecvPort"}};
        return columns.value(box);
    }
    // The operator moves into the box, then on with Tab; the rule runs once the focus has
    // moved.
    void enter(QLineEdit *box)
    {
        // The Tab reason matters: a line edit selects its text when the focus arrives by Tab,
        // while a plain setFocus() gives another reason and would not imitate the operator's move.
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    void leave(QLineEdit *box)
    {
        // A real Tab key goes through the window's focus chain, so the next input takes the focus
        // just as it does for the operator. The box must hold the focus before this call.
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Sends real keys, so the text passes the box's key filter, which setText() would not show.
    // The box keeps the focus afterwards, and its leave rule is still due until leave(), a commit
    // or a move to another box.
    void retype(QLineEdit *box, const QString &text)
    {
        enter(box);
        box->selectAll();
        // Emptying the box first makes even an empty text a change, provided the box held
        // something. With a box that is already empty and an empty text, nothing changes at all.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

private slots:
    // Qt Test calls this before each data row. The panes must be registered before the first
    // open(), because the fixture finds them through f->panes.
    void init()
    {
        f = std::make_unique<ConsoleFixture>();
        registerSettingsPanes(f->panes);
    }
    // Called after a failed check as well, so the next row starts from a new fixture even then.
    void cleanup() { f.reset(); }

    void loadShowsTheRow()
    {
        // The row is written before the pane is opened, because the load takes its values at that
        // moment. The two other panes below are checked against the values of the fresh database.
        f->db().updateFirstRow(tableOf(Agent), {{"IpAddress", "10.0.0.5"},
                                                {"UdpPort", 1700},
                                                {"GetComm", "gx"},
                                                {"SetComm", "sx"},
                                                {"Status", "SNMP Agent Started\r\nport 1700"}});
        // Switched on beforehand so that the check after the load proves something: without it, a
        // load that leaves the state alone would pass too.
        f->editState.SetUndoUpdateEnabled(true);
        QVERIFY(open(Agent));
        QCOMPARE(input(Agent, "txtHostAddress")->text(), QString("10.0.0.5"));
        QCOMPARE(input(Agent, "txtListeningPort")->text(), QString("1700"));
        QCOMPARE(input(Agent, "txtGetCommunity")->text(), QString("gx"));
        QCOMPARE(input(Agent, "txtSetCommunity")->text(), QString("sx"));
        QVERIFY(input<QCheckBox>(Agent, "chkEnable")->isChecked());
        // The stored CR LF pair reads back as a single line feed, because the text widget keeps
        // lines as blocks and joins them with a plain newline.
        QCOMPARE(input<QPlainTextEdit>(Agent, "txtStatus")->toPlainText(),
                 QString("SNMP Agent Started\nport 1700"));
        QVERIFY(input<QPlainTextEdit>(Agent, "txtStatus")->isReadOnly());
        QCOMPARE(input(Agent, "txtHeader")->text(), QString("  Settings - SNMP Agent"));
        QCOMPARE(f->state.gEditForm, Agent);
        QVERIFY(!f->editState.isEnabled());

        QVERIFY(open(General));
        QCOMPARE(input(General, "txtTrapRecvAddr")->text(), QString("127.0.0.1"));
        QCOMPARE(input(General, "txtTrapRecvPort")->text(), QString("162"));
        QCOMPARE(input<QComboBox>(General, "cboMaxPollsPerSec")->currentText(), QString("20"));
        QCOMPARE(input<QComboBox>(General, "cboDateFormat")->currentText(), QString("YYYY-MM-DD"));
        QCOMPARE(input<QComboBox>(General, "cboDelOldLogDays")->currentText(), QString("30"));
        QVERIFY(input<QCheckBox>(General, "chkBackupSp")->isChecked());
        QVERIFY(!input<QCheckBox>(General, "chkDebugMode")->isChecked());
        QCOMPARE(f->state.gEditForm, General);

        QVERIFY(open(Filter));
        QVERIFY(input<QCheckBox>(Filter, "chkError")->isChecked());
        QVERIFY(input<QCheckBox>(Filter, "chkWarning")->isChecked());
        QVERIFY(!input<QCheckBox>(Filter, "chkInformation")->isChecked());
        QCOMPARE(input(Filter, "txtHeader")->text(), QString("  Windows - Event Filter"));
        QCOMPARE(f->state.gEditForm, Filter);
        QVERIFY(!f->editState.isEnabled());
    }

    // Only the characters a box can use arrive, typed or pasted; what is left is cut to the
    // box's length.
    void keyFilter_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");

        // Digits, dots, # and $ pass; letters, the minus sign and the blank are dropped. From
        // 1a0.b0-.#$x.1 and a trailing blank, this leaves 10.0.#$.1.
        QTest::newRow("agent address typed")
            << Agent << "txtHostAddress" << false << "1a0.b0-.#$x.1 "
            << "10.0.#$.1";
        // A paste is filtered character by character and not refused as a whole: the word, the
        // blank and the line break go, and the address between them stays.
        QTest::newRow("agent address pasted")
            << Agent << "txtHostAddress" << true << "host 192.168.1.1\n"
            << "192.168.1.1";
        // A port box takes digits alone, so the dot and the $ that an address box accepts are
        // dropped here: 1a6.1$6 becomes 1616.
        QTest::newRow("agent port typed") << Agent << "txtListeningPort" << false << "1a6.1$6"
                                          << "1616";
        QTest::newRow("agent port pasted") << Agent << "txtListeningPort" << true << "16.5"
                                           << "165";
        // Shows that the filter runs before the cut. Filtering gives 1234567 and the cut 12345;
        // cutting to five characters first would leave 1x2x3 and then just 123.
        QTest::newRow("agent port longer than five")
            << Agent << "txtListeningPort" << true << "1x2x3x4x5x6x7"
            << "12345";
        QTest::newRow("trap server address typed")
            << TrapSrv << "txtHostAddress" << false << "localhost"
            << "";
        QTest::newRow("trap server port typed")
            << TrapSrv << "txtListeningPort" << false << "#1$6-2"
            << "162";
        // The dot is dropped and the box already holds five digits, so the final 5 finds no room.
        QTest::newRow("trap receiver port typed")
            << General << "txtTrapRecvPort" << false << "40000.5"
            << "40000";
        QTest::newRow("trap receiver port pasted") << General << "txtTrapRecvPort" << true << "abc"
                                                   << "";
        QTest::newRow("trap receiver address unfiltered")
            << General << "txtTrapRecvAddr" << false << "nms-1.example"
            << "nms-1.example";
        QTest::newRow("community unfiltered") << Agent << "txtGetCommunity" << false << "pub-#1"
                                              << "pub-#1";
        // Text boxes hold at most 50 characters, pasted or typed.
        const QString sixty = QString("0123456789.").repeated(6).left(60);
        // The pattern consists of characters the address box accepts, and a leading x is put
        // before it. The x is removed before the length is counted, so fifty characters of the
        // pattern arrive; cutting first would leave forty-nine.
        QTest::newRow("agent address longer than fifty")
            << Agent << "txtHostAddress" << true << "x" + sixty << sixty.left(50);
        QTest::newRow("agent Get community longer than fifty")
            << Agent << "txtGetCommunity" << true << sixty << sixty.left(50);
        // Typed instead of pasted: the box is full after the fiftieth key and the last ten have no
        // effect.
        QTest::newRow("agent Set community longer than fifty")
            << Agent << "txtSetCommunity" << false << sixty << sixty.left(50);
        // The trap server's address column holds 15 characters.
        QTest::newRow("trap server address longer than its column")
            << TrapSrv << "txtHostAddress" << false << sixty << sixty.left(15);
        QTest::newRow("trap server community longer than fifty")
            << TrapSrv << "txtCommunityName" << true << sixty << sixty.left(50);
        QTest::newRow("trap receiver address longer than fifty")
            << General << "txtTrapRecvAddr" << true << sixty << sixty.left(50);
        // A line break or tab reaches a one-line box as a blank, other control characters
        // never; a box that takes no blank takes neither.
        const QString controls = QString::fromUtf8("paste\ttab\ncr\r\x01"
                                                   "ctl\x7f\u2029 end");
        // The tab, the line feed, the carriage return and the paragraph separator each become one
        // blank, and the characters 01 and 7F vanish. The two blanks before "end" are the
        // converted separator and the blank that was already there. The literal above is split
        // after the 01 escape because the c of "ctl" would otherwise be read as another hex digit.
        const QString blanked = QStringLiteral("paste tab cr ctl  end");
        QTest::newRow("trap receiver address, control characters pasted")
            << General << "txtTrapRecvAddr" << true << controls << blanked;
        QTest::newRow("agent Get community, control characters pasted")
            << Agent << "txtGetCommunity" << true << controls << blanked;
        QTest::newRow("agent Set community, control characters pasted")
            << Agent << "txtSetCommunity" << true << controls << blanked;
        QTest::newRow("trap server community, control characters pasted")
            << TrapSrv << "txtCommunityName" << true << controls << blanked;
        // The text holds no digit, dot, # or $, and the converted breaks are blanks, which this
        // box refuses, so nothing is left.
        QTest::newRow("agent address, control characters pasted")
            << Agent << "txtHostAddress" << true << controls << "";
        // The converted line break counts towards the length: it takes the fiftieth place and the
        // x and y after it are cut off.
        QTest::newRow("community, fifty characters and a line break")
            << Agent << "txtGetCommunity" << true << sixty.left(49) + "\nxy"
            << sixty.left(49) + " ";
    }
    // Types or pastes into an emptied box and compares right away, without leaving it, so the
    // result shows the filter and the length limit but no leave rule.
    void keyFilter()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(bool, paste);
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QVERIFY(open(form));
        QLineEdit *b = input(form, box);
        enter(b);
        b->selectAll();
        // The stored text has to go first, since it would take up part of the allowed length and
        // mix with what is expected.
        QTest::keyClick(b, Qt::Key_Delete);
        if (paste) {
            // Goes through the system clipboard and the platform's paste shortcut, so the text
            // takes the same way into the box as an operator's paste.
            QApplication::clipboard()->setText(given);
            QTest::keySequence(b, QKeySequence::Paste);
        } else {
            QTest::keyClicks(b, given);
        }
        QCOMPARE(b->text(), shown);
        // Holds even for the rows where nothing arrives, because emptying the box was already a
        // change.
        QVERIFY(f->editState.isEnabled());
    }

    // A stored value is shown as it is, whatever the box lets the operator type.
    void storedValueShownUnfiltered()
    {
        // The letters in this value would be dropped if they were typed, so seeing them shows that
        // the load does not go through the key filter.
        f->db().updateFirstRow(tableOf(Agent), {{"IpAddress", "agent.example"}});
        QVERIFY(open(Agent));
        QCOMPARE(input(Agent, "txtHostAddress")->text(), QString("agent.example"));
        QVERIFY(!f->editState.isEnabled());
    }

    // The rows cover the ways a leave can end: the text is accepted, replaced without a message,
    // replaced with a message, or kept with a message. "after" is expected both in the box and in
    // the row once it is committed.
    void leaveRules_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");

        // Left empty to mean that no message box may come up.
        const QString none;
        const QString badIp = QStringLiteral("Invalid IP Address.");
        const QString badPort = QStringLiteral("Invalid port number.");
        // The agent's port may run from 1 to 32000. The value just outside each end and an empty
        // box turn into 1616 without a message, while 1 and 32000 themselves stay.
        QTest::newRow("agent port 0") << Agent << "txtListeningPort"
                                      << "0"
                                      << "1616" << none;
        QTest::newRow("agent port 32001") << Agent << "txtListeningPort"
                                          << "32001"
                                          << "1616" << none;
        QTest::newRow("agent port empty") << Agent << "txtListeningPort"
                                          << ""
                                          << "1616" << none;
        QTest::newRow("agent port 1") << Agent << "txtListeningPort"
                                      << "1"
                                      << "1" << none;
        QTest::newRow("agent port 32000") << Agent << "txtListeningPort"
                                          << "32000"
                                          << "32000" << none;
        QTest::newRow("agent port 16161") << Agent << "txtListeningPort"
                                          << "16161"
                                          << "16161" << none;
        QTest::newRow("trap server port 0") << TrapSrv << "txtListeningPort"
                                            << "0"
                                            << "162" << none;
        QTest::newRow("trap server port 99999") << TrapSrv << "txtListeningPort"
                                                << "99999"
                                                << "162" << none;
        QTest::newRow("agent address empty") << Agent << "txtHostAddress"
                                             << ""
                                             << "0.0.0.0" << none;
        QTest::newRow("agent address valid") << Agent << "txtHostAddress"
                                             << "10.1.2.3"
                                             << "10.1.2.3" << none;
        // The last part exceeds 255, so the check refuses the address. It is reported but not
        // replaced, which sets addresses apart from the trap receiver port further down.
        QTest::newRow("agent address invalid kept") << Agent << "txtHostAddress"
                                                    << "1.2.3.256"
                                                    << "1.2.3.256" << badIp;
        QTest::newRow("trap server address empty") << TrapSrv << "txtHostAddress"
                                                   << ""
                                                   << "127.0.0.1" << none;
        QTest::newRow("trap server address a part missing") << TrapSrv << "txtHostAddress"
                                                            << "1.2.3"
                                                            << "1.2.3" << badIp;
        // The # passes the key filter of the box, so it is the check on leaving that catches it.
        QTest::newRow("trap server address with #") << TrapSrv << "txtHostAddress"
                                                    << "1.2.3.#"
                                                    << "1.2.3.#" << badIp;
        QTest::newRow("trap server community empty") << TrapSrv << "txtCommunityName"
                                                     << ""
                                                     << "public" << none;
        QTest::newRow("trap server community kept") << TrapSrv << "txtCommunityName"
                                                    << "relay"
                                                    << "relay" << none;
        // The empty name stays as typed and is stored; the operator is merely told what it means.
        // The empty Get community below passes without a message.
        QTest::newRow("agent Set community empty")
            << Agent << "txtSetCommunity"
            << ""
            << ""
            << "Without a Set Community Name anyone can command the Tavrel Service.";
        QTest::newRow("agent Set community given") << Agent << "txtSetCommunity"
                                                   << "s3t"
                                                   << "s3t" << none;
        QTest::newRow("agent Get community empty") << Agent << "txtGetCommunity"
                                                   << ""
                                                   << "" << none;
        QTest::newRow("trap receiver port 1") << General << "txtTrapRecvPort"
                                              << "1"
                                              << "1" << none;
        QTest::newRow("trap receiver port 65535") << General << "txtTrapRecvPort"
                                                  << "65535"
                                                  << "65535" << none;
        QTest::newRow("trap receiver port 40000") << General << "txtTrapRecvPort"
                                                  << "40000"
                                                  << "40000" << none;
        // Unlike the two listening ports, a refused trap receiver port is reported and the value
        // shown at the load comes back. That is 162 here because the fresh row holds 162.
        QTest::newRow("trap receiver port 0") << General << "txtTrapRecvPort"
                                              << "0"
                                              << "162" << badPort;
        QTest::newRow("trap receiver port 65536") << General << "txtTrapRecvPort"
                                                  << "65536"
                                                  << "162" << badPort;
        QTest::newRow("trap receiver port empty") << General << "txtTrapRecvPort"
                                                  << ""
                                                  << "162" << badPort;
        // This box has no address check, so an incomplete address stays and no message comes up.
        QTest::newRow("trap receiver address unchecked") << General << "txtTrapRecvAddr"
                                                         << "1.2.3"
                                                         << "1.2.3" << none;
    }
    void leaveRules()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QVERIFY(open(form));
        QLineEdit *b = input(form, box);
        retype(b, typed);
        QCOMPARE(f->messageBoxes.count(), 0);
        leave(b);
        // The focus has moved on even when the value was refused, so a message does not hold the
        // operator in the box.
        QVERIFY(!b->hasFocus());
        QCOMPARE(b->text(), after);
        if (message.isEmpty()) {
            QCOMPARE(f->messageBoxes.count(), 0);
        } else {
            // Comparing the whole list also proves that the rule ran once and that no second
            // message followed.
            QCOMPARE(f->messageBoxes.texts(), QStringList{message});
            QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Exclamation);
            QCOMPARE(f->messageBoxes.last().title, QString("Tavrel"));
        }
        // What the box shows is what a commit stores.
        dynamic_cast<EditorPane *>(f->panes.pane(form))->commit();
        // Values are compared as text, so a port stored as the number 1616 matches the box's
        // "1616". An invalid variant counts as an empty text.
        const QVariant stored = row(form).value(columnOf(box));
        QCOMPARE(stored.isValid() ? stored.toString() : QString(), after);
    }

    // A box the operator only passes through keeps what the row holds, even where its leave
    // rule would change it (a port the service takes beyond the box's range, an address the
    // check refuses, an empty box); a change taken back by Undo takes its rule back with it.
    void leaveRulesOnlyForChangedBoxes_data()
    {
        // Most of the stored values are ones the leave rule would replace or report, so a rule
        // that ran without a change would be noticed in the text, the row or the message count.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("change"); // typed, then taken back by Undo
        // Both texts would trip the rule: the stored 40000 lies above 32000 and the typed 0 below
        // 1, and either would turn into 1616. After Undo the box must still read 40000.
        QTest::newRow("agent port above 32000")
            << Agent << "txtListeningPort" << QVariant(40000) << "0";
        QTest::newRow("trap server port above 32000")
            << TrapSrv << "txtListeningPort" << QVariant(40000) << "0";
        QTest::newRow("agent address refused by the check")
            << Agent << "txtHostAddress" << QVariant("1.2.3") << "1.2";
        QTest::newRow("trap server address empty")
            << TrapSrv << "txtHostAddress" << QVariant("") << "";
        QTest::newRow("trap server community empty")
            << TrapSrv << "txtCommunityName" << QVariant("") << "";
        QTest::newRow("agent Set community empty")
            << Agent << "txtSetCommunity" << QVariant("") << "";
        // Here the typed 9 is valid and the stored 0 is not. A rule still due after Undo would
        // refuse the 0 and show a message.
        QTest::newRow("trap receiver port 0") << General << "txtTrapRecvPort" << QVariant(0) << "9";
    }
    // Goes through the box in four ways: leaving it untouched, committing while in it, and the
    // same two again after a change taken back by Undo. The row must hold the stored value after
    // each commit that is checked.
    void leaveRulesOnlyForChangedBoxes()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QVariant, stored);
        QFETCH(QString, change);
        const QString column = columnOf(box);
        f->db().updateFirstRow(tableOf(form), {{column, stored}});
        SettingsEditor *p = open(form);
        QVERIFY(p);
        QLineEdit *b = input(form, box);
        const QString shown = stored.toString();
        QCOMPARE(b->text(), shown);

        // Only passed through, then the row committed (Edit > Update, leaving the pane).
        enter(b);
        leave(b);
        QCOMPARE(b->text(), shown);
        enter(b);
        // The focus is still in the box, so this commit has to deal with the current input itself,
        // without a Tab before it.
        p->commit();
        QCOMPARE(b->text(), shown);
        QCOMPARE(row(form).value(column).toString(), shown);

        // Changed (emptied first, so that even an empty change is one), taken back by Undo,
        // then left or committed: nothing is due any more.
        for (const bool commitInTheBox : {false, true}) {
            // The extra digit is typed and removed again, so the text changes even where both the
            // stored value and the wanted one are empty: "" becomes "1" and then "" again.
            retype(b, change + "1");
            QTest::keyClick(b, Qt::Key_Backspace);
            QCOMPARE(b->text(), change);
            QVERIFY(f->editState.isEnabled());
            // Called while the box still has the focus, so the leave that follows comes after the
            // text has been put back.
            p->Undo();
            QCOMPARE(b->text(), shown);
            if (commitInTheBox)
                p->commit();
            else
                leave(b);
            QCOMPARE(b->text(), shown);
        }
        p->commit();
        QCOMPARE(row(form).value(column).toString(), shown);
        // Counts the messages of the whole run, including both passes of the loop, since one of
        // them could have reported something while the text stayed right.
        QCOMPARE(f->messageBoxes.count(), 0);
        QVERIFY(!f->editState.isEnabled());
    }

    // Moving into an editable box, by Tab or by a click, selects its whole text.
    void enteringSelectsTheText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("click");
        // Both ways of entering are tested for each box, because Qt treats them differently: a
        // line edit by itself selects its text on Tab, but a click just places the cursor.
        for (const bool click : {false, true}) {
            const char *how = click ? "click" : "tab";
            for (const char *box :
                 {"txtHostAddress", "txtListeningPort", "txtGetCommunity", "txtSetCommunity"})
                QTest::addRow("agent %s %s", box, how) << Agent << box << click;
            for (const char *box : {"txtHostAddress", "txtListeningPort", "txtCommunityName"})
                QTest::addRow("trap server %s %s", box, how) << TrapSrv << box << click;
            for (const char *box : {"txtTrapRecvAddr", "txtTrapRecvPort"})
                QTest::addRow("general %s %s", box, how) << General << box << click;
        }
    }
    void enteringSelectsTheText()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(bool, click);
        QVERIFY(open(form));
        QLineEdit *b = input(form, box);
        // An empty box would make the selection checks meaningless, as its full length is zero.
        QVERIFY(!b->text().isEmpty());
        // Whatever box the pane's activation put the focus in is left first.
        QCoreApplication::processEvents();
        // If the tested box already had the focus, entering it would bring no focus change and
        // therefore no selection.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QCoreApplication::processEvents();
        QVERIFY(!b->hasSelectedText());
        // The point lies a few pixels from the left edge at half height, inside the text field.
        // The press and release both happen before the selection is checked, so a selection made
        // too early and cleared by the click would fail.
        if (click)
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        else
            enter(b);
        // Lets work that was put off until after the focus change or the click run before the
        // selection is measured.
        QCoreApplication::processEvents();
        QVERIFY(b->hasFocus());
        QCOMPARE(b->selectionStart(), 0);
        QCOMPARE(b->selectionLength(), b->text().size());
        QVERIFY(!f->editState.isEnabled());
    }

    // A stored trap receiver port above the 16-bit range is what the row had when it was shown:
    // a refused port puts it back, and so does Undo.
    void trapReceiverPortAbove16BitsKept()
    {
        // 40000 is beyond a signed 16-bit number, which ends at 32767, but within the 65535 this
        // box accepts. A value squeezed through such a type would come back changed.
        f->db().updateFirstRow(tableOf(General), {{"TrapRecvPort", 40000}});
        SettingsEditor *p = open(General);
        QVERIFY(p);
        QLineEdit *port = input(General, "txtTrapRecvPort");
        QCOMPARE(port->text(), QString("40000"));
        // 70000 is above 65535 and gets refused. The box must return to 40000, the value of this
        // row, and not to the 162 of a fresh database.
        retype(port, "70000");
        leave(port);
        QCOMPARE(f->messageBoxes.texts(), QStringList{"Invalid port number."});
        QCOMPARE(port->text(), QString("40000"));
        // An accepted port does not become the new value to go back to: Undo below still restores
        // the 40000 from the load.
        retype(port, "1162");
        leave(port);
        QCOMPARE(port->text(), QString("1162"));
        p->Undo();
        QCOMPARE(port->text(), QString("40000"));
        QVERIFY(!f->editState.isEnabled());
        // Gives the commit another changed column, so something is written and the port has to
        // come through that write untouched.
        input<QCheckBox>(General, "chkBackupSp")->click();
        p->commit();
        QCOMPARE(row(General).toLong("TrapRecvPort"), 40000);
        // The one message is from the refused 70000; neither the accepted port, the Undo nor the
        // commit may add another.
        QCOMPARE(f->messageBoxes.count(), 1);
    }

    // Undo puts back every input as the row was shown, and the console state follows the
    // restored inputs.
    void undoGeneralSettings()
    {
        SettingsEditor *p = open(General);
        QVERIFY(p);
        auto *debug = input<QCheckBox>(General, "chkDebugMode");
        auto *dates = input<QComboBox>(General, "cboDateFormat");
        auto *polls = input<QComboBox>(General, "cboMaxPollsPerSec");
        auto *noResp = input<QCheckBox>(General, "chkSendNoRespTrap");
        // Each kind of input is changed before the Undo: check boxes, choice lists and text boxes.
        // The debug box and the date list also change the console state at once, so they must be
        // undone in two places.
        debug->click();
        QVERIFY(f->state.gDebugMode);
        // The list needs the focus for the key to reach it; End then picks its last item without
        // opening it.
        dates->setFocus();
        QTest::keyClick(dates, Qt::Key_End); // "DD/MM/YYYY"
        QCOMPARE(f->state.gDateFormat, QString("DD/MM/YYYY"));
        polls->setFocus();
        QTest::keyClick(polls, Qt::Key_Down); // "30"
        noResp->click();
        retype(input(General, "txtTrapRecvAddr"), "10.9.8.7");
        retype(input(General, "txtTrapRecvPort"), "1162");
        QVERIFY(f->editState.isEnabled());

        p->Undo();
        QVERIFY(!debug->isChecked());
        // Putting the check mark back is not enough; the mode has to follow it, or the console
        // would stay in debug mode with the box cleared.
        QVERIFY(!f->state.gDebugMode);
        QCOMPARE(dates->currentText(), QString("YYYY-MM-DD"));
        QCOMPARE(f->state.gDateFormat, QString("YYYY-MM-DD"));
        QCOMPARE(polls->currentText(), QString("20"));
        QVERIFY(!noResp->isChecked());
        QCOMPARE(input(General, "txtTrapRecvAddr")->text(), QString("127.0.0.1"));
        QCOMPARE(input(General, "txtTrapRecvPort")->text(), QString("162"));
        QVERIFY(!f->editState.isEnabled());
        QCOMPARE(f->state.gEditForm, General);

        // Nothing is left to store.
        p->commit();
        const db::Record r = row(General);
        QCOMPARE(r.toBool("DebugMode"), false);
        QCOMPARE(r.text("DateFormat"), QString("YYYY-MM-DD"));
        QCOMPARE(r.toLong("MaxPollsPerSec"), 20);
        QCOMPARE(r.toLong("TrapRecvPort"), 162);
    }

    void undoAgentKeepsTheHideBox()
    {
        // Contains letters the address box does not accept from the keyboard. Undo must put them
        // back unfiltered, just as the load shows them.
        f->db().updateFirstRow(tableOf(Agent), {{"IpAddress", "agent.example"}});
        SettingsEditor *p = open(Agent);
        QVERIFY(p);
        auto *hide = input<QCheckBox>(Agent, "chkHidePasswords");
        retype(input(Agent, "txtHostAddress"), "10.0.0.1");
        retype(input(Agent, "txtListeningPort"), "1700");
        retype(input(Agent, "txtGetCommunity"), "g2");
        retype(input(Agent, "txtSetCommunity"), "s2");
        input<QCheckBox>(Agent, "chkEnable")->click();
        // Unmasks the communities. The box belongs to the display and not to the row, so Undo must
        // leave it as the operator set it.
        hide->click();
        QVERIFY(!hide->isChecked());

        p->Undo();
        QCOMPARE(input(Agent, "txtHostAddress")->text(), QString("agent.example"));
        QCOMPARE(input(Agent, "txtListeningPort")->text(), QString("16161"));
        QCOMPARE(input(Agent, "txtGetCommunity")->text(), QString("public"));
        // Compared with the row itself, so the test does not depend on which Set community a fresh
        // database holds.
        QCOMPARE(input(Agent, "txtSetCommunity")->text(), row(Agent).text("SetComm"));
        QVERIFY(input<QCheckBox>(Agent, "chkEnable")->isChecked());
        QVERIFY(!hide->isChecked());
        // The mask has to agree with the box: after the Undo the box is still cleared and the text
        // still readable.
        QCOMPARE(input(Agent, "txtGetCommunity")->echoMode(), QLineEdit::Normal);
        QVERIFY(!f->editState.isEnabled());
    }

    // Every showing of a pane masks the communities again.
    void communitiesMaskedAtEveryLoad_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("agent") << Agent << QStringList{"txtGetCommunity", "txtSetCommunity"};
        QTest::newRow("trap server") << TrapSrv << QStringList{"txtCommunityName"};
    }
    void communitiesMaskedAtEveryLoad()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, boxes);
        QVERIFY(open(form));
        auto *hide = input<QCheckBox>(form, "chkHidePasswords");
        QVERIFY(hide->isChecked());
        for (const QString &b : boxes)
            QCOMPARE(input(form, b)->echoMode(), QLineEdit::Password);
        // Unmasks the boxes so that the second showing has something to reset; otherwise the
        // masking left from the first load would be enough to pass.
        hide->click();
        for (const QString &b : boxes)
            QCOMPARE(input(form, b)->echoMode(), QLineEdit::Normal);
        QVERIFY(!f->editState.isEnabled()); // the hide box is no edit

        // Switching to another pane and back brings about a second load. The pointer to the hide
        // box is used again afterwards, so the test also relies on the pane keeping its widgets
        // between showings.
        QVERIFY(open(Filter));
        QVERIFY(open(form));
        QVERIFY(hide->isChecked());
        for (const QString &b : boxes) {
            QCOMPARE(input(form, b)->echoMode(), QLineEdit::Password);
            // Asks the style for the mask character with the box itself as the widget, because a
            // style may answer differently for each widget. The expected character is an asterisk.
            QCOMPARE(input(form, b)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                        nullptr, input(form, b)),
                     int('*'));
        }
    }

    // The service writes the bind address and the status of its agent and trap server when it
    // opens them; a commit of other edits leaves what it wrote.
    void commitKeepsWhatTheServiceWrote_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("port");
        QTest::newRow("agent") << Agent << "1700";
        QTest::newRow("trap server") << TrapSrv << "1162";
    }
    void commitKeepsWhatTheServiceWrote()
    {
        QFETCH(QString, form);
        QFETCH(QString, port);
        SettingsEditor *p = open(form);
        QVERIFY(p);
        // Changes the row behind the open pane, after its load, as the service would. The pane
        // still holds the values from before, and a commit that wrote all of its inputs would put
        // those back over the new ones.
        f->db().updateFirstRow(tableOf(form), {{"IpAddress", "127.0.0.1"}, {"Status", "Started"}});
        retype(input(form, "txtListeningPort"), port);
        leave(input(form, "txtListeningPort"));
        p->commit();
        db::Record r = row(form);
        // The port proves that the commit did write something; the unchanged address and status
        // mean little without it.
        QCOMPARE(r.toLong("UdpPort"), port.toInt());
        QCOMPARE(r.text("IpAddress"), QString("127.0.0.1"));
        QCOMPARE(r.text("Status"), QString("Started"));

        // The address the operator changes is written.
        retype(input(form, "txtHostAddress"), "10.0.0.9");
        // Once the operator has edited the address, the box wins over what the service wrote,
        // while the status, which the operator cannot edit, still stays.
        leave(input(form, "txtHostAddress"));
        p->commit();
        r = row(form);
        QCOMPARE(r.text("IpAddress"), QString("10.0.0.9"));
        QCOMPARE(r.text("Status"), QString("Started"));
        QCOMPARE(f->messageBoxes.count(), 0);
    }

    // A box the operator is still in when the row is committed is left first, once.
    void commitLeavesTheBoxFirst()
    {
        SettingsEditor *p = open(TrapSrv);
        QVERIFY(p);
        // Moving on to the address box in the next step leaves this one, so its 0 has already
        // become 162 before the commit.
        retype(input(TrapSrv, "txtListeningPort"), "0");
        retype(input(TrapSrv, "txtHostAddress"), "1.2.3");
        // Makes sure the address rule is still due: its box has not been left, and no message has
        // come up so far.
        QVERIFY(input(TrapSrv, "txtHostAddress")->hasFocus());
        QCOMPARE(f->messageBoxes.count(), 0);
        p->commit();
        QCOMPARE(f->messageBoxes.texts(), QStringList{"Invalid IP Address."});
        const db::Record r = row(TrapSrv);
        QCOMPARE(r.toLong("UdpPort"), 162);
        QCOMPARE(r.text("IpAddress"), QString("1.2.3")); // reported, and kept
        // The rule already ran as part of the commit. Leaving the box for real must not report the
        // same address again, so the count stays at one.
        leave(input(TrapSrv, "txtHostAddress"));
        QCOMPARE(f->messageBoxes.count(), 1);
    }

    // A choice list counts as an edit only when it shows another item; a check box always.
    void editStateOfChoicesAndChecks()
    {
        QVERIFY(open(General));
        auto *days = input<QComboBox>(General, "cboDelOldLogDays");
        days->setFocus();
        // End goes to the last item, which is already the one shown, so the key is handled but the
        // choice does not change.
        QTest::keyClick(days, Qt::Key_End); // "30", as stored
        QCOMPARE(days->currentText(), QString("30"));
        QVERIFY(!f->editState.isEnabled());
        QTest::keyClick(days, Qt::Key_Up);
        QVERIFY(f->editState.isEnabled());
        QTest::keyClick(days, Qt::Key_Down); // back to the stored item: no edit any more
        // Switched off by hand to give the next key a known start. End then picks the item already
        // shown, and the state must not come on again.
        f->editState.SetUndoUpdateEnabled(false);
        QTest::keyClick(days, Qt::Key_End);
        QVERIFY(!f->editState.isEnabled());

        auto *backup = input<QCheckBox>(General, "chkBackupSp");
        // Two clicks bring the box back to where it was, yet the edit state is on: for a check box
        // the click counts, not the resulting value.
        backup->click();
        backup->click();
        QVERIFY(f->editState.isEnabled());
    }

    // The debug mode and the date format take effect in the console before any commit; the
    // date format on every choice, even of the item shown.
    void consoleStateAtOnce()
    {
        QVERIFY(open(General));
        input<QCheckBox>(General, "chkDebugMode")->click();
        QVERIFY(f->state.gDebugMode);
        // The mode is on in the console while the row still says off, because no commit has taken
        // place.
        QCOMPARE(row(General).toBool("DebugMode"), false);
        // Set to a format other than the one the list shows, so that choosing the shown item again
        // has a visible effect to check.
        f->state.gDateFormat = QStringLiteral("MM/DD/YYYY");
        auto *dates = input<QComboBox>(General, "cboDateFormat");
        // The item shown, chosen again from the open list: no edit, but the format is set.
        f->editState.SetUndoUpdateEnabled(false);
        dates->showPopup();
        QAbstractItemView *list = dates->view();
        // The list opens in a window of its own. Its rows need their final position before the
        // click below can be aimed at one of them.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        // The first row is YYYY-MM-DD, the item already shown. The click goes to the centre of its
        // rectangle in the viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(dates->currentText(), QString("YYYY-MM-DD"));
        QCOMPARE(f->state.gDateFormat, QString("YYYY-MM-DD"));
        QVERIFY(!f->editState.isEnabled());
        // Puts the mode back to off, so the true expected after the next load can come from
        // nowhere but the changed row.
        input<QCheckBox>(General, "chkDebugMode")->click();
        QVERIFY(!f->state.gDebugMode);

        // A load shows the stored mode and format, and the console follows them.
        f->db().updateFirstRow(tableOf(General),
                               {{"DebugMode", true}, {"DateFormat", "DD/MM/YYYY"}});
        // Opening the pane that is already showing loads it once more; otherwise neither of the
        // new values would reach the console.
        QVERIFY(open(General));
        QVERIFY(f->state.gDebugMode);
        QCOMPARE(f->state.gDateFormat, QString("DD/MM/YYYY"));
    }

    void loaderErrorReported_data()
    {
        QTest::addColumn<QString>("form");
        for (const QString &form : {Agent, General, TrapSrv, Filter})
            QTest::newRow(qPrintable(form)) << form;
    }
    void loaderErrorReported()
    {
        QFETCH(QString, form);
        // Points the console at a database in a folder the test did not create, and does so before
        // the pane is opened, so the load itself fails.
        f->state.gDbConnect = f->home.filePath(QStringLiteral("missing/Tavrel.mdb"));
        // Uses the fixture directly because no input is touched here. The pane must still come
        // back when its load has failed.
        QVERIFY(f->openPane(form));
        // The text is compared letter for letter and ends with the form's name, so the report
        // tells which pane could not be loaded. The list must hold this one entry.
        QCOMPARE(f->messageBoxes.texts(),
                 QStringList{"An Error Occured in Module: modGeneral_FormStartUp_" + form});
        QCOMPARE(f->messageBoxes.last().icon, MsgIcon::Critical);
    }

    // Every input is named by its label (as buddy) or by an accessible name; check boxes and
    // frames by their captions.
    void inputsCarryTheirLabels_data()
    {
        QTest::addColumn<QString>("form");
        for (const QString &form : {Agent, General, TrapSrv, Filter})
            QTest::newRow(qPrintable(form)) << form;
    }
    void inputsCarryTheirLabels()
    {
        QFETCH(QString, form);
        // Takes the widget from the pane registry without opening the form, so labels and names
        // have to be in place before any row is loaded.
        QWidget *w = f->panes.pane(form)->widget();
        QCOMPARE(w->objectName(), form);
        // Maps each input to the text of the label that names it. The link is looked up from the
        // label's side, because Qt stores the buddy in the label and the input knows nothing of
        // it.
        QHash<const QWidget *, QString> buddies;
        for (const QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy())
                buddies.insert(l->buddy(), l->text());
        int inputs = 0;
        for (QWidget *in : w->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(in) && !qobject_cast<QComboBox *>(in)
                && !qobject_cast<QPlainTextEdit *>(in))
                continue;
            // An editable combo box holds a line edit as its child. It is skipped because the
            // combo itself is checked, and its inner box would fail for lack of a name.
            if (in->parent() && qobject_cast<QComboBox *>(in->parent()))
                continue; // a combo's own line edit
            ++inputs;
            // Reports the object name of the input on failure, so the unlabelled one can be found
            // at once.
            QVERIFY2(buddies.contains(in) || !in->accessibleName().isEmpty(),
                     qPrintable(in->objectName()));
        }
        for (const QCheckBox *c : w->findChildren<QCheckBox *>()) {
            ++inputs;
            QVERIFY2(!c->text().isEmpty(), qPrintable(c->objectName()));
        }
        // Guards against an empty search: if the widget had no children, both loops would run zero
        // times and the test would pass without checking anything.
        QVERIFY(inputs >= 5);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The generated file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsEditors)
#include "tst_settingseditors_gui.moc"
