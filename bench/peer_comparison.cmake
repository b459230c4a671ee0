# Peers the comparison benchmark runs against; never linked into Corehall.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPATIALAUDIO_BENCH REQUIRED IMPORTED_TARGET spatialaudio)
pkg_check_modules(EBUR128_PEER_BENCH REQUIRED IMPORTED_TARGET libebur128)
target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE PkgConfig::SPATIALAUDIO_BENCH PkgConfig::EBUR128_PEER_BENCH)
