/*
 * Edits the file and folder tests of one kind: a list of tests, the boxes of the marked test, its
 * weekly hour grid, and buttons to add, remove, browse and inspect. A kind description supplies
 * table, labels and extra inputs, from which the constructor builds the boxes, binds them to the
 * record editor and attaches the input rules, in that order. The editor's buffer holds the row,
 * and the map from column to box lets the rest of the code find an input by column name. Storing
 * goes through commit, which applies the due rules and checks the numbers before it writes.
 */
#include "console/file_editors/filetesteditor.h"

#include "console/file_editors/addtestdialog.h"
#include "console/file_editors/hourgrid.h"
#include "console/file_editors/infochecks.h"
#include "console/shell/consolecontext.h"
#include "console/shell/keyfilter.h"

#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "common/error.h"
#include "common/validateipaddress.h"
#include "common/widgets/accessiblename.h"
#include "common/wildcard.h"
#include "console/shell/paneheader.h"

#include "ui_filetesteditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace tavrel::console {

namespace {

// Indexed by day number, Monday being 0. The order has to agree with the days of the hour grid,
// because the masks are copied between the two by index.
const char *const MaskColumns[] = {"MonitoringTimeMon", "MonitoringTimeTue", "MonitoringTimeWed",
                                   "MonitoringTimeThu", "MonitoringTimeFri", "MonitoringTimeSat",
                                   "MonitoringTimeSun"};

QString text(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

// The number the leading digits of a text make; 0 when it starts with none.
qint64 leadingNumber(const QString &s)
{
    // Stops at the first character that is not 0 to 9, so "12ab" gives 12 and "ab" gives 0. The
    // second test is needed because isDigit also accepts the digits of other scripts.
    qint64 n = 0;
    for (QChar c : s) {
        if (!c.isDigit() || c.unicode() > '9')
            break;
        n = n * 10 + (c.unicode() - '0');
        // Leaving here keeps the 64-bit sum from overflowing on a long run of digits:
        // "99999999999" returns at its tenth digit with 9999999999. Callers must compare the
        // result with the 32-bit limit themselves.
        if (n > std::numeric_limits<qint32>::max())
            return n; // too big for the column already
    }
    return n;
}

} // namespace

// The day must be from 0 to 6; the index is not checked.
QString FileTestEditor::maskColumn(int day)
{
    return QString::fromLatin1(MaskColumns[day]);
}

FileTestEditor::FileTestEditor(ConsoleContext &context, const FileTestKind &kind, QWidget *parent)
    : QWidget(parent), m_ctx(context), m_kind(kind), ui(std::make_unique<Ui::FileTestEditor>()),
      m_editor(context, kind.form, kind.table, RecordEditor::Kind::List), m_rules(this)
{
    ui->setupUi(this);
    setObjectName(m_kind.form);
    // Compact frames, so that the tallest kind fits the window at its start-up size.
    for (QLayout *l :
         std::initializer_list<QLayout *>{ui->layoutTest, ui->layoutTrap, ui->layoutMonitoring}) {
        l->setContentsMargins(6, 4, 6, 6);
        l->setSpacing(4);
    }
    ui->layoutEdit->setSpacing(4);
    setPaneHeader(ui->txtHeader, m_kind.header);

    m_path = ui->txtFilePath;
    m_path->setObjectName(m_kind.pathControl());
    ui->lblFilePath->setText(m_kind.pathLabel());
    ui->fraTest->setTitle(m_kind.frameCaption());
    m_info = ui->cmdFileInfo;
    m_info->setObjectName(m_kind.infoControl());
    m_info->setText(m_kind.infoCaption());
    ui->cmdBrowse->setAccessibleName(QStringLiteral("Browse"));

    ui->cboPollInterval->addItems(pollIntervalEntries());
    ui->cboTrapMethod->addItems(trapMethodEntries());

    // The line of dashes is no schedule: picking it picks the first daily time, which is what
    // the binding (connected after this) then stores and compares with the loaded value.
    connect(ui->cboPollInterval, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Setting the index calls this handler once more with the following entry, which is not
        // the dashes, so it stops there. The list therefore needs a real entry after the
        // separator.
        if (ui->cboPollInterval->itemText(index) == QLatin1String(PollIntervalSeparator))
            ui->cboPollInterval->setCurrentIndex(index + 1);
    });

