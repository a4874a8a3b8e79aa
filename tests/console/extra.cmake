# The assembled console compiles MIB files through the parse host.
foreach(t tst_assembledconsole_gui)
  if(TARGET ${t} AND TARGET tavrel-mibparse)
    add_dependencies(${t} tavrel-mibparse)
  endif()
endforeach()
