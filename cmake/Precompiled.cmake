# Precompiled headers. Most of the time spent compiling a test or a plug-in
# file goes into parsing GoogleTest and JUCE's module headers; with these
# each target parses them once. The headers are only added in front of each
# file: every file still includes what it uses.
include_guard(GLOBAL)

# In <out>: <target> and every name it links, directly or through targets
# (a target imported in another folder is only a name here).
function(zev_link_closure target out)
  set(_seen "")
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(NOT TARGET ${_t})
      continue()
    endif()
    set(_links "")
    get_target_property(_type ${_t} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_l IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(NOT _l MATCHES "^\\$<")
        list(APPEND _queue ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# A plug-in's or the framework's JUCE code.
function(zev_precompile_juce target)
  target_precompile_headers(${target} PRIVATE
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>)
endfunction()

# A test program: GoogleTest, the standard headers most tests use, and JUCE
# when the program links it. The header is compiled once for all programs
# that would compile it alike, by a library of one empty file of its own:
# what tells them apart is the JUCE library they link, the plug-in whose
# definitions they take and the _REENTRANT that avahi's flags add, since the
# header's text tests those (GCC refuses a header built with other macros).
function(zev_precompile_test target)
  zev_link_closure(${target} _linked)
  set(_kind plain)
  if(zev_juce_hosting IN_LIST _linked)
    set(_kind juce_hosting)
  elseif(zev_juce IN_LIST _linked)
    set(_kind juce)
  endif()
  foreach(_t IN LISTS _linked)
    if(TARGET ${_t})
      get_target_property(_plugin_code ${_t} JUCE_PLUGIN_CODE)
      if(_plugin_code)
        string(APPEND _kind _${_t})
        break()
      endif()
    endif()
  endforeach()
  if("PkgConfig::ZEV_DNS_SD" IN_LIST _linked)
    string(APPEND _kind _reentrant)
  endif()

  set(_owner zev_test_pch_${_kind})
  if(NOT TARGET ${_owner})
    set(_empty ${CMAKE_BINARY_DIR}/${_owner}.cpp)
    file(CONFIGURE OUTPUT ${_empty} CONTENT "")
    add_library(${_owner} OBJECT ${_empty})
    get_target_property(_libs ${target} LINK_LIBRARIES)
    target_link_libraries(${_owner} PRIVATE ${_libs})
    # Compiled as the programs are: a later -fPIE cancels a library's -fPIC.
    target_compile_options(${_owner} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    target_precompile_headers(${_owner} PRIVATE
      <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <functional> <memory> <string> <thread> <vector>)
    if(NOT _kind MATCHES "^plain")
      target_precompile_headers(${_owner} PRIVATE <juce_audio_processors/juce_audio_processors.h>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# A test program's files are compiled a few at a time in one unit, which
# parses the shared header and instantiates GoogleTest's and JUCE's templates
# once for all of them. A file that includes X11's headers stays on its own:
# their macros (KeyPress, Bool, None...) break the JUCE code after them.
function(zev_unity_test target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(_sources ${target} SOURCES)
  foreach(_source IN LISTS _sources)
    get_filename_component(_path ${_source} ABSOLUTE)
    if(_path MATCHES "\\.cpp$" AND EXISTS ${_path})
      file(STRINGS ${_path} _x11 REGEX "#include [<\"](X11/|.*virtual_display\\.h)")
      if(_x11)
        set_source_files_properties(${_path} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()
