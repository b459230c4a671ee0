zev_test_area(LAYER engine LINK static CHECKS asan)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
target_link_libraries(${ZEV_TEST_TARGET} PRIVATE PkgConfig::EBUR128)
