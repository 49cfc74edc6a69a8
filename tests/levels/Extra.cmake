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
# level_bot (tools/level_bot*.cpp): the player bot that measures the levels' difficulty; its
# logic is a library the level tests use too.
add_library(wm_level_bot STATIC ${CMAKE_SOURCE_DIR}/tools/level_bot_lib.cpp)
target_link_libraries(wm_level_bot PUBLIC wm_app)
target_include_directories(wm_level_bot PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(level_bot ${CMAKE_SOURCE_DIR}/tools/level_bot.cpp)
target_link_libraries(level_bot PRIVATE wm_level_bot)
set_target_properties(level_bot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_libraries(test_levels PRIVATE wm_level_bot)
