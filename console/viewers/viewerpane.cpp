#include "console/viewers/viewerpane.h"

#include "console/shell/consolecontext.h"
#include "console/shell/paneheader.h"
#include "console/shell/paneregistry.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrel::console {

namespace {

constexpr int TwipsPerPixel = 15;

QLineEdit *readOnlyBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

QLabel *labelFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text.chopped(text.endsWith(u':') ? 1 : 0));
    return label;
}

} // namespace

ViewerPane::ViewerPane(ConsoleContext &context, const ViewerSpec &spec,
                       std::shared_ptr<EntryTable> table)
    : m_ctx(context), m_spec(spec), m_table(std::move(table))
{
    buildGridForm();
    buildFilterForm();
}

ViewerPane::~ViewerPane() = default;

void ViewerPane::buildGridForm()
{
    setObjectName(m_spec.gridForm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_txtHeader = new QLineEdit(this);
    m_txtHeader->setObjectName(QStringLiteral("txtHeader"));
    setPaneHeader(m_txtHeader, m_spec.header);
    layout->addWidget(m_txtHeader);

    m_grdList = new QTableWidget(this);
    m_grdList->setObjectName(QStringLiteral("grdList"));
    m_grdList->setAccessibleName(m_spec.header.trimmed());
    m_grdList->setColumnCount(int(m_spec.columns.size()));
    m_grdList->verticalHeader()->hide();
    m_grdList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grdList->verticalHeader()->setDefaultSectionSize(m_grdList->fontMetrics().height() + 4);
    m_grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Single cells for the operator; a row click selects the row across all columns, and a
    // header click leaves a single cell current.
    m_grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdList->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grdList->setWordWrap(false);
    QHeaderView *header = m_grdList->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // The columns are fitted to the rows' width whenever it changes, and a text cut short shows
    // whole in its tool tip.
    m_grdList->viewport()->installEventFilter(this);
    layout->addWidget(m_grdList, 1);

    connect(header, &QHeaderView::sectionClicked, this, &ViewerPane::headerClick);
    connect(m_grdList, &QTableWidget::cellClicked, this, [this](int row, int) { rowClick(row); });
    connect(m_grdList, &QTableWidget::cellActivated, this, [this](int row, int) { rowClick(row); });
    resetGrid();
}

void ViewerPane::buildFilterForm()
{
    m_filterForm = std::make_unique<QWidget>();
    QWidget *form = m_filterForm.get();
    form->setObjectName(m_spec.filterForm);

    auto *outer = new QHBoxLayout(form);
    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    outer->addLayout(fields);

    for (const FilterSpec &filter : m_spec.filters) {
        auto *list = new QComboBox(form);
        list->setObjectName(filter.control);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
        fields->addRow(labelFor(filter.label, list, form), list);
        // activated: every choice of the operator, the same entry again included.
        connect(list, &QComboBox::activated, this, &ViewerPane::rebuild);
        m_lists.push_back(list);
    }
    m_count = readOnlyBox(m_spec.countBox, form);
    m_count->setMaximumWidth(90);
    fields->addRow(labelFor(m_spec.countLabel, m_count, form), m_count);

    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    if (!m_spec.detailBox.isEmpty()) {
        m_detail = new QPlainTextEdit(form);
        m_detail->setObjectName(m_spec.detailBox);
        m_detail->setReadOnly(true);
        // Four lines; the grid above takes the rest of the height.
        m_detail->setFixedHeight(4 * m_detail->fontMetrics().lineSpacing()
                                 + 2 * m_detail->frameWidth() + 8);
        right->addWidget(labelFor(m_spec.detailLabel, m_detail, form));
        right->addWidget(m_detail, 1);
    }
    if (m_spec.syncFrame) {
        m_fraSync = new QGroupBox(QStringLiteral("Synchronized with SNMPc (or File)"), form);
        m_fraSync->setObjectName(QStringLiteral("fraSyncSnmpc"));
        auto *sync = new QFormLayout(m_fraSync);
        m_txtSyncDate = readOnlyBox(QStringLiteral("txtSyncDate"), m_fraSync);
        m_txtSyncTime = readOnlyBox(QStringLiteral("txtSyncTime"), m_fraSync);
        for (QLineEdit *box : {m_txtSyncDate, m_txtSyncTime})
            box->setMaximumWidth(110);
        sync->addRow(labelFor(QStringLiteral("Date:"), m_txtSyncDate, m_fraSync), m_txtSyncDate);
        sync->addRow(labelFor(QStringLiteral("Time:"), m_txtSyncTime, m_fraSync), m_txtSyncTime);
        right->addWidget(m_fraSync, 0, Qt::AlignLeft | Qt::AlignTop);
        right->addStretch(1);
    }
    if (m_spec.clearLog != ClearLog::None) {
        m_cmdClear = new QPushButton(QStringLiteral("&Clear Log"), form);
        m_cmdClear->setObjectName(QStringLiteral("cmdClear"));
        connect(m_cmdClear, &QPushButton::clicked, this, &ViewerPane::cmdClear_Click);
        if (!m_detail)
            right->addStretch(1);
        right->addWidget(m_cmdClear, 0, Qt::AlignRight);
    }
}

// --- Loader ---------------------------------------------------------------------------------

void ViewerPane::load()
{
    try {
        resetGrid();
        applyColumnWidths();

        const DateTexts dates = DateTexts::forLocale(m_ctx.state.gDateFormat);
        const ReadResult read = m_spec.reader(m_ctx.state.gAppPath, dates, *m_table);
        if (read.hasSync) {
            m_txtSyncDate->setText(read.syncDate);
            m_txtSyncTime->setText(read.syncTime);
        }
        if (read.failed)
            m_ctx.showModuleError(QStringLiteral("modGeneral_") + m_spec.readerName);

        const std::vector<QStringList> entries = filterListEntries(m_spec, *m_table);
        for (std::size_t f = 0; f < m_lists.size(); ++f) {
            m_lists[f]->clear();
            m_lists[f]->addItems(entries[f]);
            m_lists[f]->setCurrentIndex(-1);
        }

        const bool filled = !m_table->entries.empty();
        for (QComboBox *list : m_lists)
            list->setEnabled(filled);
        if (m_cmdClear)
            m_cmdClear->setEnabled(filled);
        if (!filled) {
            m_count->clear();
            if (m_detail)
                m_detail->clear();
            if (m_fraSync) {
                m_txtSyncDate->clear();
                m_txtSyncTime->clear();
            }
            return;
        }
        // Every list on its all-entry, then one rebuild.
        for (QComboBox *list : m_lists)
            list->setCurrentIndex(0);
        rebuild();
    } catch (const std::exception &) {
        m_ctx.showModuleError(m_spec.loaderModule);
    }
}

// --- Rebuild, sort, row click ---------------------------------------------------------------

QStringList ViewerPane::choices() const
{
    QStringList out;
    for (const QComboBox *list : m_lists)
        out << list->currentText();
    return out;
}

void ViewerPane::rebuild()
{
    try {
        m_rows = filteredRows(m_spec, *m_table, choices());
        // The rows are added in table order with the first current; sorting before showing
        // them ends in the same grid.
        if (m_spec.finalSort)
            sortByEntryNumber(m_spec, m_rows);
        resetGrid();
        showRows();
        measureColumns();
        m_count->setText(QString::number(m_rows.size()));
        if (!m_rows.empty())
            selectRow(0);
        applyColumnWidths();
        if (m_detail) {
            m_detail->setPlainText(m_rows.empty() ? QString()
                                                  : m_rows.front().at(m_spec.detailColumn));
        }
        m_ctx.editState.SetUndoUpdateEnabled(false);
    } catch (const std::exception &) {
        m_ctx.showModuleError(m_spec.rebuildModule);
    }
}

void ViewerPane::headerClick(int column)
{
    const int current = m_grdList->currentRow();
    if (sortRows(m_spec, m_rows, column))
        showRows();
    if (m_detail)
        m_detail->clear();
    if (!m_rows.empty()) {
        // The first cell of the current row, alone.
        const int row = current < 0 ? 0 : current;
        m_grdList->selectionModel()->setCurrentIndex(m_grdList->model()->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect);
    }
}

void ViewerPane::rowClick(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_detail)
        m_detail->setPlainText(m_grdList->item(row, m_spec.detailColumn)->text());
    selectRow(row);
}

