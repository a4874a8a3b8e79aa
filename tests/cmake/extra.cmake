# The form-class check runs as a script over the forms the build knows, and over clashes.
if(TARGET tst_formclasses)
  get_property(forms GLOBAL PROPERTY TAVREL_FORMS)
  list(JOIN forms "|" forms)
  target_compile_definitions(tst_formclasses PRIVATE
    TAVREL_CMAKE_COMMAND="${CMAKE_COMMAND}"
    TAVREL_FORM_CHECK="${PROJECT_SOURCE_DIR}/cmake/FormClasses.cmake"
    TAVREL_FORMS="${forms}")
endif()
