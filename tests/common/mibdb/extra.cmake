# tst_mibdb runs the tavrel-newmibdb program.
if(TARGET tst_mibdb AND TARGET tavrel-newmibdb)
  add_dependencies(tst_mibdb tavrel-newmibdb)
endif()
