# The breakout player's frame cost on a GL context with four mirrored
# Pannora instances and the veils on: links the plug-in's shared code.
# Draws, so it runs under a display: xvfb-run -a build/bench_breakout_player
set(ZEV_BENCH_LINK shared)
if(TARGET Pannora)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
else()
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_BENCH_NO_PLUGINS=1)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Corehall::Corehall)
endif()
