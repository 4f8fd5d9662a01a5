# The Windows zip as a user gets it: built with cpack from this build and
# unpacked; its files are exactly the installed layout, every DLL that
# qvsim.exe and the DLLs import is in the zip or is a Windows system DLL,
# and the unpacked qvsim.exe runs every shipped scenario (and finds its map)
# from an empty folder elsewhere.
#   cmake -DSRC=checkout -DBUILD=build -DOUT=scratch -DVERSION=x.y.z -DCPACK=cpack
#         -DOBJDUMP=objdump -DEMULATOR=wine -P check_zip.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/unpacked ${OUT}/elsewhere)
execute_process(COMMAND ${CPACK} -G ZIP -B ${OUT} WORKING_DIRECTORY ${BUILD}
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
set(top qv32code-${VERSION}-win32)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/${top}.zip)
  message(FATAL_ERROR "cpack -G ZIP made no ${top}.zip (status ${status}):\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${OUT}/${top}.zip WORKING_DIRECTORY ${OUT}/unpacked
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${top}.zip")
endif()
set(root ${OUT}/unpacked/${top})

# The layout.
set(expected bin/qvsim.exe bin/qv32code.dll bin/QVBIFOFF.DLL bin/qvoosoff.dll bin/qv32code.vars
  share/doc/qv32code/README.md)
file(GLOB_RECURSE scenarios RELATIVE ${SRC}/scenarios ${SRC}/scenarios/*)
list(TRANSFORM scenarios PREPEND share/qv32code/scenarios/)
file(GLOB_RECURSE docs RELATIVE ${SRC}/docs ${SRC}/docs/*)
list(TRANSFORM docs PREPEND share/doc/qv32code/docs/)
list(APPEND expected ${scenarios} ${docs})
file(GLOB_RECURSE zipped RELATIVE ${root} ${root}/*)
list(SORT expected)
list(SORT zipped)
if(NOT zipped STREQUAL expected)
  string(REPLACE ";" "\n  " zipped "${zipped}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "the zip's files differ from the layout:\nzipped:\n  ${zipped}\nexpected:\n  ${expected}")
endif()

# Every import is satisfied inside the zip or by Windows itself: no
# compiler runtime DLL is left for the user to find.
set(system "^(kernel32|msvcrt|advapi32|bcrypt|ws2_32|user32|shell32|ole32|ntdll|api-ms-win-.*)\\.dll$")
file(GLOB binaries ${root}/bin/*.exe ${root}/bin/*.dll ${root}/bin/*.DLL)
file(GLOB shipped RELATIVE ${root}/bin ${root}/bin/*)
string(TOLOWER "${shipped}" shipped)
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  if(NOT status EQUAL 0 OR NOT imports)
    message(FATAL_ERROR "cannot read the imports of ${binary}")
  endif()
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST shipped AND NOT dll MATCHES "${system}")
      message(FATAL_ERROR "${binary} imports ${dll}, which is neither in the zip nor a Windows system DLL")
    endif()
  endforeach()
endforeach()

# Run from another folder, as a user runs the unpacked program.
file(GLOB qvs ${root}/share/qv32code/scenarios/*.qvs)
list(LENGTH qvs count)
execute_process(COMMAND ${EMULATOR} ${root}/bin/qvsim.exe run ${qvs} WORKING_DIRECTORY ${OUT}/elsewhere
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\n${count} passed, 0 failed")
  message(FATAL_ERROR "the unpacked qvsim.exe did not pass the ${count} scenarios (status ${status}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "${top}[/\\\\]bin[/\\\\]qv32code\\.dll: program QV_PI_Analog-RED")
  message(FATAL_ERROR "the unpacked qvsim.exe did not run the unpacked module:\n${out}")
endif()
execute_process(COMMAND ${EMULATOR} ${root}/bin/qvsim.exe vars RAW_06 WORKING_DIRECTORY ${OUT}/elsewhere
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "RAW_06 +0x006 +UINT +host")
  message(FATAL_ERROR "the unpacked qvsim.exe vars did not show RAW_06 (status ${status}):\n${out}\n${err}")
endif()
file(GLOB left ${OUT}/elsewhere/*)
if(left)
  message(FATAL_ERROR "qvsim.exe left files in the folder it ran in: ${left}")
endif()
