# The service-client tests need only the client libraries; linked directly so they build before
# the app library has sources.
target_link_libraries(test_sdk_services PRIVATE wm_sdk wm_platform)
