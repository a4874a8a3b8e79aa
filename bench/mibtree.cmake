# Opening the console's MIB tree browser and object picker on a database of 10,000 objects.
tavrel_bench_program(bench_mibtree SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_mibtree.cpp
                     DEPS tavrel_console_mib)
