# The parse fuzz target, built two ways:
#  - fuzz_corpus: a plain program (any compiler) that runs the target over the
#    stored corpus in fuzz/corpus; registered as a test.
#  - parse_fuzzer: the libFuzzer binary, with -DTANSY_BUILD_FUZZER=ON and
#    clang.  The library is then instrumented for coverage as well.
set(TANSY_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)

add_executable(fuzz_corpus ${TANSY_FUZZ_DIR}/parse_fuzzer.cpp ${TANSY_FUZZ_DIR}/corpus_main.cpp)
target_link_libraries(fuzz_corpus PRIVATE tansy_internal)
# The counting memory hooks are shared with the tests.
target_include_directories(fuzz_corpus PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME fuzz_corpus COMMAND fuzz_corpus ${TANSY_FUZZ_DIR}/corpus)

option(TANSY_BUILD_FUZZER "Build the libFuzzer target fuzz/parse_fuzzer (needs clang)" OFF)
if(TANSY_BUILD_FUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TANSY_BUILD_FUZZER needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(TANSY_FUZZ_INSTRUMENT -fsanitize=fuzzer-no-link,address,undefined)
  target_compile_options(tansy_objects PRIVATE ${TANSY_FUZZ_INSTRUMENT})
  # Everything that links the instrumented code needs the sanitizer runtimes.
  target_link_options(tansy_parser PUBLIC ${TANSY_FUZZ_INSTRUMENT})
  target_link_options(tansy_internal INTERFACE ${TANSY_FUZZ_INSTRUMENT})
  add_executable(parse_fuzzer ${TANSY_FUZZ_DIR}/parse_fuzzer.cpp)
  target_compile_options(parse_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(parse_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(parse_fuzzer PRIVATE tansy_internal)
  target_include_directories(parse_fuzzer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
