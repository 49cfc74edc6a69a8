# The level checker (tools/level_check.cpp) is built with these tests and run on the shipped
# levels as a test of its own.
add_executable(level_check ${CMAKE_SOURCE_DIR}/tools/level_check.cpp)
target_link_libraries(level_check PRIVATE wm_app)
set_target_properties(level_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_test(NAME level_check COMMAND level_check ${CMAKE_SOURCE_DIR}/assets/Levels)
set_tests_properties(level_check PROPERTIES LABELS levels TIMEOUT 120)
# shot_search (tools/shot_search.cpp) records the winning scripts of LevelScriptsTest.cpp.
add_executable(shot_search ${CMAKE_SOURCE_DIR}/tools/shot_search.cpp)
target_link_libraries(shot_search PRIVATE wm_app)
set_target_properties(shot_search PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
# level_view (tools/level_view.cpp): top-down pictures of the levels; needs a display.
add_executable(level_view ${CMAKE_SOURCE_DIR}/tools/level_view.cpp)
target_link_libraries(level_view PRIVATE wm_app wm_render wm_window)
set_target_properties(level_view PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
