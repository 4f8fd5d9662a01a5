# qvsim's JUnit XML validates against the schema the project keeps, and maps
# each outcome to its element: a failure, an error (halted), skipped.
#   -DQVSIM=... [-DEMULATOR=...] -DXMLLINT=... -DSCHEMA=... -DOUT=file -DFILES="a|b|c"
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${EMULATOR} ${QVSIM} run --junit ${OUT} --break-at Z_FS01_1oo2_R --break-cycles 50 ${FILES}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit status 1 (a failure), got ${rc}: ${err}")
endif()
execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the JUnit XML does not validate against the schema:\n${err}")
endif()
file(READ ${OUT} xml)
foreach(part "tests=\"4\" failures=\"1\" errors=\"1\" skipped=\"1\""
             "name=\"[^\"]*failing.qvs\"[^\n]*\n.*<failure message=\"[^\"]*failing.qvs:5: expected OO2_1.STATUS == 16#08"
             "name=\"[^\"]*pair_discrepancy.qvs\"[^\n]*\n.*<error message=\"HALTED: halted at Z_FS01_1oo2_R on OO2_1, cycle 50[;\"]"
             "name=\"[^\"]*empty.qvs\"[^\n]*\n.*<skipped message=\"the scenario checks nothing\"/>")
  if(NOT xml MATCHES "${part}")
    message(FATAL_ERROR "the JUnit XML does not hold ${part}:\n${xml}")
  endif()
endforeach()
