# The console's alarm-log pane over a 10,000-line log: reader, loader, first paint, sort, filter.
# A plain program with its own main() (the pane wants a QApplication).
if(TARGET tavrel_console_shell)
  add_executable(bench_viewers ${CMAKE_CURRENT_LIST_DIR}/bench_viewers.cpp)
  target_include_directories(bench_viewers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_viewers PRIVATE tavrel_console_shell Qt6::Widgets)
  set_target_properties(bench_viewers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(tavrel_benchmarks bench_viewers)
else()
  message(STATUS "Benchmark bench_viewers left out: tavrel_console_shell is not built")
endif()
