# Stand-ins for the export tool, started by the node-list tests in its place (built into the
# program folder): one writes the node file, one ends without output, one never ends.
foreach(mode WRITES SILENT HANGS)
  string(TOLOWER ${mode} lower)
  add_executable(tavrel_test_exporttool_${lower} ${CMAKE_CURRENT_LIST_DIR}/helpers/exporttool_standin.cpp)
  target_compile_definitions(tavrel_test_exporttool_${lower} PRIVATE STANDIN_${mode})
  if(TARGET tst_srv_nodelist)
    add_dependencies(tst_srv_nodelist tavrel_test_exporttool_${lower})
  endif()
endforeach()
# The node-list tests also run the real export tool.
if(TARGET tst_srv_nodelist AND TARGET Kelvo)
  add_dependencies(tst_srv_nodelist Kelvo)
endif()
# The polling interop test runs the real service program.
if(TARGET tst_srv_polling_interop AND TARGET TavrelSrv)
  add_dependencies(tst_srv_polling_interop TavrelSrv)
endif()
