#include "service/core/rowstates.h"

#include "common/error.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tavrel::srv {

// The packed rows of a table, one buffer:
//   header      walk rows n (byte), flags (byte), two bytes unused
//   starts      per text that any row has (RowOid, PrevRaw, LastVal): where its texts begin
//               (4 bytes each)
//   alarms      PollStatus (1 byte, 2 when one does not fit) of every stored row, then their
//               TrapIds, each as a varint step from the one before, when any row has an
//               alarm state
//   texts       per text kind, that text of every stored row in turn: its length and how it
//               is held (a varint: length << 2 | form), then its characters: one byte each
//               while every character of the table is Latin-1, else two; a text of digits
//               only two digits a byte; a PrevRaw that equals its row's LastVal (every value
//               that is not a counter) nothing
// The stored rows are walk rows 0 .. n - 1, then row 100 when it is stored. A text is found by
// stepping over those of the rows before it: a table has at most 101.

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
    WideStatus = 8,
    FirstKindFlag = 16, // << kind: that text is stored
};

// How a text is held.
enum Form : quint32 { Plain = 0, Digits = 1, SameAsLastVal = 2 };

[[noreturn]] void badRow(int r)
{
    throw Error(9, QStringLiteral("Subscript out of range: row %1").arg(r));
}

void checkRow(int r)
{
    if (r < 0 || r >= RowStateRows)
        badRow(r);
}

// A text of a row where it is held: Latin-1 in a packed buffer, or UTF-16. A text that had to
// be unpacked (digits, or two-byte characters at any position) is held by the view itself.
struct TextView {
    const char *latin1 = nullptr;
    const char16_t *utf16 = nullptr;
    qsizetype size = 0;
    QString unpacked;

    TextView() = default;
    TextView(QStringView s) : utf16(s.utf16()), size(s.size()) {}
    TextView(const QString &s) : TextView(QStringView(s)) {}
    explicit TextView(QLatin1StringView s) : latin1(s.data()), size(s.size()) {}
    explicit TextView(QString &&s) : size(s.size()), unpacked(std::move(s))
    {
        utf16 = reinterpret_cast<const char16_t *>(unpacked.constData());
    }
    // Copies point into the same (shared) unpacked text.
    TextView(const TextView &) = default;
    TextView &operator=(const TextView &) = default;
    TextView(TextView &&) noexcept = default;
    TextView &operator=(TextView &&) noexcept = default;

    bool isEmpty() const { return size == 0; }
    QStringView wide() const { return QStringView(utf16, size); }
    QLatin1StringView narrow() const { return QLatin1StringView(latin1, size); }
    QChar at(qsizetype i) const { return latin1 ? QChar::fromLatin1(latin1[i]) : QChar(utf16[i]); }
    bool hasWideChars() const
    {
        return !latin1 && std::any_of(utf16, utf16 + size, [](char16_t c) { return c > 0xff; });
    }
    bool digitsOnly() const
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (at(i) < u'0' || at(i) > u'9')
                return false;
        }
        return true;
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

// The texts that rows share (sharedRowText()): at most this long, at most this many.
constexpr qsizetype SharedTextMax = 8;
constexpr qsizetype SharedTextPool = 4096;

QSet<QString> &sharedTexts()
{
    static QSet<QString> pool;
    return pool;
}

QString textOf(const TextView &v)
{
    if (v.isEmpty())
        return {};
    if (!v.unpacked.isNull())
        return sharedRowText(v.unpacked);
    if (v.size <= SharedTextMax) {
        // A short text is looked up where it lies: mostly it is shared already, and no copy
        // of it is made to find that out.
        char16_t wide[SharedTextMax];
        const char16_t *chars = v.utf16;
        if (v.latin1) {
            for (qsizetype i = 0; i < v.size; ++i)
                wide[i] = uchar(v.latin1[i]);
            chars = wide;
        }
        const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(chars), v.size);
        const QSet<QString> &pool = sharedTexts();
        const auto it = pool.constFind(key);
        if (it != pool.constEnd())
            return *it;
    }
    return sharedRowText(v.toString());
}

