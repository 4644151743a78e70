# The committed tag tables must be exactly what the generator produces.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME tag_tables_match_generator
  COMMAND ${CMAKE_COMMAND}
    -DPYTHON=${Python3_EXECUTABLE}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/tag_tables
    -P ${PROJECT_SOURCE_DIR}/cmake/check_tag_tables.cmake)
