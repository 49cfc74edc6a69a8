# Opens a real window: the renderer and the window on top of the default libraries. Without a
# display the test skips itself; CI runs it under xvfb-run.
target_link_libraries(test_${name} PRIVATE wm_render wm_window)
