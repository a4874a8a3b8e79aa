# The end-to-end test of the SNMP test editors runs the real service program.
if(TARGET tst_snmpeditors_interop AND TARGET TavrelSrv)
  add_dependencies(tst_snmpeditors_interop TavrelSrv)
endif()
# Not a test: shows one editor in a real window, for screenshots (see the file's head).
add_executable(tavrel_snmpeditors_shot ${CMAKE_CURRENT_LIST_DIR}/helpers/editorshot.cpp)
target_link_libraries(tavrel_snmpeditors_shot PRIVATE tavrel_console_snmp_editors tavrel_tests_support)
