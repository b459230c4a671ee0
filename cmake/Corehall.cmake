# libCorehall.so: engine (subsystems 1, 2) and shell (subsystem 3).
# Sources are picked up by folder so that each area adds files without
# touching this list. The same objects also form a static library that
# the tests link, so hidden internals stay testable.
file(GLOB_RECURSE COREHALL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.cpp
  ${CMAKE_SOURCE_DIR}/shell/*.cpp)

# Outside libraries the library needs; each area adds its own file in cmake/deps.
add_library(corehall_deps INTERFACE)
file(GLOB _zev_dep_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/deps/*.cmake)
foreach(_f IN LISTS _zev_dep_files)
  include(${_f})
endforeach()

add_library(corehall_objects OBJECT ${COREHALL_SOURCES})
target_include_directories(corehall_objects PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(corehall_objects PRIVATE ZEV_BUILDING_COREHALL=1)
target_link_libraries(corehall_objects PUBLIC corehall_deps)
set_target_properties(corehall_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(Corehall SHARED $<TARGET_OBJECTS:corehall_objects>)
target_include_directories(Corehall PUBLIC
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
  $<INSTALL_INTERFACE:include/Corehall>)
target_link_libraries(Corehall PUBLIC corehall_deps)
# One library per process, even when several plug-ins load it.
target_link_options(Corehall PRIVATE -Wl,-z,nodelete -Wl,--no-undefined)
set_target_properties(Corehall PROPERTIES OUTPUT_NAME Corehall
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

add_library(corehall_static STATIC $<TARGET_OBJECTS:corehall_objects>)
target_include_directories(corehall_static PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corehall_static PUBLIC corehall_deps)

include(GNUInstallDirs)
install(TARGETS Corehall LIBRARY DESTINATION lib)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/shell
  DESTINATION include/Corehall FILES_MATCHING PATTERN "*.h")
