# Debian's arm64 architecture.
set(somma_triplet aarch64-linux-gnu)
set(somma_processor aarch64)
set(somma_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
