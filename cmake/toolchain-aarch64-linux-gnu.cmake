# Cross build for 64-bit ARM Linux (aarch64) on a Debian machine of another
# processor, with Debian's cross compilers and its arm64 multiarch libraries
# (`dpkg --add-architecture arm64`, then the -dev packages of scripts/deps
# with the ":arm64" suffix):
#
#   cmake -S . -B build-arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
#
# The build steps that run a built program (textures, sounds, packs, the
# symbol file) run it through user-mode emulation, qemu-aarch64 from
# Debian's qemu-user package. scripts/cross-arm64 uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORVEL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUORVEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_CROSS_TRIPLE}-g++)

# The target's libraries sit in Debian's multiarch folders of the host's
# root (/usr/lib/aarch64-linux-gnu, /usr/include/aarch64-linux-gnu);
# programs are the host's, libraries and headers the target's.
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUORVEL_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The emulator runs the built programs with the host's root: the arm64
# C library and every other library are Debian's multiarch packages there
# (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu).
find_program(QUORVEL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_QEMU_AARCH64})
