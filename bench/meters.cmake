find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128_BENCH REQUIRED IMPORTED_TARGET libebur128)
target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE PkgConfig::EBUR128_BENCH)
