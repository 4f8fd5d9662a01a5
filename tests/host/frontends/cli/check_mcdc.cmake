# MC/DC as a user runs it: a small set that covers a decision's outcomes but
# not its conditions, named with the evaluation to add; the shipped
# scenarios' conditions not shown; two halves merged, and a -j run, equal to
# the whole run;
# merges refused across modules, damaged decisions and mixed reports.
#   -DQVSIM=... [-DEMULATOR=...] -DS=scenarios -DH=this folder -DOUT=folder
function(qvsim expect)
  execute_process(COMMAND ${EMULATOR} ${QVSIM} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect)
    message(FATAL_ERROR "qvsim ${ARGN}: exit status ${rc}, expected ${expect}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
function(holds text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no '${part}' in:\n${text}")
  endif()
endfunction()
file(MAKE_DIRECTORY ${OUT})

# Both outcomes of OO2_1.BOTH_VALID, yet VALID_2 never decides it.
qvsim(0 run --coverage ${OUT}/fixture.json --mcdc ${H}/mcdc/both_valid.qvs ${H}/mcdc/channel_1_lost.qvs)
holds("${out}" "\nMC/DC: ")
file(READ ${OUT}/fixture.txt text)
if(text MATCHES "never seen: OO2_1.BOTH_VALID")
  message(FATAL_ERROR "the fixture misses an outcome of OO2_1.BOTH_VALID:\n${text}")
endif()
holds("${text}" "\nOO2_1    MC/DC: 2 of 4 conditions (unique cause), 2 of 4 (masking)\n    OO2_1.BOTH_VALID = VALID_1 AND VALID_2\n        VALID_2: add VALID_1 TRUE, VALID_2 FALSE (to pair with the seen VALID_1 TRUE, VALID_2 TRUE)\n")

# The shipped scenarios, whole and in two halves.
file(GLOB shipped ${S}/*.qvs)
list(SORT shipped)
list(LENGTH shipped n)
math(EXPR half "${n} / 2")
list(SUBLIST shipped 0 ${half} first)
list(SUBLIST shipped ${half} -1 second)
qvsim(0 run --coverage ${OUT}/whole.json --mcdc ${shipped})
qvsim(0 run --coverage ${OUT}/first.json --mcdc ${first})
qvsim(0 run --coverage ${OUT}/second.json --mcdc ${second})
qvsim(0 coverage merge -o ${OUT}/merged.json ${OUT}/first.json ${OUT}/second.json)
file(READ ${OUT}/whole.json whole)
file(READ ${OUT}/merged.json merged)
if(NOT whole STREQUAL merged)
  message(FATAL_ERROR "the merged halves differ from the whole run: compare ${OUT}/whole.json and ${OUT}/merged.json")
endif()
# -j: the workers' reports merged give the serial run's, and the page shows them.
qvsim(0 run -j 3 --coverage ${OUT}/parallel.json --mcdc --report ${OUT}/parallel.html ${shipped})
holds("${out}" "\nelement coverage: ")
file(READ ${OUT}/parallel.json parallel)
if(NOT whole STREQUAL parallel)
  message(FATAL_ERROR "the -j run's coverage differs from the serial run's: compare ${OUT}/whole.json and ${OUT}/parallel.json")
endif()
# redundant_priority sets ERR_1C TRUE, then ERR_1B TRUE, never ERR_11 or
# ERR_1A; no scenario drives OO2_2's discrepancy warning.
file(READ ${OUT}/whole.txt text)
holds("${text}" "    ERR_AND_6B4 = ERR_1C AND ERR_11\n        ERR_1C: add ERR_1C FALSE, ERR_11 TRUE and ERR_1C TRUE, ERR_11 TRUE (neither seen yet)\n        ERR_11: add ERR_1C TRUE, ERR_11 TRUE (to pair with the seen ERR_1C TRUE, ERR_11 FALSE)\n")
holds("${text}" "    ERR_AND_6B0 = ERR_1A AND ERR_1B\n        ERR_1A: add ERR_1A TRUE, ERR_1B TRUE (to pair with the seen ERR_1A FALSE, ERR_1B TRUE)\n")
holds("${text}" "    OO2_2.NO_WARN_INT = VALID_INT AND NOT TON_WARN.Q\n        TON_WARN.Q: add VALID_INT TRUE, TON_WARN.Q TRUE (to pair with the seen VALID_INT TRUE, TON_WARN.Q FALSE)\n")

# Refused: another module's report, a damaged decision, an element-only one.
string(REGEX REPLACE "\"sha256\": \"[0-9a-f]+\"" "\"sha256\": \"0000\"" other "${whole}")
file(WRITE ${OUT}/other_module.json "${other}")
qvsim(2 coverage merge ${OUT}/first.json ${OUT}/other_module.json)
holds("${err}" "other_module.json: the reports are of different modules (SHA-256 ")
string(REPLACE "\"operator\": \"AND\"" "\"operator\": \"NAND\"" damaged "${whole}")
file(WRITE ${OUT}/damaged.json "${damaged}")
qvsim(2 coverage merge ${OUT}/damaged.json)
holds("${err}" "damaged.json: not a coverage report: the decision OO2_1.BOTH_VALID has the operator 'NAND', not AND or OR")
qvsim(0 run --coverage ${OUT}/plain.json ${H}/mcdc/both_valid.qvs)
qvsim(2 coverage merge ${OUT}/first.json ${OUT}/plain.json)
holds("${err}" "plain.json: one report has MC/DC and the other has not")
