# Precompiled headers. Most of the time spent compiling a test or a plug-in
# file goes into parsing GoogleTest and JUCE's module headers; with these
# each target parses them once. The headers are only added in front of each
# file: every file still includes what it uses.
include_guard(GLOBAL)

# TRUE in <out> when <target> links JUCE (our JUCE library or the hosting
# one), directly or through the targets it links.
function(zev_links_juce target out)
  set(_seen "")
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t STREQUAL "zev_juce" OR _t STREQUAL "zev_juce_hosting")
      set(${out} TRUE PARENT_SCOPE)
      return()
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
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# A plug-in's or the framework's JUCE code.
function(zev_precompile_juce target)
  target_precompile_headers(${target} PRIVATE
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>)
endfunction()

# A test program: GoogleTest, the standard headers most tests use, and JUCE
# when the program links it. Only where it pays: the header is compiled once
# per program (JUCE's takes about as long as three test files save).
function(zev_precompile_test target)
  get_target_property(_sources ${target} SOURCES)
  list(LENGTH _sources _count)
  zev_links_juce(${target} _juce)
  if(_count LESS 2 OR (_juce AND _count LESS 3))
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <functional> <memory> <string> <thread> <vector>)
  if(_juce)
    target_precompile_headers(${target} PRIVATE <juce_audio_processors/juce_audio_processors.h>)
  endif()
endfunction()