void ViewerPane::selectRow(int row)
{
    QAbstractItemModel *model = m_grdList->model();
    m_grdList->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                 QItemSelectionModel::NoUpdate);
    m_grdList->selectionModel()->select(QItemSelection(model->index(row, 0),
                                                       model->index(row, model->columnCount() - 1)),
                                        QItemSelectionModel::ClearAndSelect);
}

// --- Clear Log ------------------------------------------------------------------------------

void ViewerPane::cmdClear_Click()
{
    if (m_spec.clearLog == ClearLog::WithQuestion
        && m_ctx.message(QStringLiteral("Clear the Log?"), widgets::MsgIcon::Exclamation,
                         widgets::MsgButtons::YesNo)
               != widgets::MsgAnswer::Yes)
        return;

    QFile file(QDir(m_ctx.state.gAppPath).filePath(m_spec.fileName));
    // The service may hold the file, or own it: say so and leave the pane as it is.
    if (file.exists() && !file.remove()) {
        m_ctx.message(QStringLiteral("The log could not be deleted.\n\n%1\n%2")
                          .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
                      widgets::MsgIcon::Critical);
        return;
    }
    if (m_spec.clearEmptiesDetail)
        m_detail->clear();
    else
        m_count->clear();
    load();
}

// --- Grid -----------------------------------------------------------------------------------

