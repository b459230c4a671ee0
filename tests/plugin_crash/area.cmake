# Start-up and crash reporting: the crash handler in forked children, the
# report, uploads to a local HTTP sink, and the "Crash Found" dialog on a
# virtual display.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  target_sources(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gui/gui_main.cpp)
endif()
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE zev_framework X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets)
  # The crash log names the test's own functions.
  set_target_properties(${ZEV_TEST_TARGET} PROPERTIES ENABLE_EXPORTS ON)
endif()
