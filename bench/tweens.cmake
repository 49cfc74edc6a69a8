# Needs only the tween layer, so it builds before the app library has sources.
target_link_libraries(bench_tweens PRIVATE wm_tween)
