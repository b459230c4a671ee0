# Mixlume's idle editor: links the plug-in's shared code.
# Draws, so it runs under a display: xvfb-run -a build/bench_mixlume_idle_editor
set(ZEV_BENCH_LINK shared)
if(TARGET Mixlume)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Mixlume)
else()
  # Plug-ins not configured: an empty program keeps the glob's promise.
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_BENCH_NO_PLUGINS=1)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Corehall::Corehall)
endif()
