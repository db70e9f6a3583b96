# What the Debian cross toolchains share: included by a toolchain file of
# cmake/ after it has set ZEP_CROSS_TRIPLET (the GNU triplet, as Debian names
# the compiler and its sysroot), ZEP_CROSS_PROCESSOR, ZEP_CROSS_DEB_ARCH
# (the package's architecture), ZEP_CROSS_QEMU (the qemu-user program that
# runs the target's programs here) and ZEP_CROSS_LOADER (the target's
# dynamic loader).
#
# The compiler is Debian's g++-<triplet>, its libraries are in /usr/<triplet>
# (the libc6-dev-<arch>-cross packages), and GoogleTest is built for the
# target from Debian's sources in /usr/src/googletest (the googletest
# package), since the machine's own libgtest is built for the machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ZEP_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${ZEP_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZEP_CROSS_TRIPLET}-g++)
set(ZEP_CROSS_SYSROOT /usr/${ZEP_CROSS_TRIPLET})

# Headers, libraries and packages from the target's tree only; programs
# (cpack, dpkg-shlibdeps) from the machine's.
set(CMAKE_FIND_ROOT_PATH ${ZEP_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every test program through qemu-user, which starts it with the
# target's dynamic loader from the sysroot and the sysroot's libraries. Not
# with QEMU_LD_PREFIX (qemu's -L): under it qemu looks every absolute path
# up in the sysroot first, so that "/" lists the sysroot's directory and a
# case-blind walk from the root finds no /tmp; the loader named on the
# command line looks up nothing but the libraries.
find_program(ZEP_CROSS_QEMU_PATH ${ZEP_CROSS_QEMU} PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(ZEP_CROSS_QEMU_PATH)
  # In the cache, where .ci/compare-machines reads it too.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEP_CROSS_QEMU_PATH} ${ZEP_CROSS_SYSROOT}/lib/${ZEP_CROSS_LOADER}
      --library-path ${ZEP_CROSS_SYSROOT}/lib CACHE STRING "How this machine runs the target's programs")
endif()

set(ZEP_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the target of a cross build")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZEP_CROSS_DEB_ARCH} CACHE STRING
    "The Debian architecture of the package")
