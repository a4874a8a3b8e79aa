# The service control window is tried with the real service program.
if(TARGET tst_servicecontrolwindow_interop AND TARGET TavrelSrv)
  add_dependencies(tst_servicecontrolwindow_interop TavrelSrv)
endif()
