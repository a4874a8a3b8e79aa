# ContarArchivos in a process of ours against `find DIR -iname PATTERN | wc -l`, both timed as
# processes on the same tree (scripts/bench runs it with the others; scripts/bench-filecounter
# alone).
add_executable(bench_filecounter ${CMAKE_CURRENT_LIST_DIR}/bench_filecounter.cpp)
target_link_libraries(bench_filecounter PRIVATE tavrel_common)
set_target_properties(bench_filecounter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(tavrel_benchmarks bench_filecounter)
