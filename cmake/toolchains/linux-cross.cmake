# Cross-compiling for another Debian architecture with Debian's own cross
# toolchain, with the tests run under qemu's user emulation. Included by the
# file of each architecture beside it, which sets:
#   somma_triplet    the GNU triplet of the toolchain: aarch64-linux-gnu
#   somma_processor  the processor, for CMAKE_SYSTEM_PROCESSOR: aarch64
#   somma_qemu       qemu's name for it: aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${somma_processor})
set(CMAKE_C_COMPILER ${somma_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${somma_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${somma_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests, and the tests that start the program themselves, go through this
# emulator, named here: nothing needs a handler registered with the kernel.
find_program(SOMMA_QEMU qemu-${somma_qemu}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOMMA_QEMU} -L /usr/${somma_triplet})
