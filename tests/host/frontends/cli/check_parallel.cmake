# qvsim run -j 4 prints what a serial run prints, in the files' order, and
# writes the same JUnit report and HTML report apart from their wall times
# and what names the run (its command line and start).
#   -DQVSIM=... -DOUT=folder -DFILES="a|b|..." [-DEMULATOR=wine]
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${EMULATOR} ${QVSIM} run --junit ${OUT}/serial.xml --report ${OUT}/serial.html ${FILES} RESULT_VARIABLE serial_rc OUTPUT_VARIABLE serial)
execute_process(COMMAND ${EMULATOR} ${QVSIM} run -j 4 --junit ${OUT}/parallel.xml --report ${OUT}/parallel.html ${FILES} RESULT_VARIABLE parallel_rc OUTPUT_VARIABLE parallel)
if(NOT serial_rc EQUAL parallel_rc OR NOT serial STREQUAL parallel)
  message(FATAL_ERROR "-j 4 differs from a serial run (exit ${parallel_rc}, serial ${serial_rc}):\n${parallel}\n---\n${serial}")
endif()
# The serial and the parallel run's file of one kind, with what may differ
# (the wall times) taken out.
function(compare kind extension wall)
  foreach(run serial parallel)
    file(READ ${OUT}/${run}.${extension} text)
    string(REGEX REPLACE "${wall}" "" ${run} "${text}")
  endforeach()
  if(NOT serial STREQUAL parallel)
    message(FATAL_ERROR "-j 4 writes another ${kind} than a serial run: see ${OUT}/serial.${extension} and ${OUT}/parallel.${extension}")
  endif()
  set(serial_${extension} "${serial}" PARENT_SCOPE)
endfunction()
# (And what names the run: its command line, which says -j 4, and its start.)
compare("JUnit report" xml "time=\"[0-9.]+\"|timestamp=\"[^\"]*\"|<property name=\"command line\" value=\"[^\"]*\"/>")
compare("HTML report" html "\"wall_s\":[-0-9.e]+|\"started\":\"[^\"]*\"|\"command_line\":\"[^\"]*\"")
string(LENGTH "${serial_html}" size)
if(size LESS 60000)
  message(FATAL_ERROR "the HTML report is too small to hold its scenarios: ${size} bytes")
endif()
