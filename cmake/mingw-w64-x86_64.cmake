# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC (posix threads, for std::thread and
# std::mutex). Libraries are searched only in the cross prefix named by SARVIK_WINDOWS_PREFIX (a cache
# variable or the environment), never in the host's folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SARVIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SARVIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SARVIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SARVIK_MINGW}-windres)
set(CMAKE_AR ${SARVIK_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${SARVIK_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT SARVIK_WINDOWS_PREFIX AND DEFINED ENV{SARVIK_WINDOWS_PREFIX})
    set(SARVIK_WINDOWS_PREFIX "$ENV{SARVIK_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SARVIK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${SARVIK_WINDOWS_PREFIX} /usr/${SARVIK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built during a configure step (try_run) run under wine.
find_program(SARVIK_WINE wine)
if(SARVIK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${SARVIK_WINE})
endif()
