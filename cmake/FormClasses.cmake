# One class name per Designer form across every program. uic names a form's generated class
# after the form's <class> (Ui::<class>, with an inline setupUi), so two forms that declare one
# class link into a program without a word and the linker keeps one setupUi for both: one
# dialog is then built with the other's layout. The check ends the configuration instead,
# naming both files.
#
# In the build: tavrel_library() notes its forms and the top-level CMakeLists.txt checks them
# all with tavrel_check_form_classes(). As a script, on any list of forms:
#   cmake -DFORMS="a.ui;b.ui" -P cmake/FormClasses.cmake

function(tavrel_check_form_classes)
  set(classes "")
  set(owners "")
  set(clashes "")
  foreach(form IN LISTS ARGN)
    file(READ "${form}" text)
    # The form's own class comes first; custom widgets list theirs further down.
    if(NOT text MATCHES "<class>[ \t\r\n]*([^< \t\r\n]+)[ \t\r\n]*</class>")
      message(FATAL_ERROR "${form}: the form names no class")
    endif()
    set(class "${CMAKE_MATCH_1}")
    list(FIND classes "${class}" at)
    if(at GREATER -1)
      list(GET owners ${at} first)
      string(APPEND clashes "\n  ${class}: ${first}\n  ${class}: ${form}")
    else()
      list(APPEND classes "${class}")
      list(APPEND owners "${form}")
    endif()
  endforeach()
  if(clashes)
    message(FATAL_ERROR "Designer forms that declare the same class (give each its family's "
                        "prefix, as FileAddTestDialog and SnmpAddTestDialog):${clashes}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  tavrel_check_form_classes(${FORMS})
endif()