int varintBytes(quint64 v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// The writes of a pack check their room against the buffer's end: a size counted short stops
// the pack with an error instead of writing past the buffer.
[[noreturn]] void packOverrun()
{
    throw Error(51, QStringLiteral("Internal error: the packed row states do not fit their size"));
}

void needRoom(const char *out, const char *end, qsizetype bytes)
{
    if (bytes > end - out)
        packOverrun();
}

void putByte(char *&out, const char *end, uchar c)
{
    needRoom(out, end, 1);
    *out++ = char(c);
}

char *putVarint(char *out, const char *end, quint64 v)
{
    while (v >= 0x80) {
        putByte(out, end, uchar(v | 0x80));
        v >>= 7;
    }
    putByte(out, end, uchar(v));
    return out;
}

quint64 getVarint(const char *&in)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const uchar c = uchar(*in++);
        v |= quint64(c & 0x7f) << shift;
        if (!(c & 0x80))
            return v;
    }
}

// A trap id as the step from the one before it (ids of a walk's alarms are near each other):
// the sign in the lowest bit, so that small steps take one byte.
quint64 trapIdStep(qint32 id, qint32 before)
{
    const qint64 d = qint64(id) - qint64(before);
    return d >= 0 ? quint64(d) << 1 : (quint64(-d) << 1) - 1;
}

qint32 nextTrapId(quint64 step, qint32 before)
{
    const qint64 d = (step & 1) ? -qint64((step + 1) >> 1) : qint64(step >> 1);
    return qint32(qint64(before) + d);
}

// Bytes of the characters of a text of `size` held in `form`.
qsizetype payloadBytes(quint32 form, qsizetype size, int charBytes)
{
    return form == Digits ? (size + 1) / 2 : form == Plain ? size * charBytes : 0;
}

// Writes the characters of `v` held in `form` at `out`, before `end`.
char *writeText(char *out, const char *end, const TextView &v, quint32 form, int charBytes)
{
    const qsizetype n = v.size;
    if (form == Digits) {
        for (qsizetype i = 0; i < n; i += 2) {
            const int hi = v.at(i).unicode() - u'0';
            const int lo = i + 1 < n ? v.at(i + 1).unicode() - u'0' : 0;
            putByte(out, end, uchar(hi << 4 | lo));
        }
        return out;
    }
    if (form != Plain)
        return out;
    needRoom(out, end, n * charBytes);
    if (v.latin1 && charBytes == 1) {
        std::memcpy(out, v.latin1, std::size_t(n));
    } else if (charBytes == 1) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(uchar(v.utf16[i]));
    } else {
        for (qsizetype i = 0; i < n; ++i)
            qToUnaligned(char16_t(v.at(i).unicode()), out + 2 * i);
    }
    return out + n * charBytes;
}

// Where the parts of a packed buffer lie, as positions in it (-1: not there).
struct Layout {
    int walkRows = 0;
    int stored = 0;
    quint8 flags = 0;
    std::array<qsizetype, TextKinds> starts{-1, -1, -1};
    qsizetype statuses = -1;
    qsizetype trapIds = -1; // the steps, one varint a row
    qsizetype variable = 0; // where the parts of variable length begin

    Layout(int n, quint8 f) : walkRows(n), flags(f)
    {
        stored = walkRows + ((flags & HasCountRow) ? 1 : 0);
        qsizetype p = HeaderBytes;
        for (int j = 0; j < TextKinds; ++j) {
            if (flags & (FirstKindFlag << j)) {
                starts[std::size_t(j)] = p;
                p += 4;
            }
        }
        if (flags & HasAlarms) {
            statuses = p;
            p += statusBytes() * stored;
            trapIds = p;
        }
        variable = p;
    }
    explicit Layout(const QByteArray &b) : Layout(uchar(b[0]), quint8(b[1])) {}

