// The main() of every Google Benchmark program here: the Qt objects under test want an
// application object, and the sockets an event loop to run in, the service's own.
#include "platform/service/serviceapp.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    const auto app = tavrel::makeServiceApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
