# Helper programs of the service-platform tests, built into the program folder.
#   tavrel_test_service      a service program: runs the service host until the stop request,
#                            noting each state in $TAVREL_HOME/states.txt
#   tavrel_test_service_ctl  one local service-manager call from the command line, so that a
#                            test can make it as another user
add_executable(tavrel_test_service ${CMAKE_CURRENT_LIST_DIR}/helpers/service_stub.cpp)
target_link_libraries(tavrel_test_service PRIVATE tavrel_platform_service Qt6::Core)
add_executable(tavrel_test_service_ctl ${CMAKE_CURRENT_LIST_DIR}/helpers/service_ctl.cpp)
target_link_libraries(tavrel_test_service_ctl PRIVATE tavrel_platform_service Qt6::Core)

foreach(t tst_service_local tst_service_host)
  if(TARGET ${t})
    add_dependencies(${t} tavrel_test_service tavrel_test_service_ctl)
  endif()
endforeach()
