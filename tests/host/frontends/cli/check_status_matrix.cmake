# The exit status of every pair of results, in both orders, serially and
# with -j 2: the highest in the order 2, 5, 1, 3, 4, 0 (the interrupted ones
# are in check_interrupt.sh). With bad input nothing runs: no result line,
# no JUnit file. Otherwise the JUnit counts and the closing count are the
# pair's, and -j prints what the serial run prints.
#   -DQVSIM=... [-DEMULATOR=...] -DS=scenarios -DH=tests/host -DOUT=folder
set(PASS ${S}/source_lost.qvs)                        # 3 cycles
set(FAIL ${H}/failing.qvs)                            # 20 cycles
set(BAD ${H}/bad_input.qvs)
set(HALT ${S}/pair_discrepancy.qvs)                   # halted at cycle 30
set(NOTHING ${H}/empty.qvs)                           # 10 cycles
# Within one file: a failure before the halt, a halt before any check.
set(FAIL_THEN_HALT ${H}/status/fail_then_halt.qvs)
set(HALT_UNCHECKED ${H}/status/halt_before_any_check.qvs)
# first second status  passed failed halted nothing
set(pairs
  "PASS PASS 0 2 0 0 0"         "PASS FAIL 1 1 1 0 0"         "PASS BAD 2"
  "PASS HALT 3 1 0 1 0"         "PASS NOTHING 4 1 0 0 1"
  "FAIL FAIL 1 0 2 0 0"         "FAIL BAD 2"                  "FAIL HALT 1 0 1 1 0"
  "FAIL NOTHING 1 0 1 0 1"      "BAD BAD 2"                   "BAD HALT 2"
  "BAD NOTHING 2"               "HALT HALT 3 0 0 2 0"         "HALT NOTHING 3 0 0 1 1"
  "NOTHING NOTHING 4 0 0 0 2"
  "PASS FAIL_THEN_HALT 1 1 1 0 0"  "PASS HALT_UNCHECKED 3 1 0 1 0"
  "NOTHING HALT_UNCHECKED 3 0 0 1 1")
set(xml ${OUT}/matrix.xml)
foreach(pair IN LISTS pairs)
  string(REPLACE " " ";" p "${pair}")
  list(GET p 0 a)
  list(GET p 1 b)
  list(GET p 2 expected)
  set(orders "${a};${b}")
  if(NOT a STREQUAL b)
    list(APPEND orders "${b};${a}")
  endif()
  list(LENGTH orders n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET orders ${i} first)
    list(GET orders ${j} second)
    set(serial_out "")
    foreach(jobs 1 2)
      file(REMOVE ${xml})
      execute_process(COMMAND ${EMULATOR} ${QVSIM} run -j ${jobs} --break-at Z_FS01_1oo2_R --break-cycles 30 --junit ${xml}
                              ${${first}} ${${second}}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      set(what "${first} then ${second} with -j ${jobs}")
      if(NOT rc STREQUAL expected)
        message(FATAL_ERROR "${what}: exit status ${rc}, expected ${expected}\n${out}${err}")
      endif()
      if(expected EQUAL 2)
        if(EXISTS ${xml} OR out MATCHES "(^|\n)(PASS|FAIL|HALTED|CHECKED NOTHING) ")
          message(FATAL_ERROR "${what}: bad input, yet something ran or a JUnit file was written:\n${out}")
        endif()
        continue()
      endif()
      list(SUBLIST p 3 4 counts)
      list(GET counts 0 passed)
      list(GET counts 1 failed)
      list(GET counts 2 halted)
      list(GET counts 3 nothing)
      set(closing "${passed} passed, ${failed} failed")
      if(halted)
        string(APPEND closing ", ${halted} halted")
      endif()
      if(nothing)
        string(APPEND closing ", ${nothing} checked nothing")
      endif()
      if(NOT out MATCHES "\n${closing}\n$")
        message(FATAL_ERROR "${what}: the closing count is not '${closing}':\n${out}")
      endif()
      file(READ ${xml} junit)
      set(head "tests=\"2\" failures=\"${failed}\" errors=\"${halted}\" skipped=\"${nothing}\"")
      if(NOT junit MATCHES "<testsuite name=\"qvsim QV_PI_Analog-RED\" ${head}")
        message(FATAL_ERROR "${what}: the JUnit report does not say ${head}:\n${junit}")
      endif()
      if(jobs EQUAL 1)
        set(serial_out "${out}")
      elseif(NOT out STREQUAL serial_out)
        message(FATAL_ERROR "${what} prints other than the serial run:\n${out}\n---\n${serial_out}")
      endif()
    endforeach()
  endforeach()
endforeach()
