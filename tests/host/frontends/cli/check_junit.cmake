# qvsim's JUnit XML validates against the schema the project keeps, and maps
# each outcome to its element: a failure, an error (halted), skipped. Its
# suite is named by the program (and the shard), with its start and host;
# case properties are plain numbers. A -j run of a shard writes the same,
# named by the shard; both are read by an independent JUnit parser.
#   -DQVSIM=... [-DEMULATOR=...] -DXMLLINT=... -DSCHEMA=... -DOUT=file -DFILES="a|b|c" -DNODE=... -DREADER=read_junit.mjs
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${EMULATOR} ${QVSIM} run --junit ${OUT} --break-at Z_FS01_1oo2_R --break-cycles 50 ${FILES}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit status 1 (a failure), got ${rc}: ${err}")
endif()
set(SHARD ${OUT}.shard.xml)
execute_process(COMMAND ${EMULATOR} ${QVSIM} run -j 2 --shard 2/2 --junit ${SHARD} ${FILES}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit status 1 (a failure) of the shard, got ${rc}: ${err}")
endif()
foreach(f ${OUT} ${SHARD})
  execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${f} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the JUnit XML does not validate against the schema:\n${err}")
  endif()
endforeach()
set(stamp "timestamp=\"[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\" hostname=\"[^\"]+\"")
file(READ ${OUT} xml)
foreach(part "tests=\"4\" failures=\"1\" errors=\"1\" skipped=\"1\""
             "<testsuite name=\"qvsim QV_PI_Analog-RED\" [^>]*${stamp}>"
             "name=\"[^\"]*failing.qvs\"[^\n]*\n *<properties>\n *<property name=\"simulated_s\" value=\"2\"/>\n *<property name=\"cycles\" value=\"20\"/>\n *<property name=\"expectations\" value=\"2\"/>"
             "name=\"[^\"]*failing.qvs\"[^\n]*\n.*<failure message=\"[^\"]*failing.qvs:5: expected OO2_1.STATUS == 16#08"
             "name=\"[^\"]*pair_discrepancy.qvs\"[^\n]*\n.*<error message=\"HALTED: halted at Z_FS01_1oo2_R on OO2_1, cycle 50[;\"]"
             "name=\"[^\"]*empty.qvs\"[^\n]*\n.*<skipped message=\"the scenario checks nothing\"/>")
  if(NOT xml MATCHES "${part}")
    message(FATAL_ERROR "the JUnit XML does not hold ${part}:\n${xml}")
  endif()
endforeach()
file(READ ${SHARD} xml)
foreach(part "<testsuite name=\"qvsim QV_PI_Analog-RED shard 2/2\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"1\" [^>]*${stamp}>"
             "<property name=\"command line\" value=\"qvsim run -j 2 --shard 2/2 ")
  if(NOT xml MATCHES "${part}")
    message(FATAL_ERROR "the shard's JUnit XML does not hold ${part}:\n${xml}")
  endif()
endforeach()
if(NODE)
  execute_process(COMMAND ${NODE} ${READER} ${OUT} ${SHARD} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the JUnit parser does not read what was meant:\n${err}")
  endif()
endif()
