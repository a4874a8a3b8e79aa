# tavrel_library(<name> [DEPS <targets>...])
# Every folder builds one static library from the sources it holds (with its Designer forms and
# resources); main.cpp is left to the program built over it. Its forms are noted for the check
# that no two forms declare one class (FormClasses.cmake).
function(tavrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(forms ${srcs})
  list(FILTER forms INCLUDE REGEX "\\.ui$")
  set_property(GLOBAL APPEND PROPERTY TAVREL_FORMS ${forms})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The library target built from a source folder: platform/snmp -> tavrel_platform_snmp.
function(tavrel_library_name out folder)
  string(REPLACE "/" "_" n "${folder}")
  set(${out} "tavrel_${n}" PARENT_SCOPE)
endfunction()
