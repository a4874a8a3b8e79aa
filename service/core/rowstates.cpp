#include "service/core/rowstates.h"

#include "common/error.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace tavrel::srv {

// The packed rows of a table, one buffer:
//   header      walk rows n (byte), flags (byte), two bytes unused
//   alarms      TrapId (4 bytes) and PollStatus (2 bytes) of every stored row, when any row
//               has an alarm state
//   offsets     per text that any row has (RowOid, PrevRaw, LastVal): where that text of each
//               stored row begins in the text area, and where the last one ends (2 bytes each
//               while the text area is below 32 KiB, else 4)
//   text area   the texts, one byte a character when every character is Latin-1, else two
// The stored rows are walk rows 0 .. n - 1, then row 100 when it is stored. A PrevRaw that
// equals its row's LastVal (every value that is not a counter) takes no room: the top bit of
// its offset says so.

namespace {

const RowState FreshRow{};

constexpr int TextKinds = 3; // RowOid, PrevRaw, LastVal
constexpr int PrevRawKind = 1;
constexpr int LastValKind = 2;
constexpr int HeaderBytes = 4;

enum Flag : quint8 {
    HasCountRow = 1,
    HasAlarms = 2,
    WideChars = 4,
    WideOffsets = 8,
    FirstKindFlag = 16, // << kind: that text is stored
};

[[noreturn]] void badRow(int r)
{
    throw Error(9, QStringLiteral("Subscript out of range: row %1").arg(r));
}

void checkRow(int r)
{
    if (r < 0 || r >= RowStateRows)
        badRow(r);
}

// A text of a row where it is held: Latin-1 in a packed buffer, or UTF-16.
struct TextView {
    const char *latin1 = nullptr;
    const char16_t *utf16 = nullptr;
    qsizetype size = 0;

    TextView() = default;
    TextView(const QString &s)
        : utf16(reinterpret_cast<const char16_t *>(s.constData())), size(s.size())
    {
    }
    TextView(QLatin1StringView s) : latin1(s.data()), size(s.size()) {}
    TextView(QStringView s) : utf16(s.utf16()), size(s.size()) {}

    bool isEmpty() const { return size == 0; }
    QStringView wide() const { return QStringView(utf16, size); }
    QLatin1StringView narrow() const { return QLatin1StringView(latin1, size); }
    bool hasWideChars() const
    {
        return !latin1 && std::any_of(utf16, utf16 + size, [](char16_t c) { return c > 0xff; });
    }
    QString toString() const { return latin1 ? QString(narrow()) : wide().toString(); }
    friend bool operator==(const TextView &a, const TextView &b)
    {
        if (a.size != b.size)
            return false;
        if (a.latin1)
            return b.latin1 ? a.narrow() == b.narrow() : a.narrow() == b.wide();
        return b.latin1 ? a.wide() == b.narrow() : a.wide() == b.wide();
    }
};

QString textOf(const TextView &v)
{
    if (v.isEmpty())
        return {};
    return sharedRowText(v.toString());
}

// Writes `v` at `out` as `charBytes`-byte characters (1: every character is Latin-1 here).
char *writeText(char *out, const TextView &v, int charBytes)
{
    const qsizetype n = v.size;
    if (v.latin1 && charBytes == 1) {
        std::memcpy(out, v.latin1, std::size_t(n));
    } else if (v.latin1) {
        for (qsizetype i = 0; i < n; ++i)
            qToUnaligned(char16_t(uchar(v.latin1[i])), out + 2 * i);
    } else if (charBytes == 2) {
        std::memcpy(out, v.utf16, std::size_t(n) * 2);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(uchar(v.utf16[i]));
    }
    return out + n * charBytes;
}

// Where the parts of a packed buffer lie, as positions in it (-1: not there).
struct Layout {
    int walkRows = 0;
    int stored = 0;
    quint8 flags = 0;
    qsizetype trapIds = -1;
    qsizetype statuses = -1;
    std::array<qsizetype, TextKinds> offsets{-1, -1, -1};
    qsizetype text = 0;

    Layout(int n, quint8 f) : walkRows(n), flags(f)
    {
        stored = walkRows + ((flags & HasCountRow) ? 1 : 0);
        qsizetype p = HeaderBytes;
        if (flags & HasAlarms) {
            trapIds = p;
            statuses = p + 4 * stored;
            p += 6 * stored;
        }
        for (int j = 0; j < TextKinds; ++j) {
            if (flags & (FirstKindFlag << j)) {
                offsets[std::size_t(j)] = p;
                p += offsetBytes() * (stored + 1);
            }
        }
        text = p;
    }
    explicit Layout(const QByteArray &b) : Layout(uchar(b[0]), quint8(b[1])) {}

