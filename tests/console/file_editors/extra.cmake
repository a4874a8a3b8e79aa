# The editors' hour masks are checked against the service's own schedule, and a test added in
# the editor is run by the real service program.
if(TARGET tst_fileeditors_gui)
  target_link_libraries(tst_fileeditors_gui PRIVATE tavrel_service_filetests)
endif()
if(TARGET tst_fileeditors_interop AND TARGET TavrelSrv)
  add_dependencies(tst_fileeditors_interop TavrelSrv)
endif()
# Not a test: shows one editor in a real window, for screenshots (see the file's head).
add_executable(tavrel_fileeditors_shot ${CMAKE_CURRENT_LIST_DIR}/helpers/fileeditorshot.cpp)
target_link_libraries(tavrel_fileeditors_shot PRIVATE tavrel_console_file_editors tavrel_tests_support)
