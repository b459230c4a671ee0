# Every folder under tests/ is one GoogleTest executable, test_<folder>,
# labelled "<layer>-<folder>", layer engine (core_*, spatial_*) or shell, so
# `ctest -L ^engine-` selects a layer and `ctest -L core_base` one folder.
# A folder may add an area.cmake, included with ZEV_TEST_TARGET set.
find_package(GTest REQUIRED)
include(GoogleTest)

add_custom_target(tests_engine)
add_custom_target(tests_shell)

# Helpers shared by the test programs (tests/support), e.g. the allocation
# counter; a program gets a helper's object only when it uses it.
file(GLOB _zev_support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(zev_test_support STATIC ${_zev_support_sources})
target_include_directories(zev_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)

file(GLOB _zev_test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(_dir IN LISTS _zev_test_dirs)
  if(NOT IS_DIRECTORY ${_dir} OR _dir MATCHES "/support$")
    continue()
  endif()
  get_filename_component(_area ${_dir} NAME)
  file(GLOB _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp)
  if(NOT _srcs)
    continue()
  endif()
  set(ZEV_TEST_TARGET test_${_area})
  add_executable(${ZEV_TEST_TARGET} ${_srcs})
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_test_support corehall_static GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE
    ZEV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZEV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZEV_COREHALL_SO="$<TARGET_FILE:Corehall>")
  add_dependencies(${ZEV_TEST_TARGET} Corehall)
  if(_area MATCHES "^(core|spatial)_")
    set(_layer engine)
  else()
    set(_layer shell)
  endif()
  add_dependencies(tests_${_layer} ${ZEV_TEST_TARGET})
  if(EXISTS ${_dir}/area.cmake)
    include(${_dir}/area.cmake)
  endif()
  gtest_discover_tests(${ZEV_TEST_TARGET}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${_layer}-${_area}")
endforeach()
