# Hosts the built VST3 bundle through the hosting JUCE library.
if(TARGET Pannora_VST3)
  include(${CMAKE_SOURCE_DIR}/cmake/JuceHostingLibrary.cmake)
  target_link_libraries(${ZEV_BENCH_TARGET} PRIVATE zev_juce_hosting)
  zev_link_plugin_bundles(${ZEV_BENCH_TARGET} Pannora)
else()
  set_target_properties(${ZEV_BENCH_TARGET} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
