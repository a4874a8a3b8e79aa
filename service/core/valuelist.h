#pragma once
// OK-value lists: a polled value against the patterns of a condition, and the two wildcard
// compares as the service calls them (an invalid pattern reported and counted as no match).

#include "service/core/context.h"
#include "service/core/splitters.h"

namespace tavrel::srv {

// tavrel::StringCompareText with the service's error report (module "StringCompareText") for an
// invalid pattern, which then counts as no match.
bool StringCompareText(ServiceContext &ctx, const QString &text, const QString &pattern);
// The same with exact case (module "StringCompareBin").
bool StringCompareBin(ServiceContext &ctx, const QString &text, const QString &pattern);

// Whether `value` meets the split OK-value list `cells` under the operator `op` (compared
// exactly): "!=" holds when there is a non-empty cell and no non-empty cell matches; every other
// operator holds when some non-empty cell matches. Cells compare without regard to case; an
// invalid pattern is reported and counts as no match. A list without a non-empty cell fails.
bool StringMatch(ServiceContext &ctx, const QString &op, const QString &value,
                 const ValueCells &cells);

// StringMatch of `value` against the OK-value list `okValues` of a condition with operator `op`
// ("=" or "!="), split at "<OR>" for "=" and at "<AND>" for any other operator. A condition's
// list stays the same from answer to answer, so each list is split and its patterns made once
// and kept; a list with an invalid pattern takes the path above every time, with its report.
bool StringMatchList(ServiceContext &ctx, const QString &op, const QString &value,
                     const QString &okValues);

} // namespace tavrel::srv
