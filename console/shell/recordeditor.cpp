/*
 * Connects bound inputs, a record buffer and an optional test list. A load reads a row into the
 * buffer, shows it in the inputs and lets the pane apply its rules; an operator's change then
 * travels from the input's signal into the buffer and turns the edit state on. Moving to another
 * list entry commits the held row first, and only a successful commit lets the move go on. The
 * entry number and the rowid list must match the list widget, so its signals are blocked while it
 * is filled. Inputs have to be bound, and the list set, before the first load.
 */
#include "console/shell/recordeditor.h"

#include "common/db/connection.h"
#include "common/db/errors.h"
#include "common/db/schema.h"
#include "common/error.h"
#include "console/shell/consolecontext.h"
#include "console/shell/keyfilter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace tavrel::console {

namespace {

// Sets the inputs of a record load or Undo; while it lives their change signals are no edits.
class Showing {
public:
    // A depth rather than a flag, because showRow() holds one guard while showValue() opens
    // another for each input: the end of the inner one must not let signals count as edits again.
    explicit Showing(int &depth) : m_depth(depth) { ++m_depth; }
    ~Showing() { --m_depth; }

private:
    int &m_depth;
};

QString asText(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

} // namespace

RecordEditor::RecordEditor(ConsoleContext &context, QString formName, QString table, Kind kind,
                           QObject *parent)
    : QObject(parent), m_context(context), m_formName(std::move(formName)), m_kind(kind),
      m_buffer(std::move(table))
{
}

RecordEditor::~RecordEditor() = default;

// The order of binding is the order in which showRow() fills the inputs.
void RecordEditor::bind(QWidget *input, const QString &column, Binding::Type type)
{
    Q_ASSERT(input);
    m_bindings.append(Binding{input, column, type});
}

int RecordEditor::columnWidth(const QString &column) const
{
    const db::TableDef *table = db::findTable(m_buffer.table());
    const db::ColumnDef *def = table ? table->findColumn(column) : nullptr;
    return def && def->type == db::ColumnType::Text ? def->width : 0;
}

void RecordEditor::bindText(QLineEdit *input, const QString &column)
{
    bind(input, column, Binding::Text);
    // The operator types no more than the column holds (a hidden box only shows what the
    // program writes into it).
    const int width = columnWidth(column);
    // The limit is only ever lowered: with a column width of 50, a box that allows 32767
    // characters gets 50, and one the pane has set to 10 keeps 10.
    if (width > 0 && !input->isHidden() && input->maxLength() > width)
        input->setMaxLength(width);
    connect(input, &QLineEdit::textChanged, this, [this, input] { inputChanged(input); });
}

void RecordEditor::bindText(QPlainTextEdit *input, const QString &column)
{
    bind(input, column, Binding::PlainText);
    connect(input, &QPlainTextEdit::textChanged, this, [this, input] { inputChanged(input); });
}

void RecordEditor::bindCheck(QAbstractButton *input, const QString &column)
{
    bind(input, column, Binding::Check);
    connect(input, &QAbstractButton::toggled, this, [this, input] { inputChanged(input); });
}

void RecordEditor::bindChoice(QComboBox *input, const QString &column)
{
    bind(input, column, Binding::Choice);
    connect(input, &QComboBox::currentIndexChanged, this, [this, input] { inputChanged(input); });
    // Typing into an editable list changes its text without necessarily changing its index, so the
    // index signal alone would miss it.
    if (input->isEditable())
        connect(input, &QComboBox::editTextChanged, this, [this, input] { inputChanged(input); });
}

void RecordEditor::bindShown(QLineEdit *input, const QString &column)
{
    // No signal is connected here, so changes of this box do not reach the buffer.
    bind(input, column, Binding::Shown);
}

const RecordEditor::Binding *RecordEditor::bindingOf(const QWidget *input) const
{
    // Each input is expected to have one binding; the first one found is used.
    for (const Binding &b : m_bindings) {
        if (b.input == input)
            return &b;
    }
    return nullptr;
}

QVariant RecordEditor::inputValue(QWidget *input) const
{
    const Binding *b = bindingOf(input);
    if (!b)
        return {};
    // The casts rely on the bind functions, which pair each binding type with its widget class.
    switch (b->type) {
    case Binding::Text:
    case Binding::Shown:
        return static_cast<QLineEdit *>(input)->text();
    case Binding::PlainText:
        return static_cast<QPlainTextEdit *>(input)->toPlainText();
    case Binding::Check:
        return static_cast<QAbstractButton *>(input)->isChecked();
    case Binding::Choice: {
        auto *combo = static_cast<QComboBox *>(input);
        // Item data takes precedence over the visible text, so a list may show a caption and store
        // a code.
        const QVariant data = combo->currentData();
        if (data.isValid())
            return data;
        // No selection in a fixed list gives an invalid value, not an empty string; the buffer
        // tells the two apart.
        if (combo->currentIndex() < 0 && !combo->isEditable())
            return {};
        return combo->currentText();
    }
    }
    return {};
}

void RecordEditor::showValue(QWidget *input, const QVariant &value)
{
    const Binding *b = bindingOf(input);
    if (!b)
        return;
    Showing showing(m_showing);
    switch (b->type) {
    case Binding::Text:
    case Binding::Shown: {
        auto *line = static_cast<QLineEdit *>(input);
        // A stored value is shown as it is, whatever the box lets the operator type.
        const KeyFilter::Suspend unfiltered(
            qobject_cast<KeyFilter *>(const_cast<QValidator *>(line->validator())));
        line->setText(asText(value));
        break;
    }
    case Binding::PlainText:
        static_cast<QPlainTextEdit *>(input)->setPlainText(asText(value));
        break;
    case Binding::Check:
        static_cast<QAbstractButton *>(input)->setChecked(value.isValid() && value.toBool());
        break;
    case Binding::Choice: {
        auto *combo = static_cast<QComboBox *>(input);
        // The first matching item wins. Both sides are compared as text, so item data 5 matches a
        // stored "5". Without a match the index stays -1: a fixed list then shows no selection, an
        // editable one the value itself.
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0; ++i) {
            const QVariant data = combo->itemData(i);
            if (data.isValid() ? asText(data) == asText(value)
                               : combo->itemText(i) == asText(value))
                index = i;
        }
        combo->setCurrentIndex(index);
        if (index < 0 && combo->isEditable())
            combo->setEditText(asText(value));
        break;
    }
    }
}

