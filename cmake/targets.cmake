# qb_library(<folder> [EXCLUDE file...]): a static library qb_<folder> of every .cpp in src/<folder>.
function(qb_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${name}/${ex})
  endforeach()
  if(NOT sources)
    # A folder whose code has not been written yet still yields a (empty) library.
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(qb_${name} STATIC ${sources})
  target_include_directories(qb_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# qb_test(<folder> [DATA] [SHARDS n] <libraries...>): one GoogleTest program per folder of
# tests/. DATA: it reads the build's data/, so building it alone writes data/ too. A program of
# long tests runs as n tests of ctest, each a share of its cases (GoogleTest's sharding), so
# that they run side by side.
function(qb_test name)
  cmake_parse_arguments(ARG "DATA" "SHARDS" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} qb_build_paths
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_DATA AND TARGET qb_assets)
    add_dependencies(test_${name} qb_assets)
  endif()
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    set(test ${name}_${n}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
