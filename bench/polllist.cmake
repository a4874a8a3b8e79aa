# The poll-list build for 1000 nodes x 100 tests without the pacing waits (a manual clock), and
# the memory the list holds with its row states unused and in use.
tavrel_benchmark(bench_polllist SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_polllist.cpp
                 DEPS tavrel_service_core)
