# The main window's tests that talk to an agent (start-up, the tick, the idle exit, the service
# commands) and the settings commit's plug the service link into the window.
foreach(t tst_consolestartup_gui tst_idleexit_gui tst_mainwindow_gui
          tst_settingseditors_service_interop)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE tavrel_console_service)
  endif()
endforeach()
# The console tests that run the real service program build it first: the service control
# window, the console's link, the settings commit, and the viewers over the files the service
# writes.
foreach(t tst_servicecontrolwindow_interop tst_console_service_interop
          tst_settingseditors_service_interop tst_viewerpanes_interop)
  if(TARGET ${t} AND TARGET TavrelSrv)
    add_dependencies(${t} TavrelSrv)
  endif()
endforeach()
