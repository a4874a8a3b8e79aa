#pragma once
// The six viewer panes of the service's text files as descriptors over one frame (viewerpane.h):
// their forms and header, file and reader, grid columns with widths and header-click sorts,
// filter lists, count and detail boxes and Clear Log. Beside them, the frame's rules that need
// no window: the values the filter lists offer, the rows that pass the filters, the sorts and
// the column widths.

#include "console/viewers/servicelogs.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavrel::console {

// How a header click sorts the rows.
enum class SortKind {
    None,              // no sort
    Text,              // as text, ascending, ignoring case
    NumericDescending, // as numbers, highest first
    EntryNumber,       // by the entry-number column, newest line of the file first
};

// What a grid column shows: a column of the entry table, or one of these.
inline constexpr int EntryNumberSource = -1; // the entry number as decimal text
inline constexpr int EmptySource = -2;       // nothing

struct GridColumn {
    QString title; // empty for a hidden column
    int width = 0; // twips; 0 hides the column
    SortKind sort = SortKind::None;
    int source = EmptySource;
};

// A filter list: its all-entry first, then either the fixed values or the distinct non-empty
// values of `column` in the order of their first entries.
struct FilterSpec {
    QString control; // "cboTestName"
    QString label;   // "Test Name:"
    QString allEntry;
    QStringList fixedValues; // empty: distinct values of the column
    int column = 0;          // entry-table column the list filters
};

enum class ClearLog { None, WithoutQuestion, WithQuestion };

struct ViewerSpec {
    QString gridForm;   // "frmLogFilesSnmp"
    QString filterForm; // "frmLogFilesSnmp2"
    QString header;     // "  Log Files - SNMP Test"
    QString fileName;   // "LogFiles-Snmp.txt", in the program folder
    QString readerName; // "ReadTrapLog_Snmp"
    Reader reader = nullptr;
    int capacity = 0;      // of the entry table
    QString loaderModule;  // "modGeneral_FormStartUp_frmLogFilesSnmp"
    QString rebuildModule; // "frmLogFilesSnmp2_ShowTrapLog"

    std::vector<GridColumn> columns;
    int stretchColumn = 0;
    int stretchConstant = 0; // twips

    std::vector<FilterSpec> filters; // in the order the loader selects them
    // The SNMP poll errors only: a value equal to the all-entry is not offered a second time.
    bool allEntryCountsAsAdded = false;

    QString countBox;   // "txtRecords"
    QString countLabel; // "Records:"
    QString detailBox;  // "txtTrapInfo"; empty: none
    QString detailLabel;
    int detailColumn = -1; // grid column the detail box shows

    ClearLog clearLog = ClearLog::None;
    // Clear Log empties the detail box instead of the count box (the file-system poll errors).
    bool clearEmptiesDetail = false;
    // Rows end newest first (sorted by entry number after every rebuild).
    bool finalSort = false;
    // The poll list's frame with the list's date and time.
    bool syncFrame = false;

    int entryNumberColumn() const;
};

// The six viewers, in the order of the navigation bar.
const ViewerSpec &pollListViewer();
const ViewerSpec &pollErrorsViewer();
const ViewerSpec &fileSysErrorsViewer();
const ViewerSpec &snmpAlarmLogViewer();
const ViewerSpec &fileSysAlarmLogViewer();
const ViewerSpec &winEventLogViewer();
const std::vector<const ViewerSpec *> &viewerSpecs();

// The entries of each filter list, all-entry first, from one walk over the table.
std::vector<QStringList> filterListEntries(const ViewerSpec &spec, const EntryTable &table);

// One grid row: the cells in column order.
using GridRow = QStringList;

// The rows of the entries that pass every filter, in table order: a list passes an entry when
// its choice is its all-entry or equals the entry's value exactly. `choices` holds the current
// text of each filter list.
std::vector<GridRow> filteredRows(const ViewerSpec &spec, const EntryTable &table,
                                  const QStringList &choices);

// The header-click sort of `column`; false when the column sorts nothing. Equal rows keep
// their order.
bool sortRows(const ViewerSpec &spec, std::vector<GridRow> &rows, int column);
// The final sort: by entry number, newest first.
void sortByEntryNumber(const ViewerSpec &spec, std::vector<GridRow> &rows);

// The column widths in twips for a grid `gridWidth` twips wide: the listed widths, and when the
// grid is wider than 6800 twips the stretch column gets the grid's width less the stretch
// constant.
std::vector<int> columnWidths(const ViewerSpec &spec, int gridWidth);

// What a column asks of the grid's width, in pixels.
struct ColumnNeed {
    int want = 0;           // its title and texts whole; 0: hidden
    int least = 0;          // never narrower than this (its title)
    bool shortText = false; // dates, times, numbers and kinds: narrowed last
};

// The widths in pixels that fill a grid whose rows are `available` pixels wide. When every
// column fits, each gets what it wants and the stretch column the rest, as the stretch rule
// above gives it. When they do not, the stretch column (the pane's key text) keeps its whole
// text if the other columns of long texts at their least leave room for it; else the columns of
// long texts and the stretch column are narrowed, to one common width and the stretch column to
// twice that, so that dates, times and kinds keep their whole texts; only when those are at
// their least are the short ones narrowed too. The columns then fill the rows exactly, unless even their least
// widths do not fit.
std::vector<int> fitColumns(const std::vector<ColumnNeed> &columns, int stretchColumn,
                            int available);

} // namespace tavrel::console
