# The JUnit XML of an interrupted run: the finished scenario passed, the
# interrupted one an error of type interrupted (never a pass), the file after
# it not run at all (its requirements not reached); valid against the schema.
#   -DXML=file -DXMLLINT=... -DSCHEMA=...
execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${XML} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the JUnit XML of an interrupted run does not validate:\n${err}")
endif()
file(READ ${XML} xml)
foreach(part "<property name=\"not reached requirement\" value=\"SR-OO2-02\"/>"
             "<testsuite name=\"qvsim QV_PI_Analog-RED\" tests=\"2\" failures=\"0\" errors=\"1\" skipped=\"0\""
             "name=\"[^\"]*source_lost.qvs\" time=\"[0-9.]+\">\n *<properties>\n[^<]*<property name=\"simulated_s\" value=\"[0-9.]+\"/>\n[^<]*<property name=\"cycles\" value=\"[0-9]+\"/>\n[^<]*<property name=\"expectations\" value=\"[1-9][0-9]*\"/>\n[^<]*<property name=\"requirement\" value=\"SR-SRC-01\"/>\n *</properties>\n( *<system-out>[^<]*</system-out>\n)? *</testcase>"
             "name=\"[^\"]*long.qvs\"[^\n]*\n(.*\n)* *<error message=\"INTERRUPTED: [^\"]*\" type=\"interrupted\"")
  if(NOT xml MATCHES "${part}")
    message(FATAL_ERROR "the JUnit XML of an interrupted run does not hold ${part}:\n${xml}")
  endif()
endforeach()
if(xml MATCHES "<testcase [^>]*pair_discrepancy")
  message(FATAL_ERROR "the JUnit XML names a file the interrupted run never started:\n${xml}")
endif()
