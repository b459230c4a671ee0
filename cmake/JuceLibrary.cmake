# JUCE, compiled once per build directory into one static library that every
# plug-in of the suite links (the modules are not recompiled per plug-in).
# Each bundle still gets its own copy of JUCE's statics: the library is
# static, hidden and position-independent.
#
# JUCE's own sources never get our warning or floating-point flags
# (zev_own_flags) and are never sanitized: the sanitizer builds check our
# code against this plain library.
include(${CMAKE_CURRENT_LIST_DIR}/JucePatched.cmake)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEV_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg libcurl zlib)
# The web view (juce::WebBrowserComponent) is WebKitGTK; JUCE compiles
# against its headers and loads the libraries at run time, so no bundle
# links them (a host that never opens a web editor never maps them).
pkg_check_modules(ZEV_JUCE_WEB_LIBS REQUIRED webkit2gtk-4.0 gtk+-x11-3.0)

add_library(zev_juce STATIC)
target_link_libraries(zev_juce
  PRIVATE
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_core
    juce::juce_cryptography
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl
  PUBLIC
    # Debian's JUCE leaves out its bundled image and compression libraries.
    PkgConfig::ZEV_JUCE_SYSTEM_LIBS)
target_include_directories(zev_juce SYSTEM PRIVATE ${ZEV_JUCE_WEB_LIBS_INCLUDE_DIRS})
target_compile_options(zev_juce PRIVATE ${ZEV_JUCE_WEB_LIBS_CFLAGS_OTHER})
# The settings every user of the library must see identically.
target_compile_definitions(zev_juce PUBLIC
  JUCE_USE_CURL=1
  JUCE_WEB_BROWSER=1
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  # Plug-ins never run a modal loop inside a host.
  JUCE_MODAL_LOOPS_PERMITTED=0)
# The sanitizer builds check our code; JUCE there only has to compile fast.
if(ZEV_SANITIZE)
  target_compile_options(zev_juce PRIVATE -O0)
endif()
# The modules' include paths and definitions (JUCE_MODULE_AVAILABLE_*, the
# global-settings marker) reach every user, the plug-in wrappers included.
target_include_directories(zev_juce INTERFACE $<TARGET_PROPERTY:zev_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zev_juce INTERFACE $<TARGET_PROPERTY:zev_juce,COMPILE_DEFINITIONS>)
set_target_properties(zev_juce PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
