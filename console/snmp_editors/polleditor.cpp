/*
 * Edits the rows of one table, one at a time, in a layout put together from one of two heads and
 * one of two object frames. m_editor holds the row buffer and ties the inputs to columns. When it
 * shows a record, recordShown rebuilds the seven object slots from the buffer, and the rule
 * methods then set operators, values and enabling to suit the objects. Object names, OIDs and
 * syntax codes go through setHidden, which writes box and buffer together. After construction,
 * load must run to fill the lookup lists and then the record list.
 */
#include "console/snmp_editors/polleditor.h"

#include "common/db/connection.h"
#include "common/db/shipped.h"
#include "common/error.h"
#include "common/widgets/accessiblename.h"
#include "console/shell/consolecontext.h"
#include "console/shell/keyfilter.h"
#include "console/shell/paneheader.h"
#include "console/snmp_editors/adddialog.h"
#include "console/snmp_editors/iconfiles.h"
#include "console/snmp_editors/rules.h"
#include "console/snmp_editors/selectonfocus.h"
#include "console/snmp_editors/valuelistdialog.h"
#include "ui_objectframesingle.h"
#include "ui_objectframetable.h"
#include "ui_pollheadtemplate.h"
#include "ui_pollheadtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrel::console::snmp {

namespace {

constexpr int IconNameMax = 25; // characters of the Icon column

// Builds the name of a numbered column or control: col("OkVal", 3) gives "OkVal3".
QString col(const char *base, int n)
{
    return QLatin1String(base) + QString::number(n);
}

QString textOf(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

// The stored value of a lookup list's chosen row ("=", "n/a", a severity number).
QVariant tokenOf(const QComboBox *combo)
{
    return combo->currentData();
}

} // namespace

// Builds the widgets, then finds them by name, and only then binds columns and connects rules,
// because each later step uses the pointers that findControls sets. The body reads no records;
// that is left to load.
PollEditor::PollEditor(ConsoleContext &context, const EditorKind &kind, ObjectPickerFactory pickers,
                       QWidget *parent)
    : QWidget(parent), m_ctx(context), m_kind(kind), m_pickers(std::move(pickers)),
      m_editor(context, kind.form, kind.table, RecordEditor::Kind::List)
{
    setObjectName(kind.form);
    auto *head = new QWidget(this);
    // The Ui objects are temporaries. Their widgets belong to head and frame, which belong to this
    // editor.
    if (kind.templateRows)
        Ui::PollHeadTemplate().setupUi(head);
    else
        Ui::PollHeadTest().setupUi(head);
    auto *frame = new QGroupBox(this);
    if (kind.tableInstance)
        Ui::ObjectFrameTable().setupUi(frame);
    else
        Ui::ObjectFrameSingle().setupUi(frame);

    // The header runs along the top edge; the rest keeps a margin.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(head);
    auto *lower = new QVBoxLayout;
    lower->setContentsMargins(9, 0, 9, 9);
    lower->addWidget(frame);
    lower->addStretch();
    layout->addLayout(lower);
    if (auto *body = head->findChild<QLayout *>(QStringLiteral("layBody")))
        body->setContentsMargins(9, 0, 9, 0);
    // The form's height; its width is what its controls need, so that it fits beside the
    // navigation bar in the window's start-up width.
    setMinimumHeight(523);

    findControls();
    setPaneHeader(txtHeader, kind.header);
    cmdAdd->setText(kind.addCaption);
    setAccessibleNames();
    setTabOrder();
    m_editor.setTestList(lbxTestName);
    m_editor.setListSorted(true);
    // Whoever reloads the list through this callback also gets the empty state when no row is
    // left.
    m_editor.setListReloader([this](qint64 rowid) {
        if (m_editor.loadListAt(rowid) == 0)
            showEmpty();
    });
    bindColumns();
    connectRules();
}

PollEditor::~PollEditor() = default;

// Looks up the controls of all layouts by name. One that the loaded layout lacks comes back null,
// and later code uses that null to tell the layouts apart, for example by testing s.count or
// imgIcon. Renaming a control in a form therefore breaks its use here without a compile error.
void PollEditor::findControls()
{
    const auto line = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    const auto combo = [this](const QString &name) { return findChild<QComboBox *>(name); };
    const auto button = [this](const QString &name) { return findChild<QPushButton *>(name); };

    txtHeader = line(QStringLiteral("txtHeader"));
    lbxTestName = findChild<QListWidget *>(QStringLiteral("lbxTestName"));
    chkEnabled = findChild<QCheckBox *>(QStringLiteral("chkEnabled"));
    cmdAdd = button(QStringLiteral("cmdAdd"));
    cmdRemove = button(QStringLiteral("cmdRemove"));
    txtIcon = line(QStringLiteral("txtIcon"));
    cmdIcon = button(QStringLiteral("cmdIcon"));
    imgIcon = findChild<QLabel *>(QStringLiteral("imgIcon"));
    txtInterval = line(QStringLiteral("txtInterval"));
    cboDownSeverity = combo(QStringLiteral("cboDownSeverity"));
    txtTrapInfo = line(QStringLiteral("txtTrapInfo"));
    cmdAddObj = button(QStringLiteral("cmdAddObj"));
    cboComputeExp = combo(QStringLiteral("cboComputeExp"));
    cboComputeOkExp = combo(QStringLiteral("cboComputeOkExp"));
    txtComputeOkVal = line(QStringLiteral("txtComputeOkVal"));
    txtComments = findChild<QPlainTextEdit *>(QStringLiteral("txtComments"));
    txtButton = line(QStringLiteral("txtButton"));
    // Slots are numbered from 1, as in the control names: slot 2 collects cboObjName2, txtOid2 and
    // so on.
    for (int n = 1; n <= 7; ++n) {
        Slot &s = slot(n);
        s.object = combo(col("cboObjName", n));
        s.name = line(col("txtObjName", n));
        s.oid = line(col("txtOid", n));
        s.syntax = line(col("txtSyntax", n));
        s.op = combo(col("cboOkExp", n));
        s.value = line(col("txtOkVal", n));
        s.condition = button(col("cmdCondObj", n));
        s.count = combo(col("cboOkCount", n));
    }

    // DisableAllControls / EnableAllControls: every input but the list and Add.
    for (QWidget *w :
         std::initializer_list<QWidget *>{chkEnabled, cmdRemove, txtIcon, cmdIcon, txtInterval,
                                          cboDownSeverity, txtTrapInfo, txtComments, cmdAddObj})
        m_inputs << w;
    for (const Slot &s : m_slots)
        m_inputs << s.object << s.op << s.value << s.condition << s.count;
    m_inputs << cboComputeExp << cboComputeOkExp << txtComputeOkVal;
    // With the nulls gone, the enable and disable loops can call each entry without a test.
    m_inputs.removeAll(nullptr);
}

void PollEditor::setAccessibleNames()
{
    // Inputs under a column heading carry the heading and their slot.
    for (int n = 1; n <= 7; ++n) {
        Slot &s = slot(n);
        widgets::setAccessibleNameOf(s.object, QStringLiteral("Name: %1").arg(n));
        if (s.op)
            widgets::setAccessibleNameOf(s.op, QStringLiteral("OK Exp: %1").arg(n));
        if (s.value) {
            // Slot 2 is announced as "Instance Condition: 2" in a table test and as "Value: 2" in
            // a single-instance one.
            const bool instance = m_kind.tableInstance && n <= 3;
            s.value->setAccessibleName(
                (instance ? QStringLiteral("Instance Condition: %1") : QStringLiteral("Value: %1"))
                    .arg(n));
        }
        if (s.count)
            widgets::setAccessibleNameOf(s.count, QStringLiteral("Hits: %1").arg(n));
    }
    widgets::setAccessibleNameOf(cboComputeExp, QStringLiteral("Calculation"));
    widgets::setAccessibleNameOf(cboComputeOkExp, QStringLiteral("OK Exp: calculation"));
    txtComputeOkVal->setAccessibleName(QStringLiteral("Value: calculation"));
}

void PollEditor::setTabOrder()
{
    QList<QWidget *> order{lbxTestName,     txtIcon,     cmdIcon,  txtInterval,
                           cboDownSeverity, txtTrapInfo, cmdAddObj};
    for (int n = 1; n <= 5; ++n) {
        const Slot &s = slot(n);
        order << s.object << s.op << s.value << s.condition << s.count;
    }
    // The calculation reads from left to right: operand 6, the operator, operand 7, then the
    // comparison and its value.
    order << slot(6).object << cboComputeExp << slot(7).object << cboComputeOkExp << txtComputeOkVal
          << txtComments << chkEnabled << cmdAdd << cmdRemove;
    // The chain below links neighbours in pairs, so a null left in the list would break it at that
    // place.
    order.removeAll(nullptr);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Ties inputs to columns. The column names given here are also the ones the edited signal carries,
// and connectRules picks its rule by them, so the two must agree.
void PollEditor::bindColumns()
{
    if (!m_kind.templateRows) {
        m_editor.bindCheck(chkEnabled, QStringLiteral("Enabled"));
        m_editor.bindText(txtIcon, QStringLiteral("Icon"));
        m_editor.bindChoice(cboDownSeverity, QStringLiteral("DownSeverity"));
    }
    m_editor.bindText(txtInterval, QStringLiteral("Interval"));
    m_editor.bindText(txtTrapInfo, QStringLiteral("TrapInfo"));
    for (int n = 1; n <= 7; ++n) {
        const Slot &s = slot(n);
        m_editor.bindText(s.name, col("ObjName", n));
        m_editor.bindText(s.oid, col("Oid", n));
        m_editor.bindText(s.syntax, col("Syntax", n));
        // Slots 6 and 7 are operands of the calculation. They share the ComputeOkExp and
        // ComputeOkVal columns instead of having an operator and a value of their own.
        if (n <= 5) {
            m_editor.bindChoice(s.op, col("OkExp", n));
            m_editor.bindText(s.value, col("OkVal", n));
        }
        if (s.count)
            m_editor.bindChoice(s.count, col("OkCount", n));
    }
    m_editor.bindChoice(cboComputeExp, QStringLiteral("ComputeExp"));
    m_editor.bindChoice(cboComputeOkExp, QStringLiteral("ComputeOkExp"));
    m_editor.bindText(txtComputeOkVal, QStringLiteral("ComputeOkVal"));
    m_editor.bindText(txtComments, QStringLiteral("Comments"));
}

void PollEditor::connectRules()
{
    connect(&m_editor, &RecordEditor::recordShown, this, &PollEditor::recordShown);
    connect(&m_editor, &RecordEditor::edited, this, [this](const QString &column) {
        // The last character is the slot number, so "OkExp3" runs the rule for slot 3.
        // "ComputeOkExp" does not start with this prefix and is not converted.
        if (column.startsWith(QLatin1String("OkExp")))
            operatorRule(column.right(1).toInt());
        else if (column == QLatin1String("Interval"))
            intervalEdited();
    });
    for (int n = 1; n <= 7; ++n) {
        // This signal also fires when code changes the index, which is why the methods that
        // rebuild an object list block it and then call objectRule themselves.
        connect(slot(n).object, &QComboBox::currentIndexChanged, this,
                [this, n] { objectRule(n); });
        if (QPushButton *b = slot(n).condition)
            connect(b, &QPushButton::clicked, this, [this, n] { openValueList(n); });
    }
    if (cmdIcon)
        connect(cmdIcon, &QPushButton::clicked, this, &PollEditor::chooseIcon);
    connect(cmdAddObj, &QPushButton::clicked, this, &PollEditor::launchPicker);
    connect(cmdAdd, &QPushButton::clicked, this, &PollEditor::addRow);
    connect(cmdRemove, &QPushButton::clicked, this, &PollEditor::removeRow);

    // Digits only, typed or pasted: the column holds whole seconds.
    txtInterval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtInterval));
    // One-line values: a pasted line break or tab becomes a blank and any other control
    // character is dropped (the service writes these texts into its TAB-separated files and
    // traps).
    QList<QLineEdit *> lines{txtIcon, txtTrapInfo, txtComputeOkVal};
    for (int n = 1; n <= 5; ++n)
        lines << slot(n).value;
    lines.removeAll(nullptr);
    for (QLineEdit *box : std::as_const(lines))
        KeyFilter::installPrintable(box, box->maxLength());
    QList<QWidget *> boxes{txtInterval, txtComments};
    for (QLineEdit *box : std::as_const(lines))
        boxes << box;
    for (QWidget *box : std::as_const(boxes))
        selectAllOnFocus(box);
    // These filters feed the focus-out work in eventFilter; a box without one gets none of it.
    txtInterval->installEventFilter(this);
    if (txtIcon)
        txtIcon->installEventFilter(this);
    // Only a table test has instance conditions. In a single-instance test the values of slots 1
    // to 3 get no filter, so an empty one is not turned into "*".
    if (m_kind.tableInstance) {
        for (int n = 1; n <= 3; ++n)
            slot(n).value->installEventFilter(this);
    }
}

