# tst_mibparser runs the parse host tavrel-mibparse.
if(TARGET tst_mibparser AND TARGET tavrel-mibparse)
  add_dependencies(tst_mibparser tavrel-mibparse)
endif()
