# 32-bit x86 target on a 64-bit Debian host (g++-multilib).
# Every REAL operation must be exactly one IEEE single rounding: SSE2 arithmetic,
# no x87 excess precision and no fused multiply-add contraction.
set(QV32_ARCH_FLAGS "-m32 -msse2 -mfpmath=sse -ffp-contract=off")

set(CMAKE_C_FLAGS_INIT "${QV32_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QV32_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Look for libraries in the i386 multiarch folders, never in the 64-bit ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB32_PATHS TRUE)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
