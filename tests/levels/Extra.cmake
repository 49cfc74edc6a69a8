# The level checker (tools/level_check.cpp, built with the tools) run on the shipped levels as
# a test of its own.
if(TARGET level_check)
  add_test(NAME level_check COMMAND level_check ${CMAKE_SOURCE_DIR}/assets/Levels)
  set_tests_properties(level_check PROPERTIES LABELS levels TIMEOUT 120)
endif()
target_link_libraries(test_levels PRIVATE wm_level_bot)
