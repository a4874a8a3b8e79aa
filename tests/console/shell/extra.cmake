# The service control window and the console's link are tried with the real service program.
foreach(t tst_servicecontrolwindow_interop tst_console_service_interop)
  if(TARGET ${t} AND TARGET TavrelSrv)
    add_dependencies(${t} TavrelSrv)
  endif()
endforeach()