    // The order matters: the first call creates the kind's boxes and enters them in m_byColumn,
    // and the next two look them up there and would find null pointers otherwise.
    buildKindInputs();
    bindInputs();
    connectRules();

    // These widgets are usable only while a row is shown. The test list and the Add button are
    // left out, so that a first test can be added to an empty list.
    m_inputs << ui->chkEnable << ui->txtNodeIpAddress << m_path << ui->cboPollInterval;
    for (const KindInput &in : m_kind.inputs)
        m_inputs << m_byColumn.value(in.column);
    m_inputs << ui->cboTrapMethod << ui->cboTrapSeverity << ui->txtTrapMessage << ui->lblSelectAll
             << ui->lblClearAll << ui->Label1 << ui->cmdRemove << ui->cmdBrowse << m_info;
}

FileTestEditor::~FileTestEditor() = default;

// Creates one box for each input of the kind and places it in the row the input names. Row 0 is
// the existing poll interval row; a higher number gets a row of its own below the frame's rows.
// Inputs of the same row stand side by side in the order of the description.
void FileTestEditor::buildKindInputs()
{
    auto *grid = ui->layoutTest;
    QHash<int, QHBoxLayout *> rows;
    rows.insert(0, ui->layoutIntervalRow);
    // The kind's rows stand in the order of their numbers, below the frame's two.
    QList<int> rowNumbers;
    for (const KindInput &in : m_kind.inputs) {
        if (in.row > 0 && !rowNumbers.contains(in.row))
            rowNumbers << in.row;
    }
    std::sort(rowNumbers.begin(), rowNumbers.end());
    QHash<int, int> gridRowOf;
    // Grid rows are assigned before anything is added, while rowCount() still gives the old size.
    // With four rows in the grid, kind rows 2 and 5 become grid rows 4 and 5, so gaps in the
    // numbering leave no empty rows.
    for (int r : std::as_const(rowNumbers))
        gridRowOf.insert(r, grid->rowCount() + int(gridRowOf.size()));
    QWidget *previous = ui->cboPollInterval;
    for (const KindInput &in : m_kind.inputs) {
        QWidget *box = nullptr;
        switch (in.type) {
        case KindInput::Choice: {
            auto *combo = new QComboBox(ui->fraTest);
            combo->addItems(in.entries);
            qsizetype longest = 0;
            for (const QString &e : in.entries)
                longest = std::max(longest, e.size());
            // Room for the longest entry, and for four characters at least when the entries are
            // short or the list is empty.
            combo->setMinimumContentsLength(int(std::max<qsizetype>(longest, 4)));
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            box = combo;
            break;
        }
        case KindInput::Number:
        case KindInput::Text:
        case KindInput::Pattern: {
            auto *line = new QLineEdit(ui->fraTest);
            if (in.type == KindInput::Number) {
                // Wide enough for one digit more than allowed, plus 12 pixels for the frame. The
                // length itself is limited by the key filter that connectRules attaches.
                line->setMaximumWidth(line->fontMetrics().horizontalAdvance(QLatin1Char('0'))
                                          * (in.maxLength + 1)
                                      + 12);
            } else {
                // connectRules reads this limit back from the box for its printable filter, so it
                // has to be set here first.
                line->setMaxLength(in.maxLength);
                line->setMinimumWidth(in.maxLength > 50 ? 110 : 80);
            }
            box = line;
            break;
        }
        case KindInput::Check:
            box = new QCheckBox(in.label, ui->fraTest);
            break;
        }
        box->setObjectName(in.control);
        if (!in.accessibleName.isEmpty())
            widgets::setAccessibleNameOf(box, in.accessibleName);

        // Null for a row that no earlier input has opened; the first input of a row creates it
        // below.
        QHBoxLayout *row = rows.value(in.row);
        QLabel *label = nullptr;
        if (in.type != KindInput::Check && !in.label.isEmpty()) {
            label = new QLabel(in.label, ui->fraTest);
            label->setObjectName(in.labelName);
            label->setBuddy(box);
        }
        if (!row) {
            // A row of the kind's own: its first label stands in the frame's label column.
            row = new QHBoxLayout;
            rows.insert(in.row, row);
            const int gridRow = gridRowOf.value(in.row);
            if (label)
                grid->addWidget(label, gridRow, 0);
            grid->addLayout(row, gridRow, 1, 1, 2);
            // The stretch stays last and keeps the boxes to the left. Later items go in at count()
            // - 1, just before it: the first at index 0, the next at index 1.
            row->addStretch(1);
        } else if (label) {
            row->insertWidget(row->count() - 1, label);
        }
        row->insertWidget(row->count() - 1, box);
        if (!in.trailing.isEmpty()) {
            auto *after = new QLabel(in.trailing, ui->fraTest);
            after->setObjectName(in.trailingName);
            after->setBuddy(box);
            row->insertWidget(row->count() - 1, after);
        }
        // From here on the box is found by its column name; binding, rules and the copying of a
        // marked test all depend on this entry.
        m_byColumn.insert(in.column, box);
        // Chains the tab order in the order of the inputs, starting from the poll interval,
        // whatever grid row each box landed in.
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, ui->cboTrapMethod);
    setTabOrder(ui->txtTrapMessage, m_info);
}

