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
    # A failure sweep replaces the program's allocator (tests/sweep): no other program links it.
    if(base MATCHES "SweepTest$")
      target_link_libraries(${target} PRIVATE sweep)
    endif()
    target_compile_definitions(${target} PRIVATE OSTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                                 OSTREL_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
    if(base MATCHES "GLTest$")
      add_test(NAME ${target} COMMAND ${PROJECT_SOURCE_DIR}/scripts/own-display $<TARGET_FILE:${target}>
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # The display server draws beside the program.
      set(properties LABELS gl PROCESSORS 2)
    else()
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set(properties LABELS ${subsystem})
    endif()
    # One environment setting for every test (OSTREL_TEST_ENVIRONMENT), which a program may replace with
    # its own (<base>_ENVIRONMENT).
    if(DEFINED ${base}_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${${base}_ENVIRONMENT}")
    elseif(DEFINED OSTREL_TEST_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${OSTREL_TEST_ENVIRONMENT}")
    endif()
    set_tests_properties(${target} PROPERTIES ${properties})
  endforeach()
endfunction()
