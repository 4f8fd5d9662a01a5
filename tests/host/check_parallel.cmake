# qvsim run -j 4 prints what a serial run prints, in the files' order, and
# writes the same JUnit report apart from its times.
#   -DQVSIM=... -DOUT=folder -DFILES="a|b|..."
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${QVSIM} run --junit ${OUT}/serial.xml ${FILES} RESULT_VARIABLE serial_rc OUTPUT_VARIABLE serial)
execute_process(COMMAND ${QVSIM} run -j 4 --junit ${OUT}/parallel.xml ${FILES} RESULT_VARIABLE parallel_rc OUTPUT_VARIABLE parallel)
if(NOT serial_rc EQUAL parallel_rc OR NOT serial STREQUAL parallel)
  message(FATAL_ERROR "-j 4 differs from a serial run (exit ${parallel_rc}, serial ${serial_rc}):\n${parallel}\n---\n${serial}")
endif()
foreach(run serial parallel)
  file(READ ${OUT}/${run}.xml xml)
  string(REGEX REPLACE "time=\"[0-9.]+\"" "" ${run}_xml "${xml}")
endforeach()
if(NOT serial_xml STREQUAL parallel_xml)
  message(FATAL_ERROR "-j 4 writes another JUnit report:\n${parallel_xml}\n---\n${serial_xml}")
endif()