// Ties each box to its column in the record editor. The boxes common to all kinds join m_byColumn
// here, next to those that buildKindInputs entered. The seven mask columns have no box and are
// handled through the buffer by recordShown and masksEdited.
void FileTestEditor::bindInputs()
{
    m_editor.setTestList(ui->lbxTestName);
    m_editor.setListSorted(true);
    // Reading the list again clears the due rules first, then loads. The Showing object lives to
    // the end of the lambda, so it also spans the emptying of the boxes when no row is left.
    m_editor.setListReloader([this](qint64 rowid) {
        m_rules.clearDue();
        BoxRules::Showing showing(m_rules);
        if (m_editor.loadListAt(rowid) == 0)
            showNoRow();
    });
    m_editor.bindCheck(ui->chkEnable, QStringLiteral("Enabled"));
    m_editor.bindText(ui->txtNodeIpAddress, QStringLiteral("NodeIpAddress"));
    m_editor.bindText(m_path, m_kind.pathColumn());
    m_editor.bindChoice(ui->cboPollInterval, QStringLiteral("PollInterval"));
    m_editor.bindChoice(ui->cboTrapMethod, QStringLiteral("TrapMethod"));
    m_editor.bindChoice(ui->cboTrapSeverity, QStringLiteral("TrapSeverity"));
    m_editor.bindText(ui->txtTrapMessage, QStringLiteral("TrapMessage"));
    m_byColumn.insert(QStringLiteral("Enabled"), ui->chkEnable);
    m_byColumn.insert(QStringLiteral("NodeIpAddress"), ui->txtNodeIpAddress);
    m_byColumn.insert(m_kind.pathColumn(), m_path);
    m_byColumn.insert(QStringLiteral("PollInterval"), ui->cboPollInterval);
    m_byColumn.insert(QStringLiteral("TrapMethod"), ui->cboTrapMethod);
    m_byColumn.insert(QStringLiteral("TrapSeverity"), ui->cboTrapSeverity);
    m_byColumn.insert(QStringLiteral("TrapMessage"), ui->txtTrapMessage);

    for (const KindInput &in : m_kind.inputs) {
        QWidget *box = m_byColumn.value(in.column);
        // The casts are unchecked and rely on buildKindInputs having made a combo box for a
        // choice, a check box for a check and a line edit for the other types. A new input type
        // must be added in both switches.
        switch (in.type) {
        case KindInput::Choice:
            m_editor.bindChoice(static_cast<QComboBox *>(box), in.column);
            break;
        case KindInput::Check:
            m_editor.bindCheck(static_cast<QCheckBox *>(box), in.column);
            break;
        default:
            m_editor.bindText(static_cast<QLineEdit *>(box), in.column);
            break;
        }
    }
    connect(&m_editor, &RecordEditor::recordShown, this, &FileTestEditor::recordShown);
}

