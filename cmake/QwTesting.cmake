# Environment of every test under the sanitizers: one place for the leak suppressions.
set(QW_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")

# The fonts of the engine's pixel tests, pinned (test-fonts.conf).
set(QW_TEST_FONTS "FONTCONFIG_FILE=${CMAKE_CURRENT_LIST_DIR}/test-fonts.conf")

# One test program per test file, so that each area of tests builds and fails on its own.
# Test suites whose name contains "Concurrent" also run in the ThreadSanitizer build.
# In the ordinary build each program also runs whole, once, in a random order (the test
# <program>_shuffled; GoogleTest prints the seed, and --gtest_random_seed=<seed> repeats that
# order): each test runs alone in a process of its own otherwise, so only this run shows a test
# that leans on what another one left in the process. The sanitised builds leave it out, for time.
# DEPENDS names targets that each test program needs built before it runs (a program it starts).
#   qw_add_gtests(<prefix> <dir> LIBS <libs...> [INCLUDES <dirs...>] [DEFINES <definitions...>]
#                 [ENVIRONMENT <NAME=value>] [DEPENDS <targets...>])
function(qw_add_gtests prefix dir)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "LIBS;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  # A further variable goes in as a modification of its own: the discovery script would split a
  # list of several in one property.
  set(more "")
  if(ARG_ENVIRONMENT)
    string(REGEX REPLACE "^([^=]+)=" "\\1=set:" modification "${ARG_ENVIRONMENT}")
    set(more ENVIRONMENT_MODIFICATION "${modification}")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${tests})
    # The ThreadSanitizer build only runs the concurrent suites: build no other test program there.
    if(QW_TSAN)
      file(STRINGS ${src} concurrent REGEX "Concurrent")
      if(NOT concurrent)
        continue()
      endif()
    endif()
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${prefix} ENVIRONMENT "${QW_TEST_ENVIRONMENT}" ${more})
    if(NOT QW_SANITIZE AND NOT QW_TSAN)
      add_test(NAME ${target}_shuffled COMMAND ${target} --gtest_shuffle)
      set_tests_properties(${target}_shuffled PROPERTIES
        LABELS "${prefix};shuffled" ENVIRONMENT "${QW_TEST_ENVIRONMENT}" ${more})
    endif()
  endforeach()
endfunction()

# libFuzzer targets (clang only), each run for a short, bounded time as a test.
#   qw_add_fuzzers(<dir> LIBS <libs...>)
function(qw_add_fuzzers dir)
  if(NOT QW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  foreach(src ${fuzzers})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # New inputs go to a folder of the build; the seed corpus in the source tree is only read.
    set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_found)
    file(MAKE_DIRECTORY ${found})
    set(seeds "")
    if(IS_DIRECTORY ${dir}/corpus/${name})
      set(seeds ${dir}/corpus/${name})
    endif()
    add_test(NAME ${name}
      COMMAND ${name} -max_total_time=20 -rss_limit_mb=4096 -print_final_stats=1 ${found} ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120 ENVIRONMENT "${QW_TEST_ENVIRONMENT}")
  endforeach()
endfunction()

# Libraries that fuzzers reach get coverage instrumentation, so that the fuzzer sees inside them.
function(qw_fuzz_instrument target)
  if(QW_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
