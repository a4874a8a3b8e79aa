#include "service/core/valuelist.h"

#include "common/wildcard.h"

namespace tavrel::srv {

namespace {

template<typename Compare>
bool trappedCompare(ServiceContext &ctx, const QString &module, Compare compare)
{
    bool result = false;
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

} // namespace tavrel::srv
