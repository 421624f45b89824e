# A cross build for arm64 (64-bit Debian on a bench's small board: a
# Raspberry Pi with a CAN controller) with Debian's cross toolchain,
# crossbuild-essential-arm64, for trying programs on a board by hand.  Only
# the command line is built for it: no window, no tests (neither Qt nor
# GoogleTest is needed for arm64):
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
#         -DPELLARIN_WINDOW=OFF -DPELLARIN_TESTS=OFF
#   cmake --build build-arm64
# The programs run on this machine under qemu-user: qemu-aarch64 PROGRAM.
# The arm64 package is Debian's cross build instead (docs/installing.md, "For arm64"):
#   dpkg-buildpackage -b -a arm64 -Pnocheck,pkg.pellarin.nowindow
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers of the target only; programs of this machine.  The
# target's libraries that Debian installs beside this machine's (multiarch:
# zlib1g-dev:arm64) lie under this machine's root, in
# /usr/lib/aarch64-linux-gnu, which CMAKE_LIBRARY_ARCHITECTURE picks there.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
