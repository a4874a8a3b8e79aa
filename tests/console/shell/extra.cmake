# The service control window, the console's link and the settings commit are tried with the
# real service program.
foreach(t tst_servicecontrolwindow_interop tst_console_service_interop
          tst_settingseditors_service_interop)
  if(TARGET ${t} AND TARGET TavrelSrv)
    add_dependencies(${t} TavrelSrv)
  endif()
endforeach()
