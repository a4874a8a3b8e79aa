# Trap relay rate of the TavrelSrv program against a plain snmptrapd logging to a file. A plain
# program (no Google Benchmark): it sweeps offered rates and prints a table.
if(TARGET TavrelSrv AND TARGET tavrel_common_db AND TARGET tavrel_platform_snmp)
  add_executable(bench_relay ${CMAKE_CURRENT_LIST_DIR}/bench_relay.cpp)
  target_link_libraries(bench_relay PRIVATE tavrel_common_db tavrel_platform_snmp Qt6::Core)
  target_compile_definitions(bench_relay PRIVATE TAVREL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(bench_relay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(bench_relay TavrelSrv)
  add_dependencies(tavrel_benchmarks bench_relay)
else()
  message(STATUS "Benchmark bench_relay left out: TavrelSrv is not built")
endif()
