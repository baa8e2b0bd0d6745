# GoogleTest for the suite: the machine's own, or, when cross-compiling,
# built from Debian's googletest sources with the same toolchain. Defines
# GTest::gtest_main when it is there, and says what to install when not.
set(SOMMA_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, for cross builds")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found: the tests are left out (apt-get install libgtest-dev)")
  endif()
  return()
endif()

if(NOT EXISTS ${SOMMA_GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(STATUS "GoogleTest's sources not found: the tests are left out (apt-get install googletest)")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SOMMA_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
