# The rooms of the program: each folder under src/ is one library target,
# which says what other rooms it uses. Everything is included from the one
# root src/, so every #include names its room ("console/keys/key_reader.h"),
# and a room's sources may include only their own room's headers and those of
# the rooms it uses: configuring fails on any other.

# somma_room(TARGET SOURCES file... [USES room...])
function(somma_room target)
  cmake_parse_arguments(PARSE_ARGV 1 room "" "" "SOURCES;USES")
  add_library(${target} STATIC ${room_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC somma_options ${room_USES})

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY somma_room_folder_${target} ${folder})
  set(allowed ${folder})
  foreach(used IN LISTS room_USES)
    get_property(used_folder GLOBAL PROPERTY somma_room_folder_${used})
    list(APPEND allowed ${used_folder})
  endforeach()
  # Every source of the folder, whichever platform builds it; tests aside.
  file(GLOB files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER files EXCLUDE REGEX "_test\\.cc$")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(.+)/[^/]+\".*$" "\\1" included "${line}")
      if(NOT included IN_LIST allowed)
        message(FATAL_ERROR "${file}: ${line}\n  The room ${folder} may include only from: ${allowed}")
      endif()
    endforeach()
  endforeach()
endfunction()

# somma_unit_test(TARGET SOURCES file... LIBRARIES target...): a room's
# tests, beside it, when GoogleTest is there.
function(somma_unit_test target)
  cmake_parse_arguments(PARSE_ARGV 1 unit "" "" "SOURCES;LIBRARIES")
  if(NOT SOMMA_HAS_TESTS)
    return()
  endif()
  add_executable(${target} ${unit_SOURCES})
  target_link_libraries(${target} PRIVATE ${unit_LIBRARIES} test_support GTest::gtest_main)
  somma_add_gtests(${target})
endfunction()

# Each case a test of its own, where starting an executable is cheap; one test
# for the whole executable under wine, where every start costs.
function(somma_add_gtests target)
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      PROPERTIES TIMEOUT 120 ${ARGN})
  endif()
endfunction()
