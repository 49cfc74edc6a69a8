# The platform tests need only the platform layer; linked directly so they build before the app.
target_link_libraries(test_platform PRIVATE wm_platform)