void ViewerPane::resetGrid()
{
    m_grdList->clearContents();
    m_grdList->setRowCount(0);
    QStringList titles;
    for (const GridColumn &c : m_spec.columns)
        titles << c.title;
    m_grdList->setHorizontalHeaderLabels(titles);
    measureColumns();
}

void ViewerPane::showRows()
{
    const int columns = int(m_spec.columns.size());
    m_grdList->setUpdatesEnabled(false);
    m_grdList->clearContents();
    m_grdList->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const GridRow &row = m_rows[std::size_t(r)];
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem(row.at(c));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_grdList->setItem(r, c, item);
        }
    }
    m_grdList->setUpdatesEnabled(true);
}

void ViewerPane::measureColumns()
{
    // What each column's title and texts need. The listed widths were made for a narrower font,
    // and the longest texts are the widest ones closely enough: only those are measured, so
    // that 10,000 rows cost a walk over their lengths.
    constexpr int Sampled = 12;
    const int padding = textPadding();
    // Texts of at most this many characters are short: dates, times, numbers, kinds.
    constexpr qsizetype ShortText = 16;
    const QHeaderView *header = m_grdList->horizontalHeader();
    const std::size_t columns = m_spec.columns.size();
    m_needs.assign(columns, ColumnNeed{});
    for (std::size_t c = 0; c < columns; ++c) {
        if (m_spec.columns[c].width <= 0)
            continue;
        const int title = header->sectionSizeHint(int(c));
        qsizetype longest = 0;
        for (const GridRow &row : m_rows)
            longest = std::max(longest, row.at(qsizetype(c)).size());
        QStringList sample;
        for (const GridRow &row : m_rows) {
            const QString &text = row.at(qsizetype(c));
            if (text.size() + 3 >= longest && !sample.contains(text)) {
                sample << text;
                if (sample.size() == Sampled)
                    break;
            }
        }
        int widest = 0;
        for (const QString &text : std::as_const(sample))
            widest = std::max(widest, textWidth(text) + padding);
        m_needs[c] = ColumnNeed{std::max(title, widest), title, longest <= ShortText};
    }
}

