# The UI server and client run on libuv (Debian libuv1-dev). HTTP request
# lines and headers are parsed by picohttpparser's phr_parse_request, which
# Debian ships inside libh2o (libh2o-dev); shell/PicoHttpParser.h declares it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUV REQUIRED IMPORTED_TARGET libuv)
find_library(H2O_LIBRARY NAMES h2o REQUIRED)
target_link_libraries(corehall_deps INTERFACE PkgConfig::LIBUV ${H2O_LIBRARY})
