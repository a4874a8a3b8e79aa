#pragma once
// The small text splitters of the service: OK-value lists, node-file rows and node addresses,
// and the whole-number rule of the node-file cells.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace tavrel::srv {

// The ten cells of a split OK-value list; cells[0] is cell 1. A cell holding no value is empty.
using ValueCells = std::array<QString, 10>;

// Splits `text` at `separator`, found without regard to case, into at most ten cells, each
// with its blanks trimmed; every cell is emptied first. Text after the tenth separator is
// ignored; a separator at the very end gives one last empty cell. An empty separator leaves the
// whole text in cell 1.
void SplitUpString(const QString &text, const QString &separator, ValueCells &cells);

// How a row that ends in ";" is taken.
enum class TrailingSeparator {
    // A trailing ";" makes the row bad (the hand-made node list).
    Rejected,
    // A trailing ";" ends the row with an empty last cell (the exported node file, whose last
    // field is often empty).
    EmptyLastCell,
};

// Splits a node-file row at ";" into `n` trimmed cells (`cells` is resized to n and emptied
// first). `ok` is true only when the row has exactly n cells; a row with fewer or more cells,
// or one ending in ";" under TrailingSeparator::Rejected, gives false, its cells holding what
// was split so far.
void SplitUpRow_Kelvo(const QString &row, int n, QStringList &cells, bool &ok,
                      TrailingSeparator trailing = TrailingSeparator::Rejected);

// Splits an address cell at its fourth ".": the address before it and the UDP port after it;
// with three dots or fewer the whole cell is the address and the port 161. Gives false when the
// port is not a whole number from 1 to 65535; `address` is set then and `port` keeps its value.
bool SplitUpIpString(const QString &cell, QString &address, quint16 &port);

// A node-file row as an event may show it: with exactly `cells` cells, the non-empty cells from
// `firstSecret` to `lastSecret` (0-based: the communities) become "***"; a row with another
// number of cells, where they cannot be told apart, is cut before `firstSecret` and ends in
// ";...". A text longer than ShownRowLength characters is cut there and ends in "...".
QString rowForLog(const QString &row, int cells, int firstSecret, int lastSecret);
inline constexpr int ShownRowLength = 300;

// The "Problem reading this row" events of one build: a damaged file must not flood the event
// log, so the first BadRowsShown bad rows are shown one by one and the rest in one event at the
// end.
class BadRowEvents {
public:
    static constexpr int BadRowsShown = 20;
    // Counts one bad row; whether its event is written.
    bool show() { return ++m_count <= BadRowsShown; }
    // The text of the closing event; empty when every bad row was shown.
    QString restText() const;

private:
    qint64 m_count = 0;
};

enum class NumberCheck { Ok, NotANumber, OutOfRange };

// A node-file number: an optional sign, digits with an optional decimal point and an optional
// exponent (C locale), blanks around allowed. A fraction is rounded to the nearest whole number,
// halves to the even one. `out` is set only with NumberCheck::Ok, when the number lies within
// [min, max].
NumberCheck wholeNumber(QStringView text, qint64 min, qint64 max, qint64 &out);

} // namespace tavrel::srv
