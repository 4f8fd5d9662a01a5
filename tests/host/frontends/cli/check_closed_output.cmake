# `qvsim run ... | head -1`: standard output closes long before the run
# ends. The run still ends as it would and writes its JUnit and HTML report
# whole; the loss is said on standard error and gives exit status 1 (the
# files' results all passed), serially and with -j 2.
#   -DQVSIM=... -DOUT=folder -DFILES="a|b"
string(REPLACE "|" ";" FILES "${FILES}")
foreach(jobs 1 2)
  file(REMOVE ${OUT}/closed.xml ${OUT}/closed.html)
  # --watch all: megabytes of rows, far more than a pipe holds.
  execute_process(COMMAND ${QVSIM} run -j ${jobs} --watch all --junit ${OUT}/closed.xml --report ${OUT}/closed.html ${FILES}
                  COMMAND head -1
    RESULTS_VARIABLE rcs OUTPUT_VARIABLE first ERROR_VARIABLE err)
  list(GET rcs 0 rc)
  if(NOT rc STREQUAL "1" OR NOT err MATCHES "writing to standard output failed \\(Broken pipe\\)")
    message(FATAL_ERROR "-j ${jobs} into a closed pipe: exit '${rc}', expected 1 and a word on the loss:\n${err}")
  endif()
  if(NOT first MATCHES "^[^\n]*: program QV_PI_Analog-RED, ")
    message(FATAL_ERROR "-j ${jobs}: the first line is not the banner: ${first}")
  endif()
  file(READ ${OUT}/closed.xml xml)
  if(NOT xml MATCHES "<testsuite name=\"qvsim QV_PI_Analog-RED\" tests=\"2\" failures=\"0\" errors=\"0\" skipped=\"0\".*</testsuites>\n$")
    message(FATAL_ERROR "-j ${jobs}: the JUnit report is not whole:\n${xml}")
  endif()
  file(SIZE ${OUT}/closed.html size)
  file(READ ${OUT}/closed.html tail OFFSET ${size}-20)
  if(size LESS 60000 OR NOT tail MATCHES "</html>\n$")
    message(FATAL_ERROR "-j ${jobs}: the report is not whole (${size} bytes)")
  endif()
endforeach()
