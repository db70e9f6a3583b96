# Cross-builds the Windows (x86-64) programs with Debian's MinGW-w64 (the
# posix threads variant, which std::thread needs), linked statically so
# that no DLL has to stand beside them. The tests run under wine.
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
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GoogleTest built for Windows from Debian's sources, as the other cross
# builds build it (the top CMakeLists.txt).
set(ZEP_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
find_program(ZEP_WINE NAMES wine64 wine)
# Wine started without address randomisation (setarch -R, util-linux), and
# so every program it starts in turn. Debian's wine runs without its
# preloader: the loader sits at 0x7d000000 and, randomised, its heap lands
# anywhere in the gigabyte above it; now and then (twice in 17 runs of the
# suite here, some 5,400 starts) over the page that Windows keeps its shared
# user data at, 0x7ffe0000, and wine ends with status 1 before the program
# begins ("failed to map the shared user data", unseen under
# WINEDEBUG=-all). Not randomised, the heap follows the loader, far below
# that page.
find_program(ZEP_SETARCH setarch)
if(ZEP_WINE)
  set(zep_wine ${ZEP_WINE})
  if(ZEP_SETARCH)
    set(zep_wine ${ZEP_SETARCH} -R ${ZEP_WINE})
  endif()
  # In the cache, where .ci/compare-machines and bench/run read it too.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${zep_wine}" CACHE STRING "How this machine runs the target's programs")
endif()
