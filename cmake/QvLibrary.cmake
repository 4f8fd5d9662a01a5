# A shared library with no "lib" prefix, named as the module imports it:
# NAME.so with that SONAME on Linux, NAME plus its own suffix on Windows
# (QVBIFOFF.DLL, qvoosoff.dll), which is also the name in its export directory.
function(qv_shared_library target file_name windows_suffix)
  add_library(${target} SHARED ${ARGN})
  if(WIN32)
    set(suffix ${windows_suffix})
  else()
    set(suffix ".so")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${file_name}
    SUFFIX ${suffix}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  target_compile_definitions(${target} PRIVATE QV_BUILDING_LIBRARY)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
endfunction()
