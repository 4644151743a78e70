# The command-line tool and the example programs, run as a user would run
# them: tansy_parse_test checks the tool's command line, exit status and
# robustness, tansy_parse_output_test what the tool and the examples print.
find_package(nlohmann_json 3 REQUIRED)
foreach(test_target tansy_parse_test tansy_parse_output_test)
  if(TARGET ${test_target})
    target_link_libraries(${test_target} PRIVATE nlohmann_json::nlohmann_json)
    add_dependencies(${test_target} tansy-parse walk_tree_c walk_tree_cpp)
    target_compile_definitions(${test_target} PRIVATE
      TANSY_PARSE_BINARY="$<TARGET_FILE:tansy-parse>"
      WALK_TREE_C_BINARY="$<TARGET_FILE:walk_tree_c>"
      WALK_TREE_CPP_BINARY="$<TARGET_FILE:walk_tree_cpp>")
  endif()
endforeach()
