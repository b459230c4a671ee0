# Every folder under tests/ is one test area. Its area.cmake declares it with
#   zev_test_area(LAYER <engine|shell|tracker|plugin> LINK <static|shared> [CHECKS asan tsan] [XVFB] [AVAHI])
# and may then add sources and libraries to ${ZEV_TEST_TARGET}. The area's
# *.cpp form one GoogleTest executable, test_<folder>, labelled
# "<layer>-<folder>" plus one label per sanitizer check ("check-asan",
# "check-tsan"), which the sanitizer builds select. LINK static links the
# library's objects (internals testable); LINK shared links libCorehall.so
# through its public headers only, as a plug-in does. An area without *.cpp
# adds its own tests in area.cmake. XVFB: the program draws on a display, so
# CTest runs it whole as one test under xvfb-run (one virtual display per
# program rather than one per test case). AVAHI: the program uses DNS-SD, so
# CTest runs it whole as one test under tests/support/with_private_avahi.sh
# (a private avahi-daemon on loopback; one such test at a time, as avahi
# allows one daemon per machine); its tests skip with the reason when no
# private daemon can run. An area run whole may list in ZEV_TEST_RUN_APART
# the GoogleTest patterns it runs in tests of its own (e.g. on another
# screen); the whole run leaves them out rather than skipping them.
find_package(GTest REQUIRED)
include(${CMAKE_SOURCE_DIR}/cmake/Precompiled.cmake)
include(GoogleTest)

add_custom_target(tests_engine)
add_custom_target(tests_shell)
add_custom_target(tests_tracker)
add_custom_target(tests_plugin)
add_custom_target(tests_check-asan)
add_custom_target(tests_check-tsan)

# Helpers shared by the test programs (tests/support), e.g. the allocation
# counter; a program gets a helper's object only when it uses it.
file(GLOB _zev_support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(zev_test_support STATIC ${_zev_support_sources})
target_include_directories(zev_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(zev_test_support PRIVATE zev_own_flags)

macro(zev_test_area)
  cmake_parse_arguments(ZEV_AREA "XVFB;AVAHI" "LAYER;LINK" "CHECKS" ${ARGN})
  if(NOT ZEV_AREA_LAYER MATCHES "^(engine|shell|tracker|plugin)$" OR NOT ZEV_AREA_LINK MATCHES "^(static|shared)$")
    message(FATAL_ERROR "tests/${_area}/area.cmake: zev_test_area needs LAYER engine|shell|tracker|plugin and LINK static|shared")
  endif()
  if(ZEV_TEST_TARGET)
    if(ZEV_AREA_LINK STREQUAL "static")
      target_link_libraries(${ZEV_TEST_TARGET} PRIVATE corehall_static)
      target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
    else()
      target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Corehall::Corehall)
    endif()
    add_dependencies(tests_${ZEV_AREA_LAYER} ${ZEV_TEST_TARGET})
    foreach(_check IN LISTS ZEV_AREA_CHECKS)
      add_dependencies(tests_check-${_check} ${ZEV_TEST_TARGET})
    endforeach()
  endif()
  set(ZEV_TEST_XVFB ${ZEV_AREA_XVFB})
  set(ZEV_TEST_AVAHI ${ZEV_AREA_AVAHI})
  set(ZEV_TEST_LABELS ${ZEV_AREA_LAYER}-${_area})
  foreach(_check IN LISTS ZEV_AREA_CHECKS)
    list(APPEND ZEV_TEST_LABELS check-${_check})
  endforeach()
endmacro()

file(GLOB _zev_test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(_dir IN LISTS _zev_test_dirs)
  if(NOT IS_DIRECTORY ${_dir} OR _dir MATCHES "/support$")
    continue()
  endif()
  get_filename_component(_area ${_dir} NAME)
  if(NOT EXISTS ${_dir}/area.cmake)
    message(FATAL_ERROR "tests/${_area} has no area.cmake declaring its layer and linkage")
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp)
  set(ZEV_TEST_TARGET "")
  set(ZEV_TEST_LABELS "")
  set(ZEV_TEST_XVFB FALSE)
  set(ZEV_TEST_AVAHI FALSE)
  set(ZEV_TEST_RUN_APART "")
  if(_srcs)
    set(ZEV_TEST_TARGET test_${_area})
    add_executable(${ZEV_TEST_TARGET} ${_srcs})
    target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_test_support zev_own_flags
      GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${ZEV_TEST_TARGET} PRIVATE
      ZEV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZEV_BINARY_DIR="${CMAKE_BINARY_DIR}"
      ZEV_COREHALL_SO="$<TARGET_FILE:Corehall>")
    add_dependencies(${ZEV_TEST_TARGET} Corehall)
  endif()
  include(${_dir}/area.cmake)
  if(ZEV_TEST_TARGET)
    zev_precompile_test(${ZEV_TEST_TARGET})
    zev_unity_test(${ZEV_TEST_TARGET})
  endif()
  if(NOT ZEV_TEST_LABELS)
    message(FATAL_ERROR "tests/${_area}/area.cmake must call zev_test_area")
  endif()
  if(ZEV_TEST_TARGET AND (ZEV_TEST_XVFB OR ZEV_TEST_AVAHI))
    set(_command $<TARGET_FILE:${ZEV_TEST_TARGET}>)
    if(ZEV_TEST_RUN_APART)
      list(JOIN ZEV_TEST_RUN_APART ":" _apart)
      list(APPEND _command --gtest_filter=-${_apart})
    endif()
    if(ZEV_TEST_AVAHI)
      set(_command /bin/bash ${CMAKE_SOURCE_DIR}/tests/support/with_private_avahi.sh ${_command})
    endif()
    if(ZEV_TEST_XVFB)
      set(_command xvfb-run -a -s "-screen 0 1280x1024x24" ${_command})
    endif()
    add_test(NAME ${ZEV_TEST_TARGET} COMMAND ${_command})
    set_tests_properties(${ZEV_TEST_TARGET} PROPERTIES LABELS "${ZEV_TEST_LABELS}")
    if(ZEV_TEST_AVAHI)
      set_tests_properties(${ZEV_TEST_TARGET} PROPERTIES RESOURCE_LOCK private_avahi
        SKIP_REGULAR_EXPRESSION "DNS-SD tests are skipped")
    endif()
  elseif(ZEV_TEST_TARGET)
    gtest_discover_tests(${ZEV_TEST_TARGET}
      DISCOVERY_MODE PRE_TEST
      TEST_LIST ${ZEV_TEST_TARGET}_TESTS)
    # Labels are set after discovery by a script of our own: a list of labels
    # does not survive gtest_discover_tests' PROPERTIES.
    set(_label_script ${CMAKE_BINARY_DIR}/${ZEV_TEST_TARGET}_labels.cmake)
    file(WRITE ${_label_script}
      "if(${ZEV_TEST_TARGET}_TESTS)\n"
      "  set_tests_properties(\${${ZEV_TEST_TARGET}_TESTS} PROPERTIES LABELS \"${ZEV_TEST_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_label_script})
  endif()
endforeach()

# CI's skip check (scripts/test.sh) against planted skips.
add_test(NAME skip_check COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/support/skip_check_test.py)
set_tests_properties(skip_check PROPERTIES LABELS "ci")
