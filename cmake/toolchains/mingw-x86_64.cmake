# Cross-compiles for 64-bit x86 Windows with Debian's mingw-w64 toolchain
# (packages g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64).

set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VARNHOLT_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
