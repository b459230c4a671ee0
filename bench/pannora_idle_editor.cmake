# Pannora's idle editor on the message thread: links the plug-in's shared
# code and loads our media-server stand-in from the build tree.
# Draws, so it runs under a display: xvfb-run -a build/bench_pannora_idle_editor
set(ZEV_BENCH_LINK shared)
if(TARGET Pannora AND TARGET OrvaneMediaServer)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Pannora)
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE
    ZEV_STANDIN_MEDIA_DIR="$<TARGET_FILE_DIR:OrvaneMediaServer>")
  add_dependencies(${ZEV_BENCH_TARGET} OrvaneMediaServer)
else()
  # Plug-ins not configured: an empty program keeps the glob's promise.
  target_compile_definitions(${ZEV_BENCH_TARGET} PRIVATE ZEV_BENCH_NO_PLUGINS=1)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE Corehall::Corehall)
endif()
