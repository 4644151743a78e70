# The command-line tool and the example programs, run as a user would run
# them (tests/tansy_parse_test.cpp starts the binaries and checks their
# output and exit status).
if(TARGET tansy-parse AND TARGET walk_tree_c AND TARGET walk_tree_cpp AND TARGET tansy_parse_test)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(tansy_parse_test PRIVATE nlohmann_json::nlohmann_json)
  add_dependencies(tansy_parse_test tansy-parse walk_tree_c walk_tree_cpp)
  target_compile_definitions(tansy_parse_test PRIVATE
    TANSY_PARSE_BINARY="$<TARGET_FILE:tansy-parse>"
    WALK_TREE_C_BINARY="$<TARGET_FILE:walk_tree_c>"
    WALK_TREE_CPP_BINARY="$<TARGET_FILE:walk_tree_cpp>")
endif()
