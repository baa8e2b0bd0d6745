# Debian's i386 architecture.
set(somma_triplet i686-linux-gnu)
set(somma_processor i686)
set(somma_qemu i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# qemu 7.2 (Debian 12) runs the child of a fork of a dynamically linked i386
# program into a crash; the tests that fork are linked statically there.
set(SOMMA_STATIC_TESTS ON)
