# The program tests run the built Kelvo, so building them builds it.
if(TARGET tst_kelvo_program AND TARGET Kelvo)
  add_dependencies(tst_kelvo_program Kelvo)
endif()
