# The service-control wrappers are tried with the real service program on a fresh database.
if(TARGET tst_servicecontrol)
  target_link_libraries(tst_servicecontrol PRIVATE tavrel_common_db)
  if(TARGET TavrelSrv)
    add_dependencies(tst_servicecontrol TavrelSrv)
  endif()
endif()