    int statusBytes() const { return (flags & WideStatus) ? 2 : 1; }
    int charBytes() const { return (flags & WideChars) ? 2 : 1; }
    // Index among the stored rows of row r, or -1.
    int indexOf(int r) const
    {
        if (r == RowStateRows - 1)
            return (flags & HasCountRow) ? walkRows : -1;
        return r < walkRows ? r : -1;
    }
    // The text of kind `kind` of stored row i; with a cursor the search starts where the last
    // one stopped, when that was not past row i, and the cursor is left at row i.
    template<typename Cursor>
    TextView textAt(const char *b, int kind, int i, Cursor *cursors = nullptr) const
    {
        if (starts[std::size_t(kind)] < 0)
            return {};
        const char *p = b + qFromUnaligned<quint32>(b + starts[std::size_t(kind)]);
        int k = 0;
        // A row before the cursor is read from the start, and the cursor stays where the walk
        // goes on (a walk's loop check reads its first row on every answer).
        Cursor *cursor = cursors && cursors[kind].index <= i ? &cursors[kind] : nullptr;
        if (cursor && cursor->index >= 0) {
            k = cursor->index;
            p = b + cursor->offset;
        }
        for (;; ++k) {
            const char *at = p;
            const quint32 h = quint32(getVarint(p));
            const qsizetype size = qsizetype(h >> 2);
            const quint32 form = h & 3;
            if (k < i) {
                p += payloadBytes(form, size, charBytes());
                continue;
            }
            if (cursor) {
                cursor->index = i;
                cursor->offset = quint32(at - b);
            }
            if (form == SameAsLastVal)
                return textAt(b, LastValKind, i, cursors);
            return textHeld(p, form, size);
        }
    }
    // The text whose characters begin at `p`, held in `form` (not SameAsLastVal).
    TextView textHeld(const char *p, quint32 form, qsizetype size) const
    {
        if (form == Digits) {
            QString digits(size, Qt::Uninitialized);
            for (qsizetype d = 0; d < size; ++d) {
                const uchar c = uchar(p[d / 2]);
                digits[d] = QChar(u'0' + ((d % 2) ? (c & 0x0f) : (c >> 4)));
            }
            return TextView(std::move(digits));
        }
        if (flags & WideChars) {
            QString wide(size, Qt::Uninitialized);
            for (qsizetype d = 0; d < size; ++d)
                wide[d] = QChar(qFromUnaligned<char16_t>(p + 2 * d));
            return TextView(std::move(wide));
        }
        return TextView(QLatin1StringView(p, size));
    }
    // Every stored row into views[0 .. stored - 1], each part of the buffer read once from its
    // start to its end (a pack reads them all: row by row, each would step over those before).
    // The texts of the kinds in `unread` (Text flags) are left empty in the walk rows: a pack
    // that drops them has no use for them.
    template<typename Views>
    void readAll(const char *b, Views &views, unsigned unread = 0) const
    {
        // A PrevRaw that is read may be held as its LastVal.
        if (!(unread & (1u << PrevRawKind)))
            unread &= ~(1u << LastValKind);
        if (trapIds >= 0) {
            const char *p = b + trapIds;
            qint32 before = 0;
            for (int i = 0; i < stored; ++i) {
                auto &v = views[std::size_t(i)];
                v.trapId = before = nextTrapId(getVarint(p), before);
                v.status = (flags & WideStatus) ? qFromUnaligned<qint16>(b + statuses + 2 * i)
                                                : qint16(qint8(b[statuses + i]));
            }
        }
        // LastVal first: a PrevRaw may be held as the same text.
        for (const int kind : {LastValKind, 0, PrevRawKind}) {
            if (starts[std::size_t(kind)] < 0)
                continue;
            const char *p = b + qFromUnaligned<quint32>(b + starts[std::size_t(kind)]);
            for (int i = 0; i < stored; ++i) {
                const quint32 h = quint32(getVarint(p));
                const qsizetype size = qsizetype(h >> 2);
                const quint32 form = h & 3;
                auto &texts = views[std::size_t(i)].texts;
                if (!((unread >> kind) & 1) || i >= walkRows)
                    texts[std::size_t(kind)] = form == SameAsLastVal ? texts[LastValKind]
                                                                     : textHeld(p, form, size);
                p += payloadBytes(form, size, charBytes());
            }
        }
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

namespace {

// How text `kind` of a row is held: a PrevRaw equal to its LastVal as nothing, digits two a
// byte, anything else plain.
template<typename View>
quint32 formOf(const View &v, int kind)
{
    const TextView &t = v.texts[std::size_t(kind)];
    if (kind == PrevRawKind && !t.isEmpty() && t == v.texts[LastValKind])
        return SameAsLastVal;
    if (t.size >= 2 && t.digitsOnly())
        return Digits;
    return Plain;
}

} // namespace

RowStateTable::RowStateTable(const RowStateTable &other)
    : m_packed(other.m_packed),
      m_loose(other.m_loose ? std::make_unique<LooseRows>(*other.m_loose) : nullptr),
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

RowStateTable::View RowStateTable::packedView(int r, std::array<Cursor, 4> *cursors) const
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
        const char *p = b + l.trapIds;
        int k = 0;
        Cursor *cursor =
            cursors && (*cursors)[TextKinds].index <= i ? &(*cursors)[TextKinds] : nullptr;
        if (cursor && cursor->index >= 0) {
            k = cursor->index;
            p = b + cursor->offset;
            v.trapId = cursor->trapId;
        }
        for (; k <= i; ++k) {
            if (cursor) {
                cursor->index = k;
                cursor->offset = quint32(p - b);
                cursor->trapId = v.trapId;
            }
            v.trapId = nextTrapId(getVarint(p), v.trapId);
        }
        v.status = (l.flags & WideStatus) ? qFromUnaligned<qint16>(b + l.statuses + 2 * i)
                                          : qint16(qint8(b[l.statuses + i]));
    }
    for (int j = 0; j < TextKinds; ++j)
        v.texts[std::size_t(j)] = l.textAt(b, j, i, cursors ? cursors->data() : nullptr);
    return v;
}

