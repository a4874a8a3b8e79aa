# tests/support as a library: what many tests share (free ports, temporary folders, the built
# programs, the net-snmp peers, the fake map database and the writers of the network manager's
# files). The benchmarks that run the real programs use it too.
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(tavrel_tests_support STATIC ${support_sources})
target_include_directories(tavrel_tests_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(tavrel_tests_support PUBLIC
  TAVREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
  TAVREL_MIBFILES_DIR="${PROJECT_SOURCE_DIR}/console/mib/mibfiles"
  TAVREL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
target_link_libraries(tavrel_tests_support PUBLIC tavrel_platform_mapdb Qt6::Core Qt6::Network
                      Qt6::Sql Qt6::Test)
