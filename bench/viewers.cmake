# The console's alarm-log pane over a 10,000-line log: reader, loader, first paint, sorts, filter.
# A plain program (the pane wants a QApplication) over the console's test fixture.
if(TARGET tavrel_console_viewers)
  add_executable(bench_viewers ${CMAKE_CURRENT_LIST_DIR}/bench_viewers.cpp)
  target_link_libraries(bench_viewers PRIVATE tavrel_tests_support tavrel_console_viewers Qt6::Widgets)
  set_target_properties(bench_viewers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(tavrel_benchmarks bench_viewers)
else()
  message(STATUS "Benchmark bench_viewers left out: tavrel_console_viewers is not built")
endif()
