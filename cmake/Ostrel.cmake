# One static library per subsystem folder: every source in the folder is part of it.
# A ThreadSanitizer or fuzz build makes a library only when one of its programs needs it.
function(ostrel_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(OSTREL_TSAN OR OSTREL_FUZZ)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# One test program per test file, named <subsystem>_<file>; CTest runs each program as one test (all
# its cases in one process: starting a sanitized program per case cost more than most cases).
# Extra arguments are the libraries the tests link. A ThreadSanitizer build makes only the programs
# named in OSTREL_TSAN_TESTS. Programs whose file ends in GLTest.cpp open windows and send keys: they
# carry the label gl (in place of their subsystem) and each runs on a virtual display of its own.
function(ostrel_tests subsystem)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    if(OSTREL_TSAN AND NOT base IN_LIST OSTREL_TSAN_TESTS)
      continue()
    endif()
    set(target ${subsystem}_${base})
    add_executable(${target} ${test} $<TARGET_OBJECTS:ostrel_test_driver_settings>)
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_precompile_headers(${target} REUSE_FROM ostrel_test_driver_settings)
    # A failure sweep replaces the program's allocator (tests/sweep): no other program links it.
    if(base MATCHES "SweepTest$")
      target_link_libraries(${target} PRIVATE sweep)
    endif()
    target_compile_definitions(${target} PRIVATE OSTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                                 OSTREL_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
    # A program whose cases take long may be split into <base>_SHARDS tests, each running its share
    # of the cases (GoogleTest's sharding), so that CTest runs them side by side.
    set(shards 1)
    if(DEFINED ${base}_SHARDS)
      set(shards ${${base}_SHARDS})
    endif()
    math(EXPR lastshard "${shards} - 1")
    foreach(shard RANGE ${lastshard})
      set(name ${target})
      set(environment)
      if(shards GREATER 1)
        set(name ${target}_shard${shard})
        set(environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard})
      endif()
      if(base MATCHES "GLTest$")
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/own-display $<TARGET_FILE:${target}>
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        # The display server draws beside the program.
        set(properties LABELS gl PROCESSORS 2)
      else()
        add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set(properties LABELS ${subsystem})
      endif()
      # One environment setting for every test (OSTREL_TEST_ENVIRONMENT), which a program may replace
      # with its own (<base>_ENVIRONMENT).
      if(DEFINED ${base}_ENVIRONMENT)
        list(APPEND environment ${${base}_ENVIRONMENT})
      elseif(DEFINED OSTREL_TEST_ENVIRONMENT)
        list(APPEND environment ${OSTREL_TEST_ENVIRONMENT})
      endif()
      set_tests_properties(${name} PROPERTIES ${properties})
      if(environment)
        # Apart from the other properties: a list of settings would read as property names among them.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
      endif()
    endforeach()
  endforeach()
endfunction()