RowStateTable::View RowStateTable::view(int r) const
{
    if (r == RowStateRows - 1 ? !m_countHeld : r >= m_held)
        return View();
    if (m_loose) {
        if (const RowState *s = m_loose->find(r))
            return View(*s);
    }
    return packedView(r);
}

RowState &RowStateTable::takeOut(int r, const View &v) const
{
    RowState s;
    s.TrapId = v.trapId;
    s.PollStatus = v.status;
    s.RowOid = textOf(v.texts[0]);
    s.LastVal = textOf(v.texts[LastValKind]);
    // A PrevRaw held as its LastVal reads as the same text: one copy serves both.
    const TextView &prev = v.texts[PrevRawKind];
    const TextView &last = v.texts[LastValKind];
    const bool same = !prev.isEmpty() && prev.size == last.size
                      && (prev.latin1 ? prev.latin1 == last.latin1 : prev.utf16 == last.utf16);
    s.PrevRaw = same ? s.LastVal : textOf(prev);
    return m_loose->add(r, std::move(s));
}

RowState &RowStateTable::loose(int r) const
{
    if (!m_loose)
        m_loose = std::make_unique<LooseRows>();
    if (RowState *s = m_loose->find(r))
        return *s;
    return takeOut(r, packedView(r, &m_loose->cursors));
}

const RowState &RowStateTable::row(int r) const
{
    checkRow(r);
    if (r == RowStateRows - 1 ? !m_countHeld : r >= m_held)
        return FreshRow;
    if (m_loose) {
        if (const RowState *s = m_loose->find(r))
            return *s;
    }
    // A fresh row is read without taking anything out.
    const View v = packedView(r, m_loose ? &m_loose->cursors : nullptr);
    if (v.fresh())
        return FreshRow;
    if (!m_loose)
        m_loose = std::make_unique<LooseRows>();
    return takeOut(r, v);
}

