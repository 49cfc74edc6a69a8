# The service-client tests need only the client libraries; linked directly so they build before
# the app library has sources. Their test servers are cpp-httplib's.
# Debian's cpp-httplib is a compiled library; its pkg-config file carries the matching defines.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_sdk_services PRIVATE PkgConfig::HTTPLIB)
