#pragma once
// The frame of the six viewer panes: a grid form (header and grid) above a filter form (filter
// lists, count box, detail box, Clear Log), driven by a ViewerSpec. Each display runs the
// loader: the file is read into the entry table, the filter lists are filled and the grid is
// built once; a filter choice rebuilds from the table, a header click sorts, a row click shows
// the row's long text. Every text of a file is shown as plain text. The columns fill the grid's
// width: where it is too narrow for every text, the widest columns are narrowed and their texts
// cut short show whole in their tool tips.

#include "console/shell/pane.h"
#include "console/viewers/viewerspecs.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tavrel::console {

struct ConsoleContext;
class PaneRegistry;

class ViewerPane final : public QWidget, public Pane {
    Q_OBJECT
public:
    // `table` is the pane's entry table; the three alarm logs share one.
    ViewerPane(ConsoleContext &context, const ViewerSpec &spec, std::shared_ptr<EntryTable> table);
    ~ViewerPane() override;

    QString formName() const override { return m_spec.gridForm; }
    QWidget *widget() override { return this; }
    QWidget *secondWidget() override { return m_filterForm.get(); }
    // FormStartUp_<form>: grid reset, reader, filter lists, and the first rebuild.
    void load() override;

    const ViewerSpec &spec() const { return m_spec; }

    // The handlers, as a click runs them.
    void rebuild();               // a filter list's choice
    void headerClick(int column); // a click on a column title
    void rowClick(int row);       // a click on a data row
    void cmdClear_Click();        // Clear Log

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGridForm();
    void buildFilterForm();
    void resetGrid();
    void measureColumns();
    void applyColumnWidths();
    // Whether the cell's text is wider than its column (and shows cut short).
    bool isCutShort(int row, int column) const;
    int textPadding() const;
    int textWidth(const QString &text) const;
    void showRows();
    void selectRow(int row);
    QStringList choices() const;

    ConsoleContext &m_ctx;
    const ViewerSpec &m_spec;
    std::shared_ptr<EntryTable> m_table;
    std::vector<GridRow> m_rows;     // the grid's data rows, in the order shown
    std::vector<ColumnNeed> m_needs; // what each column's title and texts need

    QLineEdit *m_txtHeader = nullptr;
    QTableWidget *m_grdList = nullptr;
    std::unique_ptr<QWidget> m_filterForm;
    std::vector<QComboBox *> m_lists;
    QLineEdit *m_count = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    QPushButton *m_cmdClear = nullptr;
    QGroupBox *m_fraSync = nullptr;
    QLineEdit *m_txtSyncDate = nullptr;
    QLineEdit *m_txtSyncTime = nullptr;
};

// Registers the six viewer panes; the three alarm logs get one shared entry table.
void registerViewerPanes(PaneRegistry &registry);

} // namespace tavrel::console
