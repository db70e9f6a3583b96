# 64-bit ARM Linux (Debian arm64; Raspberry Pi OS 64-bit) with Debian's
# g++-aarch64-linux-gnu: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# (or make ARCH=arm64).
set(ZEP_CROSS_TRIPLET aarch64-linux-gnu)
set(ZEP_CROSS_PROCESSOR aarch64)
set(ZEP_CROSS_DEB_ARCH arm64)
set(ZEP_CROSS_QEMU qemu-aarch64)
set(ZEP_CROSS_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
