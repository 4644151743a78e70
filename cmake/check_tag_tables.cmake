# Runs the tag-table generator into a scratch file and compares the result
# with the committed header.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -DSCRATCH=... -P check_tag_tables.cmake
cmake_minimum_required(VERSION 3.20)
set(generated "${SCRATCH}/tag_table.generated.h")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${PYTHON}" "${SOURCE_DIR}/tools/gen_tag_table.py" --output "${generated}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/gen_tag_table.py failed (${status})")
endif()
set(committed "${SOURCE_DIR}/src/tag_table.generated.h")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${committed}" "${generated}"
  RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u "${committed}" "${generated}")
  message(FATAL_ERROR "src/tag_table.generated.h differs from what tools/gen_tag_table.py "
    "produces; run `python3 tools/gen_tag_table.py` and commit the result")
endif()
message(STATUS "src/tag_table.generated.h matches the generator's output")
