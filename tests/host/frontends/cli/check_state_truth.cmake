# A saved state's period and clock hold for the scenario that starts from it,
# and the scenario is checked against them before it runs; a state file that
# is no regular file is refused, as is a period whose cycles pass the
# longest simulated time.
#   -DQVSIM=... [-DEMULATOR=...] -DOUT=folder
function(qvsim)
  execute_process(COMMAND ${EMULATOR} ${QVSIM} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
function(expect_refused what pattern)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "${pattern}" OR out MATCHES "PASS")
    message(FATAL_ERROR "${what} was not refused as expected (${rc}): ${out}${err}")
  endif()
endfunction()
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/three_cycles.qvs "run 900ms\nexpect errors >= 0\n")
file(WRITE ${OUT}/short.qvs "run 100ms\nhold AI_01.VALID == FALSE for 200ms\n")
file(WRITE ${OUT}/whole.qvs "run 300ms\nexpect errors >= 0\n")
qvsim(run --period 300ms --save-state ${OUT}/p300.state ${OUT}/three_cycles.qvs)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "saving failed (${rc}): ${out}${err}")
endif()

# Checked at 100 ms these would run no cycle at the state's 300 ms.
qvsim(run --load-state ${OUT}/p300.state ${OUT}/short.qvs)
expect_refused("a scenario of durations the state's period cannot run"
  "short.qvs:1: run 100ms is not a whole number of cycles at a period of 300ms.*short.qvs:2: for 200ms is not")
qvsim(run --period 100ms --load-state ${OUT}/p300.state ${OUT}/whole.qvs)
expect_refused("--period unlike the state's" "--period 100ms differs from the saved state's period 300ms")
qvsim(run --load-state ${OUT}/p300.state ${OUT}/whole.qvs)
if(NOT rc EQUAL 0 OR NOT out MATCHES "cycle period 300ms")
  message(FATAL_ERROR "a scenario of the state's period did not run (${rc}): ${out}${err}")
endif()

# Only a regular file is read as a state.
qvsim(run --load-state ${OUT} ${OUT}/whole.qvs)
expect_refused("a folder as a state" "not a regular file")
if(NOT EMULATOR)
  qvsim(run --load-state /dev/zero ${OUT}/whole.qvs)
  expect_refused("/dev/zero as a state" "/dev/zero: not a regular file")
endif()

# Two cycles of 2000000h pass 2^63 ns.
file(WRITE ${OUT}/two_cycles.qvs "run 2 cycles\nexpect errors >= 0\n")
qvsim(run --period 2000000h ${OUT}/two_cycles.qvs)
expect_refused("two cycles past the longest time" "two_cycles.qvs:1: here the scenario could pass the longest simulated time")
