# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, for
# std::thread): `cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake`. Libraries and
# headers come only from the MinGW tree and from CMAKE_PREFIX_PATH (SDL2 built for Windows, see
# scripts/windows-sdl2); programs (cmake's own tools, the icon renderer) from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GARVOK_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${GARVOK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GARVOK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GARVOK_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GARVOK_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