// Attaches the typing and leaving rules to the boxes and connects grid and buttons. It must follow
// buildKindInputs, because the length limits are read from the finished boxes.
void FileTestEditor::connectRules()
{
    for (QLineEdit *box : {ui->txtNodeIpAddress, m_path, ui->txtTrapMessage})
        m_rules.selectOnFocus(box);
    m_rules.filterKeys(ui->txtNodeIpAddress, BoxRules::AddressKeys, 15);
    // A path or message holds no line break, tab or other control character: the service
    // writes both into its TAB-separated files.
    for (QLineEdit *box : {m_path, ui->txtTrapMessage})
        m_rules.filterPrintable(box, box->maxLength());
    m_rules.onLeave(ui->txtNodeIpAddress, [this] { leaveNodeIpAddress(); });
    for (const KindInput &in : m_kind.inputs) {
        // The cast gives null for combo boxes and check boxes, which need no typing rules.
        auto *box = qobject_cast<QLineEdit *>(m_byColumn.value(in.column));
        if (!box)
            continue;
        m_rules.selectOnFocus(box);
        if (in.type == KindInput::Number)
            m_rules.filterKeys(box, KeyFilter::Digits, in.maxLength);
        if (in.type == KindInput::Text || in.type == KindInput::Pattern)
            m_rules.filterPrintable(box, box->maxLength());
        // The input is captured by value, so the rule keeps its own copy after the loop variable
        // is gone.
        if (in.type == KindInput::Pattern)
            m_rules.onLeave(box, [this, in] { leavePattern(in); });
    }

    connect(ui->Label1, &HourGridWidget::masksEdited, this, &FileTestEditor::masksEdited);
    connect(ui->lblSelectAll, &QAbstractButton::clicked, this,
            [this] { ui->Label1->setAll(true); });
    connect(ui->lblClearAll, &QAbstractButton::clicked, this,
            [this] { ui->Label1->setAll(false); });
    connect(ui->cmdAdd, &QAbstractButton::clicked, this, &FileTestEditor::cmdAdd_Click);
    connect(ui->cmdRemove, &QAbstractButton::clicked, this, &FileTestEditor::cmdRemove_Click);
    connect(ui->cmdBrowse, &QAbstractButton::clicked, this, &FileTestEditor::cmdBrowse_Click);
    connect(m_info, &QAbstractButton::clicked, this, &FileTestEditor::cmdInfo_Click);
}

// Fills the severity choice from its table, with the text shown and the id as item data. That data
// is what makes shownValue return the editor's value for this box instead of its text.
void FileTestEditor::fillSeverities()
{
    db::Connection db(m_ctx.state.gDbConnect);
    const QList<db::Record> rows = db.readTable(QLatin1String(db::tables::Down_Severity));
    // Clearing and refilling changes the current index. Without the blocker each change would
    // reach the binding and could count as an edit of the row. The table is read before this, so a
    // failed read leaves the old entries in place.
    QSignalBlocker block(ui->cboTrapSeverity);
    ui->cboTrapSeverity->clear();
    for (const db::Record &r : rows)
        ui->cboTrapSeverity->addItem(r.text("SeverityText"), r.value("SeverityID"));
}

// Reads the severities before the tests, so that the choice has its entries when the first row is
// shown. A database error is reported here under the form's name and does not reach the caller.
void FileTestEditor::load()
{
    m_rules.clearDue();
    try {
        BoxRules::Showing showing(m_rules);
        fillSeverities();
        if (m_editor.loadList() == 0)
            showNoRow();
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_FormStartUp_") + m_kind.form);
    }
}

void FileTestEditor::recordShown()
{
    // A mask that is no 32-bit number is shown as no hour and stored as 0.
    WeekMasks masks{};
    RecordBuffer &row = m_editor.buffer();
    for (int d = 0; d < HourGrid::Days; ++d) {
        const QVariant v = row.value(maskColumn(d));
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Both ends of the 32-bit range are accepted: -2147483648 is kept, while 2147483648 is one
        // too many and becomes 0. The buffer is corrected as well as the grid, so later readers of
        // the column get a number that fits.
        if (!v.isValid() || !ok || n < std::numeric_limits<qint32>::min()
            || n > std::numeric_limits<qint32>::max()) {
            row.setValue(maskColumn(d), 0);
        } else {
            masks[size_t(d)] = qint32(n);
        }
    }
    ui->Label1->showMasks(masks);
    // Undoes the disabling done by showNoRow once there is a row again.
    setInputsEnabled(true);
}

