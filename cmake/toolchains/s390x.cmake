# Debian's s390x architecture.
set(somma_triplet s390x-linux-gnu)
set(somma_processor s390x)
set(somma_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
