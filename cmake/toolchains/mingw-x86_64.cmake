# Cross-compiles for 64-bit x86 Windows with Debian's mingw-w64 toolchain
# (packages g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VARNHOLT_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model: the standard library's threads and mutexes over
# winpthread, which the image links statically.
set(CMAKE_CXX_COMPILER ${VARNHOLT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNHOLT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNHOLT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
