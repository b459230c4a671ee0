# JUCE with VST3 and LV2 hosting, for the programs that load the built
# bundles as a host does (tests/plugin_hosting, the hosted benchmark).
# Compiled once per build directory and kept apart from zev_juce: the
# plug-ins never carry hosting code. Needs JuceLibrary.cmake (the JUCE
# package and the system libraries).
include_guard(GLOBAL)

add_library(zev_juce_hosting STATIC)
target_link_libraries(zev_juce_hosting
  PRIVATE
    juce::juce_audio_basics
    juce::juce_audio_processors
    juce::juce_core
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
  PUBLIC
    PkgConfig::ZEV_JUCE_SYSTEM_LIBS)
target_compile_definitions(zev_juce_hosting PUBLIC
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_LV2=1
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  # The host programs pump the message loop while they wait.
  JUCE_MODAL_LOOPS_PERMITTED=1)
# Only the host side of test and benchmark programs: its compile time
# matters more than its speed (the plug-ins keep their own optimisation).
target_compile_options(zev_juce_hosting PRIVATE -O1)
target_include_directories(zev_juce_hosting INTERFACE $<TARGET_PROPERTY:zev_juce_hosting,INCLUDE_DIRECTORIES>)
target_compile_definitions(zev_juce_hosting INTERFACE $<TARGET_PROPERTY:zev_juce_hosting,COMPILE_DEFINITIONS>)

# Where a plug-in's built bundles are, for a program that hosts them:
# ZEV_<NAME>_VST3 the .vst3 bundle, ZEV_<NAME>_LV2_FOLDER the folder that
# holds the .lv2 bundle (what an LV2 search path names).
function(zev_link_plugin_bundles target plugin)
  string(TOUPPER ${plugin} _name)
  target_compile_definitions(${target} PRIVATE
    ZEV_${_name}_VST3="$<TARGET_FILE_DIR:${plugin}_VST3>/../.."
    ZEV_${_name}_LV2_FOLDER="$<TARGET_FILE_DIR:${plugin}_LV2>/..")
  add_dependencies(${target} ${plugin}_VST3 ${plugin}_LV2)
endfunction()
