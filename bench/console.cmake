# The console's start to its main window and its resident size, against a bare Qt Widgets window,
# in a real window on a private X server (Xvfb, installed with TAVREL_WITH_BENCH=1 scripts/deps).
# Its windows live in <build>/bench/helpers, where scripts/bench does not run them.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(XCB QUIET IMPORTED_TARGET xcb)
endif()
if(TARGET tavrel_console AND XCB_FOUND)
  add_executable(bench_console_window ${CMAKE_CURRENT_LIST_DIR}/bench_console_window.cpp)
  target_link_libraries(bench_console_window PRIVATE tavrel_console Qt6::Widgets)
  target_include_directories(bench_console_window PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(bench_console_window PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/helpers)
  tavrel_bench_program(bench_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_console.cpp
                       DEPS tavrel_common_db)
  if(TARGET bench_console)
    target_link_libraries(bench_console PRIVATE PkgConfig::XCB)
    target_compile_definitions(bench_console PRIVATE
      TAVREL_BENCH_HELPERS_DIR="${CMAKE_BINARY_DIR}/bench/helpers")
    add_dependencies(bench_console bench_console_window Tavrel)
  endif()
else()
  message(STATUS "Benchmark bench_console left out: the console or xcb (libxcb1-dev) is not there")
endif()
