# The part of the mingw-w64 toolchains that both targets share. The including
# file sets CMAKE_SYSTEM_PROCESSOR and VARNHOLT_MINGW_PREFIX first.

set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: the standard library's threads and mutexes over
# winpthread, which the image links statically.
set(CMAKE_CXX_COMPILER ${VARNHOLT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNHOLT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNHOLT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
