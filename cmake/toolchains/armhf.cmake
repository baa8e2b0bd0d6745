# Debian's armhf architecture.
set(somma_triplet arm-linux-gnueabihf)
set(somma_processor armv7l)
set(somma_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
