#pragma once
// The machinery an editor pane shares with every other editor: its RecordBuffer, the inputs
// bound to the buffer's columns, the test-name list of a list editor, the record load, Undo and
// the commit. A pane owns one RecordEditor and forwards the pane contract to it:
//
//   load()        -> loadList() (list editor) or loadSingleRow() (single-row editor)
//   Undo()        -> Undo()
//   hasRecords()  -> hasRecords()
//   commit()      -> commit()
//
// Inputs shown by program (loads, Undo) never count as edits; an operator's change of a bound
// input writes the buffer's current value and turns the edit state on (a choice list only when
// its new value differs from the snapshot's). The pane runs its own rules (enabling inputs,
// previews, dependent values) from recordShown(); changes its rules make while handling it go
// into the buffer like edits, and the record load then turns the edit state off. A text input
// takes no more characters than its column holds.
//
// The row of a list editor may be deleted from outside (another console, a script) while the
// pane shows it. The next write to it finds no row: the operator is told once, the row's edits
// are dropped and the list is read again (rowGone()).

#include "console/shell/recordbuffer.h"

#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tavrel {
class Error;
}

namespace tavrel::db {
class Record;
}

namespace tavrel::console {

struct ConsoleContext;

class RecordEditor : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        List,      // many rows, one per TestName, chosen in lbxTestName
        SingleRow, // the first row of a one-row settings table
    };

    RecordEditor(ConsoleContext &context, QString formName, QString table, Kind kind,
                 QObject *parent = nullptr);
    ~RecordEditor() override;

    QString formName() const { return m_formName; }
    Kind kind() const { return m_kind; }
    RecordBuffer &buffer() { return m_buffer; }
    const RecordBuffer &buffer() const { return m_buffer; }

    // Inputs bound to columns. A text box shows the column as text; a check box as a Yes/No; a
    // choice list by the item whose data (Qt::UserRole) is the value, or, for a list without
    // item data, by the item text (an editable list shows any text).
    void bindText(QLineEdit *input, const QString &column);
    void bindText(QPlainTextEdit *input, const QString &column);
    void bindCheck(QAbstractButton *input, const QString &column);
    void bindChoice(QComboBox *input, const QString &column);
    // Shown only (a status the service writes): loaded with the row, never written.
    void bindShown(QLineEdit *input, const QString &column);

    // The test-name list of a list editor. An operator's choice of another entry commits the
    // row being left (as leaving a row always has) and loads the chosen one.
    void setTestList(QListWidget *lbxTestName);
    QListWidget *testList() const { return m_list; }
    // Lists the names sorted without regard to case (rows of the same name in stored order)
    // instead of in stored order.
    void setListSorted(bool sorted) { m_sorted = sorted; }
    // How the pane reads its list again after its row was found gone: loadListAt() and what the
    // pane does with an empty list. Without one, loadListAt() alone.
    void setListReloader(std::function<void(qint64 rowid)> reload)
    {
        m_reloadList = std::move(reload);
    }

    // Pane loader of a list editor: reads the table, lists every TestName in stored order and
    // loads the entry named `select` (the first when empty or not found). Returns the number
    // of rows; with none, the list is emptied, no row is held and the edit state is off (the
    // pane then disables its inputs). Throws tavrel::Error when the table cannot be read.
    int loadList(const QString &select = QString());
    // The same, loading the row `rowid` (the first entry when it is not listed).
    int loadListAt(qint64 rowid);
    // Pane loader of a single-row editor: reads the first row (none held when the table is
    // empty) and runs the record load. Throws tavrel::Error when the table cannot be read.
    void loadSingleRow();

    // The record load: shows the held row in the bound inputs, emits recordShown(), takes the
    // snapshot, sets gEditForm to this form and turns the edit state off.
    void recordLoad();
    // Undo: puts the snapshot back into the buffer and the inputs; a list editor then runs its
    // record load again, a single-row editor turns the edit state off.
    void Undo();

    bool hasRecords() const;
    // Writes the changed columns of the held row, and Undo then puts back what it stored; throws
    // tavrel::Error (the edits stay). When the row of a list editor is gone, rowGone() runs and
    // the result is false: nothing was written and the list shows what the table holds now.
    bool commit();
    // The held row of a list editor was deleted from outside: tells the operator, drops the
    // row's edits and reads the list again, loading the row `select` when it is still there.
    void rowGone(qint64 select = 0);
    // Whether `error` says the row written is no longer in its table.
    static bool isRowGone(const Error &error);

    // Most characters of a Text column of the table; 0 for other columns.
    int columnWidth(const QString &column) const;

    // The value an input shows now, as it would be written to its column.
    QVariant inputValue(QWidget *input) const;
    // Shows `value` in a bound input without counting it as an edit.
    void showValue(QWidget *input, const QVariant &value);

signals:
    // The held row is in the inputs (record load, Undo): the pane applies its rules now.
    void recordShown();
    // The operator (or a rule of the pane) changed a bound input.
    void edited(const QString &column);

private:
    struct Binding {
        QPointer<QWidget> input;
        QString column;
        enum Type { Text, PlainText, Check, Choice, Shown } type;
    };

    void bind(QWidget *input, const QString &column, Binding::Type type);
    void inputChanged(QWidget *input);
    void showRow();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void listRowChanged(int row);
    // Stores the edits of the held row before the row `target` is shown. False when that is
    // not done: the database refused them (reported; the row and its edits stay), or the held
    // row was gone and the list was read again (loading `target`).
    bool leaveRow(qint64 target);
    // Whether the held row is still in its table (true when the table cannot be read now).
    bool heldRowExists() const;
    void selectListRow(int row);
    void showListRow(int row);
    int fillList(const std::function<bool(const db::Record &)> &chosen);
    void limitLength(QPlainTextEdit *input, int width);
    const Binding *bindingOf(const QWidget *input) const;

    ConsoleContext &m_context;
    QString m_formName;
    Kind m_kind;
    RecordBuffer m_buffer;
    QList<Binding> m_bindings;
    QPointer<QListWidget> m_list;
    QList<qint64> m_rowids; // rowid of each list entry
    int m_listRow = -1;     // entry whose row is held
    int m_showing = 0;      // > 0 while inputs are set by program
    bool m_sorted = false;
    std::function<void(qint64)> m_reloadList;
};

} // namespace tavrel::console
