# The packages a user installs qvsim from, each holding what `cmake --install`
# lays out: a Debian package from the Linux build (cpack -G DEB) and a zip
# from the Windows build (cpack -G ZIP).
set(QV_PACKAGE_MAINTAINER "qv32code maintainers <maintainers@qv32code.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME qv32code)
set(CPACK_PACKAGE_VENDOR "qv32code")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator host qvsim for the 32-bit code module qv32code")
# The long description, in the lines of a Debian control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "qv32code is the 32-bit loadable code module of the safety application\n"
  "program QV_PI_Analog-RED, with its two platform libraries QVBIFOFF and\n"
  "qvoosoff. qvsim runs it on virtual time from scenario files, checks\n"
  "expectations bit-exact, and writes traces, charts, HTML and JUnit reports\n"
  "and element coverage; it also serves the program to a panel over Modbus\n"
  "TCP and to an editor's debugger.")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Packages carry the programs without their debug information (the build
# tree keeps it).
set(CPACK_STRIP_FILES ON)

# A source package (make package_source) is the checkout without its
# builds, npm packages and history.
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/node_modules(/|$)" "/\\.git(/|$)")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  # qv32code_VERSION_i386.deb, its files below /usr (the generator's default).
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
  # Every program and library of the package is a 32-bit x86 one.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link, as dpkg-shlibdeps finds them (it
  # reads the 32-bit objects' needs from the i386 packages); the platform
  # libraries are the package's own.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
endif()

include(CPack)
