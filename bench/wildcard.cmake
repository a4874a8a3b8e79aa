# The wildcard compare on long lines with many stars (the service's value lists and file tests).
tavrel_benchmark(bench_wildcard SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_wildcard.cpp
                 DEPS tavrel_common)