void RecordEditor::inputChanged(QWidget *input)
{
    // Signals raised while the program fills the inputs stop here.
    if (m_showing > 0)
        return;
    const Binding *b = bindingOf(input);
    if (!b || b->type == Binding::Shown || !m_buffer.hasRow())
        return;
    // This must come before the buffer is written: limitLength() finds the inserted part by
    // comparing with the buffer's old value, and the value read afterwards is then already
    // shortened.
    if (b->type == Binding::PlainText)
        limitLength(static_cast<QPlainTextEdit *>(input), columnWidth(b->column));
    const QVariant v = inputValue(input);
    m_buffer.setValue(b->column, v);
    if (b->type == Binding::Choice) {
        // A choice list counts as an edit only when it differs from what Undo would put back.
        if (asText(v) != asText(m_buffer.snapshot(b->column)))
            m_context.editState.SetUndoUpdateEnabled(true);
    } else {
        m_context.editState.SetUndoUpdateEnabled(true);
    }
    // Sent after the buffer is updated, so a handler that reads the column finds the new value.
    emit edited(b->column);
}

void RecordEditor::limitLength(QPlainTextEdit *input, int width)
{
    const QString text = input->toPlainText();
    if (width <= 0 || text.size() <= width)
        return;
    // What the operator put in lies between the unchanged beginning and end of the text; the
    // part of it beyond the column's width is refused. Deleting always goes through.
    const Binding *b = bindingOf(input);
    const KeyFilter::Insertion change = KeyFilter::insertion(asText(m_buffer.value(b->column)),
                                                             text);
    const qsizetype head = change.at;
    const qsizetype inserted = change.size;
    // For a width of 10 and 8 characters, pasting 5 makes 13: the unchanged text takes 8, so 2 of
    // the 5 are kept and 3 removed. If the text was already longer than the width, the result is
    // clamped to 0 and the whole insertion is refused. A pure deletion inserts 0 and returns
    // below.
    const qsizetype keep = std::clamp<qsizetype>(width - (text.size() - inserted), 0, inserted);
    if (keep >= inserted)
        return;
    // Removing the excess raises textChanged again; the guard keeps that from re-entering as
    // another edit.
    Showing showing(m_showing);
    QTextCursor cursor(input->document());
    cursor.setPosition(int(head + keep));
    cursor.setPosition(int(head + inserted), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The cursor ends up behind the part that was kept.
    cursor.setPosition(int(head + keep));
    input->setTextCursor(cursor);
}

void RecordEditor::showRow()
{
    Showing showing(m_showing);
    for (const Binding &b : std::as_const(m_bindings)) {
        // The pointer becomes null when the widget is destroyed, and such a binding is skipped.
        if (b.input)
            showValue(b.input, m_buffer.value(b.column));
    }
}

void RecordEditor::setTestList(QListWidget *lbxTestName)
{
    m_list = lbxTestName;
    connect(lbxTestName, &QListWidget::currentRowChanged, this, &RecordEditor::listRowChanged);
    // A click on another test first stores the edits of the one shown: the view must not take
    // the click when they cannot be stored.
    lbxTestName->viewport()->installEventFilter(this);
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport()
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        const QModelIndex index = m_list->indexAt(
            static_cast<QMouseEvent *>(event)->position().toPoint());
        // Clicks on the held entry or on empty space pass through. For another entry, true
        // swallows the click when leaveRow() fails. When it succeeds, the view moves on and
        // listRowChanged() calls leaveRow() again, which then finds nothing to write.
        if (index.isValid() && index.row() != m_listRow && index.row() < m_rowids.size())
            return !leaveRow(m_rowids[index.row()]);
    }
    return QObject::eventFilter(watched, event);
}

