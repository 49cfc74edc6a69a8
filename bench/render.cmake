# Opens a real window: the renderer and the window on top of the default libraries.
target_link_libraries(bench_render PRIVATE wm_render wm_window)
