# The module qv32code.so: the container, the debug frame, the blocks and the
# program. Its sources form one OBJECT library that the unit tests link
# directly (all but the library's entry, dll_entry, which only a library has); the shared module exports exactly the names in
# container/exports.txt and imports its eight platform functions by name.
set(QV_MODULE_SOURCES
  container/data_access.cpp
  container/entry_point.cpp
  container/init_callback.cpp
  container/module_records.cpp
  container/queries.cpp
  blocks/ai_r.cpp
  blocks/oo2_r.cpp
  blocks/median_r.cpp
  blocks/aired_r.cpp
  program/init_table.cpp
  program/program.cpp)
list(TRANSFORM QV_MODULE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)

add_library(qv32code_objects OBJECT ${QV_MODULE_SOURCES})
target_include_directories(qv32code_objects PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_compile_options(qv32code_objects PRIVATE ${QV_WARNINGS} -fno-exceptions -fno-rtti $<$<NOT:$<BOOL:${WIN32}>>:-fno-plt>)
set_target_properties(qv32code_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The export list, written down once; the linker's version script (Linux) or
# module-definition file (Windows) is made from it.
set(QV_EXPORT_LIST ${PROJECT_SOURCE_DIR}/container/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_EXPORT_LIST})
file(STRINGS ${QV_EXPORT_LIST} QV_EXPORT_NAMES)
target_compile_definitions(qv32code_objects PRIVATE QV_BUILDING_LIBRARY)

# The library's entry is compiled with the module's own flags.
function(qv_module_entry_flags target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS} -fno-exceptions -fno-rtti)
  target_compile_definitions(${target} PRIVATE QV_BUILDING_LIBRARY)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

if(WIN32)
  set(QV_DEF "LIBRARY qv32code.dll\nEXPORTS\n")
  foreach(name IN LISTS QV_EXPORT_NAMES)
    string(APPEND QV_DEF "  ${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qv32code.def CONTENT "${QV_DEF}" @ONLY)
  add_library(qv32code SHARED $<TARGET_OBJECTS:qv32code_objects> ${PROJECT_SOURCE_DIR}/container/dll_entry.cpp
              ${CMAKE_BINARY_DIR}/qv32code.def)
  set_target_properties(qv32code PROPERTIES PREFIX "" OUTPUT_NAME qv32code SUFFIX ".dll")
  target_link_libraries(qv32code PRIVATE qvbifoff qvoosoff)
  # dll_entry (stdcall, so decorated _dll_entry@12) is the DLL's entry point.
  target_link_options(qv32code PRIVATE -static -static-libgcc -Wl,--entry=_dll_entry@12)
else()
  set(QV_VERSION_SCRIPT "{\n  global:\n")
  foreach(name IN LISTS QV_EXPORT_NAMES)
    string(APPEND QV_VERSION_SCRIPT "    ${name};\n")
  endforeach()
  string(APPEND QV_VERSION_SCRIPT "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qv32code.map CONTENT "${QV_VERSION_SCRIPT}" @ONLY)

  add_library(qv32code SHARED $<TARGET_OBJECTS:qv32code_objects> ${PROJECT_SOURCE_DIR}/container/dll_entry.cpp)
  set_target_properties(qv32code PROPERTIES PREFIX "" OUTPUT_NAME qv32code SUFFIX ".so" LINK_DEPENDS ${CMAKE_BINARY_DIR}/qv32code.map)
  target_link_libraries(qv32code PRIVATE qvbifoff qvoosoff)
  target_link_options(qv32code PRIVATE
    -Wl,--version-script=${CMAKE_BINARY_DIR}/qv32code.map
    -Wl,-z,defs
    -Wl,--as-needed
    -static-libgcc)
endif()
qv_module_entry_flags(qv32code)

# Installed with its platform libraries, which it finds beside itself.
set_target_properties(qv32code PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS qv32code
  LIBRARY DESTINATION ${QV_INSTALL_MODULEDIR}
  RUNTIME DESTINATION ${QV_INSTALL_MODULEDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
