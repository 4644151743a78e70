# Conformance runner for the html5lib tokenizer tests (tokenizer/*.test).
find_package(nlohmann_json REQUIRED)
add_executable(html5lib_tokenizer_runner ${CMAKE_CURRENT_SOURCE_DIR}/html5lib_tokenizer_runner.cpp)
target_link_libraries(html5lib_tokenizer_runner PRIVATE tansy_internal nlohmann_json::nlohmann_json)
target_include_directories(html5lib_tokenizer_runner PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(html5lib_tokenizer_runner PRIVATE
  TANSY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TANSY_DEFAULT_HTML5LIB_TESTS="${PROJECT_SOURCE_DIR}/../shared/html5lib-tests")
add_test(NAME html5lib_tokenizer COMMAND html5lib_tokenizer_runner)
# 77: the suite is absent (outside CI), reported as skipped.
set_tests_properties(html5lib_tokenizer PROPERTIES SKIP_RETURN_CODE 77)
