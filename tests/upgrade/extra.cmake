# The upgrade interop test runs the built programs: TavrelSrv and Tavrel as the new files of an
# installation, TavrelUpg itself for "-uninstall".
if(TARGET tst_upg_flows_interop)
  foreach(program TavrelSrv Tavrel TavrelUpg)
    if(TARGET ${program})
      add_dependencies(tst_upg_flows_interop ${program})
    endif()
  endforeach()
endif()
# The operator of the real TavrelUpg in the tests that run it: a Qt plug-in loaded into it.
add_library(tavrel_test_uirobot MODULE ${CMAKE_CURRENT_LIST_DIR}/helpers/uirobot.cpp)
target_link_libraries(tavrel_test_uirobot PRIVATE Qt6::Widgets)
set_target_properties(tavrel_test_uirobot PROPERTIES
  AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testplugins/generic)
if(TARGET tst_upg_flows_interop)
  add_dependencies(tst_upg_flows_interop tavrel_test_uirobot)
  target_compile_definitions(tst_upg_flows_interop PRIVATE
    TAVREL_TEST_PLUGINS_DIR="${CMAKE_BINARY_DIR}/testplugins")
endif()
