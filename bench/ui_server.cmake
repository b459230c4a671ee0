# The benchmark reuses the loopback peers of the server tests.
target_include_directories(${ZEV_BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
