/*
 * Shows one row of a settings table in input boxes, checks boxes as the operator leaves them, and
 * writes the changes back. The constructors create the form, bind inputs to columns through
 * m_editor and hang leave rules on m_rules, all before the first load. load and Undo let m_editor
 * fill the inputs; its recordShown signal then leads to rowShown, where a pane refreshes what the
 * binding does not cover. commit runs the rules still due and then has m_editor write.
 * ListenerEditor holds what the agent and the trap server share; they differ in defaults,
 * communities and columns.
 */
#include "console/settings/settingseditors.h"

#include "common/db/schema.h"
#include "common/error.h"
#include "common/validateipaddress.h"
#include "console/shell/consolecontext.h"
#include "console/shell/keyfilter.h"
#include "console/shell/paneheader.h"
#include "console/shell/paneregistry.h"

#include "ui_settingsagent.h"
#include "ui_settingseventfilter.h"
#include "ui_settingsgeneral.h"
#include "ui_settingstrapserver.h"

namespace tavrel::console {

namespace {

QString text(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

} // namespace

// --- SettingsEditor ---------------------------------------------------------------------------

SettingsEditor::SettingsEditor(ConsoleContext &context, const char *form, const char *table)
    : m_ctx(context),
      m_editor(context, QLatin1String(form), QLatin1String(table), RecordEditor::Kind::SingleRow),
      m_rules(this)
{
    // The flag is read when the signal comes, so one connection serves both cases: false after a
    // load, true during Undo.
    connect(&m_editor, &RecordEditor::recordShown, this, [this] { rowShown(m_undoing); });
}

SettingsEditor::~SettingsEditor() = default;

// Nothing to do by default; a pane overrides this when it shows or passes on more than its bound
// inputs.
void SettingsEditor::rowShown(bool) {}

void SettingsEditor::load()
{
    // A rule still due belongs to the row shown before and must not run against the one about to
    // be loaded.
    m_rules.clearDue();
    try {
        // Lives for this block alone, so it is gone before the handler below opens the error box.
        BoxRules::Showing off(m_rules);
        m_editor.loadSingleRow();
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_FormStartUp_") + formName());
    }
}

void SettingsEditor::Undo()
{
    // What Undo puts back is the row as shown: no rule of a box left before has anything to do.
    m_rules.clearDue();
    BoxRules::Showing off(m_rules);
    // Raised around the call because recordShown reaches rowShown from inside it. Without it a
    // listener pane would take the Undo for a fresh load and mask its communities again.
    m_undoing = true;
    m_editor.Undo();
    m_undoing = false;
}

void SettingsEditor::commit()
{
    // The order matters: a listening port of 99999 still being edited is first replaced by the
    // default, and the default is what gets written. The other way round, 99999 would go to the
    // table.
    m_rules.runDue();
    m_editor.commit();
}

void SettingsEditor::bindBox(QLineEdit *box, const QString &column)
{
    m_editor.bindText(box, column);
    m_rules.selectOnFocus(box);
}

void SettingsEditor::filterKeys(QLineEdit *box, const QString &allowed, int maxLength)
{
    m_rules.filterKeys(box, allowed, maxLength);
}

void SettingsEditor::bindPlainBox(QLineEdit *box, const QString &column)
{
    // Binding and length limit take the same column, so the limit follows the column's width and
    // no number has to be kept in step by hand.
    bindBox(box, column);
    m_rules.filterPrintable(box, m_editor.columnWidth(column));
}

void SettingsEditor::onLeave(QLineEdit *box, std::function<void()> rule)
{
    m_rules.onLeave(box, std::move(rule));
}

// --- ListenerEditor ---------------------------------------------------------------------------

ListenerEditor::ListenerEditor(ConsoleContext &context, const char *form, const char *table,
                               QString defaultHost, int defaultPort)
    : SettingsEditor(context, form, table), m_defaultHost(std::move(defaultHost)),
      m_defaultPort(defaultPort)
{
}

void ListenerEditor::setUp(const Inputs &inputs)
{
    // Copied first, because the helpers and the lambdas below work on m_in. The community boxes
    // are in it for masking only; their columns differ between the forms, so the derived
    // constructors bind them.
    m_in = inputs;
    m_editor.bindCheck(m_in.chkEnable, QStringLiteral("Enabled"));
    bindBox(m_in.txtHostAddress, QStringLiteral("IpAddress"));
    // As long as the column: the trap server's holds fewer characters than the agent's.
    filterKeys(m_in.txtHostAddress, BoxRules::AddressKeys,
               m_editor.columnWidth(QStringLiteral("IpAddress")));
    onLeave(m_in.txtHostAddress, [this] { leaveHostAddress(); });
    // Digits only: a port is a whole number.
    bindBox(m_in.txtListeningPort, QStringLiteral("UdpPort"));
    // Five digits still let 99999 through; the range is left to leaveListeningPort.
    filterKeys(m_in.txtListeningPort, KeyFilter::Digits, 5);
    onLeave(m_in.txtListeningPort, [this] { leaveListeningPort(); });
    for (QLineEdit *box : std::as_const(m_in.communities)) {
        // Masked with "*", whatever the style's own password character.
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    connect(m_in.chkHidePasswords, &QCheckBox::toggled, this, [this] { maskCommunities(); });
}

void ListenerEditor::rowShown(bool undo)
{
    // Every showing of the pane masks the communities again; Undo leaves the box as it is.
    if (!undo) {
        // A check box emits toggled only when its state changes, so one already checked would
        // trigger nothing. The direct call below covers that case.
        m_in.chkHidePasswords->setChecked(true);
        maskCommunities();
    }
    // Read from the buffer and bound to no column, which keeps the service's text out of the
    // commit.
    m_in.txtStatus->setPlainText(text(m_editor.buffer().stored(QStringLiteral("Status"))));
}

void ListenerEditor::maskCommunities()
{
    const auto mode = m_in.chkHidePasswords->isChecked() ? QLineEdit::Password : QLineEdit::Normal;
    for (QLineEdit *box : std::as_const(m_in.communities))
        box->setEchoMode(mode);
}

void ListenerEditor::leaveHostAddress()
{
    QLineEdit *box = m_in.txtHostAddress;
    if (box->text().isEmpty())
        box->setText(m_defaultHost);
    // Starts as true, so the address counts as bad unless ValidateIpAddress clears the flag.
    bool invalid = true;
    ValidateIpAddress(box->text(), invalid);
    if (invalid)
        m_ctx.message(QStringLiteral("Invalid IP Address."), widgets::MsgIcon::Exclamation);
}

// Accepts 1 to 32000 and replaces anything else without a message. An empty box, 0 or 32001
// becomes 1616 for the agent and 162 for the trap server.
void ListenerEditor::leaveListeningPort()
{
    QLineEdit *box = m_in.txtListeningPort;
    bool ok = false;
    const int port = box->text().toInt(&ok);
    if (!ok || port < 1 || port > 32000)
        box->setText(QString::number(m_defaultPort));
}

// --- the agent --------------------------------------------------------------------------------

AgentSettingsEditor::AgentSettingsEditor(ConsoleContext &context)
    : ListenerEditor(context, "frmSettingsSnmpAgent", db::tables::Settings_SNMP_Agent,
                     QStringLiteral("0.0.0.0"), 1616),
      ui(std::make_unique<Ui::frmSettingsSnmpAgent>())
{
    // The controls exist from here on; the header, setUp and the bindings below all depend on
    // that.
    ui->setupUi(this);
    setPaneHeader(ui->txtHeader, ui->txtHeader->text());
    // Filled by position, in the order of the fields of Inputs. Address and port have the same
    // type, so swapping them would compile and bind each box to the other's column.
    setUp({ui->chkEnable,
           ui->txtHostAddress,
           ui->txtListeningPort,
           {ui->txtGetCommunity, ui->txtSetCommunity},
           ui->txtStatus,
           ui->chkHidePasswords});
    bindPlainBox(ui->txtGetCommunity, QStringLiteral("GetComm"));
    bindPlainBox(ui->txtSetCommunity, QStringLiteral("SetComm"));
    // An empty Set community stays allowed, but the operator learns what it opens.
    onLeave(ui->txtSetCommunity, [this] {
        if (ui->txtSetCommunity->text().isEmpty())
            m_ctx.message(QStringLiteral("Without a Set Community Name anyone can command the "
                                         "Tavrel Service."),
                          widgets::MsgIcon::Exclamation);
    });
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type. The same holds for the other three panes.
AgentSettingsEditor::~AgentSettingsEditor() = default;

// --- the trap server --------------------------------------------------------------------------

TrapServerEditor::TrapServerEditor(ConsoleContext &context)
    : ListenerEditor(context, "frmEventSnmpTrpSrv", db::tables::Event_SNMP_TrapServer,
                     QStringLiteral("127.0.0.1"), 162),
      ui(std::make_unique<Ui::frmEventSnmpTrpSrv>())
{
    ui->setupUi(this);
    setPaneHeader(ui->txtHeader, ui->txtHeader->text());
    // One community instead of the agent's two; the masking loops run over whatever the list
    // holds.
    setUp({ui->chkEnable,
           ui->txtHostAddress,
           ui->txtListeningPort,
           {ui->txtCommunityName},
           ui->txtStatus,
           ui->chkHidePasswords});
    bindPlainBox(ui->txtCommunityName, QStringLiteral("Community"));
    // Where the agent's Set community may stay empty after a warning, an empty name here is filled
    // in, and a commit from within the box stores the filled-in name.
    onLeave(ui->txtCommunityName, [this] {
        if (ui->txtCommunityName->text().isEmpty())
            ui->txtCommunityName->setText(QLatin1String(DefaultTrapCommunity));
    });
}

TrapServerEditor::~TrapServerEditor() = default;

// --- the general settings ---------------------------------------------------------------------

GeneralSettingsEditor::GeneralSettingsEditor(ConsoleContext &context)
    : SettingsEditor(context, "frmSettingsGeneral", db::tables::Settings_General),
      ui(std::make_unique<Ui::frmSettingsGeneral>())
{
    ui->setupUi(this);
    setPaneHeader(ui->txtHeader, ui->txtHeader->text());
    bindPlainBox(ui->txtTrapRecvAddr, QStringLiteral("TrapRecvAddr"));
    bindBox(ui->txtTrapRecvPort, QStringLiteral("TrapRecvPort"));
    filterKeys(ui->txtTrapRecvPort, KeyFilter::Digits, 5);
    onLeave(ui->txtTrapRecvPort, [this] { leaveTrapRecvPort(); });
    m_editor.bindCheck(ui->chkSendNoRespTrap, QStringLiteral("SendNoRespTrap"));
    m_editor.bindCheck(ui->chkSnmpcMapDbSync, QStringLiteral("SnmpcMapDbSync"));
    m_editor.bindCheck(ui->chkDebugMode, QStringLiteral("DebugMode"));
    m_editor.bindCheck(ui->chkBackupSp, QStringLiteral("BackupSp"));
    // The number lists hold their numbers, so the columns get numbers.
    for (QComboBox *list : {ui->cboMaxPollsPerSec, ui->cboDelOldLogDays}) {
        // Puts the number into the item's user data as an integer: an item reading "30" carries
        // 30. A text that is no number would carry 0.
        for (int i = 0; i < list->count(); ++i)
            list->setItemData(i, list->itemText(i).toInt());
    }
    m_editor.bindChoice(ui->cboMaxPollsPerSec, QStringLiteral("MaxPollsPerSec"));
    m_editor.bindChoice(ui->cboDateFormat, QStringLiteral("DateFormat"));
    m_editor.bindChoice(ui->cboDelOldLogDays, QStringLiteral("DelOldLogDays"));

    // Both take effect in the console at once, before any commit.
    connect(ui->chkDebugMode, &QCheckBox::toggled, this,
            [this](bool on) { m_ctx.state.gDebugMode = on; });
    // activated comes from the operator's choice alone, not from a row being loaded, so rowShown
    // has to set the format as well. toggled does fire on a load, but only if the check mark
    // changes.
    connect(ui->cboDateFormat, &QComboBox::activated, this,
            [this] { m_ctx.state.gDateFormat = ui->cboDateFormat->currentText(); });
}

GeneralSettingsEditor::~GeneralSettingsEditor() = default;

void GeneralSettingsEditor::rowShown(bool)
{
    // The console follows what the inputs show, after a load as after an Undo.
    m_ctx.state.gDebugMode = ui->chkDebugMode->isChecked();
    // Index -1 means no entry is selected; the console then keeps the format it has.
    if (ui->cboDateFormat->currentIndex() >= 0)
        m_ctx.state.gDateFormat = ui->cboDateFormat->currentText();
}

// A bad port is refused with a message and the earlier value comes back. With 162 in the snapshot,
// typing 70000 ends with 162 in the box again; an empty box is refused the same way.
void GeneralSettingsEditor::leaveTrapRecvPort()
{
    // The service sends its traps to a UDP port: 1 to 65535.
    QLineEdit *box = ui->txtTrapRecvPort;
    bool ok = false;
    const uint port = box->text().toUInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        return;
    m_ctx.message(QStringLiteral("Invalid port number."), widgets::MsgIcon::Exclamation);
    // The snapshot holds the value from before the operator's edit. If it has none, the box is
    // emptied instead of showing 0.
    const QVariant loaded = m_editor.buffer().snapshot(QStringLiteral("TrapRecvPort"));
    box->setText(loaded.isValid() ? QString::number(loaded.toLongLong()) : QString());
}

// --- the event filter -------------------------------------------------------------------------

EventFilterEditor::EventFilterEditor(ConsoleContext &context)
    : SettingsEditor(context, "frmEventFilter", db::tables::Event_Filter),
      ui(std::make_unique<Ui::frmEventFilter>())
{
    ui->setupUi(this);
    setPaneHeader(ui->txtHeader, ui->txtHeader->text());
    // Check boxes take no text, so this pane needs no key filters or leave rules, and the empty
    // rowShown of the base is enough.
    m_editor.bindCheck(ui->chkError, QStringLiteral("TypeError"));
    m_editor.bindCheck(ui->chkWarning, QStringLiteral("TypeWarning"));
    m_editor.bindCheck(ui->chkInformation, QStringLiteral("TypeInformation"));
    m_editor.bindCheck(ui->chkSuccessAudit, QStringLiteral("TypeSuccessAudit"));
    m_editor.bindCheck(ui->chkFailureAudit, QStringLiteral("TypeFailureAudit"));
}

EventFilterEditor::~EventFilterEditor() = default;

// --- registration -----------------------------------------------------------------------------

void registerSettingsPanes(PaneRegistry &registry)
{
    // The registry gets a function for each pane, so no editor is built until one is called. Each
    // key is the same text the editor's constructor passes on as its form name, which also appears
    // in the error text of load.
    registry.add(QStringLiteral("frmSettingsSnmpAgent"),
                 [](ConsoleContext &c) { return std::make_unique<AgentSettingsEditor>(c); });
    registry.add(QStringLiteral("frmSettingsGeneral"),
                 [](ConsoleContext &c) { return std::make_unique<GeneralSettingsEditor>(c); });
    registry.add(QStringLiteral("frmEventSnmpTrpSrv"),
                 [](ConsoleContext &c) { return std::make_unique<TrapServerEditor>(c); });
    registry.add(QStringLiteral("frmEventFilter"),
                 [](ConsoleContext &c) { return std::make_unique<EventFilterEditor>(c); });
}

} // namespace tavrel::console
