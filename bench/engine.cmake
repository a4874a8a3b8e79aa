# The polling engine on a full list of 1001 entries against an in-process responder: CPU per
# tick with nothing due, per request sent, per answer evaluated and per round trip, and the
# resident size with the whole list polled.
tavrel_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp
                 DEPS tavrel_service_core)
