#pragma once
// Runs a piece of code while this process may write files of at most `bytes` bytes, so that a
// test sees a write fail part-way, whoever runs it (root included).

#include <csignal>
#include <sys/resource.h>

namespace tavrel::test {

template<typename F>
bool withFileSizeLimit(rlim_t bytes, F &&f)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    rlimit small = saved;
    small.rlim_cur = bytes;
    std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a signal that ends the test
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        return false;
    f();
    const bool restored = setrlimit(RLIMIT_FSIZE, &saved) == 0;
    std::signal(SIGXFSZ, SIG_DFL);
    return restored;
}

} // namespace tavrel::test
