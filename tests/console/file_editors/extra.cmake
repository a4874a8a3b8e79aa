# The editors' hour masks are checked against the service's own schedule, and a test added in
# the editor is run by the real service program.
if(TARGET tst_fileeditors_gui)
  target_link_libraries(tst_fileeditors_gui PRIVATE tavrel_service_filetests)
endif()
if(TARGET tst_fileeditors_interop AND TARGET TavrelSrv)
  add_dependencies(tst_fileeditors_interop TavrelSrv)
endif()
