# libCorehall.so: engine (subsystems 1, 2) and shell (subsystem 3).
# Sources are picked up by folder so that each area adds files without
# touching this list. The same objects also form a static library that the
# engine and shell tests link, so hidden internals stay testable.
file(GLOB_RECURSE COREHALL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.cpp
  ${CMAKE_SOURCE_DIR}/shell/*.cpp)

# Outside libraries: corehall_deps holds the private ones (each area adds its
# own file in cmake/deps); oscpack is public, its types are in the shell's API.
add_library(corehall_deps INTERFACE)
file(GLOB _zev_dep_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/deps/*.cmake)
foreach(_f IN LISTS _zev_dep_files)
  include(${_f})
endforeach()

add_library(corehall_objects OBJECT ${COREHALL_SOURCES})
target_include_directories(corehall_objects PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(corehall_objects PRIVATE ZEV_BUILDING_COREHALL=1)
target_link_libraries(corehall_objects PUBLIC corehall_deps corehall_public_deps PRIVATE zev_own_flags)
set_target_properties(corehall_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# The public headers, staged at their source-relative paths: consumers in this
# build see exactly what an installed tree holds.
include(${CMAKE_CURRENT_LIST_DIR}/PublicHeaders.cmake)
set(COREHALL_STAGED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/corehall-include)
foreach(_h IN LISTS COREHALL_PUBLIC_HEADERS)
  configure_file(${CMAKE_SOURCE_DIR}/${_h} ${COREHALL_STAGED_INCLUDE_DIR}/${_h} COPYONLY)
endforeach()

add_library(Corehall SHARED $<TARGET_OBJECTS:corehall_objects>)
add_library(Corehall::Corehall ALIAS Corehall)
target_include_directories(Corehall PUBLIC
  $<BUILD_INTERFACE:${COREHALL_STAGED_INCLUDE_DIR}>
  $<INSTALL_INTERFACE:include/Corehall>)
target_link_libraries(Corehall PRIVATE corehall_deps zev_own_flags PUBLIC corehall_public_deps)
target_compile_features(Corehall INTERFACE cxx_std_17)
# One library per process, even when several plug-ins load it.
target_link_options(Corehall PRIVATE -Wl,-z,nodelete -Wl,--no-undefined)
set_target_properties(Corehall PROPERTIES OUTPUT_NAME Corehall EXPORT_NAME Corehall
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

add_library(corehall_static STATIC $<TARGET_OBJECTS:corehall_objects>)
target_include_directories(corehall_static PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corehall_static PUBLIC corehall_deps corehall_public_deps)

include(${CMAKE_CURRENT_LIST_DIR}/CorehallInstall.cmake)