bool RowStateTable::hasRowOid(int r, QStringView oid) const
{
    checkRow(r);
    if (oid.isEmpty() || (r == RowStateRows - 1 ? !m_countHeld : r >= m_held))
        return false;
    if (m_loose) {
        if (const RowState *s = m_loose->find(r))
            return s->RowOid == oid;
    }
    if (m_packed.isEmpty())
        return false;
    const Layout l(m_packed);
    const int i = l.indexOf(r);
    return i >= 0 && l.textAt<Cursor>(m_packed.constData(), 0, i) == TextView(oid);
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

RowState *RowStateTable::takenOut(int r)
{
    checkRow(r);
    return m_loose ? m_loose->find(r) : nullptr;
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

void RowStateTable::settle()
{
    // A row taken out costs some 200 bytes, packed a few: 16 at most keeps the ten walks that
    // may be on their way small, at one packing per 16 answers.
    constexpr std::size_t LooseRowsKept = 16;
    if (m_loose && m_loose->size() > LooseRowsKept && !spliceLoose())
        pack(0);
}

bool RowStateTable::spliceLoose()
{
    // The rows taken out go back into the buffer in their places and the rows between are
    // copied as they are held, so a walk's packing on its way costs what it changed, not the
    // whole table. Rows added after the last, a kind of text or the alarm states that no row
    // held before join in; a row made fresh, or a status or characters wider than the buffer
    // holds, need the buffer laid out anew: false, and pack() does.
    if (m_packed.isEmpty() || !m_loose || m_loose->empty())
        return false;
    const Layout l(m_packed);
    if (m_held < l.walkRows || (!m_countHeld && (l.flags & HasCountRow)))
        return false;
    const int n = m_held;
    const int stored = n + (m_countHeld ? 1 : 0);
    // Among the stored rows, index i is walk row i, and index n the row-count row.
    const auto indexOf = [&](int r) { return r == RowStateRows - 1 ? n : r; };
    struct Change {
        int index;
        View view;
        std::array<quint32, TextKinds> forms{};
    };
    // Kept for the splices of this thread, as the buffer below: a fresh one each time would be
    // a large allocation, with glibc's slow path, every 16 answers of a walk.
    thread_local std::vector<Change> changes;
    changes.clear();
    quint8 flags = quint8((l.flags & ~HasCountRow) | (m_countHeld ? HasCountRow : 0));
    qsizetype bound = m_packed.size() + HeaderBytes + 4 * TextKinds + 12 * qsizetype(stored);
    for (int r = 0; r < RowStateRows; ++r) {
        const RowState *s = m_loose->find(r);
        if (!s)
            continue;
        Change c{indexOf(r), View(*s), {}};
        const View &v = c.view;
        if (v.fresh())
            return false;
        if (v.trapId != 0 || v.status != 1)
            flags |= HasAlarms;
        if (!(l.flags & WideStatus) && (v.status < -128 || v.status > 127))
            return false;
        for (int j = 0; j < TextKinds; ++j) {
            const TextView &t = v.texts[std::size_t(j)];
            if (t.isEmpty())
                continue;
            if (!(l.flags & WideChars) && t.hasWideChars())
                return false;
            flags |= quint8(FirstKindFlag << j);
            c.forms[std::size_t(j)] = formOf(v, j);
            bound += 5 + payloadBytes(c.forms[std::size_t(j)], t.size, l.charBytes());
        }
        changes.push_back(std::move(c));
    }
    // Rows that no row taken out stands for: the old ones, and between the old walk rows and
    // the new last row fresh ones; the new last walk row and a new row-count row must be taken
    // out (a fresh one would not be held at all).
    const auto changed = [&](int index) {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const Change &c) { return c.index == index; });
    };
    if ((n > l.walkRows && !changed(n - 1))
        || (m_countHeld && !(l.flags & HasCountRow) && !changed(n)))
        return false;
    // Where each stored row comes from in the old buffer (-1: a fresh row).
    const auto oldIndex = [&](int i) {
        if (i < n)
            return i < l.walkRows ? i : -1;
        return (l.flags & HasCountRow) ? l.walkRows : -1;
    };

    const Layout nl(n, flags);
    const int last = changes.back().index; // the walk goes on from there: the cursors too
    std::array<Cursor, 4> cursors;
    const char *b = m_packed.constData();
    // One buffer kept for the splices of this thread: a walk settles every 16 answers.
    thread_local std::vector<char> buf;
    if (buf.size() < std::size_t(bound))
        buf.resize(std::size_t(bound));
    char *o = buf.data();
    const char *end = o + bound;
    needRoom(o, end, nl.variable);
    o[0] = char(uchar(n));
    o[1] = char(flags);
    o[2] = o[3] = 0;
    char *out = o + nl.variable;
    if (flags & HasAlarms) {
        // The old trap ids, steps from the row before each, read once.
        std::vector<qint32> oldIds(std::size_t(l.stored), 0);
        if (l.trapIds >= 0) {
            const char *p = b + l.trapIds;
            qint32 before = 0;
            for (qint32 &id : oldIds)
                id = before = nextTrapId(getVarint(p), before);
        }
        std::size_t next = 0;
        qint32 written = 0;
        for (int i = 0; i < stored; ++i) {
            qint32 id = 0;
            qint16 status = 1;
            if (next < changes.size() && changes[next].index == i) {
                id = changes[next].view.trapId;
                status = changes[next++].view.status;
            } else if (const int k = oldIndex(i); k >= 0 && l.trapIds >= 0) {
                id = oldIds[std::size_t(k)];
                status = (l.flags & WideStatus) ? qFromUnaligned<qint16>(b + l.statuses + 2 * k)
                                                : qint16(qint8(b[l.statuses + k]));
            }
            if (flags & WideStatus)
                qToUnaligned(status, o + nl.statuses + 2 * i);
            else
                o[nl.statuses + i] = char(qint8(status));
            if (i == last)
                cursors[TextKinds] = {i, quint32(out - o), written};
            out = putVarint(out, end, trapIdStep(id, written));
            written = id;
        }
    }
    // The texts of each kind: old rows in runs as they are held, changed rows anew, fresh rows
    // and old rows of a kind the buffer did not hold as empty texts.
    for (int j = 0; j < TextKinds; ++j) {
        if (nl.starts[std::size_t(j)] < 0)
            continue;
        qToUnaligned(quint32(out - o), o + nl.starts[std::size_t(j)]);
        const bool held = l.starts[std::size_t(j)] >= 0;
        const char *p = held ? b + qFromUnaligned<quint32>(b + l.starts[std::size_t(j)]) : nullptr;
        const char *run = p;
        const auto flush = [&] {
            if (run != p) {
                needRoom(out, end, p - run);
                std::memcpy(out, run, std::size_t(p - run));
                out += p - run;
            }
        };
        // Where the old texts of this kind end: the next kind's start, or the buffer's end.
        const char *sectionEnd = b + m_packed.size();
        for (int k = j + 1; held && k < TextKinds; ++k) {
            if (l.starts[std::size_t(k)] >= 0) {
                sectionEnd = b + qFromUnaligned<quint32>(b + l.starts[std::size_t(k)]);
                break;
            }
        }
        // Past the last change the stored rows are the old ones in their old order when the
        // rows held are as many as before: their texts go on as one run.
        const bool tailAsHeld = held && n == l.walkRows
                                && m_countHeld == bool(l.flags & HasCountRow);
        std::size_t next = 0;
        for (int i = 0; i < stored; ++i) {
            if (tailAsHeld && next == changes.size()) {
                p = sectionEnd;
                break;
            }
            const bool isChange = next < changes.size() && changes[next].index == i;
            if (held && oldIndex(i) >= 0) {
                // Past the old row's text; a changed row's text is written anew instead.
                const char *at = p;
                const quint32 h = quint32(getVarint(p));
                p += payloadBytes(h & 3, qsizetype(h >> 2), l.charBytes());
                if (!isChange)
                    continue;
                const char *after = p;
                p = at;
                flush();
                run = p = after;
            } else {
                flush();
                run = p;
            }
            if (i == last)
                cursors[std::size_t(j)] = {i, quint32(out - o), 0};
            if (!isChange) {
                putByte(out, end, 0); // an empty text
                continue;
            }
            const Change &c = changes[next++];
            const TextView &t = c.view.texts[std::size_t(j)];
            const quint32 form = c.forms[std::size_t(j)];
            const qsizetype size = form == SameAsLastVal ? 0 : t.size;
            out = putVarint(out, end, quint32(size) << 2 | form);
            out = writeText(out, end, t, form, l.charBytes());
        }
        flush();
    }
    m_packed = QByteArray(o, out - o);
    changes.clear();
    m_loose->clear();
    m_loose->cursors = cursors;
    m_countHeld = flags & HasCountRow;
    return true;
}