int RecordEditor::loadList(const QString &select)
{
    return fillList([&select](const db::Record &r) {
        // Names are compared exactly, case included; an empty name matches no row, so fillList()
        // takes the first.
        return !select.isEmpty() && asText(r.value(QStringLiteral("TestName"))) == select;
    });
}

int RecordEditor::loadListAt(qint64 rowid)
{
    return fillList([rowid](const db::Record &r) { return r.rowid() == rowid; });
}

int RecordEditor::fillList(const std::function<bool(const db::Record &)> &chosen)
{
    Q_ASSERT_X(m_list, "RecordEditor::loadList", "setTestList() first");
    db::Connection db(m_context.state.gDbConnect);
    // The table is read before anything is emptied, so a failed read leaves the list and the held
    // row in place.
    QList<db::Record> rows = db.readTable(m_buffer.table());
    if (m_sorted) {
        // Sorting comes before the rowids are collected, so that list entry i and m_rowids[i] stay
        // the same row.
        std::stable_sort(rows.begin(), rows.end(), [](const db::Record &a, const db::Record &b) {
            return asText(a.value(QStringLiteral("TestName")))
                       .compare(asText(b.value(QStringLiteral("TestName"))), Qt::CaseInsensitive)
                   < 0;
        });
    }
    m_rowids.clear();
    m_listRow = -1;
    {
        // Clearing and filling would otherwise report a new current row to listRowChanged() while
        // the list is only half built.
        QSignalBlocker block(m_list);
        m_list->clear();
        for (const db::Record &r : rows) {
            m_list->addItem(asText(r.value(QStringLiteral("TestName"))));
            m_rowids << r.rowid();
        }
    }
    // With no rows there is no record load: recordShown() is not sent and the inputs keep what
    // they show, so the caller has to act on the returned 0.
    if (rows.isEmpty()) {
        m_buffer.clear();
        m_context.editState.SetUndoUpdateEnabled(false);
        return 0;
    }
    int row = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (chosen(rows[i])) {
            row = i;
            break;
        }
    }
    m_buffer.setRecord(rows[row]);
    m_listRow = row;
    {
        QSignalBlocker block(m_list);
        m_list->setCurrentRow(row);
    }
    recordLoad();
    return int(rows.size());
}

void RecordEditor::loadSingleRow()
{
    db::Connection db(m_context.state.gDbConnect);
    const QList<db::Record> rows = db.readTable(m_buffer.table());
    if (rows.isEmpty())
        m_buffer.clear();
    else
        m_buffer.setRecord(rows.first());
    // Runs for an empty table too: every column then reads as invalid and the inputs are shown
    // blank.
    recordLoad();
}

void RecordEditor::listRowChanged(int row)
{
    // Ignores an emptied selection and the entry already held.
    if (row < 0 || row >= m_rowids.size() || row == m_listRow)
        return;
    // The list shows the row being edited until its edits are stored.
    const qint64 target = m_rowids[row];
    showListRow(m_listRow);
    if (leaveRow(target)) {
        selectListRow(row);
        return;
    }
    // The view may still select the entry it moved to once this handler returns (a key
    // moves the current entry first, then selects): the entry shown is selected again after.
    QMetaObject::invokeMethod(
        this, [this] { showListRow(m_listRow); }, Qt::QueuedConnection);
}

