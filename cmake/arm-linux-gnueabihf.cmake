# 32-bit ARM Linux with hardware floating point (Debian armhf; Raspberry Pi
# OS 32-bit) with Debian's g++-arm-linux-gnueabihf:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake (or make ARCH=armhf).
# The 64-bit file offsets and time_t that a 32-bit build needs are set for
# every build in the top CMakeLists.txt, so a build on the board gets them too.
set(ZEP_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZEP_CROSS_PROCESSOR arm)
set(ZEP_CROSS_DEB_ARCH armhf)
set(ZEP_CROSS_QEMU qemu-arm)
set(ZEP_CROSS_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
