# Helmix's clock as the plug-in runs it: against libCorehall.so.
set(ZEV_BENCH_LINK shared)
if(TARGET helmix_clock)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE helmix_clock)
else()
  # Plug-ins not configured: an empty program keeps the glob's promise.
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_BENCH_NO_PLUGINS=1)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Corehall::Corehall)
endif()
