# The stand-in's decoder compiled in, on FFmpeg; no Corehall.
set(ZEV_BENCH_LINK none)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEV_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_sources(${ZEV_BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/standins/media-server/VideoDecoder.cpp)
target_include_directories(${ZEV_BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE PkgConfig::ZEV_BENCH_FFMPEG)
