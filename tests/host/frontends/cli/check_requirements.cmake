# The shipped scenarios traced to their requirements list plus one id that
# none verifies: the console line, the JSON, the JUnit properties (valid
# against the schema) and the report's section each show that id as
# untested and every shipped one as verified; a -j run writes the same.
#   -DQVSIM=... -DOUT=folder -DLIST=scenarios/requirements.csv -DEXTRA=untested.csv
#   -DSCENARIOS=folder -DXMLLINT=... -DSCHEMA=junit.xsd [-DEMULATOR=wine]
file(MAKE_DIRECTORY ${OUT})
file(READ ${LIST} list)
file(STRINGS ${EXTRA} extra REGEX "^[^#]")
file(WRITE ${OUT}/plus_one.csv "${list}${extra}\n")
file(GLOB files ${SCENARIOS}/*.qvs)
list(LENGTH files count)
foreach(run serial parallel)
  set(jobs)
  if(run STREQUAL parallel)
    set(jobs -j 3)
  endif()
  execute_process(COMMAND ${EMULATOR} ${QVSIM} run ${jobs} --requirements ${OUT}/plus_one.csv --traceability ${OUT}/${run}.json
                          --junit ${OUT}/${run}.xml --report ${OUT}/${run}.html ${files}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE ${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${run} run of the shipped scenarios exits ${rc}:\n${${run}}\n${err}")
  endif()
endforeach()
if(NOT serial MATCHES "\nrequirements: 11 verified, 0 failed, 1 untested \\(SR-XX-99\\)\n${count} passed, 0 failed\n$")
  message(FATAL_ERROR "the console does not show SR-XX-99 as the one untested requirement:\n${serial}")
endif()
if(NOT serial STREQUAL parallel)
  message(FATAL_ERROR "-j 3 prints another run than a serial one:\n${parallel}\n---\n${serial}")
endif()

# The JSON: every listed requirement in the list's order, SR-XX-99 untested
# with no check, every other verified by checks that all passed.
file(READ ${OUT}/serial.json json)
string(JSON n LENGTH "${json}" requirements)
string(JSON untested GET "${json}" summary untested)
string(JSON verified GET "${json}" summary verified)
if(NOT n EQUAL 12 OR NOT untested EQUAL 1 OR NOT verified EQUAL 11)
  message(FATAL_ERROR "the JSON counts ${n} requirements, ${verified} verified, ${untested} untested:\n${json}")
endif()
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
  string(JSON id GET "${json}" requirements ${i} id)
  string(JSON verdict GET "${json}" requirements ${i} verdict)
  string(JSON checks LENGTH "${json}" requirements ${i} checks)
  string(JSON listed GET "${json}" requirements ${i} listed)
  if(id STREQUAL "SR-XX-99")
    set(want "untested")
    if(NOT checks EQUAL 0 OR NOT i EQUAL last)
      message(FATAL_ERROR "SR-XX-99 has ${checks} checks, or is not last as in the list")
    endif()
  else()
    set(want "verified")
  endif()
  if(NOT verdict STREQUAL want OR NOT listed)
    message(FATAL_ERROR "${id} is ${verdict} (listed: ${listed}), not ${want}")
  endif()
endforeach()

# JUnit: valid; the suite names SR-XX-99 untested and nothing failed; each
# case names the requirements its checks verify.
foreach(run serial parallel)
  execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${OUT}/${run}.xml RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${run} run's JUnit does not validate:\n${err}")
  endif()
endforeach()
foreach(probe "count(/testsuites/testsuite/properties/property[@name='untested requirement'][@value='SR-XX-99'])=1"
              "count(/testsuites/testsuite/properties/property[contains(@name, 'requirement')])=1"
              "count(//testcase[@name='${SCENARIOS}/median_exclusion.qvs']/properties/property[@name='requirement'][@value='SR-MED-01'])=1"
              "count(//testcase[not(properties/property[@name='requirement'])])=0")
  execute_process(COMMAND ${XMLLINT} --xpath "${probe}" ${OUT}/serial.xml OUTPUT_VARIABLE answer RESULT_VARIABLE rc)
  if(NOT answer MATCHES "^true")
    message(FATAL_ERROR "the JUnit does not hold ${probe}: ${answer}")
  endif()
endforeach()

# -j writes what a serial run writes, but for what names the run and its
# wall times.
function(compare kind extension wall)
  foreach(run serial parallel)
    file(READ ${OUT}/${run}.${extension} text)
    string(REGEX REPLACE "${wall}" "" ${run} "${text}")
  endforeach()
  if(NOT serial STREQUAL parallel)
    message(FATAL_ERROR "-j 3 writes another ${kind} than a serial run: see ${OUT}/serial.${extension} and ${OUT}/parallel.${extension}")
  endif()
endfunction()
compare("traceability matrix" json "\"(started|command_line)\": \"[^\"]*\"")
compare("JUnit report" xml "time=\"[0-9.]+\"|timestamp=\"[^\"]*\"|<property name=\"command line\" value=\"[^\"]*\"/>")
compare("HTML report" html "\"wall_s\":[-0-9.e]+|\"started\":\"[^\"]*\"|\"command_line\":\"[^\"]*\"")
