# The polling engine against a responder in a process of its own: CPU per tick, request, answer
# and round trip in this process, and the resident size of the real TavrelSrv holding a full list.
# The responder lives in <build>/bench/helpers, where scripts/bench does not run it. With
# net-snmp's client library (libsnmp-dev) the round trip has its peer: the library alone.
if(TARGET tavrel_service_core AND TARGET tavrel_platform_snmp)
  add_executable(bench_engine_responder ${CMAKE_CURRENT_LIST_DIR}/bench_engine_responder.cpp)
  target_link_libraries(bench_engine_responder PRIVATE tavrel_platform_snmp tavrel_common_db
                        tavrel_tests_support Qt6::Core)
  set_target_properties(bench_engine_responder PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/helpers)
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(NETSNMP QUIET IMPORTED_TARGET netsnmp)
endif()
set(engine_sources ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp)
if(NETSNMP_FOUND)
  list(APPEND engine_sources ${CMAKE_CURRENT_LIST_DIR}/bench_engine_netsnmp.cpp)
else()
  message(STATUS "bench_engine: the net-snmp client peer left out (libsnmp-dev is not installed)")
endif()
tavrel_benchmark(bench_engine SOURCES ${engine_sources} DEPS tavrel_service_core tavrel_tests_support)
if(TARGET bench_engine)
  target_compile_definitions(bench_engine PRIVATE
    TAVREL_BENCH_HELPERS_DIR="${CMAKE_BINARY_DIR}/bench/helpers")
  add_dependencies(bench_engine bench_engine_responder TavrelSrv)
  if(NETSNMP_FOUND)
    target_link_libraries(bench_engine PRIVATE PkgConfig::NETSNMP)
  endif()
endif()
