# The service-client tests need only the client libraries; linked directly so they build before
# the app library has sources. Their test servers are cpp-httplib's.
# Debian's cpp-httplib is a compiled library; its pkg-config file carries the matching defines.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_sdk_services PRIVATE PkgConfig::HTTPLIB)

# The program a test kills in the middle of an upload (child/KilledUploader.cpp).
add_executable(killed_uploader ${CMAKE_CURRENT_SOURCE_DIR}/sdk_services/child/KilledUploader.cpp)
target_link_libraries(killed_uploader PRIVATE wm_sdk wm_platform)
add_dependencies(test_sdk_services killed_uploader)
target_compile_definitions(test_sdk_services PRIVATE
  WM_KILLED_UPLOADER="$<TARGET_FILE:killed_uploader>")
