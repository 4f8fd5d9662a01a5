# Fails unless MODULE's dynamic symbol table defines exactly the names in
# EXPORTS, and the module imports the eight platform functions from
# QVBIFOFF.so and qvoosoff.so.
find_program(NM nm REQUIRED)
find_program(READELF readelf REQUIRED)

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE defined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX REPLACE "([^ \n]+) [^\n]*\n" "\\1;" defined "${defined}")
list(SORT defined)
file(STRINGS ${EXPORTS} expected)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "defined symbols differ from the export list:\n  defined:  ${defined}\n  expected: ${expected}")
endif()

execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE} OUTPUT_VARIABLE undefined)
foreach(name QV_fr_init QV_fv_TON QV_fs_MAX_UINT qvtQwCnvUlL2SQw qv_memcpy
             QVoplck_EnterBreakpointImpl QVoplck_ExitBreakpointImpl QVoos_setCEPErrorInfo)
  if(NOT undefined MATCHES "(^|\n)${name} U")
    message(FATAL_ERROR "the module does not import ${name}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${MODULE} OUTPUT_VARIABLE dynamic)
foreach(lib QVBIFOFF.so qvoosoff.so)
  if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${lib}\\]")
    message(FATAL_ERROR "the module does not import from ${lib}")
  endif()
endforeach()
if(dynamic MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "the module depends on the C++ runtime library")
endif()
message(STATUS "exports and imports as expected")
