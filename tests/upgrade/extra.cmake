# The upgrade interop test runs the built programs: TavrelSrv and Tavrel as the new files of an
# installation, TavrelUpg itself for "-uninstall".
if(TARGET tst_upg_flows_interop)
  foreach(program TavrelSrv Tavrel TavrelUpg)
    if(TARGET ${program})
      add_dependencies(tst_upg_flows_interop ${program})
    endif()
  endforeach()
endif()