void ViewerPane::applyColumnWidths()
{
    // The listed widths and the stretch rule, in twips of the grid's width; then every column
    // as wide as its title and texts need where the rows have room for it, the narrowed ones
    // eliding their texts.
    const std::vector<int> listed = columnWidths(m_spec, m_grdList->width() * TwipsPerPixel);
    std::vector<ColumnNeed> needs(listed.size());
    for (std::size_t c = 0; c < listed.size(); ++c) {
        if (listed[c] <= 0 || c >= m_needs.size())
            continue;
        needs[c] = m_needs[c];
        // The stretch column gets the rest anyway when every column fits: it asks for no more
        // than its own listed width and texts, which it keeps whole when it is narrowed.
        const int own = int(c) == m_spec.stretchColumn ? m_spec.columns[c].width : listed[c];
        needs[c].want = std::max(own / TwipsPerPixel, m_needs[c].want);
    }
    const std::vector<int> widths = fitColumns(needs, m_spec.stretchColumn,
                                               m_grdList->viewport()->width());
    for (int c = 0; c < int(widths.size()); ++c) {
        const int width = widths[std::size_t(c)];
        m_grdList->setColumnHidden(c, width <= 0);
        if (width > 0 && m_grdList->columnWidth(c) != width)
            m_grdList->setColumnWidth(c, width);
    }
}

int ViewerPane::textPadding() const
{
    // What a cell adds to its text's width, as the style sizes a cell of text (the view asks
    // it so for a column fitted to its contents), and the grid line.
    QStyleOptionViewItem option;
    option.initFrom(m_grdList);
    option.font = m_grdList->font();
    option.fontMetrics = m_grdList->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int cell = m_grdList->style()
                         ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_grdList)
                         .width();
    return cell - textWidth(option.text) + (m_grdList->showGrid() ? 1 : 0);
}

int ViewerPane::textWidth(const QString &text) const
{
    // In whole pixels up, as the cell lays its text out: a text one pixel short is cut.
    return int(std::ceil(QFontMetricsF(m_grdList->font()).horizontalAdvance(text)));
}

bool ViewerPane::isCutShort(int row, int column) const
{
    const QTableWidgetItem *item = m_grdList->item(row, column);
    if (!item)
        return false;
    const int padding = textPadding();
    return textWidth(item->text()) + padding > m_grdList->columnWidth(column);
}

bool ViewerPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grdList->viewport()) {
        if (event->type() == QEvent::Resize) {
            applyColumnWidths();
        } else if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = m_grdList->indexAt(help->pos());
            if (index.isValid() && isCutShort(index.row(), index.column())) {
                QToolTip::showText(help->globalPos(),
                                   m_grdList->item(index.row(), index.column())->text(),
                                   m_grdList->viewport(), m_grdList->visualRect(index));
            } else {
                QToolTip::hideText();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Registration ---------------------------------------------------------------------------

void registerViewerPanes(PaneRegistry &registry)
{
    for (const ViewerSpec *spec :
         {&pollListViewer(), &pollErrorsViewer(), &fileSysErrorsViewer()}) {
        registry.add(spec->gridForm, [spec](ConsoleContext &c) {
            return std::make_unique<ViewerPane>(c, *spec,
                                                std::make_shared<EntryTable>(spec->capacity));
        });
    }
    // The alarm logs share one table: it holds the log of the pane displayed last, and every
    // display reads its own log again.
    auto alarmLog = std::make_shared<EntryTable>(AlarmLogCapacity);
    for (const ViewerSpec *spec :
         {&snmpAlarmLogViewer(), &fileSysAlarmLogViewer(), &winEventLogViewer()}) {
        registry.add(spec->gridForm, [spec, alarmLog](ConsoleContext &c) {
            return std::make_unique<ViewerPane>(c, *spec, alarmLog);
        });
    }
}

} // namespace tavrel::console
