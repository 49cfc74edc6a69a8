# Needs only the platform layer, so it builds before the app library has sources.
target_link_libraries(bench_prefs PRIVATE wm_platform)