    int offsetBytes() const { return (flags & WideOffsets) ? 4 : 2; }
    quint32 sameFlag() const { return (flags & WideOffsets) ? 0x80000000u : 0x8000u; }
    // Index among the stored rows of row r, or -1.
    int indexOf(int r) const
    {
        if (r == RowStateRows - 1)
            return (flags & HasCountRow) ? walkRows : -1;
        return r < walkRows ? r : -1;
    }
    quint32 offset(const char *b, int kind, int i) const
    {
        const char *p = b + offsets[std::size_t(kind)];
        return (flags & WideOffsets) ? qFromUnaligned<quint32>(p + 4 * i)
                                     : qFromUnaligned<quint16>(p + 2 * i);
    }
    void setOffset(char *b, int kind, int i, quint32 offset) const
    {
        char *p = b + offsets[std::size_t(kind)];
        if (flags & WideOffsets)
            qToUnaligned(offset, p + 4 * i);
        else
            qToUnaligned(quint16(offset), p + 2 * i);
    }
    TextView textAt(const char *b, int kind, int i) const
    {
        if (offsets[std::size_t(kind)] < 0)
            return {};
        const quint32 begin = offset(b, kind, i);
        if (begin & sameFlag())
            return textAt(b, LastValKind, i);
        const quint32 end = offset(b, kind, i + 1) & ~sameFlag();
        const char *p = b + text + begin;
        if (flags & WideChars)
            return QStringView(reinterpret_cast<const char16_t *>(p), qsizetype(end - begin) / 2);
        return QLatin1StringView(p, qsizetype(end - begin));
    }
};

} // namespace

// A row as it reads, wherever it is held.
struct RowStateTable::View {
    qint32 trapId = 0;
    qint16 status = 1;
    std::array<TextView, TextKinds> texts{};

    View() = default;
    explicit View(const RowState &s)
        : trapId(s.TrapId), status(s.PollStatus), texts{s.RowOid, s.PrevRaw, s.LastVal}
    {
    }
    bool fresh() const
    {
        return trapId == 0 && status == 1
               && std::all_of(texts.begin(), texts.end(),
                              [](const TextView &t) { return t.isEmpty(); });
    }
    friend bool operator==(const View &a, const View &b)
    {
        if (a.trapId != b.trapId || a.status != b.status)
            return false;
        for (int j = 0; j < TextKinds; ++j) {
            if (!(a.texts[std::size_t(j)] == b.texts[std::size_t(j)]))
                return false;
        }
        return true;
    }
};

RowStateTable::RowStateTable(const RowStateTable &other)
    : m_packed(other.m_packed),
      m_loose(other.m_loose ? std::make_unique<std::map<int, RowState>>(*other.m_loose) : nullptr),
      m_held(other.m_held), m_countHeld(other.m_countHeld)
{
}

