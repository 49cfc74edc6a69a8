# model_sheet: contact sheets of the procedural models as PNGs, for checking them by eye.
# Not part of the game. Include this file from the top-level CMakeLists.txt to build it:
#   include(tools/model_sheet.cmake)
# Run: xvfb-run -a -s "-screen 0 1280x1400x24" build/tools/model_sheet OUT_DIR [--zoom] [--walk T]
add_executable(model_sheet ${CMAKE_SOURCE_DIR}/tools/model_sheet.cpp)
target_link_libraries(model_sheet PRIVATE wm_game wm_render wm_window)
set_target_properties(model_sheet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