void RowStateTable::dropTexts(unsigned texts)
{
    pack(texts);
}

void RowStateTable::pack(unsigned dropped)
{
    // The rows as they will stand: walk rows 0 .. n - 1 up to the last that is not fresh, then
    // row 100 when it is not fresh. The views point into m_packed and m_loose, which stay as
    // they are until the new buffer is written. The rows held packed are read in one pass;
    // those taken out stand for them.
    // Kept for the packs of this thread: a fresh one each time would be a large allocation.
    thread_local std::vector<View> rows;
    rows.assign(std::size_t(m_held) + 1, View());
    // Emptied on the way out: the views point into this table.
    struct Clear {
        std::vector<View> &rows;
        ~Clear() { rows.clear(); }
    } clearRows{rows};
    View count;
    if (!m_packed.isEmpty()) {
        // The packed rows are walk rows 0 .. walkRows - 1, then the row-count row.
        const Layout old(m_packed);
        if (std::size_t(old.stored) > rows.size())
            rows.resize(std::size_t(old.stored));
        old.readAll(m_packed.constData(), rows, dropped);
        if (old.flags & HasCountRow) {
            if (m_countHeld)
                count = std::move(rows[std::size_t(old.walkRows)]);
            rows[std::size_t(old.walkRows)] = View();
        }
    }
    if (m_loose) {
        for (int r = 0; r < RowStateRows; ++r) {
            const RowState *s = m_loose->find(r);
            if (!s)
                continue;
            if (r == RowStateRows - 1)
                count = View(*s);
            else if (r < m_held)
                rows[std::size_t(r)] = View(*s);
        }
    }
    int n = 0;
    for (int r = 0; r < m_held; ++r) {
        View &v = rows[std::size_t(r)];
        for (int j = 0; j < TextKinds; ++j) {
            if (dropped & (1u << j))
                v.texts[std::size_t(j)] = TextView();
        }
        if (!v.fresh())
            n = r + 1;
    }
    const bool hasCount = m_countHeld && !count.fresh();
    const int stored = n + (hasCount ? 1 : 0);
    if (stored == 0) {
        reset();
        return;
    }
    if (hasCount)
        rows[std::size_t(n)] = count;

    quint8 flags = hasCount ? HasCountRow : 0;
    for (int i = 0; i < stored; ++i) {
        const View &v = rows[std::size_t(i)];
        if (v.trapId != 0 || v.status != 1)
            flags |= HasAlarms;
        if (v.status < -128 || v.status > 127)
            flags |= WideStatus;
        for (int j = 0; j < TextKinds; ++j) {
            const TextView &t = v.texts[std::size_t(j)];
            if (t.isEmpty())
                continue;
            flags |= quint8(FirstKindFlag << j);
            if (t.hasWideChars())
                flags |= WideChars;
        }
    }
    const Layout l(n, flags);
    // How each text is held, and the bytes of the texts.
    std::array<std::array<quint32, RowStateRows>, TextKinds> forms{};
    std::array<qsizetype, TextKinds> textBytes{};
    for (int j = 0; j < TextKinds; ++j) {
        if (l.starts[std::size_t(j)] < 0)
            continue;
        for (int i = 0; i < stored; ++i) {
            const View &v = rows[std::size_t(i)];
            const TextView &t = v.texts[std::size_t(j)];
            quint32 &form = forms[std::size_t(j)][std::size_t(i)];
            form = formOf(v, j);
            const qsizetype size = form == SameAsLastVal ? 0 : t.size;
            textBytes[std::size_t(j)] += varintBytes(quint32(size) << 2 | form)
                                         + payloadBytes(form, size, l.charBytes());
        }
    }
    qsizetype size = l.variable;
    if (l.trapIds >= 0) {
        for (int i = 0; i < stored; ++i)
            size += varintBytes(trapIdStep(rows[std::size_t(i)].trapId,
                                           i > 0 ? rows[std::size_t(i - 1)].trapId : 0));
    }
    for (qsizetype bytes : textBytes)
        size += bytes;
    QByteArray packed(size, Qt::Uninitialized);
    char *b = packed.data();
    const char *end = b + size;
    b[0] = char(uchar(n));
    b[1] = char(flags);
    b[2] = b[3] = 0;
    char *out = b + l.variable;
    if (l.trapIds >= 0) {
        for (int i = 0; i < stored; ++i) {
            out = putVarint(out, end,
                            trapIdStep(rows[std::size_t(i)].trapId,
                                       i > 0 ? rows[std::size_t(i - 1)].trapId : 0));
            if (flags & WideStatus)
                qToUnaligned(rows[std::size_t(i)].status, b + l.statuses + 2 * i);
            else
                b[l.statuses + i] = char(qint8(rows[std::size_t(i)].status));
        }
    }
    for (int j = 0; j < TextKinds; ++j) {
        if (l.starts[std::size_t(j)] < 0)
            continue;
        qToUnaligned(quint32(out - b), b + l.starts[std::size_t(j)]);
        for (int i = 0; i < stored; ++i) {
            const TextView &t = rows[std::size_t(i)].texts[std::size_t(j)];
            const quint32 form = forms[std::size_t(j)][std::size_t(i)];
            const qsizetype size = form == SameAsLastVal ? 0 : t.size;
            out = putVarint(out, end, quint32(size) << 2 | form);
            out = writeText(out, end, t, form, l.charBytes());
        }
    }
    if (out != end)
        packOverrun();

    m_packed = std::move(packed);
    m_loose.reset();
    m_held = qint8(n);
    m_countHeld = hasCount;
}

std::size_t RowStateTable::memoryBytes() const
{
    std::size_t n = m_packed.isEmpty() ? 0 : std::size_t(m_packed.capacity()) + 16;
    if (m_loose) {
        // The deque's blocks (512 bytes each in libstdc++) and its block map.
        constexpr std::size_t BlockBytes = 512;
        constexpr std::size_t PerBlock = std::max<std::size_t>(1, BlockBytes / sizeof(RowState));
        n += sizeof(*m_loose) + 64 + (m_loose->size() / PerBlock + 1) * BlockBytes;
        for (const RowState &s : m_loose->rows) {
            n += heapTextBytes(s.RowOid) + heapTextBytes(s.PrevRaw) + heapTextBytes(s.LastVal);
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
    QSet<QString> &pool = sharedTexts();
    if (text.isEmpty() || text.size() > SharedTextMax)
        return text;
    const auto it = pool.constFind(text);
    if (it != pool.constEnd())
        return *it;
    if (pool.size() < SharedTextPool)
        pool.insert(text);
    return text;
}

std::size_t heapTextBytes(const QString &text)
{
    return text.isNull() ? 0 : std::size_t(text.capacity()) * sizeof(QChar) + 16;
}

} // namespace tavrel::srv