RowStateTable &RowStateTable::operator=(const RowStateTable &other)
{
    if (this != &other) {
        RowStateTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RowStateTable::~RowStateTable() = default;

RowStateTable::View RowStateTable::packedView(int r) const
{
    View v;
    if (m_packed.isEmpty())
        return v;
    const char *b = m_packed.constData();
    const Layout l(m_packed);
    const int i = l.indexOf(r);
    if (i < 0)
        return v;
    if (l.trapIds >= 0) {
        v.trapId = qFromUnaligned<qint32>(b + l.trapIds + 4 * i);
        v.status = qFromUnaligned<qint16>(b + l.statuses + 2 * i);
    }
    for (int j = 0; j < TextKinds; ++j)
        v.texts[std::size_t(j)] = l.textAt(b, j, i);
    return v;
}

RowStateTable::View RowStateTable::view(int r) const
{
    if (r == RowStateRows - 1 ? !m_countHeld : r >= m_held)
        return View();
    if (m_loose) {
        const auto it = m_loose->find(r);
        if (it != m_loose->end())
            return View(it->second);
    }
    return packedView(r);
}

RowState &RowStateTable::loose(int r) const
{
    if (!m_loose)
        m_loose = std::make_unique<std::map<int, RowState>>();
    const auto it = m_loose->find(r);
    if (it != m_loose->end())
        return it->second;
    const View v = packedView(r);
    RowState s;
    s.TrapId = v.trapId;
    s.PollStatus = v.status;
    s.RowOid = textOf(v.texts[0]);
    s.PrevRaw = textOf(v.texts[PrevRawKind]);
    s.LastVal = textOf(v.texts[LastValKind]);
    return m_loose->emplace(r, std::move(s)).first->second;
}

const RowState &RowStateTable::row(int r) const
{
    checkRow(r);
    if (r == RowStateRows - 1 ? !m_countHeld : r >= m_held)
        return FreshRow;
    if (m_loose) {
        const auto it = m_loose->find(r);
        if (it != m_loose->end())
            return it->second;
    }
    if (packedView(r).fresh())
        return FreshRow;
    return loose(r);
}

RowState &RowStateTable::edit(int r)
{
    checkRow(r);
    if (r == RowStateRows - 1)
        m_countHeld = true;
    else
        m_held = qint8(std::max(int(m_held), r + 1));
    return loose(r);
}

void RowStateTable::reset()
{
    m_packed = QByteArray();
    m_loose.reset();
    m_held = 0;
    m_countHeld = false;
}

void RowStateTable::squeeze()
{
    pack(0);
}

void RowStateTable::dropTexts(unsigned texts)
{
    pack(texts);
}

void RowStateTable::pack(unsigned dropped)
{
    // The rows as they will stand: walk rows 0 .. n - 1 up to the last that is not fresh, then
    // row 100 when it is not fresh. The views point into m_packed and m_loose, which stay as
    // they are until the new buffer is written.
    std::array<View, RowStateRows> rows;
    int n = 0;
    for (int r = 0; r < m_held; ++r) {
        View &v = rows[std::size_t(r)];
        v = view(r);
        for (int j = 0; j < TextKinds; ++j) {
            if (dropped & (1u << j))
                v.texts[std::size_t(j)] = TextView();
        }
        if (!v.fresh())
            n = r + 1;
    }
    const View count = view(RowStateRows - 1);
    const bool hasCount = m_countHeld && !count.fresh();
    const int stored = n + (hasCount ? 1 : 0);
    if (stored == 0) {
        reset();
        return;
    }
    if (hasCount)
        rows[std::size_t(n)] = count;

    quint8 flags = hasCount ? HasCountRow : 0;
    std::array<bool, RowStateRows> same{}; // PrevRaw equals LastVal
    qsizetype chars = 0;
    for (int i = 0; i < stored; ++i) {
        const View &v = rows[std::size_t(i)];
        if (v.trapId != 0 || v.status != 1)
            flags |= HasAlarms;
        same[std::size_t(i)] = !v.texts[PrevRawKind].isEmpty()
                               && v.texts[PrevRawKind] == v.texts[LastValKind];
        for (int j = 0; j < TextKinds; ++j) {
            const TextView &t = v.texts[std::size_t(j)];
            if (t.isEmpty())
                continue;
            flags |= quint8(FirstKindFlag << j);
            if (t.hasWideChars())
                flags |= WideChars;
            if (!(j == PrevRawKind && same[std::size_t(i)]))
                chars += t.size;
        }
    }
    const int charBytes = (flags & WideChars) ? 2 : 1;
    const qsizetype textBytes = chars * charBytes; // at most 101 x 3 texts of one datagram
    if (textBytes > 0x7fff)
        flags |= WideOffsets;
    const Layout l(n, flags);
    QByteArray packed(l.text + textBytes, Qt::Uninitialized);
    char *b = packed.data();
    b[0] = char(uchar(n));
    b[1] = char(flags);
    b[2] = b[3] = 0;
    if (l.trapIds >= 0) {
        for (int i = 0; i < stored; ++i) {
            qToUnaligned(rows[std::size_t(i)].trapId, b + l.trapIds + 4 * i);
            qToUnaligned(rows[std::size_t(i)].status, b + l.statuses + 2 * i);
        }
    }
    char *const textArea = b + l.text;
    char *out = textArea;
    for (int j = 0; j < TextKinds; ++j) {
        if (l.offsets[std::size_t(j)] < 0)
            continue;
        for (int i = 0; i < stored; ++i) {
            const quint32 at = quint32(out - textArea);
            if (j == PrevRawKind && same[std::size_t(i)]) {
                l.setOffset(b, j, i, at | l.sameFlag());
                continue;
            }
            l.setOffset(b, j, i, at);
            out = writeText(out, rows[std::size_t(i)].texts[std::size_t(j)], charBytes);
        }
        l.setOffset(b, j, stored, quint32(out - textArea));
    }

    m_packed = std::move(packed);
    m_loose.reset();
    m_held = qint8(n);
    m_countHeld = hasCount;
}

std::size_t RowStateTable::memoryBytes() const
{
    std::size_t n = m_packed.isEmpty() ? 0 : std::size_t(m_packed.capacity()) + 16;
    if (m_loose) {
        constexpr std::size_t MapNodeBytes = 32;
        n += sizeof(*m_loose);
        for (const auto &[r, s] : *m_loose) {
            n += MapNodeBytes + sizeof(r) + sizeof(s) + heapTextBytes(s.RowOid)
                 + heapTextBytes(s.PrevRaw) + heapTextBytes(s.LastVal);
        }
    }
    return n;
}

bool operator==(const RowStateTable &a, const RowStateTable &b)
{
    const int held = std::max(a.heldWalkRows(), b.heldWalkRows());
    for (int r = 0; r < held; ++r) {
        if (!(a.view(r) == b.view(r)))
            return false;
    }
    return a.view(RowStateRows - 1) == b.view(RowStateRows - 1);
}

QString sharedRowText(const QString &text)
{
    constexpr qsizetype MaxShared = 8;
    constexpr qsizetype PoolLimit = 4096;
    static QSet<QString> pool;
    if (text.isEmpty() || text.size() > MaxShared)
        return text;
    const auto it = pool.constFind(text);
    if (it != pool.constEnd())
        return *it;
    if (pool.size() < PoolLimit)
        pool.insert(text);
    return text;
}

std::size_t heapTextBytes(const QString &text)
{
    return text.isNull() ? 0 : std::size_t(text.capacity()) * sizeof(QChar) + 16;
}

} // namespace tavrel::srv
