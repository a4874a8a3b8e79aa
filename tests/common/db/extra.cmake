# tst_db_create runs the tavrel-newdb program.
if(TARGET tst_db_create AND TARGET tavrel-newdb)
  add_dependencies(tst_db_create tavrel-newdb)
endif()