void FileTestEditor::setInputsEnabled(bool enabled)
{
    for (QWidget *w : std::as_const(m_inputs))
        w->setEnabled(enabled);
}

// The state for an empty list: each mapped box is given an invalid value, the grid gets zero
// masks, and the inputs are disabled so that nothing can be typed without a row to hold it.
void FileTestEditor::showNoRow()
{
    for (QWidget *w : std::as_const(m_byColumn))
        m_editor.showValue(w, QVariant());
    ui->Label1->showMasks({});
    setInputsEnabled(false);
}

// Carries an edit of the grid into the buffer. Without a row there is nothing to write to, and the
// edit is ignored.
void FileTestEditor::masksEdited()
{
    RecordBuffer &row = m_editor.buffer();
    if (!row.hasRow())
        return;
    const WeekMasks masks = ui->Label1->grid().masks();
    for (int d = 0; d < HourGrid::Days; ++d) {
        // Compared as text, because the stored value may be of another type than the mask: a
        // stored "5" equals the number 5. Days that did not change are not written again.
        if (text(row.value(maskColumn(d))) != QString::number(masks[size_t(d)]))
            row.setValue(maskColumn(d), masks[size_t(d)]);
    }
    m_ctx.editState.SetUndoUpdateEnabled(true);
}

void FileTestEditor::Undo()
{
    m_rules.clearDue();
    BoxRules::Showing showing(m_rules);
    m_editor.Undo();
}

// The due rules run first because they may still change a box, as an emptied address becomes
// 0.0.0.0. A number out of range then throws to the caller before anything is stored.
void FileTestEditor::commit()
{
    m_rules.runDue();
    if (!m_editor.hasRecords())
        return;
    checkNumbers();
    m_editor.commit();
}

void FileTestEditor::checkNumbers() const
{
    // Long columns: digits only reach the box, but an emptied box or one of more digits than a
    // Long holds must not be stored as text.
    const RecordBuffer &row = m_editor.buffer();
    for (const KindInput &in : m_kind.inputs) {
        // Numbers that were not edited are passed over, so a row whose stored value is odd can
        // still be saved after a change elsewhere.
        if (in.type != KindInput::Number || !row.isChanged(in.column))
            continue;
        const QString t = text(row.value(in.column));
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        // An empty text fails the conversion, and "2147483648" converts but exceeds the limit by
        // one; both throw.
        if (!ok || n < 0 || n > std::numeric_limits<qint32>::max()) {
            // The message names the box by its accessible name, or by the label after it when it
            // has none.
            const QString name = in.accessibleName.isEmpty() ? in.trailing : in.accessibleName;
            throw Error(db::err::NumericOverflow,
                        QStringLiteral("%1: enter a whole number from 0 to 2147483647.").arg(name));
        }
    }
}

void FileTestEditor::leaveNodeIpAddress()
{
    QLineEdit *box = ui->txtNodeIpAddress;
    if (!m_editor.buffer().hasRow())
        return;
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0.0.0.0"));
    bool invalid = false;
    ValidateIpAddress(box->text(), invalid);
    if (invalid)
        m_ctx.message(QStringLiteral("Invalid IP Address."), widgets::MsgIcon::Exclamation);
}

void FileTestEditor::leavePattern(const KindInput &input)
{
    // The service matches the pattern against every line or file name; one it cannot read
    // would match nothing, so the operator hears of it here.
    const auto *box = qobject_cast<QLineEdit *>(m_byColumn.value(input.column));
    if (!box || !m_editor.buffer().hasRow())
        return;
    try {
        // Built only to see whether the constructor throws, then dropped. An unclosed "[ab" is
        // refused, and so is "[Z-A]", whose range runs from 90 down to 65.
        WildcardPattern(box->text(), Qt::CaseSensitive);
    } catch (const Error &) {
        QString name = input.label;
        name.chop(1); // "Search String:" -> "Search String"
        m_ctx.message(QStringLiteral("Invalid %1.").arg(name), widgets::MsgIcon::Exclamation);
    }
}

