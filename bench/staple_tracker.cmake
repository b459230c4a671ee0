# The tracker is its own library; it needs only Corehall's public headers.
set(ZEV_BENCH_LINK shared)
target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE zev_staple_tracker)
