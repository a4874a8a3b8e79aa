#include "console/shell/recordeditor.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "common/error.h"
#include "console/shell/consolecontext.h"
#include "console/shell/keyfilter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace tavrel::console {

namespace {

// Sets the inputs of a record load or Undo; while it lives their change signals are no edits.
class Showing {
public:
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
    if (input->isEditable())
        connect(input, &QComboBox::editTextChanged, this, [this, input] { inputChanged(input); });
}

void RecordEditor::bindShown(QLineEdit *input, const QString &column)
{
    bind(input, column, Binding::Shown);
}

const RecordEditor::Binding *RecordEditor::bindingOf(const QWidget *input) const
{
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
        const QVariant data = combo->currentData();
        if (data.isValid())
            return data;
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
    if (m_showing > 0)
        return;
    const Binding *b = bindingOf(input);
    if (!b || b->type == Binding::Shown || !m_buffer.hasRow())
        return;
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
    const QString old = asText(m_buffer.value(b->column));
    const qsizetype common = std::min(old.size(), text.size());
    qsizetype head = 0;
    while (head < common && old[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const qsizetype inserted = text.size() - head - tail;
    const qsizetype keep = std::clamp<qsizetype>(width - (text.size() - inserted), 0,
                                                 std::max<qsizetype>(inserted, 0));
    if (keep >= inserted)
        return;
    Showing showing(m_showing);
    QTextCursor cursor(input->document());
    cursor.setPosition(int(head + keep));
    cursor.setPosition(int(head + inserted), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setPosition(int(head + keep));
    input->setTextCursor(cursor);
}

void RecordEditor::showRow()
{
    Showing showing(m_showing);
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.input)
            showValue(b.input, m_buffer.value(b.column));
    }
}

void RecordEditor::setTestList(QListWidget *lbxTestName)
{
    m_list = lbxTestName;
    connect(lbxTestName, &QListWidget::currentRowChanged, this, &RecordEditor::listRowChanged);
}

int RecordEditor::loadList(const QString &select)
{
    Q_ASSERT_X(m_list, "RecordEditor::loadList", "setTestList() first");
    db::Connection db(m_context.state.gDbConnect);
    QList<db::Record> rows = db.readTable(m_buffer.table());
    if (m_sorted) {
        std::stable_sort(rows.begin(), rows.end(), [](const db::Record &a, const db::Record &b) {
            return asText(a.value(QStringLiteral("TestName")))
                       .compare(asText(b.value(QStringLiteral("TestName"))), Qt::CaseInsensitive)
                   < 0;
        });
    }
    m_rowids.clear();
    m_listRow = -1;
    {
        QSignalBlocker block(m_list);
        m_list->clear();
        for (const db::Record &r : rows) {
            m_list->addItem(asText(r.value(QStringLiteral("TestName"))));
            m_rowids << r.rowid();
        }
    }
    if (rows.isEmpty()) {
        m_buffer.clear();
        m_context.editState.SetUndoUpdateEnabled(false);
        return 0;
    }
    int row = 0;
    for (int i = 0; i < rows.size() && !select.isEmpty(); ++i) {
        if (asText(rows[i].value(QStringLiteral("TestName"))) == select) {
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
    recordLoad();
}

void RecordEditor::listRowChanged(int row)
{
    if (row < 0 || row >= m_rowids.size() || row == m_listRow)
        return;
    // Leaving a row stores its edits; a refused write keeps the row and its edits.
    try {
        m_buffer.commit(m_context.state.gDbConnect);
    } catch (const Error &e) {
        {
            QSignalBlocker block(m_list);
            m_list->setCurrentRow(m_listRow);
        }
        m_context.showCommitFailure(e, m_formName + QStringLiteral("_lbxTestName_Click"));
        return;
    }
    selectListRow(row);
}

void RecordEditor::selectListRow(int row)
{
    try {
        db::Connection db(m_context.state.gDbConnect);
        const qint64 rowid = m_rowids[row];
        bool found = false;
        for (const db::Record &r : db.readTable(m_buffer.table())) {
            if (r.rowid() == rowid) {
                m_buffer.setRecord(r);
                found = true;
                break;
            }
        }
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
    m_buffer.takeSnapshot();
    m_context.state.gEditForm = m_formName;
    m_context.editState.SetUndoUpdateEnabled(false);
}

void RecordEditor::Undo()
{
    m_buffer.restoreSnapshot();
    if (m_kind == Kind::List) {
        recordLoad();
        return;
    }
    showRow();
    emit recordShown();
    m_context.editState.SetUndoUpdateEnabled(false);
}

bool RecordEditor::hasRecords() const
{
    if (m_kind == Kind::List)
        return m_list && m_list->count() > 0;
    return true;
}

void RecordEditor::commit()
{
    if (!hasRecords())
        return;
    m_buffer.commit(m_context.state.gDbConnect);
}

} // namespace tavrel::console
