# Cross-builds the Windows programs with mingw-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run the .exe files through Wine where it is installed, or through
# the emulator given with -DCMAKE_CROSSCOMPILING_EMULATOR (a list: wine64, or
# a wrapper and its arguments), which is kept as given.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MORVEL_WINE NAMES wine wine64)
  if(MORVEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEL_WINE})
  endif()
endif()
