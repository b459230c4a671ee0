zev_test_area(LAYER engine LINK static CHECKS asan)
# The physical checks read the KEMAR measurements through libmysofa.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEV_MYSOFA REQUIRED IMPORTED_TARGET libmysofa)
target_link_libraries(${ZEV_TEST_TARGET} PRIVATE PkgConfig::ZEV_MYSOFA)
