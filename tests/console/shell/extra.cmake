# The console tests that run the real service program build it first: the service control
# window, the console's link, the settings commit, and the viewers over the files the service
# writes.
foreach(t tst_servicecontrolwindow_interop tst_console_service_interop
          tst_settingseditors_service_interop tst_viewerpanes_interop)
  if(TARGET ${t} AND TARGET TavrelSrv)
    add_dependencies(${t} TavrelSrv)
  endif()
endforeach()
