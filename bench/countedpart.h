#pragma once
// The part of a benchmark whose instructions callgrind counts: started with
//   valgrind --tool=callgrind --collect-atstart=no PROGRAM ...
// callgrind counts only while a CountedPart lives. Instructions, unlike CPU time, do not change
// with the load of a shared machine, so they compare one build with another. Outside valgrind
// (or without valgrind's header) a CountedPart costs next to nothing.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TAVREL_TOGGLE_COUNTING() CALLGRIND_TOGGLE_COLLECT
#else
#define TAVREL_TOGGLE_COUNTING() ((void)0)
#endif

namespace tavrel::bench {

struct CountedPart {
    CountedPart() { TAVREL_TOGGLE_COUNTING(); }
    ~CountedPart() { TAVREL_TOGGLE_COUNTING(); }
    CountedPart(const CountedPart &) = delete;
    CountedPart &operator=(const CountedPart &) = delete;
};

} // namespace tavrel::bench
