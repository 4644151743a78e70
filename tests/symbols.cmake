# The shared library exports exactly the listed symbols and carries its SONAME.
find_program(TANSY_NM nm REQUIRED)
find_program(TANSY_READELF readelf REQUIRED)
add_test(NAME exported_symbols
  COMMAND ${CMAKE_COMMAND}
    -DLIBRARY=$<TARGET_FILE:tansy_parser>
    -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/exported_symbols.txt
    -DSONAME=$<TARGET_SONAME_FILE_NAME:tansy_parser>
    -DNM=${TANSY_NM}
    -DREADELF=${TANSY_READELF}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_symbols.cmake)

# The SONAME itself is part of the interface.
add_test(NAME library_soname
  COMMAND ${CMAKE_COMMAND} -E echo $<TARGET_SONAME_FILE_NAME:tansy_parser>)
set_tests_properties(library_soname PROPERTIES
  PASS_REGULAR_EXPRESSION "^libtansy_parser\\.so\\.0\n$")

# Only the default hooks call the system allocator.
add_test(NAME allocation_only_through_hooks
  COMMAND ${CMAKE_COMMAND}
    -DNM=${TANSY_NM}
    "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:tansy_objects>,|>"
    -DALLOWED=util.cpp
    -P ${PROJECT_SOURCE_DIR}/cmake/check_allocation_calls.cmake)
