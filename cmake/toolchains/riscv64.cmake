# Debian's riscv64 architecture.
set(somma_triplet riscv64-linux-gnu)
set(somma_processor riscv64)
set(somma_qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
