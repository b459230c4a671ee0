# JUCE 7.0.5 from Debian's juce-modules-source, with the few mends we carry
# for faults that reach users and cannot be avoided from our side.
#
# Each mend is one file in cmake/juce-patches/ (applied in name order with
# `patch -p1` inside the modules folder; its head says what it mends). The
# patches go onto a copy of Debian's modules in the build folder, made again
# whenever a patch changes; Debian's files are never touched. The package's
# own JUCEConfig.cmake is then read as it stands, pointed at that copy.
include_guard(GLOBAL)

find_path(ZEV_JUCE_CMAKE_DIR JUCEConfig.cmake
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake /usr/lib/cmake
  PATH_SUFFIXES JUCE-7.0.5
  NO_DEFAULT_PATH REQUIRED)
file(READ ${ZEV_JUCE_CMAKE_DIR}/JUCEConfig.cmake _zev_juce_config)
if(NOT _zev_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
  message(FATAL_ERROR "JUCE: no modules folder named in ${ZEV_JUCE_CMAKE_DIR}/JUCEConfig.cmake")
endif()
set(_zev_juce_modules ${CMAKE_MATCH_1})

file(GLOB _zev_juce_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT _zev_juce_patches)
# An edited patch makes CMake run again (the glob only sees files come and go).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zev_juce_patches})
set(_zev_juce_wanted "${_zev_juce_modules}\n")
foreach(_patch IN LISTS _zev_juce_patches)
  file(SHA256 ${_patch} _hash)
  get_filename_component(_name ${_patch} NAME)
  string(APPEND _zev_juce_wanted "${_name} ${_hash}\n")
endforeach()

set(ZEV_JUCE_PATCHED_DIR ${CMAKE_BINARY_DIR}/juce-patched)
set(_zev_juce_stamp ${ZEV_JUCE_PATCHED_DIR}/applied.txt)
set(_zev_juce_applied "")
if(EXISTS ${_zev_juce_stamp})
  file(READ ${_zev_juce_stamp} _zev_juce_applied)
endif()
if(NOT _zev_juce_applied STREQUAL _zev_juce_wanted)
  file(REMOVE_RECURSE ${ZEV_JUCE_PATCHED_DIR})
  file(COPY ${_zev_juce_modules}/ DESTINATION ${ZEV_JUCE_PATCHED_DIR}/modules)
  foreach(_patch IN LISTS _zev_juce_patches)
    execute_process(
      COMMAND patch -p1 --batch --forward --no-backup-if-mismatch -i ${_patch}
      WORKING_DIRECTORY ${ZEV_JUCE_PATCHED_DIR}/modules
      RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _result EQUAL 0)
      file(REMOVE_RECURSE ${ZEV_JUCE_PATCHED_DIR})
      message(FATAL_ERROR "JUCE: ${_patch} does not apply to ${_zev_juce_modules}:\n${_out}")
    endif()
  endforeach()
  file(WRITE ${_zev_juce_stamp} "${_zev_juce_wanted}")
  list(LENGTH _zev_juce_patches _count)
  message(STATUS "JUCE: ${_count} patches applied to a copy of ${_zev_juce_modules}")
endif()

# Debian's config, pointed at the copy (its includes name its own folder).
string(REPLACE "${_zev_juce_modules}" "${ZEV_JUCE_PATCHED_DIR}/modules" _zev_juce_config "${_zev_juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${ZEV_JUCE_CMAKE_DIR}" _zev_juce_config "${_zev_juce_config}")
file(WRITE ${ZEV_JUCE_PATCHED_DIR}/JUCEConfig.cmake "${_zev_juce_config}")
include(${ZEV_JUCE_PATCHED_DIR}/JUCEConfig.cmake)
