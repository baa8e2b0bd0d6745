# Windows on x86-64, cross-compiled with Debian's MinGW-w64 in its POSIX-thread
# variant (the one that can build GoogleTest), the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so that the executables need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(SOMMA_WINE wine)
if(SOMMA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SOMMA_WINE})
endif()
