# The compile run tests load MIB files through the parse host.
foreach(t tst_compilerun tst_mib_compile_gui)
  if(TARGET ${t} AND TARGET tavrel-mibparse)
    add_dependencies(${t} tavrel-mibparse)
  endif()
endforeach()