// The value as the screen has it now, including edits not stored yet. A column without a box, such
// as an hour mask, comes from the buffer; a combo box whose entry carries no data gives its text.
QVariant FileTestEditor::shownValue(const QString &column) const
{
    QWidget *w = m_byColumn.value(column);
    if (!w)
        return m_editor.buffer().value(column);
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->currentData().isValid())
        return combo->currentText();
    return m_editor.inputValue(w);
}

QString FileTestEditor::pathText() const
{
    return m_path->text();
}

QString FileTestEditor::inputText(const QString &column) const
{
    return text(shownValue(column));
}

// A column without a value counts as not checked.
bool FileTestEditor::inputChecked(const QString &column) const
{
    return shownValue(column).toBool();
}

// Starts from the table's defaults under the new name and, when a marked test serves as template,
// replaces the other columns with what the screen shows. Nothing is written to the database or the
// buffer here.
db::ColumnValues FileTestEditor::newRowValues(const QString &name, bool fromMarked) const
{
    db::ColumnValues row = db::newRowDefaults(m_kind.table, name);
    if (!fromMarked)
        return row;
    for (db::ColumnValue &cv : row) {
        const QString &c = cv.column;
        if (c == QLatin1String("TestName"))
            continue;
        const KindInput *number = nullptr;
        for (const KindInput &in : m_kind.inputs) {
            if (in.column == c && in.type == KindInput::Number)
                number = &in;
        }
        const QVariant shown = shownValue(c);
        if (c.startsWith(QLatin1String("MonitoringTime"))) {
            // The cast does not lose anything for a row on screen, since recordShown has already
            // set masks beyond 32 bits to 0.
            cv.value = qint32(shown.toLongLong());
        } else if (number) {
            // An empty box copies as 0 and "30 x" as 30, where checkNumbers would refuse both. A
            // number above 2147483647 throws, and no row is returned.
            const qint64 n = leadingNumber(text(shown));
            if (n > std::numeric_limits<qint32>::max())
                throw Error(db::err::Overflow, QStringLiteral("Overflow"));
            cv.value = qint32(n);
        } else if (c == QLatin1String("TrapSeverity")) {
            // The whole severity: a two-digit id is copied as it is.
            bool ok = false;
            const int severity = shown.toInt(&ok);
            // If the shown severity is no number, the default stays.
            if (ok)
                cv.value = severity;
        } else if (cv.value.typeId() == QMetaType::Bool) {
            cv.value = shown.toBool();
        } else {
            cv.value = text(shown);
        }
    }
    return row;
}

// Asks for a name, stores the test on screen, then inserts the new row and marks it in the list. A
// failure in between does not take back what was stored before it.
void FileTestEditor::cmdAdd_Click()
{
    QListWidget *list = ui->lbxTestName;
    if (list->count() >= MaxFileTests) {
        m_ctx.message(QStringLiteral(
                          "Could not add more Tests.\r\nThe limit of %1 Tests is achieved.")
                          .arg(MaxFileTests),
                      widgets::MsgIcon::Information);
        return;
    }
    {
        AddTestDialog dialog(m_ctx.state, m_ctx.editState, m_kind.folder, this);
        // The result of exec() is not needed: cancelling leaves the name in the state empty, and
        // the test for an empty name below ends the method.
        dialog.exec();
    }
    QVariant &nameResult = AddTestDialog::nameResult(m_ctx.state, m_kind.folder);
    const QString name = text(nameResult);
    if (name.isEmpty())
        return;
    // The test on screen is stored below: a number it cannot store is named first.
    m_rules.runDue();
    // Has its own handler so that the operator reads which number is wrong; the handler further
    // down shows one general message for database errors.
    try {
        checkNumbers();
    } catch (const Error &e) {
        m_ctx.message(e.description(), widgets::MsgIcon::Exclamation);
        return;
    }
    try {
        const QVariant flag = AddTestDialog::templateFlag(m_ctx.state, m_kind.folder);
        const bool marked = list->currentItem() && !list->currentItem()->text().isEmpty();
        // The new row is put together before the commit, so a number too large to copy stops the
        // action while nothing has been stored.
        const db::ColumnValues row = newRowValues(name, flag.toInt() != 0 && marked);

        // The test on screen is stored first, whether or not the new name is taken.
        if (list->count() > 0)
            m_editor.commit();

        // Names are compared without regard to case, so "Disk" is refused when "DISK" exists. The
        // refusal empties the name in the shared state, through the reference, and marks the first
        // test.
        const QString upper = name.toUpper();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().toUpper() == upper) {
                m_ctx.message(QStringLiteral("Duplicate Test Name."),
                              widgets::MsgIcon::Information);
                nameResult = QString();
                list->setCurrentRow(0);
                return;
            }
        }
        db::Connection(m_ctx.state.gDbConnect).insertRow(m_kind.table, row);
        m_rules.clearDue();
        BoxRules::Showing showing(m_rules);
        // Loading by name marks the row just inserted.
        m_editor.loadList(name);
    } catch (const Error &) {
        m_ctx.message(QStringLiteral("An Error Occured"), widgets::MsgIcon::Critical);
        return;
    }
    ui->txtNodeIpAddress->setFocus();
}

