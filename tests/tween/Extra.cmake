# The tween tests need only the tween layer; linked directly so they build before the app.
target_link_libraries(test_tween PRIVATE wm_tween)
