# The public header compiles as strict C99 and a C program links against the
# shared library; the C++ layout test compiles the header as strict C++.
add_executable(c_header_check ${CMAKE_CURRENT_SOURCE_DIR}/c_header_check.c)
set_target_properties(c_header_check PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
  C_EXTENSIONS OFF)
target_compile_options(c_header_check PRIVATE -Wall -Wextra -Werror -pedantic)
target_link_libraries(c_header_check PRIVATE tansy_parser)
add_test(NAME c_header_check COMMAND c_header_check)
set_tests_properties(c_header_check PROPERTIES PASS_REGULAR_EXPRESSION "ok\n")

if(TARGET layout_test)
  target_compile_options(layout_test PRIVATE -Wall -Wextra -Werror -Wpedantic)
endif()
