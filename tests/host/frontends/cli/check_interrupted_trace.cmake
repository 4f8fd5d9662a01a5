# The trace of an interrupted run keeps the rows of the finished scenario and
# of the interrupted one, and ends saying that it is incomplete; the HTML
# report has both scenarios, the second marked as interrupted.
file(STRINGS ${CSV} lines)
list(LENGTH lines n)
list(GET lines 3 last_of_first)
if(NOT last_of_first MATCHES "source_lost.qvs,0.3,1$")
  message(FATAL_ERROR "the finished scenario's rows are not kept: ${last_of_first}")
endif()
list(GET lines -1 last)
if(NOT last MATCHES "^# incomplete: the run was interrupted at .*long.qvs:3, t = [0-9.]+ s$")
  message(FATAL_ERROR "the trace does not end saying it is incomplete: ${last}")
endif()
list(GET lines -2 row)
if(NOT row MATCHES "long.qvs,[0-9.]+,1$" OR n LESS 100)
  message(FATAL_ERROR "the interrupted scenario's rows are missing (${n} lines): ${row}")
endif()
file(READ ${HTML} page)
# (The page's data is JSON with its keys in alphabetical order.)
if(NOT page MATCHES "\"path\":\"[^\"]*source_lost.qvs\",\"result\":\"PASS\"" OR
   NOT page MATCHES "\"path\":\"[^\"]*long.qvs\",\"result\":\"INTERRUPTED\"" OR
   NOT page MATCHES "\"title\":\"[^\"]*long.qvs \\(incomplete: interrupted\\)\"")
  message(FATAL_ERROR "the HTML report does not show the finished and the interrupted scenario")
endif()
