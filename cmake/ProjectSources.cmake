# Sources are picked up by folder so that a new file needs no CMake edit.
# A file is a UI file (target tovan_ui) when it lies in a widgets/, screens/ or
# dialogs/ folder; everything else under src/ except main.cpp is tovan_core.
function(tovan_collect_sources out_core out_ui)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  set(core)
  set(ui)
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
    if(rel STREQUAL "main.cpp")
      continue()
    endif()
    if(rel MATCHES "(^|/)(widgets|screens|dialogs|ui)/")
      list(APPEND ui ${f})
    else()
      list(APPEND core ${f})
    endif()
  endforeach()
  set(${out_core} ${core} PARENT_SCOPE)
  set(${out_ui} ${ui} PARENT_SCOPE)
endfunction()