// Tidies a box when the focus leaves it, not while the operator types. The event is always passed
// on, so the box still handles its own loss of focus.
bool PollEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    if (watched == txtInterval) {
        applyIntervalRange();
    } else if (watched == txtIcon) {
        showIconPreview();
    } else {
        // An instance condition left empty matches every row.
        for (int n = 1; n <= 3; ++n) {
            QLineEdit *box = slot(n).value;
            if (watched == box && box->text().isEmpty())
                box->setText(QStringLiteral("*"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- loader, record load, Undo, commit

void PollEditor::load()
{
    // The lookup lists must be filled before a record is shown, because a record shown with empty
    // lists would find none of its tokens in them. An Error from either step ends in the one
    // message below.
    try {
        fillLookups();
        if (m_editor.loadList() == 0)
            showEmpty();
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_FormStartUp_") + m_kind.form);
    }
}

// The state for a table without rows: inputs off, the last icon gone, Undo and Update off. Add
// stays usable because cmdAdd is not among m_inputs.
void PollEditor::showEmpty()
{
    DisableAllControls();
    if (imgIcon)
        imgIcon->clear();
    m_ctx.editState.SetUndoUpdateEnabled(false);
}

// Fills each combo with the text to show and, as item data, the token to store. tokenOf and
// setToken work on that item data, so the texts can change without touching stored rows.
void PollEditor::fillLookups()
{
    db::Connection db(m_ctx.state.gDbConnect);
    for (const QString &lookup : m_kind.lookups) {
        const QList<db::Record> rows = db.readTable(lookup);
        QList<QComboBox *> combos;
        QString shown = QStringLiteral("ExpText");
        QString stored = QStringLiteral("ExpID");
        if (lookup == QLatin1String("Down_Severity")) {
            combos << cboDownSeverity;
            shown = QStringLiteral("SeverityText");
            stored = QStringLiteral("SeverityID");
        } else if (lookup == QLatin1String("Ok_Count")) {
            combos << slot(4).count << slot(5).count;
            shown = QStringLiteral("CountText");
            stored = QStringLiteral("CountID");
        } else if (lookup == QLatin1String("Exp_Calc")) {
            combos << cboComputeExp;
        } else if (lookup == QLatin1String("Ok_Exp_Inst")) {
            combos << slot(1).op << slot(2).op << slot(3).op;
        } else {
            // This branch takes the comparison operators of Ok_Exp_Comp. They go to slots 4 and 5
            // of a table test, whose first three slots use Ok_Exp_Inst, or to slots 1 to 5 of a
            // single-instance test. The calculation's comparison gets them in both.
            for (int n = m_kind.tableInstance ? 4 : 1; n <= 5; ++n)
                combos << slot(n).op;
            combos << cboComputeOkExp;
        }
        for (QComboBox *c : std::as_const(combos)) {
            // Refilling a list is no edit by the operator, so the index changes it causes are kept
            // silent.
            const QSignalBlocker block(c);
            c->clear();
            for (const db::Record &r : rows)
                c->addItem(textOf(r.value(shown)), r.value(stored));
        }
    }
}

void PollEditor::recordShown()
{
    if (!m_editor.buffer().hasRow()) {
        // The row went away since the list was read: nothing to edit.
        DisableAllControls();
        if (imgIcon)
            imgIcon->clear();
        return;
    }
    // Everything is enabled first, and the slot rules then switch off what an empty slot must not
    // offer. In the other order those inputs would come back on.
    EnableAllControls();
    showIconPreview();
    for (int n = 1; n <= 7; ++n)
        rebuildSlot(n);
    // Long texts read from their start.
    for (QLineEdit *box : findChildren<QLineEdit *>())
        box->setCursorPosition(0);
}

// Gives the object list "None" and, when the row names an object, that object as second entry,
// with the last entry chosen. A row holding ifInOctets gives "None", ifInOctets with index 1
// chosen; a row holding "None" gives one entry at index 0. The signals are blocked, so objectRule
// is called by hand, exactly once.
void PollEditor::rebuildSlot(int n)
{
    QComboBox *object = slot(n).object;
    const QString name = textOf(m_editor.buffer().value(col("ObjName", n)));
    {
        const QSignalBlocker block(object);
        object->clear();
        object->addItem(NoObject);
        if (name != NoObject)
            object->addItem(name);
        object->setCurrentIndex(object->count() - 1);
    }
    objectRule(n);
}

void PollEditor::showIconPreview()
{
    if (!imgIcon)
        return;
    // Cleared before the look-up, so a missing or unreadable file leaves the preview empty instead
    // of showing the previous record's icon.
    imgIcon->clear();
    const QString file = iconFilePath(m_ctx.state.gSnmpcDir, txtIcon->text());
    if (file.isEmpty())
        return;
    const QImage image = QImageReader(file).read();
    if (!image.isNull())
        imgIcon->setPixmap(QPixmap::fromImage(
            image.scaled(imgIcon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PollEditor::Undo()
{
    // The snapshot holds the object slots too, so Undo takes back picked objects with their
    // conditions; the row is stored as it is shown again.
    m_editor.Undo();
    // The failure is reported here, whereas commit lets it pass to its caller.
    try {
        m_editor.commit();
    } catch (const Error &e) {
        m_ctx.showCommitFailure(e, m_kind.form + QStringLiteral("_Undo"));
    }
}

bool PollEditor::hasRecords() const
{
    return m_editor.hasRecords();
}

// The interval box may still have the focus, in which case its focus-out step has not run yet, so
// the range is applied here before the row is stored. An Error from the store goes to the caller.
void PollEditor::commit()
{
    applyIntervalRange();
    m_editor.commit();
}

void PollEditor::DisableAllControls()
{
    for (QWidget *w : std::as_const(m_inputs))
        w->setEnabled(false);
}

// Turns on all inputs, those of empty slots included, so the slot rules have to run after it.
void PollEditor::EnableAllControls()
{
    for (QWidget *w : std::as_const(m_inputs))
        w->setEnabled(true);
}

// ---- rules

void PollEditor::setHidden(QLineEdit *box, const QString &column, const QVariant &value)
{
    {
        // The box is filled silently, because the buffer is written directly below.
        const QSignalBlocker block(box);
        box->setText(textOf(value));
    }
    RecordBuffer &buffer = m_editor.buffer();
    // An unchanged value stops here, so showing a record again does not switch on Undo and Update.
    // The comparison is by text: a stored 4 equals "4".
    if (!buffer.hasRow() || textOf(buffer.value(column)) == textOf(value))
        return;
    buffer.setValue(column, value);
    // applyPickedSlots sets m_writingBack while it works, which keeps the hidden columns from
    // switching on Undo and Update by themselves.
    if (!m_writingBack)
        m_ctx.editState.SetUndoUpdateEnabled(true);
}

// Chooses the entry by its stored token, not by its text. A token the lookup table does not have
// is added as its own entry, so the value is still shown and kept instead of falling back to
// another choice.
void PollEditor::setToken(QComboBox *combo, const QVariant &token)
{
    int i = combo->findData(token);
    if (i < 0) {
        combo->addItem(token.toString(), token);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

// Writes "None" as the slot's name and leaves its OID and syntax code as they are; they mean
// nothing without an object.
void PollEditor::emptySlot(int n)
{
    Slot &s = slot(n);
    setHidden(s.name, col("ObjName", n), NoObject);
    // The object is gone from the list: only the picker brings it back.
    if (s.object->count() > 1) {
        // Entry 0 is "None" and entry 1 the object. The blocker keeps the removal from running
        // objectRule again from inside itself.
        const QSignalBlocker block(s.object);
        s.object->removeItem(1);
    }
}

// Brings a slot's inputs in line with its object, whether the operator, a loaded record or the
// picker changed it. With an object it only enables them and keeps their contents. Without one it
// resets and disables them: slot 2 of a single-instance test ends with "=" and "*", slot 4 of a
// table test with "=", an empty value and "n/a".
void PollEditor::objectRule(int n)
{
    if (n >= 6) {
        calculationRule(n);
        return;
    }
    Slot &s = slot(n);
    if (s.object->currentText() != NoObject) {
        for (QWidget *w : std::initializer_list<QWidget *>{s.op, s.value, s.condition, s.count}) {
            if (w)
                w->setEnabled(true);
        }
        return;
    }
    emptySlot(n);
    // The operator is reset before the value, because a change of operator can send the value
    // through operatorRule; the text set below then has the last word.
    setToken(s.op, QStringLiteral("="));
    s.op->setEnabled(false);
    // A table test's hit-count slots keep no value; every other empty slot matches anything.
    s.value->setText(s.count ? QString() : QStringLiteral("*"));
    s.value->setEnabled(false);
    if (s.condition)
        s.condition->setEnabled(false);
    if (s.count) {
        setToken(s.count, QStringLiteral("n/a"));
        s.count->setEnabled(false);
    }
}

// The calculation needs both operands, so losing either one resets it. Gaining one enables it only
// when the other is there too.
void PollEditor::calculationRule(int n)
{
    Slot &s = slot(n);
    if (s.object->currentText() == NoObject) {
        emptySlot(n);
        resetCalculation();
        return;
    }
    // The partner slot is 7 for slot 6 and 6 for slot 7.
    if (slot(n == 6 ? 7 : 6).object->currentText() != NoObject)
        setCalculationEnabled(true);
}

// Puts the calculation back to "+", "=" and an empty value, so that a row with a missing operand
// keeps no leftover condition.
void PollEditor::resetCalculation()
{
    setToken(cboComputeExp, QStringLiteral("+"));
    setToken(cboComputeOkExp, QStringLiteral("="));
    txtComputeOkVal->setText(QString());
    setCalculationEnabled(false);
}

void PollEditor::setCalculationEnabled(bool enabled)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{cboComputeExp, cboComputeOkExp, txtComputeOkVal})
        w->setEnabled(enabled);
}

// A new operator can need other separators in the value, so the existing text is converted in
// place. The instance flag marks slots 1 to 3 of a table test, whose values are instance
// conditions.
void PollEditor::operatorRule(int n)
{
    Slot &s = slot(n);
    const bool instance = m_kind.tableInstance && n <= 3;
    s.value->setText(convertSeparators(textOf(tokenOf(s.op)), s.value->text(), instance));
}

void PollEditor::intervalEdited()
{
    // Whatever the box holds while the operator types, the row gets whole seconds in range.
    m_editor.buffer().setValue(QStringLiteral("Interval"), intervalSeconds(txtInterval->text()));
}

// Makes the box show the number that intervalEdited has put into the row, since both use
// intervalSeconds. Without a row the box is left alone.
void PollEditor::applyIntervalRange()
{
    if (!m_editor.buffer().hasRow())
        return;
    const QString text = QString::number(intervalSeconds(txtInterval->text()));
    // Text that is already right is not set again, so merely leaving the box does not count as an
    // edit.
    if (txtInterval->text() != text)
        txtInterval->setText(text);
}

// ---- object slots and the picker

ObjectSlots PollEditor::objectSlots() const
{
    // The slots start out as "None", so skipping an empty one leaves the right content. Slot n
    // goes to index n - 1.
    ObjectSlots out;
    for (int n = 1; n <= 7; ++n) {
        const Slot &s = slot(n);
        const QString name = s.object->currentText();
        if (name == NoObject)
            continue;
        // The OID and the code come from the hidden boxes. Code text that is empty or not a number
        // becomes 0.
        out[n - 1] = ObjectSlot{name, s.oid->text(), s.syntax->text().toInt()};
    }
    return out;
}

void PollEditor::applyPickedSlots(const ObjectSlots &objects)
{
    // Only the visible inputs the write-back changes turn the edit state on; the objects' names,
    // OIDs and codes reach the row at the next commit all the same.
    const QScopedValueRollback writingBack(m_writingBack, true);
    // All seven lists are emptied before any rule runs, because the rule for slot 6 looks at slot
    // 7 and must not find an object from before the pick.
    for (int n = 1; n <= 7; ++n) {
        QComboBox *object = slot(n).object;
        const QSignalBlocker block(object);
        object->clear();
        object->addItem(NoObject);
        object->setCurrentIndex(-1);
    }
    for (int n = 1; n <= 7; ++n) {
        Slot &s = slot(n);
        const ObjectSlot &picked = objects[n - 1];
        {
            const QSignalBlocker block(s.object);
            if (picked.holdsObject())
                s.object->addItem(picked.name);
            // The last entry is the picked object at index 1, or "None" at index 0 when the slot
            // came back empty.
            s.object->setCurrentIndex(s.object->count() - 1);
        }
        // Called by hand because the signals were blocked. For an empty slot it also writes "None"
        // into the row, so only filled slots need the writes below.
        objectRule(n);
        if (picked.holdsObject()) {
            setHidden(s.name, col("ObjName", n), picked.name);
            setHidden(s.oid, col("Oid", n), picked.oid);
            setHidden(s.syntax, col("Syntax", n), picked.syntax);
            if (n <= 5) {
                s.op->setEnabled(true);
                s.value->setEnabled(true);
            }
        } else if (n <= 5) {
            setToken(s.op, QStringLiteral("="));
            s.op->setEnabled(false);
            s.value->setText(QString());
            s.value->setEnabled(false);
        }
    }
    // The calculation needs both operands.
    if (objects[5].holdsObject() && objects[6].holdsObject())
        setCalculationEnabled(true);
    else
        resetCalculation();
}

// Does nothing when no factory was given or the factory returns no picker. The picker gets a copy
// of the slots, and only a confirmed pick is written back, so Cancel leaves the editor as it was.
void PollEditor::launchPicker()
{
    if (!m_pickers)
        return;
    const std::unique_ptr<ObjectPicker> picker = m_pickers(m_ctx);
    if (!picker)
        return;
    const std::optional<ObjectSlots> picked =
        picker->pickObjects(PickRequest{m_kind.form, m_kind.tableInstance, objectSlots()}, this);
    if (picked)
        applyPickedSlots(*picked);
}

// ---- icon chooser and value lists

void PollEditor::chooseIcon()
{
    const QString path = m_ctx.fileDialogs.openFileName(this, QStringLiteral("SNMPc Icons"),
                                                        iconFolder(m_ctx.state.gSnmpcDir),
                                                        QStringLiteral("Icon Files (*.ico *.ICO)"));
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.isFile() || file.isHidden()) {
        m_ctx.message(QStringLiteral("The file does not exist."), widgets::MsgIcon::Exclamation);
        return;
    }
    // The column keeps 25 characters; a shortened name would match no node's icon.
    if (file.fileName().size() > IconNameMax) {
        m_ctx.message(
            QStringLiteral("The icon file name is longer than %1 characters.").arg(IconNameMax),
            widgets::MsgIcon::Exclamation);
        return;
    }
    // Only the file name is stored, without its folder. The preview then looks that name up in
    // SNMPc's icon folder, so a file chosen elsewhere shows an icon only if one of that name is
    // there too.
    txtIcon->setText(file.fileName());
    showIconPreview();
}

void PollEditor::openValueList(int n)
{
    Slot &s = slot(n);
    // Notes which slot opened the list, for example "Obj2" for slot 2.
    txtButton->setText(col("Obj", n));
    // The dialog is told whether the slot's operator is "=", and the value box changes only when
    // it is accepted.
    ValueListDialog dialog(m_ctx, textOf(tokenOf(s.op)) == QLatin1String("="), this);
    dialog.setValueList(s.value->text());
    if (dialog.exec() == QDialog::Accepted)
        s.value->setText(dialog.valueList());
}

// ---- adding and removing

void PollEditor::addRow()
{
    // The steps run in this order: ask for the name, store the shown row, look for a duplicate,
    // build the new row, insert it and read the list again. An Error from any of them skips the
    // rest and ends in the message at the bottom.
    try {
        std::optional<qint64> templateRow;
        {
            if (!m_kind.templateRows) {
                // Must be set before the dialog is made, because its constructor picks the
                // template table by it.
                m_ctx.state.gNewTestKind = m_kind.tableInstance ? QStringLiteral("table")
                                                                : QStringLiteral("single");
                m_ctx.state.gTemplateName = QVariant(); // no template until OK says otherwise
            }
            AddDialog dialog(m_ctx,
                             m_kind.templateRows ? AddDialog::Kind::Template
                                                 : AddDialog::Kind::Test,
                             this);
            // The result of exec is not needed: after Cancel gNewTestName is empty, and the test
            // below returns.
            dialog.exec();
            templateRow = dialog.templateRow();
        }
        const QString name = m_ctx.state.gNewTestName;
        if (name.isEmpty())
            return;
        // A TAB, CR or LF in a name would break the service's TAB-separated files.
        if (!isValidTestName(name)) {
            m_ctx.state.gNewTestName.clear();
            m_ctx.message(QStringLiteral("Invalid Test Name."), widgets::MsgIcon::Information);
            return;
        }
        // The shown row's edits are stored now, because the steps below move on to another record.
        m_editor.commit();
        // Names are compared in upper case, so "Router" and "ROUTER" count as the same test.
        const QString upper = name.toUpper();
        // "None" is taken whatever its case: it stands for no template in the new-test dialog.
        bool taken = m_kind.templateRows && upper == NoObject.toUpper();
        for (int i = 0; i < lbxTestName->count() && !taken; ++i)
            taken = lbxTestName->item(i)->text().toUpper() == upper;
        if (taken) {
            m_ctx.message(m_kind.templateRows ? QStringLiteral("Duplicate Template Name.")
                                              : QStringLiteral("Duplicate Test Name."),
                          widgets::MsgIcon::Information);
            m_ctx.state.gNewTestName.clear();
            // Both branches end on the first record. Setting row 0 while it is already current
            // changes nothing and would load nothing, so the record is then loaded directly.
            if (lbxTestName->currentRow() == 0)
                m_editor.recordLoad();
            else
                lbxTestName->setCurrentRow(0);
            return;
        }
        const std::optional<db::ColumnValues> row = newRow(name, templateRow);
        // No row comes back only when the chosen template has left the table since the dialog
        // listed it. Nothing has been inserted at that point.
        if (!row) {
            m_ctx.message(QStringLiteral("Template not found."), widgets::MsgIcon::Exclamation);
            return;
        }
        // One statement: the row is stored whole or not at all.
        db::Connection(m_ctx.state.gDbConnect).insertRow(m_kind.table, *row);
        if (imgIcon)
            imgIcon->clear();
        m_editor.loadList(name);
        (m_kind.templateRows ? txtInterval : txtIcon)->setFocus();
    } catch (const Error &) {
        m_ctx.showModuleError(m_kind.form + QStringLiteral("_cmdAdd_Click"));
    }
}

// Builds the columns of a new row, from the table's defaults when no template was chosen.
// Otherwise the template is found again by rowid, so a renamed template is still the right one,
// and nullopt tells the caller that it is gone. New templates take the defaults, since their
// dialog has no template list.
std::optional<db::ColumnValues> PollEditor::newRow(const QString &name,
                                                   std::optional<qint64> templateRow)
{
    if (!templateRow)
        return db::newRowDefaults(m_kind.table, name);
    db::Connection db(m_ctx.state.gDbConnect, db::Connection::Mode::ReadOnly);
    for (const db::Record &t : db.readTable(m_kind.templateTable())) {
        if (t.rowid() != *templateRow)
            continue;
        db::ColumnValues row = db::newRowFromTemplate(m_kind.table, t, name);
        // A template written from outside may hold any interval; a live test polls in range.
        for (db::ColumnValue &c : row) {
            // For example, text that is no number is replaced by what intervalSeconds makes of it,
            // while a missing interval stays missing.
            if (c.column == QLatin1String("Interval") && c.value.isValid())
                c.value = intervalSeconds(c.value.toString());
        }
        return row;
    }
    return std::nullopt;
}

void PollEditor::removeRow()
{
    // Nothing is stored or removed unless the answer is Yes.
    if (m_ctx.message(QStringLiteral("Remove this Test?"), widgets::MsgIcon::Exclamation,
                      widgets::MsgButtons::YesNo)
        != widgets::MsgAnswer::Yes)
        return;
    try {
        // A row deleted from outside meanwhile is gone already: the list is read again.
        if (!m_editor.commit())
            return;
        // The row shown, by its rowid: never another row of the same name.
        try {
            db::Connection(m_ctx.state.gDbConnect)
                .removeRow(m_kind.table, m_editor.buffer().rowid());
        } catch (const Error &e) {
            // Only a row that is already gone is dealt with here; any other failure is thrown on
            // to the outer handler, which reports it.
            if (!RecordEditor::isRowGone(e))
                throw;
            m_editor.rowGone();
            return;
        }
        // When the removed row was the last one, no record is left to show and the editor goes to
        // its empty state.
        if (m_editor.loadList() == 0)
            showEmpty();
    } catch (const Error &) {
        m_ctx.showModuleError(m_kind.form + QStringLiteral("_cmdRemove_Click"));
    }
}

} // namespace tavrel::console::snmp
