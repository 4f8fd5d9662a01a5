# An hour's run and a week's give HTML reports of about the same size, and
# the week's still has the spike of a single cycle and the exact value where
# it was checked.
file(MAKE_DIRECTORY ${OUT})
function(report name period length)
  file(WRITE ${OUT}/${name}.qvs "period ${period}\nset RAW_06 = 2234\nrun ${length}\nset RAW_06 = 3000\nrun 1 cycle\nset RAW_06 = 2234\nrun 1 cycle\nrun ${length}\nexpect AI_01.VALUE == 50.0\n")
  execute_process(COMMAND ${EMULATOR} ${QVSIM} run --signals AI_01.VALUE --report ${OUT}/${name}.html ${OUT}/${name}.qvs
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: exit status ${status}\n${out}${err}")
  endif()
  file(SIZE ${OUT}/${name}.html size)
  file(READ ${OUT}/${name}.html page)
  # The spike: 3000 counts are (3000 - 745) / (3723 - 745) = 75.72 %; the check: 50.
  if(NOT page MATCHES "75\\.72" OR NOT page MATCHES ",50(\\.0)?[],]")
    message(FATAL_ERROR "${name}: the report lost the one-cycle spike or the checked value")
  endif()
  set(${name}_size ${size} PARENT_SCOPE)
endfunction()
report(hour 100ms 1800s)   # 36,002 cycles
report(week 1s 302400s)    # 604,802 cycles
math(EXPR limit "${hour_size} * 5 / 4")
message(STATUS "report of an hour: ${hour_size} bytes, of a week: ${week_size} bytes")
if(week_size GREATER limit)
  message(FATAL_ERROR "the week's report (${week_size} bytes) is more than 1.25 times the hour's (${hour_size} bytes)")
endif()
