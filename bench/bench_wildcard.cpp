// The wildcard compare on a 5000-character line against patterns with many stars before a
// letter the line lacks, where a backtracking matcher would take exponential time. The figures
// should grow with the line's length, not with the number of stars.

#include "common/wildcard.h"

#include <benchmark/benchmark.h>

using namespace tavrel;

namespace {

const char *const Patterns[] = {"*a*a*a*a*b", "*?a*?a*?a*?a*?b*", "*[a]*[a]*[a]*[a]*[!a]"};

void Wildcard_ManyStars(benchmark::State &state)
{
    const QString line(int(state.range(0)), QLatin1Char('a'));
    const QString pattern = QLatin1String(Patterns[state.range(1)]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(StringCompareBin(line, pattern));
        benchmark::DoNotOptimize(StringCompareText(line, pattern));
    }
    state.SetLabel(pattern.toStdString());
}
BENCHMARK(Wildcard_ManyStars)->ArgsProduct({{500, 5000}, {0, 1, 2}});

} // namespace
