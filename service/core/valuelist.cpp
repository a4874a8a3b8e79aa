/*
 * Decides whether a polled value meets a condition's list of wildcard patterns. StringMatchList is
 * the fast path: it looks up patterns compiled earlier for the same list text and compares without
 * reporting anything. A list with a bad pattern goes to StringMatch instead, which compares cell
 * by cell through the trapped compares, so the error is reported on each evaluation.
 */
#include "service/core/valuelist.h"

#include "common/wildcard.h"

#include <QHash>

#include <vector>

namespace tavrel::srv {

namespace {

template<typename Compare>
bool trappedCompare(ServiceContext &ctx, const QString &module, Compare compare)
{
    bool result = false;
    // `result` keeps its false when the compare throws, which is how an invalid pattern becomes a
    // non-match.
    trapErrors(ctx, module, [&] { result = compare(); });
    return result;
}

} // namespace

bool StringCompareText(ServiceContext &ctx, const QString &text, const QString &pattern)
{
    return trappedCompare(ctx, QStringLiteral("StringCompareText"),
                          [&] { return tavrel::StringCompareText(text, pattern); });
}

bool StringCompareBin(ServiceContext &ctx, const QString &text, const QString &pattern)
{
    return trappedCompare(ctx, QStringLiteral("StringCompareBin"),
                          [&] { return tavrel::StringCompareBin(text, pattern); });
}

bool StringMatch(ServiceContext &ctx, const QString &op, const QString &value,
                 const ValueCells &cells)
{
    bool result = false;
    try {
        if (op == QLatin1String("!=")) {
            bool any = false;
            for (const QString &cell : cells) {
                if (cell.isEmpty())
                    continue;
                // Set before the compare, so a cell with an invalid pattern still counts as
                // present: under "!=" a list of only such cells holds. Value 5 against cells 3 and
                // 7 gives true, against 3 and 5 false.
                any = true;
                if (StringCompareText(ctx, value, cell))
                    return false;
            }
            return any;
        }
        for (const QString &cell : cells) {
            if (!cell.isEmpty() && StringCompareText(ctx, value, cell)) {
                result = true;
                break;
            }
        }
    } catch (const Error &e) {
        ctx.errorEvent(e, QStringLiteral("StringMatch"));
    } catch (const std::exception &e) {
        ctx.errorEvent(-1, QString::fromLocal8Bit(e.what()), QStringLiteral("StringMatch"));
    }
    return result;
}

namespace {

ValueCells splitList(const QString &op, const QString &okValues)
{
    ValueCells cells;
    SplitUpString(okValues,
                  op == QLatin1String("=") ? QStringLiteral("<OR>") : QStringLiteral("<AND>"),
                  cells);
    return cells;
}

// The patterns of the non-empty cells of one list, in their order; none when one is invalid.
struct CompiledList {
    bool valid = true;
    std::vector<WildcardPattern> patterns;
};

// The reference points into the table and is good only until the next call on the same thread,
// which may insert or clear. Use it at once and don't store it.
const CompiledList &compiledList(const QString &op, const QString &okValues)
{
    // Per separator; lists are few (one per condition), the bound only guards against growth.
    constexpr qsizetype MaxLists = 4096;
    // One pair of tables per thread, so no lock is needed. The two are separate because the same
    // text splits differently under "=" and under other operators.
    thread_local QHash<QString, CompiledList> lists[2];
    QHash<QString, CompiledList> &kept = lists[op == QLatin1String("=") ? 0 : 1];
    const auto it = kept.constFind(okValues);
    if (it != kept.constEnd())
        return *it;
    if (kept.size() >= MaxLists)
        kept.clear();
    CompiledList list;
    try {
        for (const QString &cell : splitList(op, okValues)) {
            if (!cell.isEmpty())
                list.patterns.emplace_back(cell, Qt::CaseInsensitive);
        }
    } catch (...) {
        // The failure is swallowed here because StringMatch reports it later. The invalid list is
        // kept as well, so its compilation is not tried again while the entry lasts.
        list.valid = false;
        list.patterns.clear();
    }
    return *kept.insert(okValues, std::move(list));
}

} // namespace

bool StringMatchList(ServiceContext &ctx, const QString &op, const QString &value,
                     const QString &okValues)
{
    const CompiledList &list = compiledList(op, okValues);
    if (!list.valid)
        return StringMatch(ctx, op, value, splitList(op, okValues));
    if (op == QLatin1String("!=")) {
        for (const WildcardPattern &p : list.patterns) {
            if (p.matches(value))
                return false;
        }
        // An empty pattern list fails under "!=" too, as in StringMatch.
        return !list.patterns.empty();
    }
    for (const WildcardPattern &p : list.patterns) {
        if (p.matches(value))
            return true;
    }
    return false;
}

} // namespace tavrel::srv
