# The video renderer's frame-step costs on a GL context: links the plug-in's
# shared code and loads the media-server stand-in from the build tree.
# Draws, so it runs under a display: xvfb-run -a build/bench_video_frame_step
set(ZEV_BENCH_LINK shared)
if(TARGET Pannora)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_STANDIN_MEDIA_DIR="$<TARGET_FILE_DIR:OrvaneMediaServer>")
  add_dependencies(${ZEV_BENCH_TARGET} OrvaneMediaServer)
else()
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_BENCH_NO_PLUGINS=1)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Corehall::Corehall)
endif()
