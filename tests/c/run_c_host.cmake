# Runs a C host and compares what it prints, line endings aside, with the
# expected output that every platform and compiler must give.
#   -DHOST=program [-DEMULATOR=wine] -DEXPECTED=expected_output.txt
execute_process(COMMAND ${EMULATOR} ${HOST} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "exit status ${rc}; printed:\n${out}\nexpected:\n${expected}\n${err}")
endif()
