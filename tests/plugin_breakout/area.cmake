# The breakout window's parts on a virtual display: the mirror of a
# spatialiser instance, against the real UI server of libCorehall.so.
zev_test_area(LAYER plugin LINK shared XVFB)
if(ZEV_TEST_TARGET)
  find_package(X11 REQUIRED)
  target_link_libraries(${ZEV_TEST_TARGET} PRIVATE Pannora X11::X11)
  target_include_directories(${ZEV_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin_widgets
    ${CMAKE_SOURCE_DIR}/tests/plugin_spatialiser)
endif()
