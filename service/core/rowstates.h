#pragma once
// The row states of one object slot of a poll list entry, rows 0..100, and how they are held.
//
// A full list holds up to 1001 table walks of 100 rows in 7 slots, so between walks the rows of
// a slot are held packed: one buffer with their alarm states and their texts one after another,
// each with its length (one byte a character while the texts allow it). A row that is
// read or written is taken out of the buffer into a RowState of its own until squeeze() packs
// the rows again, as the end of every walk does; the references that row() and edit() give stay
// valid until then.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <deque>
#include <memory>

namespace tavrel::srv {

inline constexpr int RowStateRows = 101; // 0..100

// One row of a slot's row-state table. Row 0 serves a single-instance test, row r - 1 row r of
// a table walk; row 100 holds the row-count results (slot 1: their alarm, slots 4 and 5: the
// hit counts in LastVal).
struct RowState {
    QString RowOid;        // the full OID of the row as the walk met it
    QString PrevRaw;       // the previous raw value (counter deltas)
    QString LastVal;       // the last value
    qint32 TrapId = 0;     // trap id of the row's open alarm
    qint16 PollStatus = 1; // 1 no alarm, 2 alarm open

    friend bool operator==(const RowState &, const RowState &) = default;
};

// Rows 0..100 of one object slot. Rows 0..99 are held only up to the highest row written; row
// 100 (the row-count results) is held on its own, so writing it does not hold the rows between.
class RowStateTable {
public:
    // The texts of a row, for dropTexts().
    enum Text : unsigned { RowOidText = 1, PrevRawText = 2, LastValText = 4, AllTexts = 7 };

    RowStateTable() = default;
    RowStateTable(const RowStateTable &other);
    RowStateTable &operator=(const RowStateTable &other);
    RowStateTable(RowStateTable &&) noexcept = default;
    RowStateTable &operator=(RowStateTable &&) noexcept = default;
    ~RowStateTable();

    // Row r (0..100) as stored; a row never written reads as fresh. Throws Error 9 outside.
    const RowState &row(int r) const;
    // Whether row r's RowOid is `oid`, which is not empty; the row is read where it is held,
    // not taken out. Throws Error 9 outside 0..100.
    bool hasRowOid(int r, QStringView oid) const;
    // Row r for writing; rows up to r are made room for. Throws Error 9 outside 0..100.
    RowState &edit(int r);
    // Row r for writing where it is taken out (read or written since the last squeeze), or
    // null: a change that may wait for a later one need not take a packed row out. Throws
    // Error 9 outside 0..100.
    RowState *takenOut(int r);
    // Every row fresh again, and the room given back.
    void reset();
    // Packs the rows into one buffer again and gives back the trailing rows that read as fresh.
    void squeeze();
    // Squeezes when many rows are taken out (a long walk on its way), so that the walks in
    // progress hold few rows loose; the rows stay as they read.
    void settle();
    // Empties the texts `texts` (Text flags) of rows 0..99, then squeezes.
    void dropTexts(unsigned texts);
    // Rows held: rows 0 .. n - 1 of 0..99, and row 100 when it was written (heldRows() is 0 for
    // a table that was never written).
    int heldRows() const { return m_held + (m_countHeld ? 1 : 0); }
    // Rows 0 .. n - 1 of 0..99 are held; the others of them read as fresh.
    int heldWalkRows() const { return m_held; }
    // Bytes of the stored rows and their texts.
    std::size_t memoryBytes() const;

    // Equal when every row 0..100 reads the same, however many rows each holds.
    friend bool operator==(const RowStateTable &a, const RowStateTable &b);

private:
    struct View;
    // Where a read of m_packed stopped in one of its parts: the stored row `index` begins at
    // `offset` (and, in the trap ids, has `trapId`). Rows read in turn, as a walk reads them,
    // go on from there instead of stepping over all the rows before them again.
    struct Cursor {
        int index = -1;
        quint32 offset = 0;
        qint32 trapId = 0;
    };
    // Rows taken out of m_packed since the last pack; they stand for those rows there. A row
    // stays where it was put until clear() (a deque keeps them in place as more are added). With
    // them the cursors into m_packed (per text kind, then the trap ids), valid until it changes.
    struct LooseRows {
        std::deque<RowState> rows;
        std::array<qint8, RowStateRows> at; // where row r is in `rows`, or -1
        std::array<Cursor, 4> cursors;

        LooseRows() { at.fill(-1); }
        RowState *find(int r) { return at[std::size_t(r)] < 0 ? nullptr : &rows[std::size_t(at[std::size_t(r)])]; }
        const RowState *find(int r) const { return const_cast<LooseRows *>(this)->find(r); }
        RowState &add(int r, RowState &&s)
        {
            at[std::size_t(r)] = qint8(rows.size());
            return rows.emplace_back(std::move(s));
        }
        std::size_t size() const { return rows.size(); }
        bool empty() const { return rows.empty(); }
        void clear()
        {
            rows.clear();
            at.fill(-1);
        }
    };
    View view(int r) const;
    View packedView(int r, std::array<Cursor, 4> *cursors = nullptr) const;
    RowState &loose(int r) const;
    RowState &takeOut(int r, const View &v) const;
    void pack(unsigned dropped);
    bool spliceLoose();

    QByteArray m_packed; // the rows as the last squeeze() left them; empty: none
    mutable std::unique_ptr<LooseRows> m_loose;
    qint8 m_held = 0;
    bool m_countHeld = false;
};

// `text` as the one copy that rows share when it is short (at most 8 characters): rows of a
// table hold the same few values over and over ("1", "up", "0"). Longer texts are mostly
// unique and are returned as they are.
QString sharedRowText(const QString &text);

// Bytes a text holds on the heap (for the memory estimates).
std::size_t heapTextBytes(const QString &text);

} // namespace tavrel::srv
