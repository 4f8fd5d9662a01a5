# qvsim -j starts its workers from its own file, whatever it is called.
#   -DQVSIM=... -DMODULE=... -DOUT=folder -DFILES="a|b"
string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(COPY_FILE ${QVSIM} ${OUT}/qvsim-renamed)
execute_process(COMMAND ${OUT}/qvsim-renamed run -j 2 --module ${MODULE} ${FILES}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\n2 passed, 0 failed\n$")
  message(FATAL_ERROR "a renamed qvsim with -j 2: exit ${rc}:\n${out}${err}")
endif()
