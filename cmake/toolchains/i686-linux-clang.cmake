# The 32-bit x86 target built with clang, for the fuzz targets: libFuzzer and
# the sanitizers come with Debian's clang runtime (libclang-rt-14-dev), which
# has them for i386. The numeric flags are those of every other build.
include(${CMAKE_CURRENT_LIST_DIR}/i686-linux.cmake)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
