# ContarArchivos in a process of ours against `find DIR -name PATTERN | wc -l`, both timed as processes
# on the same tree (scripts/bench-filecounter).
add_executable(bench_filecounter ${CMAKE_CURRENT_LIST_DIR}/bench_filecounter.cpp)
target_link_libraries(bench_filecounter PRIVATE tavrel_common)
