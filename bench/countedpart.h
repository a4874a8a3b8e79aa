#pragma once
// The part of a benchmark whose instructions callgrind counts: started with
//   valgrind --tool=callgrind --collect-atstart=no PROGRAM ...
// callgrind counts only while a CountedPart lives. Instructions, unlike CPU time, do not change
// with the load of a shared machine, so they compare one build with another. Outside valgrind
// (or without valgrind's header) a CountedPart costs next to nothing.
// perf samples and counts the same part alone (with its software events: CPU clock, system
// calls, context switches; a virtual machine may have no other) when started so, the two named
// pipes made first with mkfifo:
//   TAVREL_PERF_CTL=CTL TAVREL_PERF_ACK=ACK perf record -D -1 --control fifo:CTL,ACK PROGRAM ...

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TAVREL_TOGGLE_COUNTING() CALLGRIND_TOGGLE_COLLECT
#else
#define TAVREL_TOGGLE_COUNTING() ((void)0)
#endif

#include <cstdio>
#include <cstdlib>

namespace tavrel::bench {

// Tells perf to start or stop, and waits until it has.
inline void perfControl(const char *word)
{
    const char *ctl = std::getenv("TAVREL_PERF_CTL");
    const char *ack = std::getenv("TAVREL_PERF_ACK");
    if (!ctl || !ack)
        return;
    if (FILE *f = std::fopen(ctl, "w")) {
        std::fputs(word, f);
        std::fclose(f);
    }
    if (FILE *f = std::fopen(ack, "r")) {
        char buf[8];
        (void)std::fgets(buf, sizeof buf, f);
        std::fclose(f);
    }
}

struct CountedPart {
    CountedPart() { TAVREL_TOGGLE_COUNTING(); perfControl("enable\n"); }
    ~CountedPart() { perfControl("disable\n"); TAVREL_TOGGLE_COUNTING(); }
    CountedPart(const CountedPart &) = delete;
    CountedPart &operator=(const CountedPart &) = delete;
};

} // namespace tavrel::bench
