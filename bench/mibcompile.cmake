# The console's MIB compile run against libsmi's own smidump on the same generated modules.
tavrel_bench_program(bench_mibcompile SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_mibcompile.cpp
                     DEPS tavrel_console_mib)
if(TARGET bench_mibcompile)
  add_dependencies(bench_mibcompile tavrel-mibparse)
endif()