// Removes the marked row after a confirmation and reads the list again. Without a row in the
// buffer only the reading is done.
void FileTestEditor::cmdRemove_Click()
{
    if (m_ctx.message(QStringLiteral("Are you sure you want to remove this record?"),
                      widgets::MsgIcon::Exclamation, widgets::MsgButtons::YesNo)
        != widgets::MsgAnswer::Yes)
        return;
    try {
        const RecordBuffer &row = m_editor.buffer();
        if (row.hasRow()) {
            try {
                db::Connection(m_ctx.state.gDbConnect).removeRow(m_kind.table, row.rowid());
            } catch (const Error &e) {
                // Deleted from outside meanwhile: the list is read again.
                if (!RecordEditor::isRowGone(e))
                    throw;
                m_editor.rowGone();
                return;
            }
        }
        m_rules.clearDue();
        BoxRules::Showing showing(m_rules);
        if (m_editor.loadList() == 0)
            showNoRow();
    } catch (const Error &) {
        m_ctx.message(QStringLiteral("An Error Occured"), widgets::MsgIcon::Critical);
    }
}

void FileTestEditor::cmdBrowse_Click()
{
    // The chosen path keeps its case: names differing only in case are different files here.
    QString path;
    // Disabled while the file dialog is open, so that a second click cannot open another one.
    ui->cmdBrowse->setEnabled(false);
    if (m_kind.folder) {
        path = m_ctx.fileDialogs.existingFolder(this, QString(), QString());
    } else {
        // The first browse starts in the current directory, later ones in the folder of the last
        // file chosen: after "/data/logs/a.txt" that is "/data/logs". Cancelling keeps both this
        // folder and the path in the box.
        if (m_lastBrowseFolder.isEmpty())
            m_lastBrowseFolder = QDir::currentPath();
        path = m_ctx.fileDialogs.openFileName(this, QString(), m_lastBrowseFolder,
                                              QStringLiteral("All files (*)"));
        if (!path.isEmpty())
            m_lastBrowseFolder = QFileInfo(path).absolutePath();
    }
    ui->cmdBrowse->setEnabled(true);
    if (!path.isEmpty())
        m_path->setText(path);
}

// Runs the check that suits the kind on the values now on screen, so a path or pattern can be
// tried out before it is stored.
void FileTestEditor::cmdInfo_Click()
{
    switch (m_kind.infoCheck) {
    case InfoCheck::FileOrFolder:
        ShowFileOrFolderInfo(m_ctx,
                             m_kind.folder ? QStringLiteral("FolderName")
                                           : QStringLiteral("FileName"),
                             m_kind.infoWord, pathText(), this);
        break;
    case InfoCheck::FileContent:
        ShowFileContentInfo(m_ctx, pathText(), inputText(QStringLiteral("SearchString")),
                            inputChecked(QStringLiteral("CaseSensitive")), this);
        break;
    case InfoCheck::FolderCounter:
        ShowFolderCounterInfo(m_ctx, m_kind.infoWord, pathText(),
                              inputChecked(QStringLiteral("SubFolders")),
                              inputText(QStringLiteral("FileFilter")), this);
        break;
    }
}

} // namespace tavrel::console