bool RecordEditor::leaveRow(qint64 target)
{
    // Leaving a row stores its edits; a refused write keeps the row and its edits.
    try {
        m_buffer.commit(m_context.state.gDbConnect);
        return true;
    } catch (const Error &e) {
        // When the row is gone, rowGone() has already read the list again and asked for the
        // target, so false tells the caller not to load it a second time.
        if (m_kind == Kind::List && isRowGone(e)) {
            rowGone(target);
            return false;
        }
        m_context.showCommitFailure(e, m_formName + QStringLiteral("_lbxTestName_Click"));
        return false;
    }
}

void RecordEditor::showListRow(int row)
{
    if (!m_list)
        return;
    QSignalBlocker block(m_list);
    // Selection and current entry are set together, and the blocked signals keep this from looking
    // like an operator's choice.
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void RecordEditor::selectListRow(int row)
{
    showListRow(row);
    try {
        db::Connection db(m_context.state.gDbConnect);
        const qint64 rowid = m_rowids[row];
        bool found = false;
        // The row is read afresh instead of being kept from the list load, so values written
        // meanwhile by others are shown.
        for (const db::Record &r : db.readTable(m_buffer.table())) {
            if (r.rowid() == rowid) {
                m_buffer.setRecord(r);
                found = true;
                break;
            }
        }
        // A row deleted since the list was read leaves the buffer without a row, and the record
        // load below then blanks the inputs.
        if (!found)
            m_buffer.clear();
    } catch (const Error &) {
        m_context.showModuleError(m_formName + QStringLiteral("_lbxTestName_Click"));
        return;
    }
    m_listRow = row;
    recordLoad();
}

void RecordEditor::recordLoad()
{
    showRow();
    emit recordShown();
    // Taken after the pane's rules have run, so values they set belong to the state Undo returns
    // to. They can still differ from the stored values and are then written by the next commit.
    m_buffer.takeSnapshot();
    m_context.state.gEditForm = m_formName;
    m_context.editState.SetUndoUpdateEnabled(false);
}

void RecordEditor::Undo()
{
    // Asked before the snapshot is restored, since restoring can remove the very difference that
    // is looked for.
    const bool pending = m_buffer.isChanged();
    m_buffer.restoreSnapshot();
    if (m_kind == Kind::List) {
        // Edits taken back from a row deleted meanwhile: there is nothing to show any more.
        if (pending && !heldRowExists()) {
            rowGone();
            return;
        }
        recordLoad();
        return;
    }
    // The snapshot is not taken again here, unlike in the list editor's record load.
    showRow();
    emit recordShown();
    m_context.editState.SetUndoUpdateEnabled(false);
}

bool RecordEditor::hasRecords() const
{
    if (m_kind == Kind::List)
        return m_list && m_list->count() > 0;
    // True even when the settings table is empty; the commit then does nothing because no row is
    // held.
    return true;
}

bool RecordEditor::commit()
{
    if (!hasRecords())
        return true;
    try {
        m_buffer.commit(m_context.state.gDbConnect);
    } catch (const Error &e) {
        // Only a missing row of a list editor is handled here; every other error goes to the
        // caller with the edits still in the buffer.
        if (m_kind != Kind::List || !isRowGone(e))
            throw;
        rowGone();
        return false;
    }
    return true;
}

bool RecordEditor::heldRowExists() const
{
    if (!m_buffer.hasRow())
        return false;
    try {
        // A write of no column only looks for the row.
        db::Connection(m_context.state.gDbConnect)
            .updateRow(m_buffer.table(), m_buffer.rowid(), {});
    } catch (const Error &e) {
        // A database that cannot be read now says nothing about the row.
        return !isRowGone(e);
    }
    return true;
}

bool RecordEditor::isRowGone(const Error &error)
{
    return error.number() == db::err::NoCurrentRecord;
}

void RecordEditor::rowGone(qint64 select)
{
    // The stored name is used because the current one may be an unsaved edit. It must be read
    // before the buffer is cleared.
    const QString name = asText(m_buffer.stored(QStringLiteral("TestName")));
    QString text =
        QStringLiteral("The test \"%1\" no longer exists: another program removed it.").arg(name);
    // After an Undo the edits are normally already taken back, so this sentence is then left out.
    if (m_buffer.isChanged())
        text += QStringLiteral("\r\n\r\nIts changes could not be saved.");
    // Cleared before the message and the reload, so that a commit from here on finds no row and
    // cannot try the lost one again.
    m_buffer.clear();
    m_context.message(text, widgets::MsgIcon::Exclamation);
    if (m_reloadList)
        m_reloadList(select);
    else
        loadListAt(select);
}

} // namespace tavrel::console
