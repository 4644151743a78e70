# Checks that the committed named character reference table is what
# tools/gen_char_refs.py generates now, so a stale or hand-edited table fails.
#
# Included from tests/CMakeLists.txt it registers the test; the test runs this
# same file in script mode (cmake -P), which regenerates into a temporary file
# and compares.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(
    COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gen_char_refs.py --output ${OUTPUT}
    RESULT_VARIABLE gen_result)
  if(NOT gen_result EQUAL 0)
    message(FATAL_ERROR "tools/gen_char_refs.py failed (${gen_result})")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}
            ${SOURCE_DIR}/src/char_ref_table.generated.h
    RESULT_VARIABLE compare_result)
  if(NOT compare_result EQUAL 0)
    message(FATAL_ERROR "src/char_ref_table.generated.h is out of date: "
                        "run python3 tools/gen_char_refs.py and commit the result")
  endif()
  return()
endif()

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(TANSY_CHAR_REF_PYTHON ${Python3_EXECUTABLE})
else()
  # Registered anyway so that a missing interpreter fails the test visibly.
  set(TANSY_CHAR_REF_PYTHON python3)
endif()
add_test(NAME char_ref_table_in_sync
  COMMAND ${CMAKE_COMMAND}
    -DPYTHON=${TANSY_CHAR_REF_PYTHON}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/char_ref_table.regenerated.h
    -P ${CMAKE_CURRENT_LIST_FILE})
