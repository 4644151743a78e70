# Installs the library and builds a separate project against the installation,
# finding it with find_package(tansy) and with pkg-config.
set(TANSY_CONSUMER_FLAGS "")
if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  set(TANSY_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
add_test(NAME installed_library_consumer
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DCONSUMER_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/consumer
    -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/consumer
    "-DCONSUMER_FLAGS=${TANSY_CONSUMER_FLAGS}"
    -P ${PROJECT_SOURCE_DIR}/cmake/run_consumer.cmake)
